/*
 * Generates maps from fixed seeds into plain records and checks the rules that those records must
 * keep. Most tests give the generator its own random source, while two reseed the shared one to
 * show that equal seeds give equal results. The broad test indexes a record into sets and a
 * tile-to-item map, then checks castles, knights, roads, items and the corridors between corners.
 * The remaining tests pin single steps, such as the corridor walk, neighbour lists and island
 * bounds, and try unusual map sizes and player counts.
 */
#include "generation/generator.h"

#include <gtest/gtest.h>

#include <charconv>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace twd {
namespace {

// Reads a key such as "12:7" into x = 12 and y = 7. The key must contain a colon, because its
// position bounds both number ranges.
Coord ParseKey(const std::string& _key) {
    Coord c;
    auto colon = _key.find(':');
    std::from_chars(_key.data(), _key.data() + colon, c.x);
    std::from_chars(_key.data() + colon + 1, _key.data() + _key.size(), c.y);
    return c;
}

// data_items splits into code and tile key at the first colon.
std::pair<std::string, std::string> SplitItem(const std::string& _item) {
    // Only the first colon separates the code, so "w-:4:5" gives "w-" and the key "4:5", whose own
    // colon is kept for ParseKey.
    auto colon = _item.find(':');
    return {_item.substr(0, colon), _item.substr(colon + 1)};
}

// Diagonal contact counts, but a tile is not adjacent to itself: 4:4 touches 5:5, while 4:4 with
// 4:4 or 6:4 is false.
bool Adjacent8(Coord _a, Coord _b) {
    return !(_a == _b) && std::abs(_a.x - _b.x) <= 1 && std::abs(_a.y - _b.y) <= 1;
}

// A set drops equal entries, so a list of a, b, a shrinks from 3 to 2 and fails. An empty list
// passes.
template <typename T>
bool NoDuplicates(const std::vector<T>& _list) {
    return std::set<T>(_list.begin(), _list.end()).size() == _list.size();
}

struct Generated {
    MapExport record;
    std::set<std::string> land, deep, roads;
    std::map<std::string, std::string> item_at;  // tile key → code
    // Kept beside item_at because the map overwrites the code of a repeated tile. Only this list
    // still shows that a tile was given two items.
    std::vector<std::string> item_keys;
};

Generated GenerateSeeded(int _size, int _players, uint64_t _seed) {
    Generated g;
    // A local random source makes the result depend on the seed alone, whatever earlier tests drew
    // from the shared one.
    Random rng(_seed);
    MapGenerator(g.record, rng).Generate(_size, _size, _players);
    g.land.insert(g.record.data_land.begin(), g.record.data_land.end());
    g.deep.insert(g.record.data_deep.begin(), g.record.data_deep.end());
    g.roads.insert(g.record.data_roads.begin(), g.record.data_roads.end());
    for (const auto& item : g.record.data_items) {
        auto [code, key] = SplitItem(item);
        g.item_at[key] = code;
        g.item_keys.push_back(key);
    }
    return g;
}

// The high end is excluded, so 13 lies in the range 6 to 14 and 14 does not.
bool InRange(int _v, int _a, int _b) {
    return _v >= _a && _v < _b;
}

// The four corners in their walk order: bottom-left, top-left, top-right, bottom-right.
int Corner(Coord _c, const MapGenerator::SpawnRanges& _r) {
    // Neighbouring numbers must share a side of the map, because CheckInvariants joins corner i to
    // corner (i + 1) % 4 when it walks the corridors. A coordinate outside both ranges on either
    // axis gives -1.
    bool low_x = InRange(_c.x, _r.lo, _r.lo_high), low_y = InRange(_c.y, _r.lo, _r.lo_high);
    bool high_x = InRange(_c.x, _r.hi, _r.hi_high), high_y = InRange(_c.y, _r.hi, _r.hi_high);
    if (low_x && low_y) return 0;
    if (low_x && high_y) return 1;
    if (high_x && high_y) return 2;
    if (high_x && low_y) return 3;
    return -1;
}

// The ASSERT checks return from this function alone, so the caller has to look for a fatal failure
// itself. Castles, knights and roads are matched by their position in the lists, with entry p
// belonging to player p.
void CheckInvariants(const Generated& _g, int _size, int _players) {
    const MapExport& m = _g.record;
    EXPECT_EQ(m.width, _size);
    EXPECT_EQ(m.height, _size);

    // The outermost ring must stay empty: on a map of size 20 the allowed coordinates run from 1
    // to 18.
    auto interior = [&](const std::string& _key) {
        Coord c = ParseKey(_key);
        return c.x >= 1 && c.y >= 1 && c.x <= _size - 2 && c.y <= _size - 2;
    };
    for (const auto* list : {&m.data_land, &m.data_deep, &m.data_roads, &_g.item_keys})
        for (const auto& key : *list) EXPECT_TRUE(interior(key)) << key << " is on the outer ring";

    EXPECT_TRUE(NoDuplicates(m.data_land));
    EXPECT_TRUE(NoDuplicates(m.data_deep));
    EXPECT_TRUE(NoDuplicates(m.data_roads));
    EXPECT_TRUE(NoDuplicates(_g.item_keys)) << "a tile holds two items";
    static const std::set<std::string> kCodes = {"w", "w-", "s", "s-", "g", "l", "r", "c-"};
    for (const auto& [key, code] : _g.item_at) EXPECT_TRUE(kCodes.count(code)) << code;

    const auto ranges = MapGenerator::SpawnRangesFor(_size);
    // These three sizes are fatal checks because the loop below indexes all the lists by player
    // number.
    ASSERT_EQ(m.obj_castles.size(), static_cast<size_t>(_players));
    ASSERT_EQ(m.obj_knights.size(), static_cast<size_t>(_players));
    ASSERT_EQ(m.data_roads.size(), static_cast<size_t>(_players));
    // An x of -1 marks a corner that no castle has taken yet. The loop uses it to catch two
    // players in one corner, and the corridor check later reads the castles from here.
    std::vector<Coord> corner_of(4, Coord(-1, -1));
    std::vector<Coord> castles;
    for (int p = 0; p < _players; ++p) {
        SCOPED_TRACE("player " + std::to_string(p));
        const CastleExport& c = m.obj_castles[p];
        const KnightExport& k = m.obj_knights[p];
        const Coord at(c.x, c.y);
        const std::string key = at.text();
        castles.push_back(at);

        EXPECT_EQ(c.id, p);
        EXPECT_EQ(c.player_id, p);
        EXPECT_EQ(c.health, 3);
        EXPECT_EQ(c.level, 3);
        EXPECT_EQ(c.style, "");
        EXPECT_FALSE(c.upgrading);
        EXPECT_EQ(c.health_progress + c.knight_progress + c.land_progress + c.upgrade_progress, 0.0f);
        const int corner = Corner(at, ranges);
        ASSERT_GE(corner, 0) << key << " outside the spawn ranges";
        EXPECT_EQ(corner_of[corner].x, -1) << "two players share a corner";
        corner_of[corner] = at;
        EXPECT_TRUE(_g.land.count(key));
        EXPECT_FALSE(_g.deep.count(key));
        EXPECT_FALSE(_g.item_at.count(key));

        EXPECT_EQ(k.id, p);
        EXPECT_EQ(k.player_id, p);
        EXPECT_EQ(k.health, 2);
        EXPECT_EQ(Coord(k.x, k.y), at);
        const Coord target(k.target_x, k.target_y);
        // A sum of 1 admits only the four side neighbours. The knight starts on the castle's tile
        // and heads for the one road tile stored under the same index.
        EXPECT_EQ(std::abs(target.x - at.x) + std::abs(target.y - at.y), 1);
        EXPECT_EQ(m.data_roads[p], target.text());
        EXPECT_TRUE(_g.land.count(target.text())) << "road tile is sea";
        EXPECT_FALSE(_g.deep.count(target.text()));
        EXPECT_TRUE(k.castles.empty());
        EXPECT_EQ(k.stat_wins, 0);
        EXPECT_FALSE(k.road);
        EXPECT_FALSE(k.health_bonus);

        // Both flags gather over all the items, since wood and stone may lie on different tiles.
        // Only the plain codes on land count: for a castle at 5:5, a "w" at 6:6 serves, but a "w-"
        // there or a "w" at 7:5 does not.
        bool wood = false, stone = false;
        for (const auto& [tile, code] : _g.item_at) {
            if (!Adjacent8(ParseKey(tile), at) || !_g.land.count(tile)) continue;
            wood |= code == "w";
            stone |= code == "s";
        }
        EXPECT_TRUE(wood && stone) << "castle lacks its wood or stone tile";
    }

    // With every corner taken the corridors can be walked again from the castles.
    if (_players < 4) return;
    // The remainder closes the ring, so the last corridor runs from corner 3 back to corner 0.
    for (int i = 0; i < 4; ++i) {
        std::vector<Coord> path = MapGenerator::SpawnPath(corner_of[i], corner_of[(i + 1) % 4]);
        // Has to stop here when the path is empty, because back() needs at least one element.
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path.back(), corner_of[(i + 1) % 4]) << "corridor did not arrive";
        for (Coord t : path) {
            const std::string key = t.text();
            EXPECT_FALSE(_g.deep.count(key)) << "deep corridor tile " << key;
            auto it = _g.item_at.find(key);
            if (it == _g.item_at.end()) continue;
            // An item on a corridor is refused unless a reason is found: an "r" must touch a deep
            // tile that also holds "r", and a "w" or "s" must touch a castle. Any other code stays
            // refused.
            bool allowed = false;
            if (it->second == "r") {
                for (const auto& [tile, code] : _g.item_at)
                    allowed |= code == "r" && _g.deep.count(tile) && Adjacent8(ParseKey(tile), t);
            } else if (it->second == "w" || it->second == "s") {
                for (Coord c : castles) allowed |= Adjacent8(c, t);
            }
            EXPECT_TRUE(allowed) << it->second << " on corridor tile " << key;
        }
    }
}

