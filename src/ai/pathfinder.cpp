#include "ai/pathfinder.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <optional>
#include <type_traits>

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

// Whether the goal sits in a small pocket of enterable tiles that no tile next to the start
// belongs to: the search would then close every tile it can reach and fail (and, while no
// other search waits for a later frame, what it leaves in the nodes on the way plays no part:
// a later search reads only the parents of a path it found itself, and costs measured from
// its own start). The pocket is
// the goal's enterable neighbours and what joins them without passing the goal (a search
// stops at the goal, so no path runs through it); the look gives up, saying no, after
// `kPocketLimit` tiles. Tiles a search refuses at its first step are only fewer ways in.
constexpr int kPocketLimit = 48;
// Searches that end sooner than this many closed tiles are not worth the look.
constexpr int kPocketAfter = 16;

template <typename Passable>
bool GoalSealedOff(ai::NodeGrid& _grid, ai::SearchMarks& _marks, int _start, int _goal,
                   Passable&& _passable) {
    if (_start == _goal) return false;
    if (_marks.pocket.size() != _grid.size()) {
        _marks.pocket.assign(_grid.size(), 0);
        _marks.pocket_generation = 0;
    }
    if (++_marks.pocket_generation == 0) {
        std::fill(_marks.pocket.begin(), _marks.pocket.end(), 0);
        _marks.pocket_generation = 1;
    }
    const uint32_t gen = _marks.pocket_generation;
    uint32_t* const seen = _marks.pocket.data();
    const int w = _grid.width, h = _grid.height;
    int queue[kPocketLimit];
    int queued = 0, read = 0;
    seen[_goal] = gen;
    // False when the start is next to `_i` or the pocket grows past the limit.
    auto look = [&](int _i) {
        const int x = _grid.XAt(_i), y = _grid.YAt(_i);
        const int around[4] = {x - 1 >= 1 ? _i - h : -1, y - 1 >= 1 ? _i - 1 : -1,
                               y + 1 < h - 1 ? _i + 1 : -1, x + 1 < w - 1 ? _i + h : -1};
        for (int n : around) {
            if (n < 0) continue;
            if (n == _start) return false;
            if (seen[n] == gen) continue;
            seen[n] = gen;
            if (!_passable(_grid.TileAt(n))) continue;
            if (queued == kPocketLimit) return false;
            queue[queued++] = n;
        }
        return true;
    };
    if (!look(_goal)) return false;
    while (read < queued)
        if (!look(queue[read++])) return false;
    return true;
}

// What a search that cannot yield knows of each slot of the grid, one byte, and the cost
// from the start of those it has reached; per thread (such a search runs to its end before
// anything else on the thread can start one), set afresh for each search from the map's facts:
// refused, on a road, or to be asked of the tile when the search first looks there.
enum : uint8_t { kOpen = 1, kClosed = 2, kRefused = 4, kRoad = 8, kAsk = 16 };
static_assert(Map::kFactPlainLand == 1 && Map::kFactWalkable == 2 && Map::kFactRoad == 4 &&
                  Map::kFactWater == 8 && Map::kFactNone == 16,
              "the search's first look at the facts reads these bits");
struct QuickArrays {
    std::vector<uint8_t> state;
    std::vector<int> g;
    std::vector<int> parent;  // the slot a reached node was reached from

