/*
 * Pins down how a Map answers questions about its tiles: size letters, neighbour keys, lookups by
 * position or by "x:y" text, walking order, and the array of settle sites drawn from a dictionary.
 * Tests that need a full grid fill it through test::BuildMap, while others set only the size or
 * write into the dictionaries by hand to show which of the two decides an answer. Each test makes
 * its own Map, so they can run in any order.
 */
#include "world/map.h"

#include <gtest/gtest.h>

#include "test_hooks.h"
#include "world/coord.h"
#include "world/settle_target.h"

namespace twd {
namespace {

TEST(MapTest, SizeLetterAndItsInverse) {
    // The widths sit on both sides of each threshold: 20 is still "s" and 21 already "m", 30 is
    // "m" and 31 "l". The way back gives one width per letter, so a width of 21 becomes "m" and
    // returns as 30.
    const std::pair<int, const char*> cases[] = {{20, "s"}, {21, "m"}, {30, "m"},
                                                 {31, "l"}, {40, "l"}, {0, "s"}};
    for (const auto& [width, letter] : cases) {
        Map m;
        m.width = width;
        EXPECT_EQ(m.size_letter(), letter) << width;
    }
    EXPECT_EQ(MapSize("l"), 40);
    EXPECT_EQ(MapSize("m"), 30);
    EXPECT_EQ(MapSize("s"), 20);
    EXPECT_EQ(MapSize("x"), 20);
    EXPECT_EQ(MapSize(""), 20);
}

TEST(MapTest, FindNeighboursOrderBoundsAndFilter) {
    Map m;  // no tiles at all: the generator asks before any exist
    m.width = 10;
    m.height = 10;
    using V = std::vector<std::string>;
    // Order matters here: straight neighbours come before diagonal ones. At (1, 1) a step down to
    // column or row 0 is left out, while at (8, 8) a step up to 9 is kept.
    EXPECT_EQ(m.FindNeighbours(Coord(1, 1), true), (V{"2:1", "1:2", "2:2"}));
    EXPECT_EQ(m.FindNeighbours(Coord(8, 8), true),
              (V{"7:8", "9:8", "8:9", "8:7", "7:9", "9:9", "7:7", "9:7"}));
    EXPECT_EQ(m.FindNeighbours(Coord(8, 8), false), (V{"7:8", "9:8", "8:9", "8:7"}));
    EXPECT_EQ(m.FindNeighbours(Coord(9, 9), true), (V{"8:9", "9:8", "8:8"}));
    EXPECT_EQ(m.FindNeighbours(Coord(5, 0), false), (V{"4:0", "6:0", "5:1"}))
        << "an unchanged row is not tested";

    // The filter list only decides membership. Results keep the neighbour order, not the list's,
    // and "1:1" drops out because it does not touch (8, 8).
    V from{"9:9", "7:8", "1:1", "8:7"};
    EXPECT_EQ(m.FindNeighbours(Coord(8, 8), true, &from), (V{"7:8", "8:7", "9:9"}));
    // An empty list lets nothing through, unlike a missing one, which filters nothing.
    V none;
    EXPECT_TRUE(m.FindNeighbours(Coord(8, 8), true, &none).empty());
}

TEST(MapTest, TileLookups) {
    Map m;
    test::BuildMap(m, 4, 3);
    GameTile* t = m.TileGet(2, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->coord.x, 2);
    EXPECT_EQ(t->coord.y, 1);
    EXPECT_EQ(m.TileGet(Coord(2, 1)), t);
    EXPECT_EQ(m.TileGet(std::string("2:1")), t);
    EXPECT_TRUE(m.TileExists(Coord(2, 1)));
    // The first four positions lie one step outside each side of the 4 by 3 grid, the last far
    // beyond it.
    for (auto [x, y] : {std::pair{-1, 0}, {4, 0}, {0, 3}, {0, -1}, {100000, 100000}}) {
        EXPECT_EQ(m.TileGet(x, y), nullptr) << x << ":" << y;
        EXPECT_FALSE(m.TileExists(Coord(x, y)));
    }
    EXPECT_EQ(m.TileGet(std::string("nonsense")), nullptr);
    EXPECT_EQ(m.TileAdd(Coord(2, 1), false, true, false), t) << "a taken key keeps its tile";
    EXPECT_TRUE(t->land);
    EXPECT_EQ(Coord(2, 1, &m).tile, t);
    EXPECT_EQ(Coord(9, 9, &m).tile, nullptr);
}

TEST(MapTest, LookupsFollowTheDictionaryWhenTheSizeChangesOrTilesArriveDirectly) {
    Map m;
    m.TileAdd(Coord(5, 5), true, false, false);  // before the size is known
    m.width = 8;
    m.height = 8;
    ASSERT_NE(m.TileGet(5, 5), nullptr);
    // This bypasses TileAdd, so a lookup that knew only the tiles added through it would miss the
    // new one.
    m.tiles["6:6"] = std::make_unique<GameTile>(Coord(6, 6), true, false, false, &m);
    EXPECT_EQ(m.TileGet(6, 6), m.tiles["6:6"].get());
    m.tiles["20:1"] = std::make_unique<GameTile>(Coord(20, 1), true, false, false, &m);
    EXPECT_NE(m.TileGet(20, 1), nullptr) << "a key outside the rectangle is still a key";
    // Column 5 is now outside the width, yet the tile must still be found.
    m.width = 4;
    EXPECT_EQ(m.TileGet(5, 5), m.tiles["5:5"].get());
}

TEST(MapTest, TilesInOrderWalksColumnsThenRows) {
    Map m;
    test::BuildMap(m, 2, 3);
    std::vector<std::string> keys;
    for (auto* t : m.TilesInOrder()) keys.push_back(t->coord.text());
    EXPECT_EQ(keys, (std::vector<std::string>{"0:0", "0:1", "0:2", "1:0", "1:1", "1:2"}));
    EXPECT_EQ(m.tile_surround_count, 6);
}

TEST(CoordTest, ParseAndText) {
    auto c = Coord::Parse("3:-2");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->x, 3);
    EXPECT_EQ(c->y, -2);
    EXPECT_EQ(c->tile, nullptr);
    EXPECT_EQ(Coord(12, 7).text(), "12:7");
    EXPECT_EQ(Coord(-1, 0).text(), "-1:0");
    EXPECT_EQ(Coord(1, 2).Modify(2, -3), Coord(3, -1));
    EXPECT_EQ(Coord(1, 2).WorldPos(4.5f), (Vec3{1, 2, 4.5f}));

