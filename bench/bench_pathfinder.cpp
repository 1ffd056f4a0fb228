// A worst-case search on the largest map: a long detour with the goal across the map,
// against a plain binary-heap A* over the same grid and the same costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <queue>
#include <vector>

#include "ai/node_grid.h"
#include "ai/pathfinder.h"
#include "simulation/knight.h"
#include "simulation/player.h"
#include "simulation/scenario.h"
#include "simulation/team.h"
#include "world/map.h"

namespace {

using namespace twd;

// 40 × 40: walls across the map with the gap alternating ends, so the path snakes
// through every corridor from the bottom-left to the top-right.
std::vector<std::string> Serpentine() {
    const int n = 40;
    std::vector<std::string> rows(n, std::string(n, '.'));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            char& ch = rows[static_cast<size_t>(n - 1 - y)][static_cast<size_t>(x)];
            if (x == 0 || y == 0 || x == n - 1 || y == n - 1)
                ch = '~';
            else if (y % 4 == 3 && (((y / 4) % 2 == 0) ? x < n - 3 : x > 2))
                ch = 'T';
        }
    return rows;
}

ScenarioOptions Options() {
    ScenarioOptions o;
    o.picture = Serpentine();
    o.picture[static_cast<size_t>(40 - 1 - 1)][1] = 'a';
    return o;
}

void BM_FindPath(benchmark::State& _state) {
    Scenario s(Options());
    Knight* k = s.knight(1, 1);
    const Coord goal(38, 38);
    size_t length = 0;
    for (auto _ : _state) {
        k->pathfinder->Start(k->coord, goal, nullptr, false, false);
        length = k->pathfinder->path.size();
        s.routines.Tick();  // the search's final frame wait
        benchmark::DoNotOptimize(length);
    }
    _state.counters["path"] = static_cast<double>(length);
}

// Plain A*: binary heap on (f, h), closed flags, the same walkable rule and distances.
struct HeapAStar {
    ai::NodeGrid* grid;
    int team;
    std::vector<int> g, parent;
    std::vector<char> closed;

    size_t Run(ai::Node* _start, ai::Node* _goal) {
        const size_t n = static_cast<size_t>(grid->width) * grid->height;
        g.assign(n, 1 << 30);
        parent.assign(n, -1);
        closed.assign(n, 0);
        using Entry = std::tuple<int, int, int>;  // f, h, index
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
        g[static_cast<size_t>(_start->index)] = 0;
        open.emplace(0, 0, _start->index);
        while (!open.empty()) {
            auto [f, h, i] = open.top();
            open.pop();
            if (closed[static_cast<size_t>(i)]) continue;
            closed[static_cast<size_t>(i)] = 1;
            ai::Node* node = grid->At(i);
            if (node == _goal) break;
            const int cand[4][2] = {{node->x - 1, node->y},
                                    {node->x, node->y - 1},
                                    {node->x, node->y + 1},
                                    {node->x + 1, node->y}};
            for (auto& xy : cand) {
                if (xy[0] < 1 || xy[0] >= grid->width - 1 || xy[1] < 1 || xy[1] >= grid->height - 1) continue;
                ai::Node* m = grid->GetNode(xy[0], xy[1]);
                const size_t mi = static_cast<size_t>(m->index);
                if (closed[mi]) continue;
                if (m != _goal && !m->tile->Walkable(team, false)) continue;
                const int cost = g[static_cast<size_t>(i)] + Pathfinder::GetDistance(node, m);
                if (cost < g[mi]) {
                    g[mi] = cost;
                    parent[mi] = i;
                    const int hh = Pathfinder::GetDistance(m, _goal);
                    open.emplace(cost + hh, hh, m->index);
                }
            }
        }
        size_t len = 0;
        for (int i = _goal->index; i != _start->index && i >= 0; i = parent[static_cast<size_t>(i)]) ++len;
        return len;
    }
};

void BM_HeapAStar(benchmark::State& _state) {
    Scenario s(Options());
    Knight* k = s.knight(1, 1);
    ai::NodeGrid* grid = k->player->team->grid.get();
    HeapAStar a{grid, k->player->team->id, {}, {}, {}};
    size_t length = 0;
    for (auto _ : _state) {
        length = a.Run(grid->GetNode(1, 1), grid->GetNode(38, 38));
        benchmark::DoNotOptimize(length);
    }
    _state.counters["path"] = static_cast<double>(length);
}

}  // namespace

BENCHMARK(BM_FindPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HeapAStar)->Unit(benchmark::kMicrosecond);