    static QuickArrays& Mine(size_t _slots) {
        thread_local QuickArrays arrays;
        if (arrays.state.size() != _slots) {
            arrays.state.assign(_slots, 0);
            arrays.g.assign(_slots, 0);
            arrays.parent.assign(_slots, 0);
        }
        return arrays;
    }
};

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
    // Where the walk stands: between selections, or at neighbour `next` of `node`
    // (grid indices).
    bool expanding = false;
    int node = -1;
    int cand[4] = {};
    int cand_count = 0;
    int next = 0;
    bool resumed = false;  // just back from a yield: that check is not repeated
    bool ever_yielded = false;

    // The budget is measured on the frame clock, which stands still while a search runs: a
    // search that is inside its budget now stays inside it until it ends or the frame does.
    Outcome Run(const Clock& _clock) {
        // The game clock and the attack time hold still within a frame.
        const bool sea_allowed = ai_settler || app->gametime > player->cpu_attack_timer;
        if (!resumed && !(_clock.frame_clock - start_time > limit)) {
            // On a grid this small every key of such a search fits the open list's 16 bits:
            // costs grow by at most 10 a node from the start's, and distances stay below 14
            // times the longer side (the start's own may be left from any earlier search).
            const int longer = std::max(grid->width, grid->height);
            const bool narrow =
                marks->open.narrow() && 10 * static_cast<long>(grid->size()) + 2 * (14 * longer + 10) < 32000;
            // What a search leaves in the team's nodes is read by no later search, but for the
            // parents of the path it found and by a search waiting for a later frame (which
            // reads the costs afresh, whoever wrote them): only while one waits does a search
            // write every node it reaches.
            if (grid->marks_out() > 1)
                return narrow ? Quick<true, true>(sea_allowed) : Quick<false, true>(sea_allowed);
            return narrow ? Quick<true, false>(sea_allowed) : Quick<false, false>(sea_allowed);
        }
        return Walk(_clock, sea_allowed);
    }

    // A search that cannot run out of its budget, from its start to its end: nothing else
    // runs meanwhile, so each tile is read once, when the search first looks at it, and what
    // the search learns of it (open, closed or refused, on a road or not, its cost) lives in
    // the thread's compact arrays from then on. The grid's outer ring has no tiles, so a look
    // there is refused like any tile that cannot be entered, and no neighbour needs a bounds
    // check.
    template <bool kNarrowKeys, bool kWriteNodes>
    Outcome Quick(bool _sea_allowed) {
        QuickArrays& arrays = QuickArrays::Mine(grid->size());
        uint8_t* const state = arrays.state.data();
        int* const g = arrays.g.data();
        int* const from = arrays.parent.data();
        ai::NodeGrid& grid_l = *grid;
        ai::OpenList& open = marks->open;
        const int h = grid_l.height;
        const int goal_l = goal->index;
        const int gx = goal->x, gy = goal->y;
        const int goal_cut = goal->tile && goal->tile->road ? 5 : 0;
        const Knight* const knight_l = knight;
        const Player* const player_l = player;
        const int team_l = team_id;
        const bool cpu_l = cpu, start_land_l = start_land, ignore_water_l = ignore_water;
        auto passable = [&](const GameTile* _t) {
            return Pathfinder::Enterable(_t, knight_l, team_l, cpu_l, start_land_l, ignore_water_l,
                                         _sea_allowed);
        };
        // What Enterable answers for most tiles, known from the facts alone: a knight that walks
        // on land enters plain land where its feature may be stood on, and a computer knight
        // that may not go to sea enters no water.
        const bool land_fast = cpu_l || start_land_l;
        const bool water_refused = cpu_l && !_sea_allowed && !ignore_water_l;
        // What the map's facts settle of each tile is known before the search looks at it; the
        // rest the search asks of the tile when it first looks there (all of it without facts in
        // step, or for a knight that starts at sea).
        {
            const size_t n = grid_l.size();
            const uint8_t* facts = grid_l.facts();
            assert(grid_l.FactsMatch());
            if (facts && land_fast) {
                // Without a branch, so that it runs many places at a time: refused for no tile,
                // a feature that cannot be stood on or (when the knight may not sail) water; a
                // road; asked for anything but plain land.
                const uint8_t wr = water_refused ? 1 : 0;
                for (size_t i = 0; i < n; ++i) {
                    const uint8_t f = facts[i];
                    const uint8_t none = (f >> 4) & 1, plain = f & 1, walk = (f >> 1) & 1,
                                  road = (f >> 2) & 1, sea = ((f >> 3) & 1) & wr;
                    const uint8_t refused = none | (plain & (walk ^ 1)) | sea;
                    const uint8_t ask = (none | plain | sea) ^ 1;
                    static_assert(kRefused == 1 << 2 && kRoad == 1 << 3 && kAsk == 1 << 4);
                    state[i] = static_cast<uint8_t>(refused << 2 | (plain & walk & road) << 3 | ask << 4);
                }
            } else {
                std::fill_n(state, n, uint8_t{kAsk});
            }
            // The goal is entered whatever it is (but for no tile at all).
            state[goal_l] = kAsk;
        }
        {
            const int s0 = start->index;
            state[s0] = kOpen | (start->tile && start->tile->road ? kRoad : 0);
            g[s0] = start->g_cost;
        }
        int at = -1, closed = 0;
        bool found = false;
        int base = 0;  // a straight step's cost from the node expanded, less the neighbour's road
        // A look at neighbour `_i`, at column `_x` and row `_y`. The first node expanded (the
        // start) also refuses friends it cannot join and allies in the way; they stay refused,
        // the goal too.
        auto look = [&](auto _first, int _i, int _x, int _y) __attribute__((always_inline)) {
            const uint8_t st = state[_i];
            // Closed, or refused: the goal is never refused for what it is, and the search ends
            // when it is closed. (Later steps have asked already.)
            if constexpr (decltype(_first)::value) {
                if (st & (kClosed | kRefused)) return;
            }
            // GetDistance to the goal, less the neighbour's own road.
            auto octile = [&]() {
                const int dx = std::abs(_x - gx), dy = std::abs(_y - gy);
                // 10 per step along the longer side and 4 more per diagonal, without a branch on
                // which side is longer.
                const int d = dx - dy, lo = dy + (d & (d >> 31));
                return 10 * (dx + dy) - 6 * lo - goal_cut;
            };
            // The node's cost and parent in the search's own arrays, and in the team's grid
            // while another search may read them there.
            auto write = [&](int _cost, int _hc) __attribute__((always_inline)) {
                if constexpr (kWriteNodes) {
                    PathNode* n = grid_l.At(_i);
                    n->g_cost = _cost;
                    n->h_cost = _hc;
                    n->parent = grid_l.At(at);
                } else {
                    (void)_hc;
                }
                g[_i] = _cost;
                from[_i] = at;
            };
            if (st & kOpen) {
                const int road = st & kRoad ? 5 : 0;
                const int cost = base - road;
                if (!(cost < g[_i])) return;
                const int hc = octile() - road;
                write(cost, hc);
                if constexpr (kNarrowKeys)
                    open.UpdateNarrow(_i, cost + hc, hc);
                else
                    open.Update(_i, cost + hc, hc);
                return;
            }
            // Into the open set, with its cost and estimate.
            auto enter = [&](int _road) __attribute__((always_inline)) {
                const int cost = base - _road;
                const int hc = octile() - _road;
                write(cost, hc);
                state[_i] = static_cast<uint8_t>(kOpen | (_road ? kRoad : 0));
                if constexpr (kNarrowKeys)
                    open.PushNarrow(_i, cost + hc, hc);
                else
                    open.Push(_i, cost + hc, hc);
            };
            // What the facts settled needs no tile; the first step always reads it, for the
            // knight that may stand there.
            if constexpr (!decltype(_first)::value) {
                if (!(st & kAsk)) {
                    enter(st & kRoad ? 5 : 0);
                    return;
                }
            }
            const GameTile* t = grid_l.TileAt(_i);
            if (!t) {
                state[_i] = kRefused;  // the outer ring
                return;
            }
            if constexpr (decltype(_first)::value) {
                if (t->unit && t->unit != knight_l) {
                    const Knight* u = t->unit;
                    if ((u->player == player_l && knight_l->health + u->health > 4) ||
                        (u->player != player_l && u->player && u->player->team == player_l->team)) {
                        marks->excluded.push_back(grid_l.At(_i));
                        state[_i] = kRefused;
                        return;
                    }
                }
            }
            if (!passable(t) && _i != goal_l) {
                state[_i] = kRefused;
                return;
            }
            enter(t->road ? 5 : 0);
        };
        // Takes the next node; false when the search is over.
        auto take = [&]() __attribute__((always_inline)) {
            if (open.empty()) return false;
            at = open.Take();
            const uint8_t st = state[at];
            state[at] = kClosed;
            ++closed;
            if (at == goal_l) {
                found = true;
                return false;
            }
            // A search that has grown long asks once whether its goal is sealed off; if so it
            // could only go on to close every tile it reaches and then fail.
            // (Not while another search waits: it may read what this one would go on to write.)
            if (!kWriteNodes && closed == kPocketAfter &&
                GoalSealedOff(grid_l, *marks, start->index, goal_l, passable))
                return false;
            base = g[at] + 10 - (st & kRoad ? 5 : 0);
            return true;
        };
        if (take()) {
            const int x = grid_l.XAt(at), y = grid_l.YAt(at);
            look(std::true_type{}, at - h, x - 1, y);
            look(std::true_type{}, at - 1, x, y - 1);
            look(std::true_type{}, at + 1, x, y + 1);
            look(std::true_type{}, at + h, x + 1, y);
            // Later steps first find the neighbours neither closed nor refused, all four at once,
            // and then look at those in order: in random forest which of them are is a coin toss,
            // and one loop over the few guesses wrong less often than a test for each.
            const int off[4] = {-h, -1, 1, h}, ddx[4] = {-1, 0, 0, 1}, ddy[4] = {0, -1, 1, 0};
            while (take()) {
                const int nx = grid_l.XAt(at), ny = grid_l.YAt(at);
                constexpr uint8_t skip = kClosed | kRefused;
                unsigned m = ((state[at - h] & skip) ? 0u : 1u) | ((state[at - 1] & skip) ? 0u : 2u) |
                             ((state[at + 1] & skip) ? 0u : 4u) | ((state[at + h] & skip) ? 0u : 8u);
                while (m) {
                    const unsigned k = static_cast<unsigned>(__builtin_ctz(m));
                    m &= m - 1;
                    look(std::false_type{}, at + off[k], nx + ddx[k], ny + ddy[k]);
                }
            }
        }
        // The path's parents go to the team's nodes, where the path is read from.
        if (!kWriteNodes && found)
            for (int i = goal_l; i != start->index; i = from[i]) grid_l.At(i)->parent = grid_l.At(from[i]);
        closed_count = closed;
        success = found;
        return Outcome::kDone;
    }

    // A search that may run out of its budget, checked before every node and every
    // neighbour, which yields and carries on where it stopped. Until its first yield tiles
    // hold still (a tile is read once and what was refused stays refused); after a yield the
    // world may have changed, and other searches of the team may have written the nodes:
    // everything is read afresh.
    Outcome Walk(const Clock& _clock, bool _sea_allowed) {
        // Working copies in locals, written back when the search stops or yields, so the
        // hot loop does not go through the routine's frame.
        ai::NodeGrid& grid_l = *grid;
        ai::OpenList& open = marks->open;
        uint32_t* const mark = marks->mark.data();
        ai::SearchMarks::Cell* const cell = marks->cell.data();
        int* const g = marks->g.data();
        const uint32_t open_bit = gen << 2 | 1u, closed_bit = gen << 2 | 2u, blocked_bit = gen << 2 | 3u;
        const int w = grid_l.width, h = grid_l.height;
        PathNode* const goal_node = goal;
        const int goal_l = goal_node->index;
        const int gx = goal_node->x, gy = goal_node->y;
        const bool goal_road = goal_node->tile && goal_node->tile->road;
        const Knight* const knight_l = knight;
        const Player* const player_l = player;
        const int team_l = team_id;
        const bool cpu_l = cpu, start_land_l = start_land, ignore_water_l = ignore_water;
        const double start_l = start_time, limit_l = limit;
        int node_l = node;
        int cand_l[4] = {cand[0], cand[1], cand[2], cand[3]};
        int cand_count_l = cand_count, next_l = next, closed_l = closed_count;
        bool resumed_l = resumed, expanding_l = expanding;
        const bool yielded_l = ever_yielded;
        auto passable = [&](const GameTile* _t) {
            return Pathfinder::Enterable(_t, knight_l, team_l, cpu_l, start_land_l, ignore_water_l,
                                         _sea_allowed);
        };
        // GetDistance from the node at `_i` to the goal.
        auto to_goal = [&](int _i, bool _road) {
            const int dx = std::abs(grid_l.XAt(_i) - gx), dy = std::abs(grid_l.YAt(_i) - gy);
            const int lo = std::min(dx, dy), hi = std::max(dx, dy);
            return 14 * lo + 10 * (hi - lo) - (_road ? 5 : 0) - (goal_road ? 5 : 0);
        };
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
                if (!resumed_l && _clock.frame_clock - start_l > limit_l) return stop(Outcome::kYieldA);
                resumed_l = false;
                node_l = open.Take();
                mark[node_l] = closed_bit;
                ++closed_l;
                if (node_l == goal_l) {
                    success = true;
                    return stop(Outcome::kDone);
                }
                cand_count_l = 0;
                const int nx = grid_l.XAt(node_l), ny = grid_l.YAt(node_l);
                if (nx - 1 >= 1) cand_l[cand_count_l++] = node_l - h;
                if (ny - 1 >= 1) cand_l[cand_count_l++] = node_l - 1;
                if (ny + 1 < h - 1) cand_l[cand_count_l++] = node_l + 1;
                if (nx + 1 < w - 1) cand_l[cand_count_l++] = node_l + h;
                next_l = 0;
                expanding_l = true;
            }
            bool node_road;
            int node_g;
            if (yielded_l) {
                const PathNode* nd = grid_l.At(node_l);
                node_road = nd->tile && nd->tile->road;
                node_g = nd->g_cost;
            } else {
                node_road = cell[node_l] == ai::SearchMarks::Cell::kRoad;
                node_g = g[node_l];
            }
            while (next_l < cand_count_l) {
                if (!resumed_l && _clock.frame_clock - start_l > limit_l) return stop(Outcome::kYieldB);
                resumed_l = false;
                const int ni = cand_l[next_l++];
                const uint32_t m = mark[ni];
                // Settled this search: only the goal is taken again (and it ends the search).
                if (m == closed_bit && ni != goal_l) continue;
                const bool in_open = m == open_bit;
                // A tile refused before the first yield stays refused until then.
                if (!yielded_l && m == blocked_bit && ni != goal_l) continue;
                GameTile* t = nullptr;
                if (!in_open || yielded_l || closed_l == 1) t = grid_l.TileAt(ni);
                if (closed_l == 1 && t && t->unit && t->unit != knight_l) {
                    const Knight* u = t->unit;
                    if ((u->player == player_l && knight_l->health + u->health > 4) ||
                        (u->player != player_l && u->player && u->player->team == player_l->team))
                        marks->excluded.push_back(grid_l.At(ni));
                }
                if (!marks->excluded.empty() && std::find(marks->excluded.begin(), marks->excluded.end(),
                                                          grid_l.At(ni)) != marks->excluded.end())
                    continue;
                if (ni != goal_l) {
                    // Until the search yields an open entry is known to be passable.
                    if (yielded_l ? !passable(t) : !in_open && !passable(t)) {
                        if (!yielded_l) mark[ni] = blocked_bit;
                        continue;
                    }
                }
                const bool n_road =
                    in_open && !yielded_l ? cell[ni] == ai::SearchMarks::Cell::kRoad : t && t->road;
                // One straight step: 10, less 5 for each end on a road.
                const int cost = node_g + 10 - (node_road ? 5 : 0) - (n_road ? 5 : 0);
                if (in_open && !(cost < (yielded_l ? grid_l.At(ni)->g_cost : g[ni]))) continue;
                {
                    PathNode* n = grid_l.At(ni);
                    const int hc = to_goal(ni, n_road);
                    n->g_cost = cost;
                    n->h_cost = hc;
                    n->parent = grid_l.At(node_l);
                    g[ni] = cost;
                    cell[ni] = n_road ? ai::SearchMarks::Cell::kRoad : ai::SearchMarks::Cell::kPlain;
                    if (!in_open) {
                        open.Push(ni, cost + hc, hc);
                        mark[ni] = open_bit;
                        // Its neighbours' tiles are read when it is expanded: fetch them now.
                        if (ni - h >= 0) __builtin_prefetch(grid_l.TileAt(ni - h));
                        __builtin_prefetch(grid_l.TileAt(ni - 1));
                        __builtin_prefetch(grid_l.TileAt(ni + 1));
                        if (ni + h < w * h) __builtin_prefetch(grid_l.TileAt(ni + h));
                    } else {
                        open.Update(ni, cost + hc, hc);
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
    const bool cpu = static_cast<bool>(knight->ai);
    const bool start_land = start_node->tile && start_node->tile->land;
    const int team_id = player->team->id;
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
    s.team_id = team_id;
    s.start_land = start_land;
    s.cpu = cpu;
    s.ignore_water = _ignore_water;
    s.ai_settler = _ai_settler;
    s.marks->open.Push(start_node->index, start_node->f_cost(), start_node->h_cost);
    s.marks->g[static_cast<size_t>(start_node->index)] = start_node->g_cost;
    s.marks->cell[static_cast<size_t>(start_node->index)] = start_node->tile && start_node->tile->road
                                                                ? ai::SearchMarks::Cell::kRoad
                                                                : ai::SearchMarks::Cell::kPlain;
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
