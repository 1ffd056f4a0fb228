#include "ai/pathfinder.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "ai/knight_ai.h"
#include "ai/node_grid.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "simulation/knight.h"
#include "simulation/match.h"
#include "simulation/player.h"
#include "simulation/team.h"
#include "world/game_tile.h"
#include "world/map.h"

namespace twd {

using PathNode = ai::Node;

Pathfinder::~Pathfinder() {
    Cancel();
}

void Pathfinder::Prep(Match* _app, Knight* _knight) {
    app = _app;
    knight = _knight;
}

void Pathfinder::Cancel() {
    if (app && app->ctx.routines)
        for (uint64_t id : routine_ids_) app->ctx.routines->Cancel(id);
    routine_ids_.clear();
}

bool Pathfinder::Enterable(const GameTile* _t, const Knight* _k, int _team, bool _cpu, bool _start_land,
                           bool _ignore_water, bool _sea_allowed) {
    if (!_t) return false;
    if (!_cpu) return _start_land ? _t->Walkable(_team, _ignore_water) : _t->Sailable(_k, _ignore_water);
    if (_t->land) return _t->Walkable(_team, _ignore_water);
    if (_sea_allowed) return _t->Sailable(_k, _ignore_water) || _t->Walkable(_team, _ignore_water);
    return _t->Walkable(_team, _ignore_water);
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
    ai::NodeGrid* grid = nullptr;
    std::unique_ptr<ai::SearchMarks> marks;
    MarksLease(ai::NodeGrid* _grid, std::unique_ptr<ai::SearchMarks> _marks)
        : grid(_grid), marks(std::move(_marks)) {}
    MarksLease(MarksLease&& _o) noexcept : grid(_o.grid), marks(std::move(_o.marks)) {}
    MarksLease& operator=(MarksLease&&) = delete;
    ~MarksLease() {
        if (grid && marks) grid->MarksGive(std::move(marks));
    }
};

enum class Outcome { kDone, kYieldA, kYieldB };

// GetDistance with the road flags already read.
inline int Distance(const PathNode* _a, bool _a_road, const PathNode* _b, bool _b_road) {
    const int dx = std::abs(_a->x - _b->x), dy = std::abs(_a->y - _b->y);
    const int lo = std::min(dx, dy), hi = std::max(dx, dy);
    return 14 * lo + 10 * (hi - lo) - (_a_road ? 5 : 0) - (_b_road ? 5 : 0);
}

// The state of one search between frames. The work itself runs in a plain function so
// its hot values live in registers rather than in the routine's frame.
struct Search {
    ai::NodeGrid* grid = nullptr;
    ai::SearchMarks* marks = nullptr;
    uint32_t gen = 0;
    Knight* knight = nullptr;
    Player* player = nullptr;
    const Match* app = nullptr;
    PathNode* start = nullptr;
    PathNode* goal = nullptr;
    double start_time = 0;
    double limit = 0;
    int team_id = 0;
    bool start_land = false;
    bool cpu = false;
    bool ignore_water = false;
    bool ai_settler = false;
    bool success = false;
    int closed_count = 0;
    // Where the walk stands: between selections, or at neighbour `next` of `node`.
    bool expanding = false;
    PathNode* node = nullptr;
    PathNode* cand[4] = {};
    int cand_count = 0;
    int next = 0;
    bool resumed = false;  // just back from a yield: that check is not repeated
    bool ever_yielded = false;

    bool Passable(GameTile* _t) const {
        return Pathfinder::Enterable(_t, knight, team_id, cpu, start_land, ignore_water,
                                     ai_settler || app->gametime > player->cpu_attack_timer);
    }

    // The budget is measured on the frame clock, which stands still while a search runs: a
    // search that is inside its budget now stays inside it until it ends or the frame does.
    Outcome Run(const Clock& _clock) {
        if (!resumed && !(_clock.frame_clock - start_time > limit)) return Walk<false>(_clock);
        return Walk<true>(_clock);
    }

