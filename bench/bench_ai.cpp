#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "../apps/tidewold-cli/skirmish_runner.h"

namespace {

const twd::GameData& Data() {
    static twd::GameData data = [] {
        twd::GameData d;
        std::string error;
        twd::HeadlessMatch::PackageData(d, &error);
        return d;
    }();
    return data;
}

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

twd::cli::SkirmishSpec HardFour(uint64_t _seed, float _minutes) {
    twd::cli::SkirmishSpec spec;
    spec.size = 40;
    spec.difficulties = {"Hard", "Hard", "Hard", "Hard"};
    spec.seed = _seed;
    spec.cap_seconds = _minutes * 60;
    return spec;
}

// Game seconds simulated per CPU second: four Hard computer players on the largest map,
// each iteration a fresh seed played to its end or to 30 game minutes.
void BM_HardFourPlayers40x40(benchmark::State& _state) {
    uint64_t seed = 1;
    double game = 0, cpu = 0, busiest = 0;
    for (auto _ : _state) {
        twd::cli::Skirmish s(HardFour(seed++, 30), Data());
        const double start = CpuSeconds();
        while (!s.over()) {
            const auto t0 = std::chrono::steady_clock::now();
            s.Step();
            const double frame = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            busiest = std::max(busiest, frame);
            s.match().ctx.shell->saves.clear();
        }
        cpu += CpuSeconds() - start;
        game += s.match().gametime;
    }
    _state.counters["game_s_per_cpu_s"] = cpu > 0 ? game / cpu : 0;
    _state.counters["busiest_frame_ms"] = busiest * 1000;
}
BENCHMARK(BM_HardFourPlayers40x40)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace
