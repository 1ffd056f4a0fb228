/*
 * Fills a map record with a random island map: player islands first, then deep sea, rocks,
 * forests, stone, grass and treasure. The steps share flag grids for land, deep water, rocks and
 * cells still available, and each takes cells from what the earlier ones left. Flags and record
 * lists are changed together, so the grids answer questions about what has been written. Every
 * step draws from the same random source, so adding, dropping or reordering a draw changes the
 * rest of the map for a given seed.
 */
#include "generation/generator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/log.h"

namespace twd {

namespace {

// Under the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int Rnd(float _v) {
    return static_cast<int>(std::nearbyint(_v));
}

// The interior scan every step shares: x outer, y inner, the outer ring left out.
template <typename F>
void ScanInterior(int _width, int _height, F&& _visit) {
    // Cells are visited while the flags change, so what is placed at one cell affects cells later
    // in the same scan. A map under 3 cells wide or high has no interior and gets no visits.
    for (int x = 1; x <= _width - 2; ++x)
        for (int y = 1; y <= _height - 2; ++y) _visit(Coord(x, y));
}

}  // namespace

// ---- Flags

void MapGenerator::Flags::Reset(int _width, int _height) {
    // The margin gives cells just outside the map an entry of their own; a negative size counts as
    // 0.
    span_x_ = std::max(_width, 0) + 2 * kMargin;
    span_y_ = std::max(_height, 0) + 2 * kMargin;
    bits_.assign(static_cast<size_t>(span_x_) * span_y_, 0);
}

// Cells of one column lie next to each other. The answer is -1 beyond the margin, and that must
// not be used as an index.
int MapGenerator::Flags::Index(Coord _c) const {
    int x = _c.x + kMargin, y = _c.y + kMargin;
    if (x < 0 || y < 0 || x >= span_x_ || y >= span_y_) return -1;
    return x * span_y_ + y;
}

// ---- Static helpers

MapGenerator::SpawnRanges MapGenerator::SpawnRangesFor(int _width) {
    // For a width of 30 the low range is 6 to 9 and the high range 21 to 24.
    float w = static_cast<float>(_width);
    return {Rnd(0.2f * w), Rnd(0.3f * w), Rnd(0.7f * w), Rnd(0.8f * w)};
}

// Walks the longer axis first and then climbs in stairs. The origin is left out of the list; the
// target is its last entry when the walk arrives.
std::vector<Coord> MapGenerator::SpawnPath(Coord _origin, Coord _target) {
    std::vector<Coord> steps;
    const bool major_x = std::abs(_origin.x - _target.x) > std::abs(_origin.y - _target.y);
    auto major = [major_x](Coord& _c) -> int& { return major_x ? _c.x : _c.y; };
    auto minor = [major_x](Coord& _c) -> int& { return major_x ? _c.y : _c.x; };

    Coord cur = _origin;
    const int start = major(cur);
    // Enough passes for any walk that can arrive; the rest oscillate and are cut off.
    const int limit = 2 * (std::abs(_origin.x - _target.x) + std::abs(_origin.y - _target.y)) + 8;
    for (int pass = 0; !(cur == _target) && pass < limit; ++pass) {
        // The shorter axis waits until the walk is 4 cells from its start. From (0, 0) to (6, 2)
        // it goes straight to (4, 0), then (4, 1), (5, 1), (5, 2), (6, 2).
        if (minor(cur) != minor(_target) && std::abs(major(cur) - start) >= 4) {
            minor(cur) += minor(_target) < minor(cur) ? -1 : 1;
            steps.push_back(cur);
            if (cur == _target) break;
        }
        // Moves on even when this axis is already level with the target, so the walk can step past
        // it and come back while the other axis catches up.
        major(cur) += major(_target) < major(cur) ? -1 : 1;
        steps.push_back(cur);
    }
    return steps;
}

