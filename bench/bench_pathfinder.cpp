// The knight's path search against a plain binary-heap A* with the same costs, neighbour
// order and entry rule, side by side in one process on the same start/goal pairs: open
// ground, a goal sealed off by forest, 30 % forest, a serpentine, and matches of four Hard
// computer players played to the middle of the game.
//
// Every pair runs through both searches once per round; each search's figure for a pair is
// its cheapest round (the machine is shared: what is left is the work, not the load).
// Counters per map: the summed cost of all pairs for each search, their ratio, the costliest
// single pair for each, and the cost per node closed (counted by the heap A*, which closes
// the same nodes but for ties in the order).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <queue>
#include <string>
#include <tuple>
#include <vector>

#include "ai/node_grid.h"
#include "ai/pathfinder.h"
#include "persistence/skirmish_runner.h"
#include "platform/random.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/player.h"
#include "simulation/scenario.h"
#include "simulation/team.h"
#include "world/game_tile.h"
#include "world/map.h"

namespace {

using namespace twd;
constexpr int kSize = 40;
constexpr int kRounds = 25;

struct Pair {
    Knight* knight;
    Coord from, to;
};

// Plain A*: a binary heap on (f, h, index) with stale entries skipped, closed flags, the
// entry rule asked at every look, the goal taken without it.
class HeapAStar {
public:
    // Nodes closed by the last run.
    int closed = 0;

    // Steps of the path found, or −1.
    int Run(const Pair& _p) {
        Knight* k = _p.knight;
        ai::NodeGrid* grid = k->player->team->grid.get();
        ai::Node* start = grid->GetNode(_p.from);
        ai::Node* goal = grid->GetNode(_p.to);
        const size_t n = grid->size();
        g_.assign(n, 1 << 30);
        parent_.assign(n, -1);
        closed_.assign(n, 0);
        heap_.clear();
        const int team = k->player->team->id;
        const bool cpu = static_cast<bool>(k->ai);
        const bool start_land = start->tile && start->tile->land;
        const bool sea_allowed = k->app->gametime > k->player->cpu_attack_timer;
        const int w = grid->width, h = grid->height;
        auto cmp = std::greater<Entry>();
        g_[static_cast<size_t>(start->index)] = 0;
        heap_.emplace_back(0, 0, start->index);
        bool found = false;
        closed = 0;
        while (!heap_.empty()) {
            std::pop_heap(heap_.begin(), heap_.end(), cmp);
            const int i = std::get<2>(heap_.back());
            heap_.pop_back();
            if (closed_[static_cast<size_t>(i)]) continue;
            closed_[static_cast<size_t>(i)] = 1;
            ++closed;
            ai::Node* node = grid->At(i);
            if (node == goal) {
                found = true;
                break;
            }
            int cand[4], c = 0;
            if (node->x - 1 >= 1) cand[c++] = i - h;
            if (node->y - 1 >= 1) cand[c++] = i - 1;
            if (node->y + 1 < h - 1) cand[c++] = i + 1;
            if (node->x + 1 < w - 1) cand[c++] = i + h;
            for (int j = 0; j < c; ++j) {
                const size_t mi = static_cast<size_t>(cand[j]);
                if (closed_[mi]) continue;
                ai::Node* m = grid->At(cand[j]);
                if (m != goal &&
                    !Pathfinder::Enterable(m->tile, k, team, cpu, start_land, false, sea_allowed))
                    continue;
                const int cost = g_[static_cast<size_t>(i)] + Pathfinder::GetDistance(node, m);
                if (cost < g_[mi]) {
                    g_[mi] = cost;
                    parent_[mi] = i;
                    const int hh = Pathfinder::GetDistance(m, goal);
                    heap_.emplace_back(cost + hh, hh, cand[j]);
                    std::push_heap(heap_.begin(), heap_.end(), cmp);
                }
            }
        }
        if (!found) return -1;
        int len = 0;
        for (int i = goal->index; i != start->index && i >= 0; i = parent_[static_cast<size_t>(i)]) ++len;
        return len;
    }

private:
    using Entry = std::tuple<int, int, int>;
    std::vector<int> g_, parent_;
    std::vector<char> closed_;
    std::vector<Entry> heap_;
};

int OurSearch(const Pair& _p) {
    Pathfinder& pf = *_p.knight->pathfinder;
    const uint64_t failures = pf.failures;
    pf.Start(_p.from, _p.to, nullptr, false, false);
    return pf.failures == failures ? static_cast<int>(pf.path.size()) : -1;
}

double Seconds(std::chrono::steady_clock::time_point _a) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - _a).count();
}

