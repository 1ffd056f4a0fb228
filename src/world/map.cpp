/*
 * Finds, adds and orders the tiles of a match: the dictionary owns them, and faster arrays are
 * derived from it. Coordinate lookups and ordered walks first call GridEnsure, which rebuilds the
 * pointer array when the map's size or tile count has moved. The path search's fact bytes are
 * built from that array and share its layout. The sorted settle sites are cached likewise, with a
 * change counter beside the size. These caches are filled inside const methods, so even a read may
 * write, and concurrent readers need their own locking.
 */
#include "world/map.h"

#include <algorithm>

#include "world/game_tile.h"
#include "world/settle_target.h"

namespace twd {

namespace {
// A damaged document may claim an absurd size; past this the dictionary alone answers.
constexpr long long kGridCellsMax = 1 << 20;
}  // namespace

void Map::GridEnsure() const {
    if (grid_w_ == width && grid_h_ == height && grid_seen_ == tiles.size()) return;
    grid_w_ = width;
    grid_h_ = height;
    grid_seen_ = tiles.size();
    grid_.clear();
    grid_outside_ = 0;
    // Widened before multiplying: 100000 by 100000 is 10^10 cells, which would overflow an int
    // before the limit was tested.
    long long cells = static_cast<long long>(width) * height;
    if (width <= 0 || height <= 0 || cells > kGridCellsMax) {
        grid_outside_ = tiles.size();
        return;
    }
    // Laid out column by column: on a map 20 wide and 30 high, tile (3, 4) sits at 3 * 30 + 4 =
    // 94. TileAdd, TileGet and the fact bytes use the same formula, so it must change in all of
    // them together.
    grid_.assign(static_cast<size_t>(cells), nullptr);
    for (auto& [key, t] : tiles) {
        // The key is the authority: a tile filed under a key other than its own
        // position is found by that key only.
        const Coord& c = t->coord;
        if (c.x >= 0 && c.x < width && c.y >= 0 && c.y < height && key == c.text())
            grid_[static_cast<size_t>(c.x) * height + c.y] = t.get();
        else
            ++grid_outside_;
    }
}

// The facts combine as bits: castle-free land with a road and a walkable feature gives 1 + 2 + 4 =
// 7. Land under a castle gets neither the plain land nor the water bit, so a search can tell it
// from both. On a map 20 wide, x runs from 1 to 18 before the edge ring begins.
uint8_t Map::TileFactsOf(const GameTile* _t) const {
    if (!_t) return kFactNone;
    const int x = _t->coord.x, y = _t->coord.y;
    if (x <= 0 || y <= 0 || x >= width - 1 || y >= height - 1) return kFactNone;
    uint8_t f = 0;
    if (_t->land && !_t->castle) f |= kFactPlainLand;
    if (!_t->land) f |= kFactWater;
    if (_t->feature.walkable()) f |= kFactWalkable;
    if (_t->road) f |= kFactRoad;
    return f;
}

// The pointer stays good until the facts are remade, which happens on the first call after the
// size or tile count changes. Single tile changes are written in place, so a holder sees them.
const uint8_t* Map::TileFacts() const {
    if (FactsInStep()) return facts_.data();
    GridEnsure();
    if (!GridUsable()) return nullptr;
    facts_.assign(grid_.size(), kFactNone);
    for (size_t i = 0; i < grid_.size(); ++i)
        if (grid_[i]) facts_[i] = TileFactsOf(grid_[i]);
    facts_w_ = width;
    facts_h_ = height;
    facts_seen_ = tiles.size();
    return facts_.data();
}

void Map::TileFactsUpdate(const GameTile* _t) {
    // A map whose facts are not in step makes them afresh when they are next asked for.
    if (!_t || !FactsInStep()) return;
    const int x = _t->coord.x, y = _t->coord.y;
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    const size_t i = static_cast<size_t>(x) * height + y;
    // A tile that the index does not hold at its own position must not overwrite the facts of the
    // one that is there.
    if (grid_[i] == _t) facts_[i] = TileFactsOf(_t);
}

GameTile* Map::TileGet(int _x, int _y) const {
    GridEnsure();
    if (GridUsable() && _x >= 0 && _x < width && _y >= 0 && _y < height) {
        if (GameTile* t = grid_[static_cast<size_t>(_x) * height + _y]) return t;
        // An empty cell proves the tile missing only while no tile is filed outside the index;
        // otherwise the dictionary has to be asked by key.
        if (grid_outside_ == 0) return nullptr;
    } else if (grid_outside_ == 0 && GridUsable()) {
        return nullptr;
    }
    return TileGet(Coord::Key(_x, _y));
}

GameTile* Map::TileGet(const std::string& _key) const {
    auto it = tiles.find(_key);
    return it == tiles.end() ? nullptr : it->second.get();
}

// When the key is taken, the land, deep and discovered arguments are ignored and the existing tile
// comes back unchanged.
GameTile* Map::TileAdd(Coord _coord, bool _land, bool _deep, bool _discovered) {
    std::string key = _coord.text();
    auto it = tiles.find(key);
    if (it != tiles.end()) return it->second.get();
    // Must run before the insertion: the new count is recorded as seen below, and that would mark
    // a stale index as current. The fact bytes are not touched, so the changed count makes
    // TileFacts build them again.
    GridEnsure();
    auto tile = std::make_unique<GameTile>(Coord(_coord.x, _coord.y), _land, _deep, _discovered, this);
    GameTile* t = tile.get();
    tiles.emplace(std::move(key), std::move(tile));
    // Keep the index in step without a rebuild.
    grid_seen_ = tiles.size();
    if (GridUsable() && _coord.x >= 0 && _coord.x < width && _coord.y >= 0 && _coord.y < height)
        grid_[static_cast<size_t>(_coord.x) * height + _coord.y] = t;
    else
        ++grid_outside_;
    return t;
}

void Map::LinkAll() {
    // Tiles whose key lies outside the rectangle are not reached by this walk and so are not
    // linked here.
    for (GameTile* t : TilesInOrder()) t->GetNeighbours();
}

std::string Map::size_letter() const {
    if (width <= size_small) return "s";
    if (width <= size_medium) return "m";
    return "l";
}

// Gives keys by bounds alone, without checking that a tile exists there. The order is fixed by
// kSteps, the four straight steps before the diagonals. From (1, 1) on a 20 by 20 map without
// diagonals, x = 0 and y = 0 are dropped, leaving "2:1" and "1:2".
std::vector<std::string> Map::FindNeighbours(Coord _pos, bool _diagonals,
                                             const std::vector<std::string>* _from_list) const {
    static constexpr int kSteps[8][2] = {{-1, 0}, {1, 0}, {0, 1},   {0, -1},
                                         {-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    std::vector<std::string> out;
    int count = _diagonals ? 8 : 4;
    for (int i = 0; i < count; ++i) {
        int dx = kSteps[i][0], dy = kSteps[i][1];
        int x = _pos.x + dx, y = _pos.y + dy;
        // Row 0 and column 0 are never offered; the far sides stop inside the map.
        if (dx < 0 && x < 1) continue;
        if (dx > 0 && x >= width) continue;
        if (dy < 0 && y < 1) continue;
        if (dy > 0 && y >= height) continue;
        std::string key = Coord::Key(x, y);
        if (_from_list && std::find(_from_list->begin(), _from_list->end(), key) == _from_list->end())
            continue;
        out.push_back(std::move(key));
    }
    return out;
}

const std::vector<Map::SettleSite>& Map::SettleSites() const {
    // settle_seen_ starts at the largest value while the counter starts at 0, so the first call
    // builds the array.
    if (settle_seen_ == settle_changes_ && settle_seen_size_ == settle_targets.size()) return settle_sites_;
    settle_sites_.clear();
    for (const auto& [key, site] : settle_targets)
        if (site) settle_sites_.push_back({site->coord.x, site->coord.y, site});
    // SettleTargetErase searches this array by halving, so both comparisons must keep the same
    // order.
    std::sort(settle_sites_.begin(), settle_sites_.end(), [](const SettleSite& _a, const SettleSite& _b) {
        return _a.x != _b.x ? _a.x < _b.x : _a.y < _b.y;
    });
    settle_seen_ = settle_changes_;
    settle_seen_size_ = settle_targets.size();
    return settle_sites_;
}

void Map::SettleTargetErase(Coord _coord) {
    // The size is already one smaller from here on: an array made for 5 targets is in step if 4 +
    // 1 equals 5. If the site is not found in the array, the counter is raised and the next
    // SettleSites call makes it afresh.
    if (!settle_targets.erase(_coord.text())) return;
    // The array stays in step without being made again when it was in step before.
    if (settle_seen_ == settle_changes_ && settle_seen_size_ == settle_targets.size() + 1) {
        const auto at = std::lower_bound(
            settle_sites_.begin(), settle_sites_.end(), _coord,
            [](const SettleSite& _s, Coord _c) { return _s.x != _c.x ? _s.x < _c.x : _s.y < _c.y; });
        if (at != settle_sites_.end() && at->x == _coord.x && at->y == _coord.y) {
            settle_sites_.erase(at);
            settle_seen_size_ = settle_targets.size();
            return;
        }
    }
    SettleTargetsChanged();
}

std::vector<GameTile*> Map::TilesInOrder() const {
    std::vector<GameTile*> out;
    if (width <= 0 || height <= 0) return out;
    GridEnsure();
    if (GridUsable()) {
        out.reserve(tiles.size());
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
                if (GameTile* t = TileGet(x, y)) out.push_back(t);
        return out;
    }
    // Too large to walk cell by cell: order the tiles that exist instead.
    for (auto& [key, t] : tiles) {
        const Coord& c = t->coord;
        if (c.x >= 0 && c.x < width && c.y >= 0 && c.y < height && key == c.text()) out.push_back(t.get());
    }
    std::sort(out.begin(), out.end(), [](const GameTile* _a, const GameTile* _b) {
        return _a->coord.x != _b->coord.x ? _a->coord.x < _b->coord.x : _a->coord.y < _b->coord.y;
    });
    return out;
}

int MapSize(const std::string& _letter) {
    if (_letter == "l") return 40;
    if (_letter == "m") return 30;
    return 20;
}

}  // namespace twd