// Fills `_out` from the front, the four sides before the four corners, and returns how many
// entries are valid.
int MapGenerator::Neighbours(Coord _pos, bool _diagonals, int _width, int _height, Coord (&_out)[8]) {
    static constexpr int kDx[8] = {-1, 1, 0, 0, -1, 1, -1, 1};
    static constexpr int kDy[8] = {0, 0, 1, -1, 1, 1, -1, -1};
    int count = 0;
    const int last = _diagonals ? 8 : 4;
    for (int i = 0; i < last; ++i) {
        int x = _pos.x + kDx[i], y = _pos.y + kDy[i];
        // Column 0 is dropped but column width - 1 is kept: with a width of 10, (1, 5) has no left
        // neighbour while (8, 5) still has (9, 5). Callers that must stay off the ring test that
        // themselves.
        if (kDx[i] < 0 && x < 1) continue;
        if (kDx[i] > 0 && x >= _width) continue;
        if (kDy[i] < 0 && y < 1) continue;
        if (kDy[i] > 0 && y >= _height) continue;
        _out[count++] = Coord(x, y);
    }
    return count;
}

// ---- State operations

MapGenerator::MapGenerator(MapExport& _record, Random& _rng)
    : record_(_record), rng_(_rng), width_(_record.width), height_(_record.height) {}

// Refuses land and deep cells, so a cell is listed as land once. `available_` is not consulted or
// changed: callers decide whether the cell may be used, and an item can still be put on the new
// land.
bool MapGenerator::LandAdd(Coord _c) {
    if (land_.Has(_c) || deep_.Has(_c)) return false;
    land_.Set(_c, true);
    record_.data_land.push_back(_c.text());
    return true;
}

// Only an available cell can turn deep, and it is used up by that, so later items stay out of the
// water; Rocks looks at the deep grid as well.
bool MapGenerator::DeepAdd(Coord _c) {
    if (deep_.Has(_c) || !available_.Has(_c)) return false;
    deep_.Set(_c, true);
    available_.Set(_c, false);
    record_.data_deep.push_back(_c.text());
    return true;
}

// Writes the code and the cell as one text and checks nothing; the caller has to mark the cell as
// taken.
void MapGenerator::ItemAdd(const char* _code, Coord _c) {
    record_.data_items.push_back(std::string(_code) + ":" + _c.text());
}

std::vector<Coord> MapGenerator::Shuffled(Coord _pos, bool _diagonals) {
    Coord buf[8];
    int n = Neighbours(_pos, _diagonals, width_, height_, buf);
    std::vector<Coord> list(buf, buf + n);
    MyExtensions::Shuffle(list, rng_);
    return list;
}

// ---- Island

