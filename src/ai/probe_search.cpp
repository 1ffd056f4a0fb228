#include "ai/probe_search.h"

#include <algorithm>
#include <cstdlib>

#include "ai/node_grid.h"
#include "ai/pathfinder.h"
#include "simulation/knight.h"
#include "simulation/player.h"
#include "simulation/team.h"
#include "world/game_tile.h"
#include "world/map.h"
#include "world/world_hooks.h"

namespace twd::ai {

namespace {
constexpr uint8_t kPassable = 1, kRoad = 2;
}  // namespace

void ProbeSearch::BeginBatch(NodeGrid* _grid, const Knight* _knight, bool _ignore_water, bool _sea_allowed) {
    grid_ = _grid;
    knight_ = _knight;
    team_ = _knight->player->team->id;
    ignore_water_ = _ignore_water;
    sea_allowed_ = _sea_allowed;
    const size_t n = _grid->size();
    // What GameTile::Sailable asks of the map and the knight is the same for every tile of the
    // batch (all of them are one map's): worked out once.
    const Map* map = nullptr;
    for (size_t i = 0; i < n && !map; ++i)
        if (const GameTile* t = _grid->TileAt(static_cast<int>(i))) map = t->map;
    const WorldHooks& hooks = map && map->hooks ? *map->hooks : WorldHooks::None();
    sail_ = map && map->boats && (_ignore_water || hooks.KnightAffordsWater(_knight));
    if (width_ != _grid->width || height_ != _grid->height || mark_.size() != n) {
        width_ = _grid->width;
        height_ = _grid->height;
        g_.assign(n, 0);
        h_.assign(n, 0);
        parent_.assign(n, -1);
        mark_.assign(n, 0);
        cell_gen_.assign(n, 0);
        cell_.assign(n, 0);
        x_.assign(n, 0);
        y_.assign(n, 0);
        for (size_t i = 0; i < n; ++i) {
            x_[i] = static_cast<int16_t>(static_cast<int>(i) / height_);
            y_[i] = static_cast<int16_t>(static_cast<int>(i) % height_);
        }
        gen_ = batch_ = 0;
        inner_.assign((n + 63) / 64, 0);
        for (int x = 1; x <= width_ - 2; ++x)
            for (int y = 1; y <= height_ - 2; ++y) {
                const size_t i = static_cast<size_t>(x * height_ + y);
                inner_[i / 64] |= uint64_t{1} << (i % 64);
            }
    }
    if (++batch_ == 0) {
        std::fill(cell_gen_.begin(), cell_gen_.end(), 0);
        batch_ = 1;
    }
}

uint8_t ProbeSearch::CellWork(int _index) {
    const size_t i = static_cast<size_t>(_index);
    const GameTile* t = grid_->TileAt(_index);
    // Pathfinder::Enterable for a computer knight, with Sailable's part that is the batch's own
    // already answered.
    bool passable = false;
    if (t) {
        if (t->land || !sea_allowed_)
            passable = t->Walkable(team_, ignore_water_);
        else
            passable = (sail_ && t->feature.kind() != Feature::kRock) || t->Walkable(team_, ignore_water_);
    }
    cell_[i] = static_cast<uint8_t>((passable ? kPassable : 0) | (t && t->road ? kRoad : 0));
    cell_gen_[i] = batch_;
    return cell_[i];
}

int ProbeSearch::Excluded(int _start, int (&_out)[4]) {
    const int hgt = height_, wdt = width_;
    const int x = x_[static_cast<size_t>(_start)], y = y_[static_cast<size_t>(_start)];
    const Player* player = knight_->player;
    int n = 0;
    const int around[4] = {x - 1 >= 1 ? _start - hgt : -1, y - 1 >= 1 ? _start - 1 : -1,
                           y + 1 < hgt - 1 ? _start + 1 : -1, x + 1 < wdt - 1 ? _start + hgt : -1};
    for (const int i : around) {
        if (i < 0) continue;
        const GameTile* t = grid_->At(i)->tile;
        if (!t || !t->unit || t->unit == knight_) continue;
        const Knight* u = t->unit;
        if ((u->player == player && knight_->health + u->health > 4) ||
            (u->player != player && u->player && u->player->team == player->team))
            _out[n++] = i;
    }
    return n;
}

void ProbeSearch::Flood(int _start, std::vector<uint8_t>& _reach, std::vector<int>& _steps) {
    const size_t size = grid_->size();
    _reach.assign(size, 0);
    _steps.assign(size, -1);
    // Breadth first, one ring of steps at a time, on bit sets over the grid's indices (x * height
    // + y): a step is a shift by 1 or by the height. Only inner nodes are ever stepped onto, so
    // the inner set also keeps a shift from leaving the grid or wrapping onto another column.
    const size_t words = inner_.size();
    auto bit = [](std::vector<uint64_t>& _bits, size_t _i) { _bits[_i / 64] |= uint64_t{1} << (_i % 64); };
    open_to_ = inner_;
    passable_.assign(words, 0);
    seen_.assign(words, 0);
    ring_.assign(words, 0);
    next_.assign(words, 0);
    // Every tile's answer at once, in index order (the tiles lie in memory much in that order).
    const int hgt = height_, wdt = width_;
    for (int x = 1; x <= wdt - 2; ++x)
        for (int i = x * hgt + 1, end = x * hgt + hgt - 1; i < end; ++i)
            if (Cell(i) & kPassable) bit(passable_, static_cast<size_t>(i));
    // Friends beside the start that cannot be merged with are never entered, not even as the goal.
    int excluded[4];
    const int n_excluded = Excluded(_start, excluded);
    for (int e = 0; e < n_excluded; ++e) {
        const size_t i = static_cast<size_t>(excluded[e]);
        open_to_[i / 64] &= ~(uint64_t{1} << (i % 64));
    }
    const size_t s0 = static_cast<size_t>(_start);
    _reach[s0] = 1;
    _steps[s0] = 0;
    bit(seen_, s0);
    bit(ring_, s0);  // the start is entered whatever its tile
    // The words of the ring that may be set, and how far a step reaches in words.
    size_t lo = s0 / 64, hi = s0 / 64 + 1;
    const size_t h = static_cast<size_t>(hgt), reach_words = h / 64 + 1;
    for (int step = 1;; ++step) {
        const size_t from = lo > reach_words ? lo - reach_words : 0, to = std::min(words, hi + reach_words);
        for (size_t k = from; k < to; ++k) {
            // The ring shifted by -height, -1, +1 and +height.
            uint64_t v = 0;
            for (const size_t by : {h, size_t{1}}) {
                const size_t q = by / 64, r = by % 64;
                if (k + q < words) v |= ring_[k + q] >> r;
                if (r && k + q + 1 < words) v |= ring_[k + q + 1] << (64 - r);
                if (k >= q) v |= ring_[k - q] << r;
                if (r && k >= q + 1) v |= ring_[k - q - 1] >> (64 - r);
            }
            next_[k] = v;
        }
        std::fill(ring_.begin() + static_cast<long>(lo), ring_.begin() + static_cast<long>(hi), 0);
        // Any tile beside an entered one is accepted as a goal, passable or not, at the
        // fewest steps (the first ring that touches it); only the passable ones are entered.
        size_t new_lo = words, new_hi = 0;
        for (size_t k = from; k < to; ++k) {
            uint64_t fresh = next_[k] & open_to_[k] & ~seen_[k];
            if (!fresh) continue;
            seen_[k] |= fresh;
            ring_[k] = fresh & passable_[k];
            if (ring_[k]) {
                new_lo = std::min(new_lo, k);
                new_hi = k + 1;
            }
            for (; fresh; fresh &= fresh - 1) {
                const size_t i = k * 64 + static_cast<size_t>(__builtin_ctzll(fresh));
                _reach[i] = 1;
                _steps[i] = step;
            }
        }
        if (new_hi == 0) break;
        lo = new_lo;
        hi = new_hi;
    }
}

int ProbeSearch::Steps(int _start, int _goal) {
    // Generations live in the upper 30 bits; on wrap-around the marks are cleared once.
    if (++gen_ >= (1u << 30)) {
        std::fill(mark_.begin(), mark_.end(), 0);
        gen_ = 1;
    }
    const uint32_t open_bit = gen_ << 2 | 1u, closed_bit = gen_ << 2 | 2u, blocked_bit = gen_ << 2 | 3u;
    const int hgt = height_, wdt = width_;
    const int gx = x_[static_cast<size_t>(_goal)], gy = y_[static_cast<size_t>(_goal)];
    const bool goal_road = (Cell(_goal) & kRoad) != 0;
    // GetDistance with the road flags already read.
    auto distance = [this](int _a, bool _a_road, int _bx, int _by, bool _b_road) {
        const int dx = std::abs(x_[static_cast<size_t>(_a)] - _bx),
                  dy = std::abs(y_[static_cast<size_t>(_a)] - _by);
        const int lo = std::min(dx, dy), hi = std::max(dx, dy);
        return 14 * lo + 10 * (hi - lo) - (_a_road ? 5 : 0) - (_b_road ? 5 : 0);
    };
    // Friends beside the start that cannot be merged with are never stepped on.
    int excluded[4];
    const int n_excluded = Excluded(_start, excluded);

    // The start's own costs play no part: it is the only entry when it is chosen, and every
    // other cost is measured from it.
    open_.Reset(grid_->size());
    open_.Push(_start, 0, 0);
    g_[static_cast<size_t>(_start)] = 0;
    mark_[static_cast<size_t>(_start)] = open_bit;
    bool success = false;

    while (!open_.empty()) {
        const int node = open_.Take();
        mark_[static_cast<size_t>(node)] = closed_bit;
        if (node == _goal) {
            success = true;
            break;
        }

        const int nx = x_[static_cast<size_t>(node)], ny = y_[static_cast<size_t>(node)];
        int cand[4];
        int n_cand = 0;
        if (nx - 1 >= 1) cand[n_cand++] = node - hgt;
        if (ny - 1 >= 1) cand[n_cand++] = node - 1;
        if (ny + 1 < hgt - 1) cand[n_cand++] = node + 1;
        if (nx + 1 < wdt - 1) cand[n_cand++] = node + hgt;
        const bool node_road = (Cell(node) & kRoad) != 0;
        const int node_g = g_[static_cast<size_t>(node)];
        for (int c = 0; c < n_cand; ++c) {
            const int n = cand[c];
            const size_t ni = static_cast<size_t>(n);
            if (n_excluded && std::find(excluded, excluded + n_excluded, n) != excluded + n_excluded)
                continue;
            const uint32_t m = mark_[ni];
            const bool in_open = m == open_bit;
            if (n != _goal && (m == closed_bit || m == blocked_bit)) continue;
            const uint8_t cell = Cell(n);
            if (n != _goal && !in_open && !(cell & kPassable)) {
                mark_[ni] = blocked_bit;
                continue;
            }
            const bool n_road = (cell & kRoad) != 0;
            // One straight step: 10, less 5 for each end on a road.
            const int cost = node_g + 10 - (node_road ? 5 : 0) - (n_road ? 5 : 0);
            if (cost < g_[ni] || !in_open) {
                g_[ni] = cost;
                const int hc = distance(n, n_road, gx, gy, goal_road);
                h_[ni] = hc;
                parent_[ni] = node;
                if (!in_open) {
                    open_.Push(n, cost + hc, hc);
                    mark_[ni] = open_bit;
                } else {
                    open_.Update(n, cost + hc, hc);
                }
            }
        }
    }
    if (!success) return -1;
    int steps = 0;
    const int limit = static_cast<int>(grid_->size()) + 1;
    for (int n = _goal; n >= 0 && n != _start && steps <= limit; n = parent_[static_cast<size_t>(n)]) ++steps;
    return steps;
}

}  // namespace twd::ai
