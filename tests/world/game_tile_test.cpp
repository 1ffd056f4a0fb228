/*
 * Drives GameTile on small maps and checks both the tile's own state and what it asks of the rest
 * of the game. The fixture gives the map a TestHooks object that writes down requests such as
 * redraws, sounds and castle notices as lines of text, and that also answers questions such as a
 * castle's team or whether the editor is running. A typical test builds a map, clears the record,
 * changes one tile and compares the lines in order. Castles, knights and players come from Fake
 * and serve as identities rather than working objects.
 */
#include "world/game_tile.h"

#include <gtest/gtest.h>

#include "platform/random.h"
#include "platform/scene.h"
#include "test_hooks.h"
#include "world/layers.h"
#include "world/map.h"

namespace twd {
namespace {

using test::Fake;
using test::TestHooks;

// Turns a tile list into "x:y" texts so that order and content compare in one assertion. A null
// tile becomes "-" and keeps its place in the list.
std::vector<std::string> Keys(const std::vector<GameTile*>& _tiles) {
    std::vector<std::string> out;
    for (auto* t : _tiles) out.push_back(t ? t->coord.text() : "-");
    return out;
}

class TileTest : public ::testing::Test {
protected:
    // The hooks must be in place before the first tile, because adding a tile already calls them.
    // They are declared before the map and so outlive it.
    void SetUp() override { map.hooks = &hooks; }
    void Build(int _w, int _h) {
        test::BuildMap(map, _w, _h);
        hooks.calls.clear();
    }
    GameTile* T(int _x, int _y) { return map.TileGet(_x, _y); }

    TestHooks hooks;
    Map map;
};

TEST_F(TileTest, ConstructorDefaultsAndFogFromTheMap) {
    map.fog = false;
    // Land and deep are both asked for, and land wins. The new tile is not linked yet: its
    // neighbours stay empty until GetNeighbours runs.
    GameTile* t = map.TileAdd(Coord(2, 3), true, true, false);
    EXPECT_EQ(t->feature, "");
    EXPECT_EQ(t->feature_no, -1);
    EXPECT_FLOAT_EQ(t->resource_progress, -0.1f);
    EXPECT_TRUE(t->land);
    EXPECT_FALSE(t->deep) << "land is never deep";
    EXPECT_FALSE(t->fog);
    EXPECT_FALSE(t->discovered);
    EXPECT_EQ(t->coord.tile, t);
    EXPECT_TRUE(t->neighbours.empty());
    EXPECT_EQ(hooks.calls, std::vector<std::string>{"FogPaint 2:3"});

    map.fog = true;
    GameTile* sea = map.TileAdd(Coord(4, 4), false, true, true);
    EXPECT_TRUE(sea->deep);
    EXPECT_TRUE(sea->fog);
}

TEST_F(TileTest, NeighboursLinkInOrderAndSpritesRedrawOnceTheMapIsLinked) {
    map.width = 3;
    map.height = 3;
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) map.TileAdd(Coord(x, y), true, false, true);
    hooks.calls.clear();
    // The first eight calls only link. The ninth completes the map and redraws all nine tiles at
    // once, because a sprite drawn earlier could not take account of neighbours still unlinked.
    for (GameTile* t : map.TilesInOrder()) {
        EXPECT_TRUE(hooks.calls.empty()) << "redraw before the last tile linked";
        t->GetNeighbours();
    }
    ASSERT_EQ(hooks.calls.size(), 9u);
    EXPECT_EQ(hooks.calls.front(), "UpdateSprite 0:0");
    EXPECT_EQ(hooks.calls.back(), "UpdateSprite 2:2");

    // The order is the row above from left to right, then left and right, then the row below; y
    // grows upwards, so 0:2 is above 0:1. Tiles missing at a border are left out of this list,
    // which is why the corner has three entries, while a named link such as left is null there.
    EXPECT_EQ(Keys(T(1, 1)->neighbours),
              (std::vector<std::string>{"0:2", "1:2", "2:2", "0:1", "2:1", "0:0", "1:0", "2:0"}));
    EXPECT_EQ(Keys(T(0, 0)->neighbours), (std::vector<std::string>{"0:1", "1:1", "1:0"}));
    EXPECT_EQ(T(0, 0)->left, nullptr);
    EXPECT_EQ(T(0, 0)->top_right, T(1, 1));

