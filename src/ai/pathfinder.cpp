#include "ai/pathfinder.h"

#include <algorithm>
#include <cstdlib>

#include "ai/knight_ai.h"
#include "ai/node_grid.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "simulation/knight.h"
#include "simulation/match.h"
#include "simulation/player.h"
#include "simulation/team.h"
#include "world/game_tile.h"

namespace twd {

using PathNode = ai::Node;

Pathfinder::~Pathfinder() { Cancel(); }

void Pathfinder::Prep(Match* _app, Knight* _knight) {
    app = _app;
    knight = _knight;
}

void Pathfinder::Cancel() {
    if (app && app->ctx.routines)
        for (uint64_t id : routine_ids_) app->ctx.routines->Cancel(id);
    routine_ids_.clear();
}

void Pathfinder::Start(Coord _start, Coord _finish, std::shared_ptr<KnightAI_Target> _target, bool _ignore_water,
                       bool _ai_settler) {
    if (!app || !app->ctx.routines) return;
    Routines& r = *app->ctx.routines;
    routine_ids_.erase(std::remove_if(routine_ids_.begin(), routine_ids_.end(),
                                      [&](uint64_t _id) { return !r.Running(_id); }),
                       routine_ids_.end());
    Routines::Id id = r.Start(FindPath(_start, _finish, std::move(_target), _ignore_water, _ai_settler));
    if (r.Running(id)) routine_ids_.push_back(id);
}

int Pathfinder::GetDistance(const PathNode* _node_a, const PathNode* _node_b) {
    const int dx = std::abs(_node_a->x - _node_b->x);
    const int dy = std::abs(_node_a->y - _node_b->y);
    const int lo = std::min(dx, dy), hi = std::max(dx, dy);
    int d = 14 * lo + 10 * (hi - lo);
    if (_node_a->tile && _node_a->tile->road) d -= 5;
    if (_node_b->tile && _node_b->tile->road) d -= 5;
    return d;
}

namespace {
// Hands the marks back to the grid however the search ends (also when it is dropped).
struct MarksLease {
    ai::NodeGrid* grid;
    std::unique_ptr<ai::SearchMarks> marks;
    ~MarksLease() {
        if (grid && marks) grid->MarksGive(std::move(marks));
    }
};
}  // namespace

Routine Pathfinder::FindPath(Coord _start, Coord _finish, std::shared_ptr<KnightAI_Target> _target,
                             bool _ignore_water, bool _ai_settler) {
    if (!start_node) {
        active = false;
    } else if (!target_node) {
        active = false;
    } else if (active && !_target) {
        Log::Dev("Pathfinder already running.");
        co_await NextFrame{};
        co_return;
    }
    if (!_target) active = true;

    bool success = false;
    Player* player = knight->player;
    ai::NodeGrid* grid = player->team->grid.get();
    start_node = grid ? grid->GetNode(_start) : nullptr;
    target_node = grid ? grid->GetNode(_finish) : nullptr;
    if (!start_node || !target_node) {
        // Off the inner grid there is nothing to search.
        FindFinished(false, _target);
        co_await NextFrame{};
        co_return;
    }

    MarksLease lease{grid, grid->MarksTake()};
    ai::SearchMarks& m = *lease.marks;
    m.Begin(grid->size());
    const uint32_t gen = m.generation;
    // The open set is kept in insertion order, as the selection rule reads it; f and h
    // ride alongside so the scan touches two small arrays only.
    std::vector<PathNode*>& open = m.open_nodes;
    std::vector<int>& open_f = m.open_f;
    std::vector<int>& open_h = m.open_h;
    open.clear();
    open_f.clear();
    open_h.clear();
    open.push_back(start_node);
    open_f.push_back(start_node->f_cost());
    open_h.push_back(start_node->h_cost);
    m.open[static_cast<size_t>(start_node->index)] = gen;
    int closed_count = 0;

    const Clock& clock = *app->ctx.clock;
    const double start_time = clock.frame_clock;
    const double limit = app->ctx.frame_limit;
    const int team_id = player->team->id;
    const bool start_land = start_node->tile && start_node->tile->land;
    const bool cpu = static_cast<bool>(knight->ai);
    PathNode* const goal = target_node;

    while (!open.empty()) {
        if (clock.frame_clock - start_time > limit) {
            Log::Dev("Pathfinder yielding (A), exceeded time limit.");
            co_await NextFrame{};
        }
        size_t best = 0;
        int bf = open_f[0], bh = open_h[0];
        const size_t n_open = open.size();
        for (size_t i = 1; i < n_open; ++i) {
            if (open_f[i] <= bf && open_h[i] < bh) {
                best = i;
                bf = open_f[i];
                bh = open_h[i];
            }
        }
        PathNode* node = open[best];
        open.erase(open.begin() + static_cast<long>(best));
        open_f.erase(open_f.begin() + static_cast<long>(best));
        open_h.erase(open_h.begin() + static_cast<long>(best));
        m.open[static_cast<size_t>(node->index)] = 0;
        m.closed[static_cast<size_t>(node->index)] = gen;
        ++closed_count;

        if (node == goal) {
            open.clear();
            success = true;
            break;
        }

        const int w = grid->width, h = grid->height;
        const int cand[4][2] = {{node->x - 1, node->y}, {node->x, node->y - 1}, {node->x, node->y + 1}, {node->x + 1, node->y}};
        for (const auto& xy : cand) {
            if (xy[0] < 1 || xy[0] >= w - 1 || xy[1] < 1 || xy[1] >= h - 1) continue;
            PathNode* n = grid->GetNode(xy[0], xy[1]);
            if (clock.frame_clock - start_time > limit) {
                Log::Dev("Pathfinder yielding (B), exceeded time limit.");
                co_await NextFrame{};
            }
            const size_t ni = static_cast<size_t>(n->index);
            GameTile* t = n->tile;
            if (closed_count == 1 && t && t->unit && t->unit != knight) {
                const Knight* u = t->unit;
                if ((u->player == player && knight->health + u->health > 4) ||
                    (u->player != player && u->player && u->player->team == player->team))
                    m.excluded[ni] = gen;
            }
            if (m.excluded[ni] == gen) continue;
            if (n != goal) {
                if (m.closed[ni] == gen) continue;
                bool passable = false;
                if (t) {
                    if (!cpu) {
                        passable = start_land ? t->Walkable(team_id, _ignore_water) : t->Sailable(knight, _ignore_water);
                    } else if (t->land) {
                        passable = t->Walkable(team_id, _ignore_water);
                    } else if (_ai_settler || app->gametime > player->cpu_attack_timer) {
                        passable = t->Sailable(knight, _ignore_water) || t->Walkable(team_id, _ignore_water);
                    } else {
                        passable = t->Walkable(team_id, _ignore_water);
                    }
                }
                if (!passable) continue;
            }
            const int cost = node->g_cost + GetDistance(node, n);
            const bool in_open = m.open[ni] == gen;
            if (cost < n->g_cost || !in_open) {
                n->g_cost = cost;
                n->h_cost = GetDistance(n, goal);
                n->parent = node;
                if (!in_open) {
                    open.push_back(n);
                    open_f.push_back(n->f_cost());
                    open_h.push_back(n->h_cost);
                    m.open[ni] = gen;
                } else {
                    for (size_t i = 0; i < open.size(); ++i)
                        if (open[i] == n) {
                            open_f[i] = n->f_cost();
                            open_h[i] = n->h_cost;
                            break;
                        }
                }
            }
        }
    }
    FindFinished(success, _target);
    co_await NextFrame{};
}

void Pathfinder::FindFinished(bool _success, const std::shared_ptr<KnightAI_Target>& _target) {
    if (_success && start_node && target_node) {
        path.clear();
        // Bounded by the grid size, so a parent chain spoiled by an interleaved search cannot loop.
        const size_t limit = target_node->grid()->size() + 1;
        for (PathNode* n = target_node; n && n != start_node && path.size() <= limit; n = n->parent) path.push_back(n);
        std::reverse(path.begin(), path.end());
    }
    if (!_success && knight && knight->ai) knight->ai->farming = false;
    if (_target) {
        _target->distance_path = static_cast<int>(path.size());
        path.clear();
        if (knight && knight->ai) knight->ai->TargetCallback(_target, _success);
    }
    active = false;
}

}  // namespace twd