std::vector<Coord> MapGenerator::GenerateIsland(int _max_width, int _max_height, Coord _origin) {
    // An island box is at least 3 by 3, however small the map.
    const int mw = _max_width > 3 ? _max_width : 3;
    const int mh = _max_height > 3 ? _max_height : 3;
    const int x_low = std::max(_origin.x - mw / 2, 0);
    const int y_low = std::max(_origin.y - (mh - mh / 2), 0);
    // The upper bounds are exclusive. With a size of 5 the columns run from -2 to +2 around the
    // origin and the rows from -3 to +1, so the box is not centred the same way on both axes.
    int x_high = _origin.x + (mw - mw / 2);
    int y_high = _origin.y + mh / 2;
    // As the bound is exclusive, the last usable column is width - 2, which keeps the island off
    // the far edge.
    if (x_high >= width_) x_high = width_ - 1;
    if (y_high >= height_) y_high = height_ - 1;
    const int rw = x_high - x_low, rh = y_high - y_low;

    // The pool is the clipped rectangle; a flag per cell stands for the key list.
    std::vector<uint8_t> pool(rw > 0 && rh > 0 ? static_cast<size_t>(rw) * rh : 0, 1);
    auto pool_index = [&](Coord _c) -> int {
        if (_c.x < x_low || _c.x >= x_high || _c.y < y_low || _c.y >= y_high) return -1;
        return (_c.x - x_low) * rh + (_c.y - y_low);
    };
    auto in_pool = [&](Coord _c) {
        int i = pool_index(_c);
        return i >= 0 && pool[i] != 0;
    };
    auto pool_remove = [&](Coord _c) {
        int i = pool_index(_c);
        if (i >= 0) pool[i] = 0;
    };
    auto frontier_remove = [](std::vector<Coord>& _list, Coord _c) {
        auto it = std::find(_list.begin(), _list.end(), _c);
        if (it != _list.end()) _list.erase(it);
    };

    const int b = rng_.Range(15, 20);
    // The target is a percentage of the clipped box, cut to a whole number: 15 percent of 36 cells
    // is 5.4, so 5 cells besides the origin, and `half` is 2.
    int n = static_cast<int>(static_cast<float>(b) / 100.0f * static_cast<float>(rw * rh));
    const int half = n / 2;

    // The origin stays first in the result; PlayerIsland puts the castle on that entry.
    std::vector<Coord> result{_origin};
    pool_remove(_origin);
    std::vector<Coord> frontier;
    Coord buf[8];
    auto push_pooled_neighbours = [&](Coord _of) {
        int count = Neighbours(_of, false, width_, height_, buf);
        for (int i = 0; i < count; ++i)
            if (in_pool(buf[i])) frontier.push_back(buf[i]);
    };
    push_pooled_neighbours(_origin);
    Coord prev = _origin;
    int added = 0;
    const float u = static_cast<float>(rw) * 0.5f;

    if (n < 1) return result;
    // Passes are limited, so an island may end up smaller than planned when picks fail or the
    // frontier runs dry.
    for (int pass = 1; pass < 100; ++pass) {
        if (frontier.empty()) continue;
        const Coord c = frontier[rng_.Below(static_cast<int>(frontier.size()) - 1)];
        if (!in_pool(c)) {
            frontier_remove(frontier, prev);
        } else {
            auto f = [](int _v) { return static_cast<float>(_v); };
            const bool edge =
                u > f(c.x - x_low) || u > f(x_high - c.x) || u > f(c.y - y_low) || u > f(y_high - c.y);
            const int chance = edge ? 40 : 75;
            // The first half of the cells is accepted without a roll, which gives each island a
            // minimum body; only later ones can be refused.
            if (added < half || chance > rng_.Below(100)) {
                result.push_back(c);
                --n;
                ++added;
                push_pooled_neighbours(prev);
            }
            // Done for refused cells as well, so each cell is decided once and cannot enter the
            // result twice.
            pool_remove(c);
            prev = c;
            frontier_remove(frontier, c);
        }
        if (n < 1) break;
    }
    return result;
}

// ---- The whole map