    // Without the budget (a call that cannot run out of it) there are no checks, and nothing
    // has yielded before, so a tile's entry rule holds for the whole search.
    template <bool kBudget>
    Outcome Walk(const Clock& _clock) {
        // Working copies in locals, written back when the search stops or yields, so the
        // hot loop does not go through the routine's frame.
        std::vector<ai::OpenEntry>& open = marks->open_set;
        uint32_t* mark = marks->mark.data();
        const uint32_t open_bit = gen << 2 | 1u, closed_bit = gen << 2 | 2u, blocked_bit = gen << 2 | 3u;
        const int w = grid->width, h = grid->height;
        PathNode* const goal_l = goal;
        const bool goal_road = goal_l->tile && goal_l->tile->road;
        const Knight* const knight_l = knight;
        const Player* const player_l = player;
        const double start_l = start_time, limit_l = limit;
        PathNode* node_l = node;
        PathNode* cand_l[4] = {cand[0], cand[1], cand[2], cand[3]};
        int cand_count_l = cand_count, next_l = next, closed_l = closed_count;
        bool resumed_l = resumed, expanding_l = expanding;
        const bool yielded_l = kBudget && ever_yielded;
        auto stop = [&](Outcome _o) {
            node = node_l;
            for (int i = 0; i < 4; ++i) cand[i] = cand_l[i];
            cand_count = cand_count_l;
            next = next_l;
            closed_count = closed_l;
            resumed = _o != Outcome::kDone;
            expanding = expanding_l;
            if (_o != Outcome::kDone) ever_yielded = true;
            return _o;
        };
        for (;;) {
            if (!expanding_l) {
                if (open.empty()) return stop(Outcome::kDone);
                if constexpr (kBudget) {
                    if (!resumed_l && _clock.frame_clock - start_l > limit_l) return stop(Outcome::kYieldA);
                    resumed_l = false;
                }
                // The first entry, replaced by any later one with f not above and h strictly below.
                size_t best = 0;
                int bf = open[0].f, bh = open[0].h;
                const size_t n_open = open.size();
                for (size_t i = 1; i < n_open; ++i) {
                    const ai::OpenEntry& e = open[i];
                    if (e.f <= bf && e.h < bh) {
                        best = i;
                        bf = e.f;
                        bh = e.h;
                    }
                }
                node_l = grid->At(open[best].index);
                open.erase(open.begin() + static_cast<long>(best));
                mark[node_l->index] = closed_bit;
                ++closed_l;
                if (node_l == goal_l) {
                    open.clear();
                    success = true;
                    return stop(Outcome::kDone);
                }
                cand_count_l = 0;
                const int nx = node_l->x, ny = node_l->y, ni0 = node_l->index;
                if (nx - 1 >= 1) cand_l[cand_count_l++] = grid->At(ni0 - h);
                if (ny - 1 >= 1) cand_l[cand_count_l++] = grid->At(ni0 - 1);
                if (ny + 1 < h - 1) cand_l[cand_count_l++] = grid->At(ni0 + 1);
                if (nx + 1 < w - 1) cand_l[cand_count_l++] = grid->At(ni0 + h);
                next_l = 0;
                expanding_l = true;
            }
            const bool node_road = node_l->tile && node_l->tile->road;
            const int node_g = node_l->g_cost;
            while (next_l < cand_count_l) {
                if constexpr (kBudget) {
                    if (!resumed_l && _clock.frame_clock - start_l > limit_l) return stop(Outcome::kYieldB);
                    resumed_l = false;
                }
                PathNode* n = cand_l[next_l++];
                const int ni = n->index;
                GameTile* t = n->tile;
                if (closed_l == 1 && t && t->unit && t->unit != knight_l) {
                    const Knight* u = t->unit;
                    if ((u->player == player_l && knight_l->health + u->health > 4) ||
                        (u->player != player_l && u->player && u->player->team == player_l->team))
                        marks->excluded.push_back(n);
                }
                if (!marks->excluded.empty() &&
                    std::find(marks->excluded.begin(), marks->excluded.end(), n) != marks->excluded.end())
                    continue;
                const uint32_t m = mark[ni];
                const bool in_open = m == open_bit;
                if (n != goal_l) {
                    if (m == closed_bit) continue;
                    // Tiles cannot change while a search runs without yielding, so until it
                    // yields an open entry is known to be passable and a refused tile refused.
                    if (!yielded_l) {
                        if (m == blocked_bit) continue;
                        if (!in_open && !Passable(t)) {
                            mark[ni] = blocked_bit;
                            continue;
                        }
                    } else if (!Passable(t)) {
                        continue;
                    }
                }
                const bool n_road = t && t->road;
                const int cost = node_g + Distance(node_l, node_road, n, n_road);
                if (cost < n->g_cost || !in_open) {
                    n->g_cost = cost;
                    n->h_cost = Distance(n, n_road, goal_l, goal_road);
                    n->parent = node_l;
                    if (!in_open) {
                        open.push_back({n->f_cost(), n->h_cost, ni});
                        mark[ni] = open_bit;
                    } else {
                        for (ai::OpenEntry& e : open)
                            if (e.index == ni) {
                                e.f = n->f_cost();
                                e.h = n->h_cost;
                                break;
                            }
                    }
                }
            }
            expanding_l = false;
        }
    }
};
}  // namespace