void Compare(benchmark::State& _state, const std::vector<Pair>& _pairs) {
    HeapAStar heap;
    std::vector<double> ours(_pairs.size(), 1e9), plain(_pairs.size(), 1e9);
    std::vector<int> closed(_pairs.size(), 0);
    int found = 0;
    for (auto _ : _state) {
        for (int r = 0; r < kRounds; ++r)
            for (size_t i = 0; i < _pairs.size(); ++i) {
                auto t0 = std::chrono::steady_clock::now();
                const int a = OurSearch(_pairs[i]);
                ours[i] = std::min(ours[i], Seconds(t0));
                t0 = std::chrono::steady_clock::now();
                const int b = heap.Run(_pairs[i]);
                plain[i] = std::min(plain[i], Seconds(t0));
                benchmark::DoNotOptimize(a + b);
                closed[i] = heap.closed;
                if (r == 0 && a >= 0) ++found;
            }
    }
    double sum_ours = 0, sum_plain = 0, worst_ours = 0, worst_plain = 0, nodes = 0;
    for (size_t i = 0; i < _pairs.size(); ++i) {
        sum_ours += ours[i];
        sum_plain += plain[i];
        nodes += closed[i];
        worst_ours = std::max(worst_ours, ours[i]);
        worst_plain = std::max(worst_plain, plain[i]);
    }
    _state.counters["pairs"] = static_cast<double>(_pairs.size());
    _state.counters["found"] = found;
    _state.counters["ours_mean_us"] = sum_ours / static_cast<double>(_pairs.size()) * 1e6;
    _state.counters["heap_mean_us"] = sum_plain / static_cast<double>(_pairs.size()) * 1e6;
    _state.counters["ratio"] = sum_plain > 0 ? sum_ours / sum_plain : 0;
    _state.counters["ours_worst_us"] = worst_ours * 1e6;
    _state.counters["heap_worst_us"] = worst_plain * 1e6;
    _state.counters["ours_ns_node"] = nodes > 0 ? sum_ours / nodes * 1e9 : 0;
    _state.counters["heap_ns_node"] = nodes > 0 ? sum_plain / nodes * 1e9 : 0;
}

// A 40 × 40 picture with the sea ring, `_fill` deciding every inner tile.
template <typename F>
ScenarioOptions Picture(F _fill) {
    std::vector<std::string> rows(kSize, std::string(kSize, '.'));
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            char& ch = rows[static_cast<size_t>(kSize - 1 - y)][static_cast<size_t>(x)];
            ch = (x == 0 || y == 0 || x == kSize - 1 || y == kSize - 1) ? '~' : _fill(x, y);
        }
    // The searching knight stands in a corner; the pairs need not start at it.
    rows[static_cast<size_t>(kSize - 2)][1] = 'a';
    ScenarioOptions o;
    o.picture = rows;
    return o;
}

// Corner to corner, edge to edge, and some seeded pairs of walkable tiles.
std::vector<Pair> PairsOn(Scenario& _s, int _random) {
    Knight* k = _s.knight(1, 1);
    std::vector<Pair> out;
    const int lo = 1, hi = kSize - 2, mid = kSize / 2;
    for (auto [a, b] : {std::pair{Coord(lo, lo), Coord(hi, hi)}, std::pair{Coord(lo, hi), Coord(hi, lo)},
                        std::pair{Coord(lo, mid), Coord(hi, mid)}, std::pair{Coord(mid, lo), Coord(mid, hi)},
                        std::pair{Coord(hi, hi), Coord(lo, lo)}})
        out.push_back({k, a, b});
    Random rng(7);
    auto walkable = [&](int _x, int _y) {
        GameTile* t = _s.tile(_x, _y);
        return t && t->Walkable(k->player->team->id, false);
    };
    while (static_cast<int>(out.size()) < 5 + _random) {
        const Coord a(1 + rng.Below(kSize - 2), 1 + rng.Below(kSize - 2));
        const Coord b(1 + rng.Below(kSize - 2), 1 + rng.Below(kSize - 2));
        if (walkable(a.x, a.y) && walkable(b.x, b.y)) out.push_back({k, a, b});
    }
    return out;
}