void MapGenerator::Generate(int _width, int _height, int _players) {
    width_ = _width;
    height_ = _height;
    record_.width = _width;
    record_.height = _height;
    available_.Reset(_width, _height);
    land_.Reset(_width, _height);
    deep_.Reset(_width, _height);
    rock_.Reset(_width, _height);
    // Ring cells never become available, so a test of `available_` is what keeps neighbours
    // returned from the ring out of the later steps.
    ScanInterior(width_, height_, [&](Coord _t) { available_.Set(_t, true); });

    const SpawnRanges s = SpawnRangesFor(_width);
    std::vector<Coord> candidates;
    auto draw = [&](int _xa, int _xb, int _ya, int _yb) {
        int x = rng_.Range(_xa, _xb);
        int y = rng_.Range(_ya, _yb);
        candidates.emplace_back(x, y);
    };
    // The corners are drawn in order around the map, so each one and the next share a side and the
    // four paths close a loop.
    draw(s.lo, s.lo_high, s.lo, s.lo_high);
    draw(s.lo, s.lo_high, s.hi, s.hi_high);
    draw(s.hi, s.hi_high, s.hi, s.hi_high);
    draw(s.hi, s.hi_high, s.lo, s.lo_high);

    // Path cells are taken out before anything is placed, so no later scan starts on them. Islands
    // ignore this flag and may still put land there. All four corners are needed here, hence
    // before players take theirs.
    for (int i = 0; i < 4; ++i)
        for (Coord t : SpawnPath(candidates[i], candidates[(i + 1) % 4])) available_.Set(t, false);

    for (int p = 0; p < _players; ++p) {
        // Each player takes one of the four corners; more players than corners get none
        // rather than reading past the list.
        if (candidates.empty()) {
            Log::Dev("MapGenerator: no spawn corner left for player " + std::to_string(p));
            break;
        }
        const int i = rng_.Below(static_cast<int>(candidates.size()));
        PlayerIsland(p, candidates[i]);
        // A taken corner leaves the list, so two players cannot get the same one.
        candidates.erase(candidates.begin() + i);
    }

    // Deep sea has to come before the rocks, which grow clusters only from seeds in deep water.
    // Treasure comes last and gets what is left.
    DeepSea();
    Rocks();
    Forests();
    StoneDeposits();
    GrassPatches("g", 49, 24, 29);
    GrassPatches("l", 29, 34, 29);
    Treasure();
}

void MapGenerator::PlayerIsland(int _player, Coord _spawn) {
    const std::vector<Coord> island = GenerateIsland(width_ / 5, height_ / 5, _spawn);
    for (size_t k = 0; k < island.size(); ++k) {
        const Coord t = island[k];
        if (!land_.Has(t)) LandAdd(t);
        // Everything below happens once, at the origin of the island; the other cells only become
        // land.
        if (k != 0) continue;

        CastleExport castle;
        // The id is the castle's index in the record, so it is read before the castle is added.
        castle.id = static_cast<int>(record_.obj_castles.size());
        castle.health = 3;
        castle.level = 3;
        castle.player_id = _player;
        castle.x = t.x;
        castle.y = t.y;
        record_.obj_castles.push_back(castle);
        available_.Set(t, false);

        const std::vector<Coord> sides = Shuffled(t, false);
        for (size_t j = 0; j < sides.size(); ++j) {
            // All sides of the castle become land and are closed to later items; the first of the
            // shuffled list also gets the road and the knight.
            const Coord n = sides[j];
            LandAdd(n);
            available_.Set(n, false);
            if (j != 0) continue;
            record_.data_roads.push_back(n.text());
            KnightExport knight;
            knight.id = static_cast<int>(record_.obj_knights.size());
            // The knight starts on the castle's own tile with the road tile as its target.
            knight.x = t.x;
            knight.y = t.y;
            knight.target_x = n.x;
            knight.target_y = n.y;
            knight.health = 2;
            knight.player_id = _player;
            record_.obj_knights.push_back(knight);
        }

        const std::vector<Coord> around = Shuffled(t, true);
        const char* codes[2] = {"w", "s"};
        // The first two of the shuffled neighbours get one item each. They may be sides handled
        // above, in which case LandAdd refuses and the land list stays as it is.
        for (size_t j = 0; j < 2 && j < around.size(); ++j) {
            ItemAdd(codes[j], around[j]);
            LandAdd(around[j]);
            available_.Set(around[j], false);
        }
    }
}