// Covers 360 maps: three sizes, three player counts and 40 seeds. The corridor part runs only for
// the 120 that have four players.
TEST(MapGenerator, InvariantsHoldOverSeedsSizesAndPlayerCounts) {
    for (int size : {20, 30, 40}) {
        for (int players : {2, 3, 4}) {
            for (uint64_t seed = 1; seed <= 40; ++seed) {
                SCOPED_TRACE("size " + std::to_string(size) + " players " + std::to_string(players) +
                             " seed " + std::to_string(seed));
                CheckInvariants(GenerateSeeded(size, players, seed), size, players);
                // A fatal failure inside CheckInvariants ends only that call, so without this line
                // the loops would go on through the remaining seeds.
                if (HasFatalFailure()) return;
            }
        }
    }
}

// List order counts as well as content. The castles' progress values and upgrading flag are left
// out of the comparison, and both records must have no players, so two equal records that contain
// players count as different.
bool SameRecord(const MapExport& _a, const MapExport& _b) {
    auto castle = [](const CastleExport& _c) {
        return std::tuple(_c.id, _c.x, _c.y, _c.health, _c.level, _c.player_id, _c.style);
    };
    auto knight = [](const KnightExport& _k) {
        return std::tuple(_k.id, _k.x, _k.y, _k.target_x, _k.target_y, _k.health, _k.player_id, _k.castles,
                          _k.stat_wins, _k.road, _k.health_bonus);
    };
    // The sizes are compared first because the loops below index the second record by the length
    // of the first.
    if (_a.obj_castles.size() != _b.obj_castles.size() || _a.obj_knights.size() != _b.obj_knights.size())
        return false;
    for (size_t i = 0; i < _a.obj_castles.size(); ++i)
        if (castle(_a.obj_castles[i]) != castle(_b.obj_castles[i])) return false;
    for (size_t i = 0; i < _a.obj_knights.size(); ++i)
        if (knight(_a.obj_knights[i]) != knight(_b.obj_knights[i])) return false;
    return _a.width == _b.width && _a.height == _b.height && _a.data_land == _b.data_land &&
           _a.data_deep == _b.data_deep && _a.data_items == _b.data_items && _a.data_roads == _b.data_roads &&
           _a.obj_players.empty() && _b.obj_players.empty();
}