namespace {
// A search that ran out of budget, carried on over the following frames.
struct Pending {
    MarksLease lease;
    Search search;
    Pending(MarksLease&& _lease, const Search& _search) : lease(std::move(_lease)), search(_search) {}
};

Routine Continue(Pathfinder* _pf, std::unique_ptr<Pending> _p, std::shared_ptr<KnightAI_Target> _target,
                 const Clock* _clock) {
    for (;;) {
        co_await NextFrame{};
        const Outcome o = _p->search.Run(*_clock);
        if (o == Outcome::kDone) break;
        Log::Dev(o == Outcome::kYieldA ? "Pathfinder yielding (A), exceeded time limit."
                                       : "Pathfinder yielding (B), exceeded time limit.");
    }
    _pf->FindFinished(_p->search.success, _target);
}
}  // namespace

// The budget is measured on the frame clock, which stands still within a frame, so a search
// normally runs to its end right here; only one that yields becomes a routine. (Ending a
// finished search a frame later, as a routine would, changes nothing anyone can see.)
void Pathfinder::Start(Coord _start, Coord _finish, std::shared_ptr<KnightAI_Target> _target,
                       bool _ignore_water, bool _ai_settler) {
    if (!app || !app->ctx.routines) return;
    if (!start_node) {
        active = false;
    } else if (!target_node) {
        active = false;
    } else if (active && !_target) {
        Log::Dev("Pathfinder already running.");
        return;
    }
    if (!_target) active = true;

    Player* player = knight->player;
    ai::NodeGrid* grid = player->team->grid.get();
    start_node = grid ? grid->GetNode(_start) : nullptr;
    target_node = grid ? grid->GetNode(_finish) : nullptr;
    if (!start_node || !target_node) {
        // Off the inner grid there is nothing to search.
        FindFinished(false, _target);
        return;
    }

    // A brain's probe inside its batch, which cannot run out of budget (the frame clock stands
    // still), is answered by the compact copy of this search.
    if (_target && grid->probes.active(grid) && !(0.0 > app->ctx.frame_limit)) {
        const int steps = grid->probes.Steps(start_node->index, target_node->index);
        FindFinished(steps >= 0, _target, steps);
        return;
    }

    std::optional<MarksLease> lease;
    lease.emplace(grid, grid->MarksTake());
    Search s;
    s.grid = grid;
    s.marks = lease->marks.get();
    s.gen = s.marks->Begin(grid->size());
    s.knight = knight;
    s.player = player;
    s.app = app;
    s.start = start_node;
    s.goal = target_node;
    const Clock& clock = *app->ctx.clock;
    s.start_time = clock.frame_clock;
    s.limit = app->ctx.frame_limit;
    s.team_id = player->team->id;
    s.start_land = start_node->tile && start_node->tile->land;
    s.cpu = static_cast<bool>(knight->ai);
    s.ignore_water = _ignore_water;
    s.ai_settler = _ai_settler;
    s.marks->open_set.push_back({start_node->f_cost(), start_node->h_cost, start_node->index});
    s.marks->mark[static_cast<size_t>(start_node->index)] = s.gen << 2 | 1u;

    const Outcome o = s.Run(clock);
    if (o == Outcome::kDone) {
        lease.reset();  // the marks go back before the callback may start another search
        FindFinished(s.success, _target);
        return;
    }
    Log::Dev(o == Outcome::kYieldA ? "Pathfinder yielding (A), exceeded time limit."
                                   : "Pathfinder yielding (B), exceeded time limit.");
    Routines& r = *app->ctx.routines;
    routine_ids_.erase(std::remove_if(routine_ids_.begin(), routine_ids_.end(),
                                      [&](uint64_t _id) { return !r.Running(_id); }),
                       routine_ids_.end());
    auto pending = std::make_unique<Pending>(std::move(*lease), s);
    Routines::Id id = r.Start(Continue(this, std::move(pending), std::move(_target), &clock));
    if (r.Running(id)) routine_ids_.push_back(id);
}

void Pathfinder::FindFinished(bool _success, const std::shared_ptr<KnightAI_Target>& _target,
                              int _known_steps) {
    if (_success && _target && _known_steps >= 0) {
        // A probe whose length is already counted: its path would only be measured and dropped.
        path.clear();
        _target->distance_path = _known_steps;
        if (knight && knight->ai) knight->ai->TargetCallback(_target, true);
        active = false;
        return;
    }
    if (_success && start_node && target_node) {
        path.clear();
        // Bounded by the grid size, so a parent chain spoiled by an interleaved search cannot loop.
        const size_t limit = target_node->grid()->size() + 1;
        for (PathNode* n = target_node; n && n != start_node && path.size() <= limit; n = n->parent)
            path.push_back(n);
        std::reverse(path.begin(), path.end());
    }
    if (!_success) ++failures;
    if (!_success && knight && knight->ai) knight->ai->farming = false;
    if (_target) {
        _target->distance_path = static_cast<int>(path.size());
        path.clear();
        if (knight && knight->ai) knight->ai->TargetCallback(_target, _success);
    }
    active = false;
}

}  // namespace twd