    // Linking again (the editor does) keeps one entry per neighbour.
    T(1, 1)->GetNeighbours();
    EXPECT_EQ(T(1, 1)->neighbours.size(), 8u);
}

TEST_F(TileTest, CheckNeighboursCountsOrthogonalAndDiagonalApart) {
    Build(3, 3);
    GameTile* c = T(1, 1);
    // The centre starts with four land tiles of each kind around it. Two diagonals turn to sea,
    // one of them deep, so land_diagonal drops to 2 and deep_diagonal is 1; one orthogonal tile
    // turns to deep sea, leaving land_neighbour at 3.
    T(0, 2)->land = false;  // diagonal, deep
    T(0, 2)->deep = true;
    T(2, 0)->land = false;  // diagonal, shallow
    T(1, 2)->land = false;  // orthogonal, deep
    T(1, 2)->deep = true;
    T(1, 2)->RoadSet(true);  // a road on sea counts only in the editor
    T(0, 1)->RoadSet(true);
    T(2, 1)->fog = false;
    T(2, 2)->fog = false;
    T(1, 0)->discovered = false;
    c->discovered_neighbour_far = 7;
    c->CheckNeighbours();
    EXPECT_EQ(c->land_diagonal, 2);
    EXPECT_EQ(c->deep_diagonal, 1);
    EXPECT_EQ(c->land_neighbour, 3);
    EXPECT_EQ(c->deep_neighbour, 1);
    EXPECT_EQ(c->visible_neighbour, 1);
    EXPECT_EQ(c->visible_diagonal, 1);
    EXPECT_EQ(c->discovered_neighbour, 3);
    EXPECT_EQ(c->discovered_diagonal, 4);
    EXPECT_EQ(c->road_neighbour, 1);
    EXPECT_EQ(c->discovered_neighbour_far, 7) << "the fog code owns this count";

    hooks.editor = true;
    c->CheckNeighbours();
    EXPECT_EQ(c->road_neighbour, 2);
}

TEST_F(TileTest, NeighbourTests) {
    Build(3, 3);
    GameTile* sea = T(1, 1);
    sea->land = false;
    sea->deep = true;
    sea->fog = true;
    // Null means a neighbour past the border, and these tests accept it without a check by the
    // caller: it is not land, deep or discovered, but it is fog.
    EXPECT_FALSE(GameTile::NeighbourLand(nullptr));
    EXPECT_FALSE(GameTile::NeighbourLand(sea));
    EXPECT_TRUE(GameTile::NeighbourLand(T(0, 0)));
    EXPECT_TRUE(GameTile::NeighbourDeep(sea));
    EXPECT_FALSE(GameTile::NeighbourDeep(nullptr));
    EXPECT_TRUE(GameTile::NeighbourFog(nullptr)) << "outside the map counts as fog";
    EXPECT_TRUE(GameTile::NeighbourFog(sea));
    T(0, 0)->fog = false;
    EXPECT_FALSE(GameTile::NeighbourFog(T(0, 0)));
    EXPECT_FALSE(GameTile::NeighbourDiscovered(nullptr));
    EXPECT_TRUE(GameTile::NeighbourDiscovered(T(0, 0)));
}

TEST_F(TileTest, EdgeIsTheOuterRing) {
    // Width and height differ so that mixing them up would show: the last column is 4, the last
    // row 3.
    Build(5, 4);
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 4; ++y)
            EXPECT_EQ(T(x, y)->edge(), x == 0 || x == 4 || y == 0 || y == 3) << x << ":" << y;
}