TEST(MapGenerator, SameSeedOfTheSharedGeneratorGivesTheSameRecord) {
    Map first, second, other;
    Random::Shared().Seed(4242);
    MapGenerator(first).Generate(40, 40, 4);
    // Seeding again is needed because the first map has already advanced the shared source.
    Random::Shared().Seed(4242);
    MapGenerator(second).Generate(40, 40, 4);
    EXPECT_TRUE(SameRecord(first, second));
    EXPECT_TRUE(first.tiles.empty()) << "the generator creates no tiles";

    Random::Shared().Seed(4243);
    MapGenerator(other).Generate(40, 40, 4);
    EXPECT_NE(first.data_land, other.data_land);
}

// The path leaves out the start and includes the end. From 14:8 to 4:10 it takes four steps along
// x to 10:8, then alternates 10:9, 9:9, 9:10 until y matches, and runs straight to 4:10. Equal
// ends give an empty path.
TEST(MapGenerator, SpawnPathIsAStaircaseAfterFourStraightTiles) {
    struct Case {
        Coord from, to;
        std::vector<std::pair<int, int>> path;
    };
    const std::vector<Case> cases = {
        {{4, 4},
         {5, 15},
         {{4, 5},
          {4, 6},
          {4, 7},
          {4, 8},
          {5, 8},
          {5, 9},
          {5, 10},
          {5, 11},
          {5, 12},
          {5, 13},
          {5, 14},
          {5, 15}}},
        {{14, 8},
         {4, 10},
         {{13, 8},
          {12, 8},
          {11, 8},
          {10, 8},
          {10, 9},
          {9, 9},
          {9, 10},
          {8, 10},
          {7, 10},
          {6, 10},
          {5, 10},
          {4, 10}}},
        {{6, 6}, {6, 6}, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<int, int>> got;
        for (Coord t : MapGenerator::SpawnPath(c.from, c.to)) got.emplace_back(t.x, t.y);
        EXPECT_EQ(got, c.path) << c.from.text() << " -> " << c.to.text();
    }
}

TEST(MapGenerator, SpawnPathThatCannotArriveStillEnds) {
    // Two apart on the major axis: the walk turns back before it may step sideways.
    std::vector<Coord> path = MapGenerator::SpawnPath({5, 5}, {6, 7});
    EXPECT_FALSE(path.empty());
    // The walk has to be bounded, since one that cannot reach its target would otherwise never
    // finish.
    EXPECT_LE(path.size(), 32u);
    // A path with tiles in it does not prove arrival; its last tile does, which is why
    // CheckInvariants compares back() with the target corner.
    EXPECT_NE(path.back(), Coord(6, 7));
}

TEST(MapGenerator, NeighboursAgreeWithTheMapsNeighbourList) {
    // The generator walks plain coordinates; its lists must be the map's, cursor
    // positions just off the map included.
    Map map;
    // Unequal sides would expose a mix-up of width and height. The loops run one step past each
    // edge, giving 14 by 11 positions.
    map.width = 12;
    map.height = 9;
    for (int x = -1; x <= map.width; ++x) {
        for (int y = -1; y <= map.height; ++y) {
            for (bool diagonals : {false, true}) {
                // Eight slots are enough for every side and diagonal neighbour; the returned count
                // says how many were filled.
                Coord out[8];
                int n = MapGenerator::Neighbours({x, y}, diagonals, map.width, map.height, out);
                std::vector<std::string> ours;
                for (int i = 0; i < n; ++i) ours.push_back(out[i].text());
                // The lists are compared element by element, so the neighbours must also come in
                // the same order.
                EXPECT_EQ(ours, map.FindNeighbours({x, y}, diagonals)) << x << ":" << y;
            }
        }
    }
}

TEST(MapGenerator, IslandOnTheSharedGeneratorMatchesAGivenOneAndLeavesTheListsAlone) {
    Map map;
    map.width = map.height = 30;
    Random::Shared().Seed(77);
    std::vector<Coord> island = MapGenerator(map).GenerateIsland(6, 6, {8, 8});
    MapExport record;
    record.width = record.height = 30;
    // A new source seeded with 77 must yield the same numbers as the shared one reseeded with 77,
    // or the islands would differ.
    Random rng(77);
    EXPECT_EQ(island, MapGenerator(record, rng).GenerateIsland(6, 6, {8, 8}));
    EXPECT_TRUE(map.data_land.empty() && map.data_deep.empty() && map.data_items.empty());
}

TEST(MapGenerator, IslandStaysInItsClippedRectangleAndStartsAtTheOrigin) {
    struct Case {
        Coord origin;
        int mw, mh;
        int x0, x1, y0, y1;  // rectangle, high ends excluded
    };
    // The rectangle is the size laid around the origin and then clipped. Odd sizes are centred on
    // x but sit one tile lower on y: size 5 at x = 20 covers 18 to 22, while size 7 at y = 20
    // covers 16 to 22.
    const std::vector<Case> cases = {
        {{10, 10}, 8, 8, 6, 14, 6, 14},   {{1, 1}, 8, 8, 0, 5, 0, 5},  // low bounds raised to 0
        {{38, 38}, 8, 8, 34, 39, 34, 39},                              // high bounds lowered to the last row
        {{20, 20}, 2, 2, 19, 22, 18, 21},                              // sizes below 3 grow to 3
        {{20, 20}, 5, 7, 18, 23, 16, 23},
    };
    for (const auto& c : cases) {
        for (uint64_t seed = 1; seed <= 20; ++seed) {
            MapExport map;
            map.width = map.height = 40;
            Random rng(seed);
            std::vector<std::string> island;
            for (Coord t : MapGenerator(map, rng).GenerateIsland(c.mw, c.mh, c.origin))
                island.push_back(t.text());
            ASSERT_FALSE(island.empty());
            EXPECT_EQ(island.front(), c.origin.text());
            EXPECT_TRUE(NoDuplicates(island));
            const int area = (c.x1 - c.x0) * (c.y1 - c.y0);
            // An island may fill at most 19 percent of its rectangle, rounded down, plus the
            // origin. An 8 by 8 rectangle allows 1 + 12 = 13 tiles, and a 3 by 3 one allows 2.
            EXPECT_LE(island.size(), 1u + static_cast<size_t>(area * 19 / 100));
            for (size_t i = 1; i < island.size(); ++i) {
                Coord t = ParseKey(island[i]);
                EXPECT_TRUE(InRange(t.x, c.x0, c.x1) && InRange(t.y, c.y0, c.y1))
                    << island[i] << " around " << c.origin.text();
            }
        }
    }
}

TEST(MapGenerator, PlayerCountAndOddSizesNeverBreakTheRecord) {
    struct Case {
        int width, height, players;
        // Equals the player count except where that exceeds the four corners.
        size_t castles;
    };
    const std::vector<Case> cases = {
        {40, 40, 1, 1},  // one island, yet all four corridors are cut
        {40, 40, 5, 4},  // only four corners: the fifth player gets none
        {40, 20, 4, 4},  // spawn corners come from the width even off the short side
        {10, 10, 4, 4}, {5, 5, 2, 2}, {2, 2, 2, 2}, {0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        for (uint64_t seed = 1; seed <= 10; ++seed) {
            MapExport record;
            Random rng(seed);
            MapGenerator(record, rng).Generate(c.width, c.height, c.players);
            EXPECT_EQ(record.obj_castles.size(), c.castles) << c.width << "x" << c.height;
            // A castle with no neighbour inside the map has no road for a knight.
            EXPECT_LE(record.obj_knights.size(), c.castles);
            // A knight and its road tile come as a pair, so a castle without room for a road must
            // lack both.
            EXPECT_EQ(record.obj_knights.size(), record.data_roads.size());
            EXPECT_TRUE(NoDuplicates(record.data_land));
            EXPECT_TRUE(NoDuplicates(record.data_deep));
        }
    }
}

}  // namespace
}  // namespace twd