void MapGenerator::DeepSea() {
    // Seeds keep to the middle: for a width of 30, r is 6 and x runs from 7 to 22.
    const int r = Rnd(0.2f * static_cast<float>(width_));
    for (int x = r + 1; x < width_ - r - 1; ++x) {
        for (int y = r + 1; y < height_ - r - 1; ++y) {
            const Coord seed(x, y);
            // Only a roll of 0 or 1 starts a patch.
            if (land_.Has(seed) || !available_.Has(seed) || rng_.Below(100) > 1) continue;

            const float a = rng_.Value();
            const int d = rng_.Value() < 0.5f ? 1 : -1;
            DeepAdd(seed);
            Coord cursor = seed;
            int chance = 100, step = 1;
            bool sideways = true;
            while (chance > 30) {
                const int roll = rng_.Below(100);
                // A failed roll does not end the patch, it only rolls again. `chance` falls by 5
                // per step from 100 to 30, so each seed takes 14 growth steps, alternating between
                // a move and a spread.
                if (!(step < 6 || chance > roll)) continue;
                ++step;
                chance -= 5;
                if (sideways) {
                    if (a < 0.5f) {
                        // The test looks beside the seed, the move goes from the cursor.
                        if (!deep_.Has(Coord(x + d, y))) {
                            cursor.x += 1;
                            DeepAdd(cursor);
                        } else if (!deep_.Has(Coord(x - d, y))) {
                            cursor.x -= 1;
                            DeepAdd(cursor);
                        }
                    } else {
                        cursor.y += 1;
                        DeepAdd(cursor);
                    }
                } else {
                    int grown = 0;
                    // The neighbour list is made once, before `cursor` moves, so the spread stays
                    // around the old place. The cursor ends on the last cell tried, whether or not
                    // that one could turn deep.
                    for (Coord n : Shuffled(cursor, true)) {
                        const bool ok = DeepAdd(n);
                        cursor = n;
                        if (ok && ++grown == 3) break;
                    }
                }
                sideways = !sideways;
            }
        }
    }
}

void MapGenerator::Rocks() {
    auto interior = [&](Coord _c) {
        return _c.x >= 1 && _c.y >= 1 && _c.x <= width_ - 2 && _c.y <= height_ - 2;
    };
    ScanInterior(width_, height_, [&](Coord _t) {
        // Deep cells are no longer available, so they are allowed by name; land and cells taken by
        // other things are not.
        if (land_.Has(_t) || !(available_.Has(_t) || deep_.Has(_t)) || rng_.Below(100) > 2) return;
        // A deep tile ringed by an earlier cluster may be drawn again; it keeps one entry.
        if (!rock_.Has(_t)) {
            ItemAdd("r", _t);
            rock_.Set(_t, true);
        }
        available_.Set(_t, false);

        // The seed has just left `available`, so only seeds in deep water grow a cluster.
        const bool grows = available_.Has(_t) || deep_.Has(_t);
        int chance = 65, count = 1;
        for (Coord n : Shuffled(_t, true)) {
            // Neighbour lists reach the top and right rows of the ring, which stay bare.
            if (!grows || land_.Has(n) || rock_.Has(n) || !interior(n)) continue;
            // The first suitable neighbour is placed without a roll. The next ones need a roll
            // under 55, 45 and 35, and the cluster ends at five rocks with the seed.
            if (count >= 2 && rng_.Below(100) >= chance) continue;
            ItemAdd("r", n);
            rock_.Set(n, true);
            available_.Set(n, false);
            ++count;
            chance -= 10;
            if (count == 5) break;
        }
    });
}

