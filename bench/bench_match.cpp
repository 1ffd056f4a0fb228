// The frame step of a busy match: 40 × 40, four players, about sixty knights walking
// to the middle of the map and fighting there.
#include <benchmark/benchmark.h>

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

class Driver {
public:
    Scenario s;
    Random rng{11};

    Driver() : s(Busy()) {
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

}  // namespace

BENCHMARK(BM_BusyMatchFrame)->Unit(benchmark::kMicrosecond);
