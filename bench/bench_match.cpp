// The frame step of a busy match: 40 × 40, four players, about sixty knights walking
// to the middle of the map and fighting there.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ai/pathfinder.h"
#include "platform/random.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/player.h"
#include "simulation/scenario.h"
#include "world/map.h"

namespace {

using namespace twd;

ScenarioOptions Busy() {
    const int n = 40;
    Random rng(3);
    std::vector<std::string> rows(n, std::string(n, '.'));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            char& ch = rows[static_cast<size_t>(n - 1 - y)][static_cast<size_t>(x)];
            if (x == 0 || y == 0 || x == n - 1 || y == n - 1)
                ch = '~';
            else if (rng.Below(100) < 8)
                ch = 'T';
            else if (rng.Below(100) < 4)
                ch = 'S';
            else if (rng.Below(100) < 6)
                ch = 'L';
        }
    const char castles[4] = {'A', 'B', 'C', 'D'};
    const int at[4][2] = {{5, 5}, {34, 5}, {5, 34}, {34, 34}};
    for (int p = 0; p < 4; ++p)
        rows[static_cast<size_t>(n - 1 - at[p][1])][static_cast<size_t>(at[p][0])] = castles[p];
    ScenarioOptions o;
    o.picture = rows;
    o.players = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    o.local_player = 0;
    return o;
}

// Plays nothing and keeps nothing: the game's own sound seam, not the test double that
// records every name.
class SilentSound : public MatchSound {
public:
    bool effects_on() const override { return true; }
    void Play(const std::string&, Vec3, const GameTile*, float) override {}
};

class Driver {
public:
    Scenario s;
    Random rng{11};
    SilentSound silent;

    explicit Driver(bool _silent = false) : s(Busy()) {
        if (_silent) s.match->ctx.sound = &silent;
        for (Castle* c : s.match->castles) {
            c->knight_max = 0;                   // the driver keeps the count steady
            c->health_max = c->health = 100000;  // castles are fought over, never taken
        }
        for (int i = 0; i < 60 && TopUp(); ++i) {
        }
    }

    // Adds a knight next to one of the castles; false when every castle's land is full.
    bool TopUp() {
        for (int tries = 0; tries < 4; ++tries) {
            Castle* c = s.match->castles[static_cast<size_t>(next_++ % 4)];
            for (GameTile* t : c->claim_tiles)
                if (!t->unit && t->Walkable(c->player->team_id, false) && t != c->coord.tile) {
                    s.KnightAdd(c->player->id, t->coord.x, t->coord.y, 1 + rng.Below(3));
                    return true;
                }
        }
        return false;
    }
    int next_ = 0;

    // Once a second: idle knights are sent towards the middle; lost knights are replaced.
    void Orders() {
        while (s.match->knights.size() < 60 && TopUp()) {
        }
        for (Knight* k : s.match->knights) {
            if (k->busy() || !k->pathfinder->path.empty() || k->terminating) continue;
            const Coord to(14 + rng.Below(12), 14 + rng.Below(12));
            GameTile* t = s.tile(to.x, to.y);
            if (t && t->Targetable()) k->SetTarget(to);
        }
    }
};

void BM_BusyMatchFrame(benchmark::State& _state) {
    Driver d;
    for (int i = 0; i < 600; ++i) {
        if (i % 60 == 0) d.Orders();
        d.s.Step();
    }
    long frames = 0;
    int fighting = 0;
    for (auto _ : _state) {
        if (frames % 60 == 0) d.Orders();
        d.s.Step();
        ++frames;
        if (frames % 60 == 1) {
            fighting = 0;
            for (Knight* k : d.s.match->knights) fighting += k->battle;
        }
    }
    _state.counters["knights"] = static_cast<double>(d.s.match->knights.size());
    _state.counters["fighting"] = fighting;
}

double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// 36,000 frames (ten game minutes) of the busy match, each frame timed on this thread's
// CPU clock. The match plays the same every time, so it is played three times and each
// frame counts at its cheapest: what is left is the frame's own work, not the machine's
// other load. Argument: 1 for a sound seam that plays nothing, 0 for the recording one.
void BM_BusyMatchFrames(benchmark::State& _state) {
    constexpr int kFrames = 36000, kRepeats = 3;
    std::vector<double> best(kFrames, 1e9);
    size_t knights = 0;
    for (auto _ : _state) {
        for (int r = 0; r < kRepeats; ++r) {
            Driver d(_state.range(0) != 0);
            for (int i = 0; i < 600; ++i) {
                if (i % 60 == 0) d.Orders();
                d.s.Step();
            }
            for (int f = 0; f < kFrames; ++f) {
                const double t0 = ThreadSeconds();
                if (f % 60 == 0) d.Orders();
                d.s.Step();
                best[static_cast<size_t>(f)] = std::min(best[static_cast<size_t>(f)], ThreadSeconds() - t0);
            }
            knights = d.s.match->knights.size();
        }
    }
    std::vector<double> sorted = best;
    std::sort(sorted.begin(), sorted.end());
    _state.counters["median_ms"] = sorted[sorted.size() / 2] * 1e3;
    _state.counters["p999_ms"] = sorted[sorted.size() * 999 / 1000] * 1e3;
    _state.counters["worst_ms"] = sorted.back() * 1e3;
    _state.counters["worst_frame"] =
        static_cast<double>(std::max_element(best.begin(), best.end()) - best.begin());
    _state.counters["knights"] = static_cast<double>(knights);
}

}  // namespace

BENCHMARK(BM_BusyMatchFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BusyMatchFrames)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);