    // Parsing takes exactly two whole decimal numbers around one colon: inner spaces, trailing
    // text, hex and overflow all fail.
    for (const char* bad :
         {"", "3", "3:", ":2", "a:b", "3:2:1", "3 :2", "3:2x", "0x3:1", "99999999999:1", "3;2"})
        EXPECT_FALSE(Coord::Parse(bad)) << '"' << bad << '"';

    Map m;
    test::BuildMap(m, 3, 3);
    auto on_map = Coord::Parse("2:1", &m);
    ASSERT_TRUE(on_map);
    EXPECT_EQ(on_map->tile, m.TileGet(2, 1));
}

}  // namespace
}  // namespace twd

namespace twd {
namespace {

// The settler's array follows the dictionary: in site order, and made again after a change
// that is announced, or that changes the number of sites.
TEST(MapTest, SettleSitesFollowTheDictionary) {
    Map m;
    test::BuildMap(m, 6, 5);
    // Writes straight into the dictionary without telling the map, so the test chooses when a
    // change is announced.
    auto add = [&](int _x, int _y) {
        m.settle_targets[Coord::Key(_x, _y)] =
            std::make_shared<KnightAI_SettleTarget>(Coord(_x, _y), &m, nullptr);
    };
    auto seen = [&] {
        std::string out;
        for (const Map::SettleSite& s : m.SettleSites()) out += Coord::Key(s.x, s.y) + " ";
        return out;
    };
    for (auto [x, y] : {std::pair{3, 1}, {1, 2}, {3, 0}, {1, 1}}) add(x, y);
    m.settle_targets["4:4"] = nullptr;  // an empty entry is no site
    EXPECT_EQ(seen(), "1:1 1:2 3:0 3:1 ");
    m.settle_targets.erase("1:2");
    EXPECT_EQ(seen(), "1:1 3:0 3:1 ") << "one fewer";
    // One site goes and another comes, so the number of entries stays the same and only the
    // announcement below can reveal the change.
    m.settle_targets.erase("3:0");
    add(2, 2);
    m.SettleTargetsChanged();
    EXPECT_EQ(seen(), "1:1 2:2 3:1 ") << "as many, announced";
    m.SettleTargetErase(Coord(2, 2));
    m.SettleTargetErase(Coord(5, 5));  // none there
    EXPECT_EQ(seen(), "1:1 3:1 ");
    EXPECT_FALSE(m.settle_targets.count("2:2"));
    m.SettleTargetErase(Coord(4, 4));  // the empty entry
    EXPECT_EQ(seen(), "1:1 3:1 ");
    // Only "1:1" and "3:1" remain: erasing at (4, 4) removed the null entry too, though it never
    // showed up as a site.
    EXPECT_EQ(m.settle_targets.size(), 2u);
}

}  // namespace
}  // namespace twd