void BM_OpenGround(benchmark::State& _state) {
    Scenario s(Picture([](int, int) { return '.'; }));
    Compare(_state, PairsOn(s, 20));
}

// A ring of forest two tiles out from the goal: every search floods the island and fails.
void BM_SealedGoal(benchmark::State& _state) {
    const int gx = 28, gy = 27;
    Scenario s(Picture(
        [&](int _x, int _y) { return std::max(std::abs(_x - gx), std::abs(_y - gy)) == 2 ? 'T' : '.'; }));
    Knight* k = s.knight(1, 1);
    std::vector<Pair> pairs;
    for (Coord from : {Coord(1, 1), Coord(38, 1), Coord(1, 38), Coord(38, 38), Coord(20, 20), Coord(10, 30)})
        pairs.push_back({k, from, Coord(gx, gy)});
    Compare(_state, pairs);
}

void BM_Forest30(benchmark::State& _state) {
    Random rng(5);
    Scenario s(Picture([&](int, int) { return rng.Below(100) < 30 ? 'T' : '.'; }));
    Compare(_state, PairsOn(s, 40));
}

// Walls across the map with the gap at alternating ends, so the path snakes through every
// corridor.
void BM_Serpentine(benchmark::State& _state) {
    Scenario s(Picture([](int _x, int _y) {
        return _y % 4 == 3 && (((_y / 4) % 2 == 0) ? _x < kSize - 3 : _x > 2) ? 'T' : '.';
    }));
    Knight* k = s.knight(1, 1);
    std::vector<Pair> pairs = {{k, Coord(1, 1), Coord(38, 38)},
                               {k, Coord(38, 38), Coord(1, 1)},
                               {k, Coord(1, 1), Coord(20, 20)},
                               {k, Coord(38, 1), Coord(1, 38)}};
    Compare(_state, pairs);
}

const GameData& Data() {
    static GameData data = [] {
        GameData d;
        std::string error;
        HeadlessMatch::PackageData(d, &error);
        return d;
    }();
    return data;
}

// Four Hard computer players on a generated 40 × 40 island, played for `_minutes`; every
// knight searches to every enemy castle and to a few seeded land tiles.
void BM_MidGame(benchmark::State& _state) {
    SkirmishSpec spec;
    spec.size = kSize;
    spec.difficulties = {"Hard", "Hard", "Hard", "Hard"};
    spec.seed = static_cast<uint64_t>(_state.range(0));
    spec.cap_seconds = static_cast<float>(_state.range(1)) * 60;
    Skirmish s(spec, Data());
    while (!s.over()) s.Step();
    Match& m = s.match();
    std::vector<Pair> pairs;
    Random rng(9);
    for (Knight* k : m.knights) {
        if (pairs.size() >= 200) break;
        if (!k->player || !k->coord.tile || !k->coord.tile->land) continue;
        for (Castle* c : m.castles)
            if (c->player && c->player->team != k->player->team) pairs.push_back({k, k->coord, c->coord});
        for (int i = 0; i < 4; ++i) {
            const Coord to(1 + rng.Below(kSize - 2), 1 + rng.Below(kSize - 2));
            if (m.map->TileGet(to.x, to.y)->land) pairs.push_back({k, k->coord, to});
        }
    }
    if (pairs.empty()) {
        _state.SkipWithError("no knights left");
        return;
    }
    Compare(_state, pairs);
}

}  // namespace

BENCHMARK(BM_OpenGround)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SealedGoal)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Forest30)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Serpentine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MidGame)
    ->Args({1, 10})
    ->Args({2, 10})
    ->Args({3, 20})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
