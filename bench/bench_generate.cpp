#include <benchmark/benchmark.h>

#include "generation/generator.h"

namespace {

// The largest skirmish map with every corner taken: the heaviest call the game makes.
void BM_Generate40x40FourPlayers(benchmark::State& _state) {
    twd::Random rng(1);
    for (auto _ : _state) {
        twd::MapExport record;
        twd::MapGenerator(record, rng).Generate(40, 40, 4);
        benchmark::DoNotOptimize(record.data_land.data());
    }
}
BENCHMARK(BM_Generate40x40FourPlayers)->Unit(benchmark::kMicrosecond);

}  // namespace