TEST_F(TileTest, ClaimRegionAtTheEdges) {
    Build(10, 10);
    struct Case {
        int x, y;
        std::vector<std::string> keys;
    };
    // A region lists the tile, its eight neighbours in link order, then the tiles two steps left,
    // right, up and down, 13 in all when nothing is missing. A missing near neighbour keeps its
    // place as null, but a missing tile two steps away is dropped: 0:8 ends with just 2:8 and 0:6,
    // since column -2 and row 10 do not exist. Callers must therefore expect null entries.
    const Case cases[] = {
        // x = 2: two to the left would be column 0, which is never claimed.
        {2, 5, {"2:5", "1:6", "2:6", "3:6", "1:5", "3:5", "1:4", "2:4", "3:4", "4:5", "2:7", "2:3"}},
        // x = width-3: two to the right is the last column, which is.
        {7, 5, {"7:5", "6:6", "7:6", "8:6", "6:5", "8:5", "6:4", "7:4", "8:4", "5:5", "9:5", "7:7", "7:3"}},
        // On the edge the missing neighbours are listed as none.
        {0, 8, {"0:8", "-", "0:9", "1:9", "-", "1:8", "-", "0:7", "1:7", "2:8", "0:6"}},
        {9, 1, {"9:1", "8:2", "9:2", "-", "8:1", "-", "8:0", "9:0", "-", "7:1", "9:3"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Keys(T(c.x, c.y)->claim_region()), c.keys) << c.x << ":" << c.y;
}

TEST_F(TileTest, MovementRules) {
    Build(3, 3);
    int own_castle_id = 0, enemy_castle_id = 0, rich_id = 0, poor_id = 0;
    Castle* own = Fake<Castle>(own_castle_id);
    Castle* enemy = Fake<Castle>(enemy_castle_id);
    const Knight* rich = Fake<const Knight>(rich_id);  // can pay the boat (or is at sea)
    const Knight* poor = Fake<const Knight>(poor_id);
    // Walkable is asked for team 0 below, which makes own a friendly castle and enemy a hostile
    // one.
    hooks.teams = {{own, 0}, {enemy, 1}};
    hooks.afford_water = {rich};

    enum Terrain { kLand, kSea, kDeep };
    struct Case {
        const char* name;
        Terrain terrain;
        std::string feature;
        Castle* castle;
        bool boats;
        bool rich;
        bool ignore_water;
        bool walkable, targetable, sailable;
    };
    // The last three values are walkable, targetable and sailable. A hostile castle can be
    // targeted but not walked on, and no sea tile can be targeted. Ignoring water makes shallow
    // sea walkable even with boats off, but not deep sea; it also waives the boat's wood for
    // sailing, though not the map's boats switch. A rock blocks both walking and sailing.
    const Case cases[] = {
        {"plain land", kLand, "", nullptr, true, true, false, true, true, false},
        {"forest", kLand, "wood", nullptr, true, true, false, false, false, false},
        {"stone", kLand, "stone", nullptr, true, true, true, false, false, false},
        {"farm", kLand, "farm", nullptr, true, true, false, true, true, false},
        {"village", kLand, "village", nullptr, true, true, false, true, true, false},
        {"stronghold", kLand, "stronghold", nullptr, true, true, false, true, true, false},
        {"grass", kLand, "grass", nullptr, true, true, false, true, true, false},
        {"long grass", kLand, "long-grass", nullptr, true, true, false, true, true, false},
        {"own castle", kLand, "", own, true, true, false, true, true, false},
        {"enemy castle can be attacked", kLand, "", enemy, true, true, false, false, true, false},
        {"enemy castle ignoring water", kLand, "", enemy, true, true, true, false, true, false},
        {"sea", kSea, "", nullptr, true, true, false, false, false, true},
        {"sea ignoring water", kSea, "", nullptr, true, false, true, true, false, true},
        {"sea without boat wood", kSea, "", nullptr, true, false, false, false, false, false},
        {"sea with boats off", kSea, "", nullptr, false, true, true, true, false, false},
        {"sea rock", kSea, "rock", nullptr, true, true, true, false, false, false},
        {"deep sea", kDeep, "", nullptr, true, true, false, false, false, true},
        {"deep sea ignoring water", kDeep, "", nullptr, true, false, true, false, false, true},
        {"deep sea with boats off", kDeep, "", nullptr, false, true, true, false, false, false},
    };
    // One tile serves every row, so each property a row can set is written again in the loop.
    // Shallow sea is what remains with both land and deep off.
    GameTile* t = T(1, 1);
    for (const auto& c : cases) {
        t->land = c.terrain == kLand;
        t->deep = c.terrain == kDeep;
        t->feature = c.feature;
        t->CastleSet(c.castle);
        map.boats = c.boats;
        const Knight* k = c.rich ? rich : poor;
        EXPECT_EQ(t->Walkable(0, c.ignore_water), c.walkable) << c.name;
        EXPECT_EQ(t->Targetable(), c.targetable) << c.name;
        EXPECT_EQ(t->Sailable(k, c.ignore_water), c.sailable) << c.name;
    }
}

TEST_F(TileTest, Farmable) {
    Build(3, 3);
    int castle_id = 0;
    Castle* c = Fake<Castle>(castle_id);
    GameTile* t = T(1, 1);
    // Restores every property that a refusal below changes, so each case fails for one reason
    // alone.
    auto reset = [&] {
        t->land = true;
        t->RoadSet(false);
        t->feature = "";
        t->CastleSet(nullptr);
        t->claim_castle = c;
        map.tech_disabled = false;
    };
    reset();
    EXPECT_TRUE(t->farmable());
    // A farm that already stands keeps the tile farmable, unlike the forest and village below.
    t->feature = "farm";
    EXPECT_TRUE(t->farmable());
    const std::pair<const char*, std::function<void()>> refusals[] = {
        {"research off", [&] { map.tech_disabled = true; }},
        {"sea", [&] { t->land = false; }},
        {"road", [&] { t->RoadSet(true); }},
        {"forest", [&] { t->feature = "wood"; }},
        {"village", [&] { t->feature = "village"; }},
        {"castle on it", [&] { t->CastleSet(c); }},
        {"unclaimed", [&] { t->claim_castle = nullptr; }},
    };
    for (const auto& [name, spoil] : refusals) {
        reset();
        spoil();
        EXPECT_FALSE(t->farmable()) << name;
    }
}

TEST_F(TileTest, LandSetRefusalsChangeNothing) {
    Build(5, 5);
    int castle_id = 0;
    struct Case {
        const char* name;
        int x, y;
        std::function<void(GameTile*)> prepare;
    };
    const Case cases[] = {
        {"edge", 0, 2, [](GameTile*) {}},
        {"top edge", 2, 4, [](GameTile*) {}},
        {"rock", 2, 2, [](GameTile* _t) { _t->land = false, _t->feature = "rock"; }},
        {"deep", 2, 2, [](GameTile* _t) { _t->land = false, _t->deep = true; }},
        {"castle", 1, 1, [&](GameTile* _t) { _t->CastleSet(Fake<Castle>(castle_id)); }},
    };
    for (const auto& c : cases) {
        GameTile* t = T(c.x, c.y);
        c.prepare(t);
        hooks.calls.clear();
        // One of the two states is the terrain the tile already has and the other would change it;
        // both are refused.
        for (bool state : {false, true}) {
            bool before = t->land;
            EXPECT_FALSE(t->LandSet(state)) << c.name;
            EXPECT_EQ(t->land, before) << c.name;
        }
        EXPECT_TRUE(hooks.calls.empty()) << c.name;
    }
}

TEST_F(TileTest, LandSetRedrawsInOrder) {
    struct Case {
        const char* name;
        bool to_land, on_screen, editor, quiet;
        std::vector<std::string> tail;  // the calls after the neighbours' redraws
    };
    // Each tail begins by showing the tile's item, animated only if land rises on screen. The
    // editor adds a second item call, show when raised and hide when lowered, and the sound comes
    // last. A quiet map leaves out the sound.
    const Case cases[] = {
        {"raised off screen", true, false, false, false, {"ItemShow 2:2", "PlaySound woosh 2:2"}},
        {"raised on screen", true, true, false, false, {"ItemShow animated 2:2", "PlaySound woosh 2:2"}},
        {"lowered on screen", false, true, false, false, {"ItemShow 2:2", "PlaySound woosh 2:2"}},
        {"raised in the editor",
         true,
         false,
         true,
         false,
         {"ItemShow 2:2", "ItemShow 2:2", "PlaySound woosh 2:2"}},
        {"lowered in the editor",
         false,
         false,
         true,
         false,
         {"ItemShow 2:2", "ItemHide 2:2", "PlaySound woosh 2:2"}},
        {"quiet menu map", true, false, false, true, {"ItemShow 2:2"}},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh map, since LandSet changes neighbour counts as well as the tile;
        // the hooks are the fixture's.
        Map m;
        m.hooks = &hooks;
        test::BuildMap(m, 5, 5, [](int _x, int _y) { return _x == 2 && _y == 2; });
        GameTile* t = m.TileGet(2, 2);
        t->land = !c.to_land;
        hooks.on_screen = c.on_screen;
        hooks.editor = c.editor;
        hooks.quiet = c.quiet;
        hooks.calls.clear();
        ASSERT_TRUE(t->LandSet(c.to_land)) << c.name;
        EXPECT_EQ(t->land, c.to_land);
        // The tile itself and its road come first, then the eight neighbours in link order.
        std::vector<std::string> want{"UpdateSprite 2:2", "TileUpdateRoad 2:2"};
        for (const char* n : {"1:3", "2:3", "3:3", "1:2", "3:2", "1:1", "2:1", "3:1"})
            want.push_back(std::string("UpdateSprite ") + n);
        want.insert(want.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(hooks.calls, want) << c.name;
        // The neighbours' counts already see the new terrain.
        EXPECT_EQ(m.TileGet(2, 3)->land_neighbour, c.to_land ? 4 : 3) << c.name;
        // 2:2 is orthogonal to 2:3 and diagonal to 1:1, so one count of each kind depends on it: 4
        // with land there, 3 without.
        EXPECT_EQ(m.TileGet(1, 1)->land_diagonal, c.to_land ? 4 : 3) << c.name;
    }
}

TEST_F(TileTest, FeatureSetTellsTheClaimingCastleAboutFarms) {
    Build(3, 3);
    int castle_id = 0;
    Castle* c = Fake<Castle>(castle_id);
    hooks.castle_names[c] = "c1";
    GameTile* t = T(1, 1);
    struct Step {
        std::string feature;
        std::vector<std::string> calls;
    };
    t->claim_castle = c;
    // The steps build on each other. A castle hears only of a change between farm and anything
    // else: setting farm twice is silent the second time, and so is wood to nothing.
    const Step steps[] = {
        {"farm", {"FarmJoined c1 1:1"}}, {"farm", {}},
        {"wood", {"FarmLeft c1 1:1"}},   {"", {}},
        {"farm", {"FarmJoined c1 1:1"}}, {"", {"FarmLeft c1 1:1"}},
    };
    for (const auto& s : steps) {
        hooks.calls.clear();
        t->FeatureSet(s.feature, -1);
        EXPECT_EQ(t->feature, s.feature);
        EXPECT_EQ(hooks.calls, s.calls) << "to " << s.feature;
    }

    t->claim_castle = nullptr;
    hooks.calls.clear();
    t->FeatureSet("farm", -1);
    t->FeatureSet("", -1);
    EXPECT_TRUE(hooks.calls.empty()) << "an unclaimed tile touches no castle";
}

TEST_F(TileTest, FeatureSetVillagesStrongholdsAndOrder) {
    Build(3, 3);
    int castle_id = 0;
    Castle* c = Fake<Castle>(castle_id);
    hooks.castle_names[c] = "c1";
    GameTile* t = T(1, 1);
    t->claim_castle = c;
    t->FeatureSet("farm", -1);
    hooks.calls.clear();
    t->FeatureSet("village", -1);
    t->FeatureSet("village", -1);  // no duplicate check: the list gets it twice
    t->FeatureSet("stronghold", -1);
    // What the old feature leaves behind goes first: the farm is reported as left before the
    // village is added, and the village's flag is destroyed before the stronghold is added.
    EXPECT_EQ(hooks.calls,
              (std::vector<std::string>{"FarmLeft c1 1:1", "VillageAdded 1:1", "VillageAdded 1:1",
                                        "VillageFlagDestroy 1:1", "StrongholdAdded 1:1"}));
}

TEST_F(TileTest, FeatureSetVariants) {
    Build(3, 3);
    hooks.art_counts = {{"wood", 3}, {"village", 4}};
    GameTile* t = T(1, 1);

    t->FeatureSet("wood", 2);
    EXPECT_EQ(t->feature_no, 2) << "a given variant is kept";
    t->FeatureSet("", -1);
    EXPECT_EQ(t->feature_no, -1);

    // A drawn variant comes from the shared generator: grass has two arts, the rest ask the hooks.
    const std::pair<std::string, int> draws[] = {
        {"grass", 2}, {"long-grass", 2}, {"wood", 3}, {"village", 4}};
    // Both generators start from the same seed, so the local one predicts each variant. This holds
    // only while FeatureSet draws exactly once per call: an extra draw would shift every later
    // value.
    Random::Shared().Seed(99);
    Random same(99);
    for (const auto& [feature, count] : draws) {
        t->FeatureSet(feature, -1);
        EXPECT_EQ(t->feature_no, same.Below(count)) << feature;
    }
}

TEST_F(TileTest, RockPaintsAndClearsTheTideRocksLayer) {
    Scene scene;
    map.scene = &scene;
    Build(3, 3);
    GameTile* t = T(1, 1);
    t->land = false;
    t->FeatureSet("rock", 1);
    Tilemap& rocks = scene.Layer(layers::kTideRocks);
    const TileCell* cell = rocks.Get(1, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(rocks.ListName(cell->list), "tide");
    EXPECT_EQ(cell->piece, 6);
    t->FeatureSet("", -1);
    EXPECT_FALSE(rocks.Has(1, 1));

    map.scene = nullptr;  // nothing draws: the feature still changes
    t->FeatureSet("rock", 0);
    EXPECT_EQ(t->feature, "rock");
    EXPECT_FALSE(rocks.Has(1, 1));
}

// The path search reads the map's facts instead of the tiles, so every change a match makes to
// a tile's land, feature, road or castle must reach them; the edge ring reads as no tile.
TEST_F(TileTest, SearchFactsFollowEveryChangeOfATile) {
    Build(5, 5);
    int castle_id = 0;
    Castle* c = Fake<Castle>(castle_id);
    GameTile* t = T(2, 2);
    // Facts are stored column by column at x * height + y, so 2:2 on this map of 5 by 5 is entry
    // 12, and 4:2 on the right edge is entry 22. The array is fetched anew each time, so a remade
    // one is read too.
    auto fact = [&] { return map.TileFacts()[static_cast<size_t>(2 * map.height + 2)]; };
    EXPECT_EQ(map.TileFacts()[0], Map::kFactNone);
    EXPECT_EQ(map.TileFacts()[static_cast<size_t>(4 * map.height + 2)], Map::kFactNone);
    EXPECT_EQ(fact(), Map::kFactPlainLand | Map::kFactWalkable);
    // The steps run on one tile and add up, so the road is still there under the castle. The
    // walkable fact alone does not decide a move: sea and the castle tile keep it, although
    // GameTile::Walkable refuses plain sea and hostile castles. What sets them apart is the water
    // fact and the missing plain-land fact.
    const struct {
        const char* name;
        std::function<void()> change;
        int facts;
    } steps[] = {
        {"forest", [&] { t->FeatureSet("wood", -1); }, Map::kFactPlainLand},
        {"cleared", [&] { t->FeatureSet("", -1); }, Map::kFactPlainLand | Map::kFactWalkable},
        {"road", [&] { t->RoadSet(true); }, Map::kFactPlainLand | Map::kFactWalkable | Map::kFactRoad},
        {"castle", [&] { t->CastleSet(c); }, Map::kFactWalkable | Map::kFactRoad},
        {"castle gone", [&] { t->CastleSet(nullptr); },
         Map::kFactPlainLand | Map::kFactWalkable | Map::kFactRoad},
        {"road gone", [&] { t->RoadSet(false); }, Map::kFactPlainLand | Map::kFactWalkable},
        {"sea", [&] { t->LandSet(false); }, Map::kFactWater | Map::kFactWalkable},
        {"land again", [&] { t->LandSet(true); }, Map::kFactPlainLand | Map::kFactWalkable},
    };
    for (const auto& s : steps) {
        s.change();
        EXPECT_EQ(fact(), s.facts) << s.name;
    }
    // A tile added later makes them afresh, from the tiles as they are.
    t->road = true;  // behind the facts' back
    // 9:9 is nowhere near 2:2, so the fact checked next can be right only if more than the new
    // tile's surroundings was remade.
    map.TileAdd(Coord(9, 9), true, false, true);
    EXPECT_EQ(fact(), Map::kFactPlainLand | Map::kFactWalkable | Map::kFactRoad);
}

TEST_F(TileTest, FarmSwitchTogglesAndRefreshesOnlyClaimedTiles) {
    Build(3, 3);
    int castle_id = 0;
    Castle* c = Fake<Castle>(castle_id);
    hooks.castle_names[c] = "c1";
    GameTile* t = T(1, 1);
    // Nobody claims the tile yet, so switching there and back only shows and hides the item; no
    // castle is told.
    t->FarmSwitch();
    EXPECT_EQ(t->feature, "farm");
    t->FarmSwitch();
    EXPECT_EQ(t->feature, "");
    EXPECT_EQ(t->feature_no, -1);
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"ItemShow animated 1:1", "ItemHide full 1:1"}));

    // With a claim, the castle learns of the farm before the item is drawn, and FarmSwitched
    // follows at the end.
    t->claim_castle = c;
    hooks.calls.clear();
    t->FarmSwitch();
    EXPECT_EQ(hooks.calls,
              (std::vector<std::string>{"FarmJoined c1 1:1", "ItemShow animated 1:1", "FarmSwitched 1:1"}));
}

TEST_F(TileTest, VillageSwitchHandsOverAndUpdatesFog) {
    Build(3, 3);
    int player_id = 0;
    // The corner has just three neighbours, which keeps the expected list short. The new owner is
    // set first, then fog is checked on the tile and updated on each neighbour in link order, so
    // the fog work comes after the handover.
    GameTile* t = T(0, 0);
    t->feature = "village";
    t->village_progress = 0.7f;
    t->VillageSwitch(Fake<Player>(player_id));
    EXPECT_EQ(t->village_progress, 0.0f);
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"VillageOwnerSet 0:0", "FogCheck 0:0", "FogUpdate 0:1",
                                                     "FogUpdate 1:1", "FogUpdate 1:0"}));
}

TEST_F(TileTest, DeepRemoveClearsEveryDeepLayer) {
    Scene scene;
    map.scene = &scene;
    Build(3, 3);
    scene.Layer(layers::kDeep).Set(1, 1, "deep", 0);
    // The second deep cell shows that only the tile's own position is cleared; the sea cell below
    // shows that only deep layers are.
    scene.Layer(layers::kDeep).Set(2, 1, "deep", 0);
    for (int i = 0; i < layers::kDeepAnimated; ++i)
        scene.Layer("deep-" + std::to_string(i)).Set(1, 1, "deep", i);
    scene.Layer(layers::kSea).Set(1, 1, "sea", 0);
    T(1, 1)->DeepRemove();
    EXPECT_FALSE(scene.Layer(layers::kDeep).Has(1, 1));
    EXPECT_TRUE(scene.Layer(layers::kDeep).Has(2, 1));
    for (int i = 0; i < layers::kDeepAnimated; ++i)
        EXPECT_FALSE(scene.Layer("deep-" + std::to_string(i)).Has(1, 1));
    EXPECT_TRUE(scene.Layer(layers::kSea).Has(1, 1));
}

}  // namespace
}  // namespace twd
