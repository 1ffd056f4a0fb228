#include "ai/knight_ai.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "ai/node_grid.h"
#include "ai/pathfinder.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/random.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/match.h"
#include "simulation/player.h"
#include "simulation/team.h"
#include "world/game_data.h"
#include "world/game_tile.h"
#include "world/map.h"

namespace twd {

namespace {

constexpr size_t kProbeMax = 120;
constexpr size_t kHistoryMax = 50;
// Candidates still to probe after a failed one for the island to be flooded instead.
constexpr size_t kFloodFrom = 2;
// A settler's choice: the first row that any candidate matches (its band of path length, A up
// to 5 steps, B up to 8, C up to 12, D beyond, and a score at least the row's) picks among the
// first k of its matches.
struct SettleRow {
    int band, score;
    size_t k;
};
constexpr SettleRow kSettleRows[16] = {{0, 27, 4}, {0, 22, 4}, {1, 27, 3}, {1, 22, 3}, {2, 27, 3}, {2, 22, 3},
                                       {0, 10, 3}, {1, 10, 3}, {2, 10, 3}, {3, 27, 3}, {3, 22, 3}, {3, 10, 3},
                                       {0, 0, 4},  {1, 0, 3},  {2, 0, 3},  {3, 0, 3}};
// The longest path of each band (D has none).
constexpr int kBandTop[4] = {5, 8, 12, INT_MAX};
int Band(int _steps) {
    return _steps <= 5 ? 0 : _steps <= 8 ? 1 : _steps <= 12 ? 2 : 3;
}

// The length given to a candidate whose probe could not change the choice: longer than any path.
constexpr int kUnprobed = 1 << 20;

std::string Seconds(double _t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", _t);
    return buf;
}

// The straight-line distance the ordering uses, computed the same way everywhere.
float DirectDistance(Coord _from, Coord _to) {
    const float dx = static_cast<float>(_from.x - _to.x), dy = static_cast<float>(_from.y - _to.y);
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

// What listing every site in site order (the dictionary's own order is not stable across
// libraries), keeping the kProbeMax nearest unless one is under the knight, ordering them by
// the passes and keeping the first kProbeMax gives, worked out on the map's array of sites:
// a cycle builds a candidate only for each site it probes.
//
// The sites are ordered by (distance, site order), which has no ties, so any way of ordering
// by it gives the one order: here by the squared distance, an integer, counted into buckets
// in site order, and then by the distance itself, should two squares ever round to one.
size_t KnightAI::SettleCandidates(std::vector<std::shared_ptr<KnightAI_Target>>& _out) {
    _out.clear();
    pool_next_ = 0;
    const std::vector<Map::SettleSite>& sites = app->map->SettleSites();
    const size_t n = sites.size();
    if (n == 0) return 0;
    const Coord from = knight->coord;
    struct Scratch {
        std::vector<int64_t> r;  // per site: the squared distance
        // By buckets of squared distance: how many sites, the last of them, the rank of the
        // candidates' run it belongs to (none: UINT32_MAX); each run's distance; the chosen
        // sites as rank << 32 | site.
        std::vector<uint32_t> count, last, rank;
        std::vector<float> run_d;
        std::vector<uint64_t> picked;
        // Otherwise: the sites by (squared distance, site order), and their distances.
        std::vector<uint32_t> at;
        std::vector<float> d;
    };
    thread_local Scratch w;
    w.r.resize(n);
    int64_t r_max = 0;
    for (size_t i = 0; i < n; ++i) {
        const int64_t dx = sites[i].x - from.x, dy = sites[i].y - from.y;
        w.r[i] = dx * dx + dy * dy;
        r_max = std::max(r_max, w.r[i]);
    }
    auto add_at = [&](uint32_t _i, float _d) {
        auto t = TargetNew(nullptr, sites[_i].site, nullptr);
        t->distance_direct = _d;
        _out.push_back(std::move(t));
    };
    const size_t keep = std::min(n, kProbeMax);
    _out.reserve(keep);
    // Under 2^24 every square and sum the distance is made of is exact in floats, so a site's
    // distance is the root of its squared distance: one per bucket of squares, and only the
    // buckets the candidates come from need their sites.
    if (r_max <= static_cast<int64_t>(8 * n + 4096) && r_max < (int64_t{1} << 24)) {
        const size_t buckets = static_cast<size_t>(r_max) + 1;
        w.count.assign(buckets, 0);
        w.last.resize(buckets);
        for (size_t i = 0; i < n; ++i) {
            const size_t b = static_cast<size_t>(w.r[i]);
            ++w.count[b];
            w.last[b] = static_cast<uint32_t>(i);
        }
        if (w.count[0] <= 1) {
            const bool zero = w.count[0] == 1;
            const uint32_t zero_at = zero ? w.last[0] : 0;
            // Runs of one distance: consecutive buckets of squares whose roots are equal (one
            // bucket but for a collision). A run is early when a site after the zero has it.
            w.rank.assign(buckets, UINT32_MAX);
            w.run_d.clear();
            size_t taken = 0;
            uint32_t runs = 0;
            for (int pass = zero ? 0 : 1; pass < 2 && taken < keep; ++pass) {
                for (size_t b = 1; b < buckets && taken < keep;) {  // bucket 0 holds the zero or none
                    if (!w.count[b]) {
                        ++b;
                        continue;
                    }
                    const float d = std::sqrt(static_cast<float>(b));
                    size_t e = b, members = 0;
                    bool after = false;
                    for (; e < buckets && (!w.count[e] || std::sqrt(static_cast<float>(e)) == d); ++e) {
                        if (!w.count[e]) continue;
                        members += w.count[e];
                        after = after || (zero && w.last[e] > zero_at);
                    }
                    if (!zero || after == (pass == 0)) {
                        for (size_t x = b; x < e; ++x)
                            if (w.count[x]) w.rank[x] = runs;
                        w.run_d.push_back(d);
                        ++runs;
                        taken += members;
                    }
                    b = e;
                }
                if (zero && pass == 0) {
                    w.rank[0] = runs++;  // the zero, after the early runs
                    w.run_d.push_back(0);
                    ++taken;
                }
            }
            // The chosen buckets' sites by (run, site order).
            w.picked.clear();
            for (size_t i = 0; i < n; ++i) {
                const uint32_t rank = w.rank[static_cast<size_t>(w.r[i])];
                if (rank != UINT32_MAX) w.picked.push_back(uint64_t{rank} << 32 | i);
            }
            std::sort(w.picked.begin(), w.picked.end());
            for (size_t k = 0; k < w.picked.size() && _out.size() < keep; ++k)
                add_at(static_cast<uint32_t>(w.picked[k]), w.run_d[w.picked[k] >> 32]);
            return n;
        }
    }
    w.at.resize(n);
    for (size_t i = 0; i < n; ++i) w.at[i] = static_cast<uint32_t>(i);
    std::sort(w.at.begin(), w.at.end(),
              [&](uint32_t _a, uint32_t _b) { return w.r[_a] != w.r[_b] ? w.r[_a] < w.r[_b] : _a < _b; });
    w.d.resize(n);
    for (size_t k = 0; k < n; ++k) {
        const Map::SettleSite& s = sites[w.at[k]];
        w.d[k] = DirectDistance(from, Coord(s.x, s.y));
    }
    // A run of one distance is in site order already unless it spans two squares.
    for (size_t a = 0; a < n;) {
        size_t b = a + 1;
        while (b < n && w.d[b] == w.d[a]) ++b;
        if (w.r[w.at[a]] != w.r[w.at[b - 1]])
            std::sort(w.at.begin() + static_cast<long>(a), w.at.begin() + static_cast<long>(b));
        a = b;
    }
    auto add = [&](size_t _k) { add_at(w.at[_k], w.d[_k]); };
    if (w.d[0] != 0) {
        // The passes sort by distance and keep ties in site order.
        for (size_t k = 0; k < keep; ++k) add(k);
        return n;
    }
    // The site under the knight (the only one at 0): first every site whose distance some
    // site after it in site order has, then it, then the rest, each part by (distance, site
    // order).
    const uint32_t zero = w.at[0];
    for (int pass = 0; pass < 2 && _out.size() < keep; ++pass) {
        for (size_t a = 1; a < n && _out.size() < keep;) {
            size_t b = a + 1;
            while (b < n && w.d[b] == w.d[a]) ++b;
            bool after = false;
            for (size_t k = a; k < b; ++k) after = after || w.at[k] > zero;
            if (after == (pass == 0))
                for (size_t k = a; k < b && _out.size() < keep; ++k) add(k);
            a = b;
        }
        if (pass == 0 && _out.size() < keep) add(0);
    }
    return n;
}

namespace {

bool Listed(const std::vector<Knight*>& _list, const MapObject* _o) {
    return std::find(_list.begin(), _list.end(), _o) != _list.end();
}

}  // namespace

namespace ai {

std::vector<size_t> DistanceOrder(const std::vector<float>& _d) {
    const size_t n = _d.size();
    std::vector<size_t> by_distance(n);
    for (size_t i = 0; i < n; ++i) by_distance[i] = i;
    std::stable_sort(by_distance.begin(), by_distance.end(),
                     [&](size_t _a, size_t _b) { return _d[_a] < _d[_b]; });
    const size_t zeros = static_cast<size_t>(std::count(_d.begin(), _d.end(), 0.0f));
    if (zeros == 0) return by_distance;

    std::vector<size_t> out;
    out.reserve(n);
    std::vector<uint8_t> taken(n, 0);
    if (zeros == 1) {
        const size_t z = static_cast<size_t>(std::find(_d.begin(), _d.end(), 0.0f) - _d.begin());
        std::vector<float> after(_d.begin() + static_cast<long>(z) + 1, _d.end());
        std::sort(after.begin(), after.end());
        after.erase(std::unique(after.begin(), after.end()), after.end());
        for (const float v : after) {
            const auto lo = std::partition_point(by_distance.begin(), by_distance.end(),
                                                 [&](size_t _i) { return _d[_i] < v; });
            const auto hi =
                std::partition_point(lo, by_distance.end(), [&](size_t _i) { return _d[_i] <= v; });
            for (auto it = lo; it != hi; ++it) {
                out.push_back(*it);
                taken[*it] = 1;
            }
        }
        out.push_back(z);
        taken[z] = 1;
        for (const size_t i : by_distance)
            if (!taken[i]) out.push_back(i);
        return out;
    }
    std::vector<size_t> rest(n);
    for (size_t i = 0; i < n; ++i) rest[i] = i;
    while (!rest.empty()) {
        float m = 0;
        for (const size_t i : rest)
            if (m == 0 || m > _d[i]) m = _d[i];
        auto keep = rest.begin();
        for (const size_t i : rest) {
            if (_d[i] == m)
                out.push_back(i);
            else
                *keep++ = i;
        }
        rest.erase(keep, rest.end());
    }
    return out;
}

}  // namespace ai

// ---- Candidates

KnightAI_Target::KnightAI_Target(MapObject* _mapobj, std::shared_ptr<KnightAI_SettleTarget> _settletarget,
                                 GameTile* _gametile)
    : gametile(_gametile), mapobj(_mapobj), settletarget(std::move(_settletarget)) {}

Coord KnightAI_Target::coord() const {
    if (gametile) return gametile->coord;
    if (mapobj) return mapobj->coord;
    if (settletarget) return settletarget->coord;
    return {};
}

// ---- The brain

std::shared_ptr<KnightAI_Target> KnightAI::TargetNew(MapObject* _mapobj,
                                                     const std::shared_ptr<KnightAI_SettleTarget>& _site,
                                                     GameTile* _tile) {
    while (pool_next_ < target_pool_.size()) {
        std::shared_ptr<KnightAI_Target>& t = target_pool_[pool_next_++];
        if (t.use_count() == 1) {
            *t = KnightAI_Target(_mapobj, _site, _tile);
            return t;
        }
    }
    target_pool_.push_back(std::make_shared<KnightAI_Target>(_mapobj, _site, _tile));
    pool_next_ = target_pool_.size();
    return target_pool_.back();
}

KnightAI::KnightAI(Knight* _knight) : app(_knight ? _knight->app : nullptr), knight(_knight) {}

void KnightAI::Start() {
    started = true;
    if (!app) return;
    Trace([&] { return std::string(Seconds(app->gametime) + " Started."); });
    if (knight->health <= 2) settling = SettleCheck();
}

KnightAI::~KnightAI() {
    if (order_routine_ && app && app->ctx.routines) app->ctx.routines->Cancel(order_routine_);
}

double KnightAI::FrameClock() const {
    return app->ctx.clock ? app->ctx.clock->frame_clock : 0.0;
}

std::string KnightAI::Clock() const {
    return Seconds(FrameClock());
}

void KnightAI::PrintHistory() const {
    Log::Dev("!!!");
    for (auto it = history.rbegin(); it != history.rend(); ++it) Log::Dev(*it);
}

void KnightAI::SearchesRearm() {
    search_stronghold = true;
    search_village = true;
}

void KnightAI::Watchdog() {
#ifndef NDEBUG
    const float gs = app->GameSeconds();
    Knight& k = *knight;
    if (!k.path_empty() && !k.moving && !k.battle && k.coord == stall_coord_)
        stall_path += gs;
    else
        stall_path = 0;
    stall_coord_ = k.coord;
    if (thinking || targeting)
        stall_brain += gs;
    else
        stall_brain = 0;
    const bool stalled = stall_path > 60 || stall_brain > 30;
    if (stalled && !stall_reported_) {
        stall_reported_ = true;
        Log::Dev("Knight " + std::to_string(k.id) + " at " + k.coord.text() + " stalled (" +
                 (stall_path > 60 ? "path kept without moving"
                  : thinking      ? "thinking"
                                  : "targeting") +
                 "), seed " + std::to_string(Random::Shared().seed()));
        PrintHistory();
    }
    if (!stalled) stall_reported_ = false;
#endif
}

void KnightAI::Think() {
    if (!app || debug_control) return;
    Watchdog();
    Knight& k = *knight;
    if (thinking || k.battle || k.farming || k.moving || k.guarding) return;

    think_delay -= app->GameSeconds();
    if (history.size() > kHistoryMax) history.erase(history.begin(), history.end() - kHistoryMax);

    if (merge_knight && (k.path_empty() || k.health + merge_knight->health > 4)) {
        Trace([&] { return std::string(Clock() + " Merge ended."); });
        ThinkReset();
    }

    if (thinking || targeting || think_delay > 0 || merge_knight || k.busy()) return;
    ThinkNow();
}

// Out of line: most frames a brain only counts its delay down, and that part stays small.
[[gnu::noinline]] void KnightAI::ThinkNow() {
    Knight& k = *knight;
    thinking = true;
    think_start = app->ctx.clock ? app->ctx.clock->Now() : 0.0;
    Trace([&] { return std::string(" "); });
    Trace([&] { return std::string(Clock() + " • Begin thinking."); });

    Player& p = *k.player;
    if (k.path_empty() && !k.busy()) {
        GameTile* here = k.tile();
        if (settling && settle_target && k.coord == *settle_target) {
            auto it = app->map->settle_targets.find(settle_target->text());
            if (it != app->map->settle_targets.end() && here && !here->claim_castle) {
                it->second->ScoreCheck();
                if (it->second->score == settle_score) {
                    if (!here->land && p.resources.land > 0) {
                        here->LandSet(true);
                        p.resources.land -= 1;
                    }
                    Trace([&] { return std::string(Clock() + " • Settling"); });
                    k.Settle();
                }
            }
            ThinkReset();
        } else if (farming) {
            GameTile* f = farm_location;
            if (f && f->feature.kind() != Feature::kFarm && f->farmable() && f->claim_castle &&
                f->claim_castle->player == &p) {
                if (here == f)
                    k.FarmStart();
                else
                    k.SetTarget(f->coord);
            } else {
                k.FarmStop(true);
            }
        } else if (FrameClock() > target_last + target_gap) {
            std::vector<std::shared_ptr<KnightAI_Target>> list;
            pool_next_ = 0;
            if (settling || SettleCheck()) {
                settling = true;
                settle_target.reset();
                settle_score = -1;
                targeting = true;
                target_count = 0;
                const size_t site_count = SettleCandidates(list);
                if (list.empty()) {
                    Trace([&] { return std::string(Clock() + " • No settle target found."); });
                    p.can_build = false;
                    ThinkReset();
                } else {
                    CycleStart(std::move(list), site_count, true);
                }
            } else if (search_village && !app->villages.empty()) {
                search_village = false;
                think_village = true;
                Trace([&] { return std::string(Clock() + " • Looking for villages"); });
                for (GameTile* v : app->villages) {
                    const Knight* u = v->unit;
                    if (u && !(u->player && u->player->team != p.team && u->health < k.health)) continue;
                    bool owned = false;
                    for (const Player* mate : p.team->players)
                        if (std::find(mate->villages.begin(), mate->villages.end(), v) !=
                            mate->villages.end())
                            owned = true;
                    if (!owned) list.push_back(TargetNew(nullptr, nullptr, v));
                }
                // Nothing to capture: the next cycle must not read its goal as a village.
                if (list.empty()) think_village = false;
                CycleStart(std::move(list));
            } else if (search_stronghold && (!here || here->feature.kind() != Feature::kStronghold) &&
                       k.health <= 2 && !app->strongholds.empty()) {
                search_stronghold = false;
                Trace([&] { return std::string(Clock() + " • Looking for stronghold"); });
                for (GameTile* s : app->strongholds) {
                    const Knight* u = s->unit;
                    if (u && !(u->player && u->player->team != p.team && u->health_total() < k.health))
                        continue;
                    list.push_back(TargetNew(nullptr, nullptr, s));
                }
                CycleStart(std::move(list));
            } else if (p.can_attack) {
                const bool weak = k.idle_timer <= 20 &&
                                  (!here || here->feature.kind() != Feature::kStronghold) &&
                                  k.health < p.cpu_attack_hitpoints;
                if (weak || think_merge) {
                    think_merge = true;
                    Trace([&] { return std::string(Clock() + " • Looking for merges"); });
                    for (Knight* o : p.knights) {
                        if (o->ai && o->ai->settling) continue;
                        if (o->health + k.health > 3 || o->health >= p.cpu_attack_hitpoints ||
                            !o->path_empty())
                            continue;
                        list.push_back(TargetNew(o, nullptr, nullptr));
                    }
                    // No partner can exist now; waiting in merge mode would idle the knight for good.
                    if (list.empty()) think_merge = false;
                    CycleStart(std::move(list));
                } else {
                    Trace([&] { return std::string(Clock() + "  • Attacking"); });
                    for (auto& other : app->players) {
                        if (other->team == p.team) continue;
                        for (Castle* c : other->castles) list.push_back(TargetNew(c, nullptr, nullptr));
                    }
                    const bool weak_castle = std::any_of(list.begin(), list.end(), [&](const auto& _t) {
                        return _t->mapobj->health <= k.health;
                    });
                    if (weak_castle)
                        list.erase(
                            std::remove_if(list.begin(), list.end(),
                                           [&](const auto& _t) { return _t->mapobj->health > k.health; }),
                            list.end());
                    CycleStart(std::move(list));
                }
            }
        }
    }
    thinking = false;
    think_delay = p.cpu_gap;
}

void KnightAI::CycleStart(std::vector<std::shared_ptr<KnightAI_Target>> _list, size_t _listed,
                          bool _ordered) {
    targeting = true;
    target_count = 0;
    Trace([&] {
        return std::string(Clock() + " • Targets: " + std::to_string(std::max(_listed, _list.size())));
    });
    if (_list.empty()) {
        TargetEnd();
        return;
    }
    ++cycle_;
    for (auto& t : _list) t->cycle_ = cycle_;
    if (!app->ctx.routines) return;
    if (order_routine_) app->ctx.routines->Cancel(order_routine_);
    order_routine_ = app->ctx.routines->Start(TargetOrder(std::move(_list), _ordered));
}

void KnightAI::ThinkReset() {
    Trace([&] { return std::string(Seconds(app->gametime) + " Think reset."); });
    ++cycle_;
    targeting = false;
    targets.clear();
    think_merge = false;
    think_village = false;
    if (merge_knight) {
        if (merge_knight->ai) {
            merge_knight->ai->think_merge = false;
            merge_knight->ai->merge_knight = nullptr;
        }
        merge_knight = nullptr;
    }
    knight->pathfinder->path.clear();
    settling = false;
    settle_target.reset();
    farming = false;
    settle_score = -1;
    farm_location = nullptr;
}

bool KnightAI::SettleCheck() {
    const Knight& k = *knight;
    const Player& p = *k.player;
    if (!(FrameClock() > settle_last + settle_gap) || k.busy()) return false;
    if (!p.can_build) return false;
    if (p.limit_castles != -1 && static_cast<int>(p.castles.size()) >= p.limit_castles) return false;
    if (p.castles.size() > 5 &&
        std::any_of(p.castles.begin(), p.castles.end(), [](const Castle* _c) { return _c->level == 0; }))
        return false;
    for (const Knight* o : p.knights)
        if (o != &k && o->ai && o->ai->settling) return false;
    Trace([&] { return std::string(Clock() + " • Become settler."); });
    return true;
}

Routine KnightAI::TargetOrder(std::vector<std::shared_ptr<KnightAI_Target>> _potential, bool _ordered) {
    const uint64_t cycle = cycle_;
    const Coord from = knight->coord;
    std::vector<std::shared_ptr<KnightAI_Target>> ordered;
    if (_ordered) {
        ordered = std::move(_potential);
    } else {
        for (auto& c : _potential) c->distance_direct = DirectDistance(from, c->coord());
        std::vector<float> d(_potential.size());
        for (size_t i = 0; i < d.size(); ++i) d[i] = _potential[i]->distance_direct;
        const std::vector<size_t> order = ai::DistanceOrder(d);
        // Only the nearest are probed.
        ordered.reserve(std::min(order.size(), kProbeMax));
        for (size_t i = 0; i < order.size() && ordered.size() < kProbeMax; ++i)
            ordered.push_back(std::move(_potential[order[i]]));
    }
    // The ordering is spread over frames when it runs past the frame's budget of real time.
    const twd::Clock* clock = app->ctx.clock;
    if (clock && clock->Now() - think_start > app->ctx.frame_limit) {
        think_start = clock->Now();
        co_await NextFrame{};
        if (cycle != cycle_) co_return;
    }
    if (ordered.size() > kProbeMax) ordered.resize(kProbeMax);
    targets = std::move(ordered);
    TargetPathfinding(settling || explore);
}

const std::vector<uint8_t>& KnightAI::ProbeReach(bool _ignore_water, bool _ai_settler) {
    reach_.clear();
    const Player& p = *knight->player;
    ai::NodeGrid* grid = p.team ? p.team->grid.get() : nullptr;
    ai::Node* start = grid ? grid->GetNode(knight->coord) : nullptr;
    if (!start) return reach_;
    // Inside a cycle's batch of probes the flood shares the batch's answers of the entry rule.
    ai::ProbeSearch& search = grid->probes;
    const bool own = !search.active(grid);
    if (own) {
        search.BeginBatch(grid, knight, _ignore_water, _ai_settler || app->gametime > p.cpu_attack_timer);
    }
    search.Flood(start->index, reach_, reach_steps_);
    if (own) search.EndBatch();
    return reach_;
}

void KnightAI::TargetPathfinding(bool _ignore_water) {
    Trace([&] {
        return std::string(Clock() + " • " + (_ignore_water ? "Ignoring water" : "Land only") + "  " +
                           (explore ? "and explorer." : "and not explorer"));
    });
    const std::vector<std::shared_ptr<KnightAI_Target>> copy = targets;
    // Most cycles reach every candidate. Once a probe fails, the rest of the island is flooded
    // once, and each later candidate the flood did not reach is answered without a search of
    // its own (which would walk the whole island to learn the same).
    static const std::vector<uint8_t> kNoFlood;
    const std::vector<uint8_t>* reach = &kNoFlood;
    bool flooded = false;
    size_t left = copy.size();
    ai::NodeGrid* grid = knight->player->team ? knight->player->team->grid.get() : nullptr;
    const Coord from = knight->coord;

    // A path is never shorter than the fewest steps to its goal, so some probes cannot change
    // the choice and are not searched (the settler's rows and the attacker's best, below).
    // Villages read the length of the last probe, and the trace shows every length, so those
    // cycles probe everything; so does a knight still holding a path, whose failed probes
    // would report that path's length.
    const bool prune = !think_village && !debug_ai && knight->pathfinder->path.empty();

    // All of this cycle's probes start on the knight's tile under one entry rule: the path
    // search's rule for a computer knight, with this cycle's settler flag.
    struct Batch {
        ai::NodeGrid* grid;
        ~Batch() {
            if (grid) grid->probes.EndBatch();
        }
    } batch{grid};
    if (grid) {
        grid->probes.BeginBatch(grid, knight, _ignore_water,
                                settling || app->gametime > knight->player->cpu_attack_timer);
    }
    int best = 0;  // not settling: the shortest path found so far, in list order
    // A lower bound on a candidate's path length: its grid distance, or, once a failed probe
    // has had the island flooded, the flood's fewest steps. (A settler's rows are decided by a
    // few probes under the grid distance; flooding first cost more than it spared.)
    auto steps_at_least = [&](const KnightAI_Target& _c) {
        const Coord to = _c.coord();
        if (flooded && !reach->empty()) {
            const ai::Node* n = grid->GetNode(to);
            if (n && ProbeSteps()[static_cast<size_t>(n->index)] >= 0)
                return ProbeSteps()[static_cast<size_t>(n->index)];
        }
        return std::abs(to.x - from.x) + std::abs(to.y - from.y);
    };

    auto probe = [&](const std::shared_ptr<KnightAI_Target>& c, bool _moot) {
        --left;
        MapObject* o = c->mapobj;
        // A knight or castle that left the match since the list was made counts as unset.
        const bool gone =
            o && ((o->k && !Listed(app->knights, o)) ||
                  (o->c && std::find(app->castles.begin(), app->castles.end(), o) == app->castles.end()));
        if ((!o || gone) && !c->gametile && !c->settletarget) {
            Trace([&] { return std::string("!!! Invalid attack or merge target."); });
            TargetCallback(c, false);
            return;
        }
        if (prune && (settling ? _moot : best > 0 && steps_at_least(*c) >= best)) {
            // It cannot be chosen: a settler's choice is already decided by others (below); an
            // attacker already has a path no longer than any to this one (and the earlier
            // candidate wins a tie). It only has to sort after the others.
            c->distance_path = kUnprobed;
            TargetCallback(c, true);
            return;
        }
        ai::Node* goal = grid ? grid->GetNode(c->coord()) : nullptr;
        if (goal && !reach->empty() && !(*reach)[static_cast<size_t>(goal->index)]) {
            // What the search would end with, without flooding the island to learn it.
            Pathfinder& pf = *knight->pathfinder;
            pf.start_node = grid->GetNode(knight->coord);
            pf.target_node = goal;
            pf.FindFinished(false, c);
            return;
        }
        const uint64_t failed = knight->pathfinder->failures;
        knight->pathfinder->Start(knight->coord, c->coord(), c, _ignore_water, settling);
        const int d = c->distance_path;
        if (!settling && d > 0 && (best == 0 || d < best)) best = d;
        if (!flooded && left >= kFloodFrom && knight->pathfinder->failures != failed) {
            flooded = true;
            reach = &ProbeReach(_ignore_water, settling);
        }
    };

    if (prune && settling) {
        // Row by row, probe just what decides the row: every site that could be a member (a
        // high enough score, and not further than the band reaches). The first row with a
        // member decides the choice among members only, so the sites not probed by then
        // cannot matter. (The order of a settler's probes does not matter otherwise.)
        std::vector<uint8_t> done(copy.size(), 0);
        bool decided = false;
        for (const SettleRow& r : kSettleRows) {
            for (size_t i = 0; i < copy.size(); ++i) {
                const KnightAI_Target& c = *copy[i];
                const int score = c.settletarget ? c.settletarget->score : 0;
                if (done[i] || score < r.score || steps_at_least(c) > kBandTop[r.band]) continue;
                done[i] = 1;
                probe(copy[i], false);
            }
            for (size_t i = 0; i < copy.size() && !decided; ++i) {
                const KnightAI_Target& c = *copy[i];
                const int score = c.settletarget ? c.settletarget->score : 0;
                decided =
                    done[i] && c.distance_path > 0 && Band(c.distance_path) == r.band && score >= r.score;
            }
            if (decided) break;
        }
        for (size_t i = 0; i < copy.size(); ++i)
            if (!done[i]) probe(copy[i], true);
    } else {
        for (const auto& c : copy) probe(c, false);
    }
}

void KnightAI::TargetCallback(const std::shared_ptr<KnightAI_Target>& _target, bool /*_success*/) {
    if (!_target || _target->cycle_ != cycle_) return;
    target_count += 1;
    if (target_count != static_cast<int>(targets.size())) return;
    Trace([&] {
        return std::string(Clock() + " • Targets finished (" + std::to_string(target_count) + " targets)");
    });

    Knight& k = *knight;
    Player& p = *k.player;
    std::optional<Coord> goal = TargetSelect();
    if (goal) {
        if (settling) {
            auto it = app->map->settle_targets.find(goal->text());
            if (it != app->map->settle_targets.end() && it->second) {
                settle_target = *goal;
                settle_score = it->second->score;
            } else {
                goal.reset();
            }
        } else if (think_merge) {
            GameTile* t = app->map->TileGet(*goal);
            Knight* u = t ? t->unit : nullptr;
            if (u && u->ai) {
                merge_knight = u;
                u->ai->merge_knight = &k;
                think_merge = false;
            } else {
                ThinkReset();
            }
        } else if (think_village) {
            think_village = false;
            if (!(_target->distance_path > 0 && _target->distance_path < 5)) {
                Trace([&] { return std::string(Clock() + " • Village too far away. Targeting cancelled."); });
                ThinkReset();
                goal.reset();
            } else {
                Trace([&] {
                    return std::string(Clock() + " • Village close enough (" +
                                       std::to_string(_target->distance_path) +
                                       "), will attempt to capture.");
                });
            }
        }
        if (goal) {
            GameTile* t = app->map->TileGet(*goal);
            k.move_target = t ? t->coord : *goal;
            Trace([&] { return std::string(Clock() + " • Finding path to target..."); });
            k.pathfinder->Start(k.coord, k.move_target, nullptr, settling || explore, settling);
            TargetEnd();
            return;
        }
    }
    if (settling) {
        Trace([&] { return std::string(Clock() + " • No settle target found."); });
        if (explore) settle_last = static_cast<float>(FrameClock());
        settling = false;
    } else if (think_merge) {
        ThinkReset();
    } else {
        Trace([&] { return std::string(Clock() + " • Can't find target over land."); });
        int explorers = 0;
        for (const Knight* o : p.knights)
            if (o->ai && o->ai->explore) ++explorers;
        const bool can_land = p.can_land;
        if (explorers < 2 && app->gametime > p.cpu_attack_timer && can_land) {
            explore = true;
            Trace([&] { return std::string(Clock() + " • Now explorer."); });
        } else {
            Trace([&] {
                return std::string(Clock() +
                                   " • Can't become explorer... can_land:" + (can_land ? "True" : "False") +
                                   " gametime:" + Seconds(app->gametime) + "/" + Seconds(p.cpu_attack_timer) +
                                   " explorers:" + std::to_string(explorers));
            });
        }
    }
    TargetEnd();
}

std::optional<Coord> KnightAI::TargetSelect() {
    std::vector<std::shared_ptr<KnightAI_Target>> rest;
    rest.reserve(targets.size());
    for (auto& t : targets) {
        if (t->distance_path == 0) {
            Trace([&] {
                return std::string(Clock() + " • Removing " + t->coord().text() + ", " +
                                   std::to_string(t->distance_path) + " distance.");
            });
            continue;
        }
        rest.push_back(t);
    }
    // The passes of the ordering; no length is 0 any more, so they are a stable sort.
    std::stable_sort(rest.begin(), rest.end(),
                     [](const auto& _a, const auto& _b) { return _a->distance_path < _b->distance_path; });
    targets = std::move(rest);

    if (!settling) {
        if (targets.empty()) {
            Trace([&] { return std::string(Clock() + " • Null in TargetSelect"); });
            Trace([&] { return std::string(Clock() + " • Target selected null "); });
            return std::nullopt;
        }
        Trace([&] { return std::string(Clock() + " • Target selected " + targets.front()->coord().text()); });
        return targets.front()->coord();
    }

    std::vector<const KnightAI_Target*> band[4];
    for (const auto& t : targets) {
        const int d = t->distance_path;
        band[Band(d)].push_back(t.get());
    }
    for (const SettleRow& r : kSettleRows) {
        std::vector<const KnightAI_Target*> match;
        for (const KnightAI_Target* t : band[r.band]) {
            const int score = t->settletarget ? t->settletarget->score : 0;
            if (score >= r.score) match.push_back(t);
            if (match.size() == r.k) break;
        }
        if (match.empty()) continue;
        const Coord c =
            match[static_cast<size_t>(Random::Shared().Below(static_cast<int>(match.size())))]->coord();
        Trace([&] { return std::string(Clock() + " • Target selected " + c.text()); });
        return c;
    }
    for (const auto& b : band)
        if (!b.empty()) {
            Trace([&] { return std::string(Clock() + " • Target selected " + b.front()->coord().text()); });
            return b.front()->coord();
        }
    Trace([&] { return std::string(Clock() + " • Null in TargetSelect"); });
    return std::nullopt;
}

void KnightAI::TargetEnd() {
    Trace([&] { return std::string(Clock() + " • Targeting end."); });
    targeting = false;
    target_last = static_cast<float>(FrameClock());
}

}  // namespace twd
