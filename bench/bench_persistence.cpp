/*
 * Times a 40 × 40 map being generated and written as a document, loaded into a four-player match,
 * and saved from a loaded one. Each benchmark seeds its own random sequence with 1 and draws maps
 * through one shared helper. The first two take a new map every iteration, while the save writes
 * the same match again and again.
 */
#include <benchmark/benchmark.h>

#include "generation/generator.h"
#include "persistence/document.h"
#include "persistence/headless_match.h"
#include "persistence/match_load.h"
#include "persistence/match_writer.h"
#include "simulation/scenario.h"
#include "world/map.h"

namespace {

using namespace twd;

LoadOptions FourPlayers() {
    LoadOptions o;
    SkirmishSetup s;
    s.generated = true;
    for (int i = 0; i < 4; ++i) s.rows.push_back({PaletteColour(i), i, "Hard"});
    o.skirmish = s;
    return o;
}

// Advances the caller's generator, so successive calls continue one random sequence instead of
// restarting it.
std::unique_ptr<Map> Generated(Random& _rng) {
    auto map = std::make_unique<Map>();
    MapGenerator(*map, _rng).Generate(40, 40, 4);
    return map;
}

// The document the skirmish start hands the loader, written as the generate command does.
void BM_GenerateDocument40x40(benchmark::State& _state) {
    Random rng(1);
    for (auto _ : _state) {
        // Generation is inside the timed loop, so the figure covers it, the writing and the
        // freeing of both results.
        auto map = Generated(rng);
        std::string text = Document::Write(static_cast<const MapExport&>(*map));
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_GenerateDocument40x40)->Unit(benchmark::kMicrosecond);

// Match.Load from a generated 40x40 document to the routine's end, four players.
void BM_Load40x40(benchmark::State& _state) {
    Random rng(1);
    for (auto _ : _state) {
        // Building the match and its map stays off the clock, leaving the load itself to be timed.
        _state.PauseTiming();
        auto h = std::make_unique<HeadlessMatch>(Scenario::TestData());
        h->match->ctx.ui->MenuSet("skirmish");
        h->match->map = Generated(rng);
        LoadOutcome outcome;
        _state.ResumeTiming();
        AppMatchLoad(*h->match, h->routines, FourPlayers(), &outcome);
        benchmark::DoNotOptimize(outcome.finished);
        _state.PauseTiming();
        // Destroyed while paused; left to the end of the scope, the match's teardown would count
        // as load time.
        h.reset();
        _state.ResumeTiming();
    }
}
BENCHMARK(BM_Load40x40)->Unit(benchmark::kMicrosecond);

// MatchSave of a loaded 40x40 match, to the indented text.
void BM_Save40x40(benchmark::State& _state) {
    Random rng(1);
    HeadlessMatch h(Scenario::TestData());
    h.match->ctx.ui->MenuSet("skirmish");
    h.Load(Generated(rng), "gen-40-40", FourPlayers());
    for (auto _ : _state) {
        std::string text = MatchWriter::Save(*h.match, h.view);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_Save40x40)->Unit(benchmark::kMicrosecond);

}  // namespace