void MapGenerator::Forests() {
    int chance = 8;
    ScanInterior(width_, height_, [&](Coord _t) {
        if (!available_.Has(_t)) return;
        // After a forest the chance is 0 and rises by 2 with each available cell passed over, so
        // the next such cell is always skipped and the full 8 is back after four misses. Cells
        // already taken do not count.
        if (rng_.Below(100) >= chance) {
            chance = std::min(chance + 2, 8);
            return;
        }
        ItemAdd("w", _t);
        available_.Set(_t, false);
        Coord buf[8];
        if (rng_.Below(100) <= 49) {
            LandAdd(_t);
            int local = 70;
            int count = Neighbours(_t, false, width_, height_, buf);
            for (int i = 0; i < count; ++i) {
                // The odds fall with each success, 70, 55, 40, then 25. Cells made land here stay
                // available for the items below.
                if (available_.Has(buf[i]) && rng_.Below(100) < local) {
                    local -= 15;
                    LandAdd(buf[i]);
                }
            }
        }
        // The first free neighbour in random order gets the second item, and then the search
        // stops; with none free it is left out.
        for (Coord n : Shuffled(_t, true)) {
            if (!available_.Has(n)) continue;
            ItemAdd("w-", n);
            available_.Set(n, false);
            break;
        }
        if (rng_.Below(100) <= 19) {
            // The list is built again because the land branch above may not have filled it. Sides
            // are tried in fixed order and the first free one is used.
            int count = Neighbours(_t, false, width_, height_, buf);
            for (int i = 0; i < count; ++i) {
                if (!available_.Has(buf[i])) continue;
                ItemAdd("w", buf[i]);
                available_.Set(buf[i], false);
                if (rng_.Below(100) <= 49) LandAdd(buf[i]);
                break;
            }
        }
        chance = 0;
    });
}

void MapGenerator::StoneDeposits() {
    ScanInterior(width_, height_, [&](Coord _t) {
        if (!available_.Has(_t) || rng_.Below(100) > 5) return;
        if (rng_.Below(100) <= 44) {
            LandAdd(_t);
            Coord buf[8];
            int local = 50;
            int count = Neighbours(_t, true, width_, height_, buf);
            for (int i = 0; i < count; ++i) {
                // Successes lower the odds from 50 to 30 to 10 and then below zero, so at most
                // three neighbours become land. Sides come before corners in the list and get the
                // better odds.
                if (available_.Has(buf[i]) && rng_.Below(100) < local) {
                    LandAdd(buf[i]);
                    local -= 20;
                }
            }
        }
        ItemAdd("s", _t);
        available_.Set(_t, false);
        for (Coord n : Shuffled(_t, true)) {
            if (!available_.Has(n)) continue;
            ItemAdd("s-", n);
            available_.Set(n, false);
            break;
        }
    });
}

// The limits are inclusive rolls out of 100: 49 lets 0 to 49 pass, which is half of them.
void MapGenerator::GrassPatches(const char* _code, int _land_max, int _neighbour_max, int _extra_max) {
    ScanInterior(width_, height_, [&](Coord _t) {
        if (!available_.Has(_t) || rng_.Below(100) > 5) return;
        if (rng_.Below(100) <= _land_max) {
            LandAdd(_t);
            Coord buf[8];
            int count = Neighbours(_t, true, width_, height_, buf);
            for (int i = 0; i < count; ++i)
                if (available_.Has(buf[i]) && rng_.Below(100) <= _neighbour_max) LandAdd(buf[i]);
        }
        ItemAdd(_code, _t);
        available_.Set(_t, false);
        for (Coord n : Shuffled(_t, true)) {
            // Each free neighbour gets its own roll and a miss moves on to the next, so up to
            // eight tries lead to at most one extra cell.
            if (!available_.Has(n) || rng_.Below(100) > _extra_max) continue;
            ItemAdd(_code, n);
            available_.Set(n, false);
            break;
        }
    });
}

void MapGenerator::Treasure() {
    ScanInterior(width_, height_, [&](Coord _t) {
        // Only a roll of 0 places one, so a map can end up with none.
        if (!available_.Has(_t) || rng_.Below(100) != 0) return;
        if (rng_.Below(100) <= 24) {
            LandAdd(_t);
            Coord buf[8];
            int count = Neighbours(_t, true, width_, height_, buf);
            // The availability test comes first, so taken cells use up no random draw and ring
            // cells never become land.
            for (int i = 0; i < count; ++i)
                if (available_.Has(buf[i]) && rng_.Below(100) <= 14) LandAdd(buf[i]);
        }
        ItemAdd("c-", _t);
        available_.Set(_t, false);
    });
}

}  // namespace twd
