/*
 * Draws small maps as text, runs the simulation on them frame by frame and checks how a castle
 * trains knights, grows resources, upgrades, claims land, changes owner and goes away. A scenario
 * turns the picture into a match; the tests then look up castles, tiles and players by number or
 * by x:y, where y counts up from the bottom row of the picture. Many tests write straight into
 * counters such as knight_progress, or set knight_max to 0, so that one effect can be watched
 * without waiting or interference. State is shared by the match, the players, the tiles and the
 * castles, so links are often checked from both ends.
 */
#include "simulation/castle.h"

#include <gtest/gtest.h>

#include <functional>

#include "helpers.h"
#include "simulation/knight.h"
#include "simulation/player.h"
#include "simulation/scenario.h"
#include "support/recording_seams.h"
#include "world/map.h"

namespace twd {
namespace {

using test::Picture;

// Land covers 1:1 to 7:5 with one castle in the middle at 4:3, so its four neighbours are free and
// its territory stays clear of the water.
const std::vector<std::string> kOpen = {
    "~~~~~~~~~", "~.......~", "~.......~", "~...A...~", "~.......~", "~.......~", "~~~~~~~~~",
};

// The order of the spawn list decides where a knight goes: below, left, right, then above. With
// all four free, the knight steps to 4:2, lays the road there and stops being a road builder.
TEST(Castle, TrainsOntoFirstWalkableSpawnAndTheKnightFinishesTheRoad) {
    test::RecordedScenario s(Picture(kOpen));
    Castle* c = s.castle(4, 3);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->spawns.size(), 4u);
    EXPECT_EQ(c->spawns[0], s.tile(4, 2));
    EXPECT_EQ(c->spawns[1], s.tile(3, 3));
    EXPECT_EQ(c->spawns[2], s.tile(5, 3));
    EXPECT_EQ(c->spawns[3], s.tile(4, 4));
    ASSERT_TRUE(s.StepUntil([&] { return !s.match->knights.empty(); }, 60 * 10));
    Knight* k = s.match->knights.front();
    EXPECT_EQ(k->owners.front(), c);
    EXPECT_EQ(c->knights.front(), k);
    // The wait asks for the tile and for the end of the step, because the road is checked right
    // after it.
    EXPECT_TRUE(s.StepUntil([&] { return k->coord.y == 2 && !k->moving; }, 600));
    EXPECT_TRUE(s.tile(4, 2)->road);
    EXPECT_FALSE(k->road_builder);
    EXPECT_EQ(s.player(0)->stat_knights_trained, 1);
    EXPECT_TRUE(s.sound.Played("train"));
}

// A knight whose spawn tile already has a road keeps its road_builder flag and spends it on the
// next tile. Here 4:2 was paved by the first knight, so the second one paves 4:1 and then loses
// the flag.
TEST(Castle, TheNextKnightBuildsOnTheFollowingTileOfItsPath) {
    test::RecordedScenario s(Picture(kOpen));
    Castle* c = s.castle(4, 3);
    ASSERT_TRUE(s.StepUntil([&] { return c->knights.size() == 1; }, 1200));
    Knight* first = c->knights[0];
    ASSERT_TRUE(s.StepUntil([&] { return first->coord.y == 2 && !first->moving; }, 1200));
    EXPECT_TRUE(s.tile(4, 2)->road);
    c->knight_progress = -1000;  // hold the next knight until the spawn tile is clear
    ASSERT_TRUE(first->SetTarget(Coord(1, 5)));
    ASSERT_TRUE(s.StepUntil([&] { return first->coord == Coord(1, 5) && !first->moving; }, 1200));
    // Puts the counter straight to the point where a knight is due, as it would otherwise have to
    // climb back from -1000.
    c->knight_progress = c->knight_rate;
    ASSERT_TRUE(s.StepUntil([&] { return c->knights.size() == 2; }, 1200));
    Knight* second = c->knights[1];
    ASSERT_TRUE(s.StepUntil([&] { return second->coord.y == 2 && !second->moving; }, 600));
    EXPECT_TRUE(second->road_builder);  // the spawn tile already had its road
    ASSERT_TRUE(second->SetTarget(Coord(4, 1)));
    ASSERT_TRUE(s.StepUntil([&] { return second->coord.y == 1 && !second->moving; }, 600));
    EXPECT_TRUE(s.tile(4, 1)->road);  // second step: 1 / (2 / 2) completes it
    EXPECT_FALSE(second->road_builder);
}

// The four neighbours of the castle at 3:2 are forests, so a knight that is due has nowhere to go.
// Its progress must neither be lost nor run on, and the knight must appear as soon as one tile
// opens.
TEST(Castle, BlockedSpawnsKeepFullProgressUntilOneFrees) {
    test::RecordedScenario s(Picture({
        "~~~~~~~",
        "~..T..~",
        "~.TAT.~",
        "~..T..~",
        "~~~~~~~",
    }));
    Castle* c = s.castle(3, 2);
    s.StepSeconds(c->knight_rate + 2);
    EXPECT_TRUE(s.match->knights.empty());
    EXPECT_GE(c->knight_progress, c->knight_rate);
    // Thirty more frames leave the value exactly where it was, so a long blockage does not save up
    // time towards a second knight.
    const float kept = c->knight_progress;
    s.Step(30);
    EXPECT_FLOAT_EQ(c->knight_progress, kept);
    // Clears the forest to the right of the castle. A single frame is then enough, since the
    // knight was already due, and 4:2 is its target as the one walkable spawn.
    s.tile(4, 2)->FeatureSet("", -1);
    s.Step();
    ASSERT_EQ(s.match->knights.size(), 1u);
    EXPECT_EQ(s.match->knights[0]->move_target, Coord(4, 2));
}

// Fixes the order of work inside a castle's frame: land first, then the knight, then the resource
// tiles. A knight that is due but cannot be placed ends the frame before the tiles get their turn.
TEST(Castle, AFrameWithoutASpawnTileYieldsNoResources) {
    Scenario s(Picture({
        "~~~~~~~",
        "~..T..~",
        "~.TAT.~",
        "~..T..~",
        "~~~~~~~",
    }));
    Castle* c = s.castle(3, 2);
    Player* p = s.player(0);
    c->knight_progress = c->knight_rate;  // a knight is due, and every spawn tile is forest
    ASSERT_EQ(c->resource_tiles.size(), 4u);
    // The first tile of the list starts at 2 and would yield at 8, after about 6 seconds, so 20
    // seconds without wood cannot be put down to a short wait.
    GameTile* forest = c->resource_tiles.front();
    const float progress = forest->resource_progress;
    s.StepSeconds(20);  // past every forest's first yield
    EXPECT_FLOAT_EQ(forest->resource_progress, progress);
    EXPECT_EQ(p->resources.wood, 0);
    EXPECT_GT(p->land_points, 0);  // land comes before the knight
    c->knight_max = 0;             // no knight wanted: the forests grow again
    s.Step();
    EXPECT_GT(forest->resource_progress, progress);
}

// The limit is compared with summed health and not with the number of knights. Two knights of
// health 2 and 1 make knights_count() 3, which uses up the 3 given last in the player's options,
// so three full training periods add nobody.
TEST(Castle, KnightLimitCountsHealthOfThePlayersKnights) {
    ScenarioOptions o = Picture(kOpen, {{0, 0, "player", 0, 0, 0, 0, -1, 3}, {1, 1}});
    test::RecordedScenario s(o);
    s.KnightAdd(0, 1, 1, 2);
    s.KnightAdd(0, 7, 5, 1);
    Castle* c = s.castle(4, 3);
    s.StepSeconds(c->knight_rate * 3);
    EXPECT_EQ(s.match->knights.size(), 2u);
    EXPECT_EQ(s.player(0)->knights_count(), 3);
}

// The price is taken when the upgrade starts: wood goes from 25 to 15 and stone from 12 to 7. A
// second call during the work is refused, and the level changes only when the build time is over,
// along with the removal of the progress object.
TEST(Castle, UpgradePaysThenCompletesAfterBuildTimeAndTopLevelIsRefused) {
    test::RecordedScenario s(Picture(kOpen, {{0, 0, "player", 0, 25, 12, 0}, {1, 1}}));
    Castle* c = s.castle(4, 3);
    Player* p = s.player(0);
    ASSERT_TRUE(c->UpgradeSet(true));
    EXPECT_EQ(p->resources.wood, 15);
    EXPECT_EQ(p->resources.stone, 7);
    EXPECT_FALSE(c->UpgradeSet(true));  // already upgrading
    ASSERT_NE(c->progress_bar, nullptr);
    s.StepSeconds(5);
    EXPECT_EQ(c->level, 0);
    // About 11 is the width of the bar halfway through; the tolerance of 1 allows for the frame on
    // which it was last drawn.
    EXPECT_NEAR(c->progress_bar->scale.x, 11, 1);
    s.StepSeconds(5.2);
    EXPECT_EQ(c->level, 1);
    EXPECT_FALSE(c->upgrading);
    EXPECT_EQ(c->progress, nullptr);
    EXPECT_EQ(c->health_max, s.data.castle[1].health_max);

    // With 99 of both resources the refusal can only come from the level, and the unchanged wood
    // shows that nothing is paid before the level is checked.
    c->SetLevel(4, false);
    p->resources.wood = p->resources.stone = 99;
    EXPECT_FALSE(c->UpgradeSet(true));
    EXPECT_EQ(p->resources.wood, 99);
}

// The castles stand at 3:3 and 5:3, and a territory reaches two tiles along the row. Both want 4:3
// between them, and the one set up first gets it. A tip two tiles out can be claimed only if the
// tile leading to it belongs to the same castle.
TEST(Castle, ClaimsTipsOnlyThroughItsOwnMiddleTile) {
    test::RecordedScenario s(Picture({
        "~~~~~~~~~~~",
        "~.........~",
        "~.........~",
        "~..A.B....~",
        "~.........~",
        "~.........~",
        "~~~~~~~~~~~",
    }));
    Castle* a = s.castle(3, 3);
    Castle* b = s.castle(5, 3);
    EXPECT_EQ(s.tile(4, 3)->claim_castle, a);  // the first castle keeps a tile
    EXPECT_EQ(s.tile(1, 3)->claim_castle, a);
    // 7:3 is four tiles from the first castle but a tip of the second, reached through 6:3, which
    // the second one holds.
    EXPECT_NE(s.tile(7, 3)->claim_castle, a);
    EXPECT_EQ(s.tile(7, 3)->claim_castle, b);
    // An explicit claim on a tile that the other castle holds is turned down too, so a territory
    // never grows by taking from a neighbour.
    EXPECT_FALSE(b->Claim(s.tile(3, 3)));
    // b's tip to the left runs through a tile that a holds.
    EXPECT_EQ(std::count(b->claim_tiles.begin(), b->claim_tiles.end(), s.tile(3, 3)), 0);
    for (GameTile* t : a->claim_tiles) EXPECT_FALSE(t->edge());
}

// Each resource tile starts 2 further on than the one before it, so tiles claimed together do not
// all yield in the same frame.
TEST(Castle, ResourceTilesStartStaggered) {
    test::RecordedScenario s(Picture({
        "~~~~~~~",
        "~.....~",
        "~.TSTT~",
        "~..A..~",
        "~.....~",
        "~~~~~~~",
    }));
    Castle* c = s.castle(3, 2);
    // Claim order is the region order: top-left, top-middle, top-right; 5:3 is out of reach.
    ASSERT_EQ(c->resource_tiles.size(), 3u);
    // A forest yields at 8, so the first tile has 6 still to go and the third, starting at 6, only
    // 2.
    EXPECT_FLOAT_EQ(c->resource_tiles[0]->resource_progress, 2);
    EXPECT_FLOAT_EQ(c->resource_tiles[1]->resource_progress, 4);
    EXPECT_FLOAT_EQ(c->resource_tiles[2]->resource_progress, 6);
    EXPECT_EQ(c->resource_tiles[2], s.tile(4, 3));
}

// A castle keeps copies of its resource tiles' land and feature: a change made to a tile
// by anyone else shows in the castle's production from the next frame.
TEST(Castle, ResourceTilesFollowChangesMadeToThem) {
    // One change to the forest and what must follow: whether its progress still moves afterwards,
    // and the player's totals at the end. The players start with nothing, so the totals are
    // exactly what was harvested.
    struct Case {
        const char* what;
        std::function<void(GameTile*)> change;
        bool progress_moves;
        int wood, stone;
    };
    // Clearing a forest and sinking it differ: a cleared tile stays in the count without a yield,
    // while a sunk one stands still. The last case still gives wood, so the forest outlives being
    // sunk and raised.
    const std::vector<Case> cases = {
        {"left alone", [](GameTile*) {}, true, 1, 0},
        // A road through the forest: the tile still counts its time but yields nothing.
        {"forest cleared", [](GameTile* _t) { _t->FeatureSet("", -1); }, true, 0, 0},
        {"forest becomes stone", [](GameTile* _t) { _t->FeatureSet("stone", 0); }, true, 0, 1},
        {"sunk", [](GameTile* _t) { _t->LandSet(false); }, false, 0, 0},
        {"sunk and raised again", [](GameTile* _t) { _t->LandSet(false), _t->LandSet(true); }, true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scenario s(Picture({
            "~~~~~~~",
            "~.....~",
            "~..T..~",
            "~..A..~",
            "~.....~",
            "~~~~~~~",
        }));
        Castle* castle = s.castle(3, 2);
        Player* p = s.player(0);
        castle->knight_max = 0;
        GameTile* forest = s.tile(3, 3);
        ASSERT_EQ(castle->resource_tiles, std::vector<GameTile*>{forest});
        s.StepSeconds(1);  // the copies are in use before the change
        // By now the forest stands near 3. Left alone it reaches 8, yields once and falls back to
        // about 1.5, so the later comparison still sees a difference after the harvest.
        const float before = forest->resource_progress;
        c.change(forest);
        s.StepSeconds(6.5);  // the forest started at 2 and yields at 8
        EXPECT_EQ(forest->resource_progress != before, c.progress_moves);
        EXPECT_EQ(p->resources.wood, c.wood);
        EXPECT_EQ(p->resources.stone, c.stone);
    }
}

// Should a harvest's effects ever change a tile, the castle reads its copies again and goes on
// after the tile that yielded: a later tile sunk by them grows no more in that frame, and
// none is stepped twice.
TEST(Castle, AHarvestThatChangesATileIsSeenAtOnce) {
    // Uses the drawing hook of a harvest to sink a chosen tile in the middle of the castle's
    // frame. It forgets the tile afterwards, so only the first harvest has this effect.
    struct SinkingDraw : NullDraw {
        GameTile* sink = nullptr;
        void HarvestEffects(GameTile*) override {
            if (sink) sink->LandSet(false);
            sink = nullptr;
        }
    } draw;
    ScenarioOptions o = Picture({
        "~~~~~~~",
        "~.....~",
        "~.TTT.~",
        "~..A..~",
        "~.....~",
        "~~~~~~~",
    });
    // The hook must be in the options before the scenario is built from them. The object is
    // declared ahead of the scenario, so it is destroyed after it and the pointer stays valid
    // throughout.
    o.seams.draw = &draw;
    Scenario s(o);
    Castle* c = s.castle(3, 2);
    c->knight_max = 0;
    ASSERT_EQ(c->resource_tiles.size(), 3u);
    GameTile *first = c->resource_tiles[0], *second = c->resource_tiles[1], *third = c->resource_tiles[2];
    // One frame's growth carries 7.99 past 8, so the first tile yields in the very next step,
    // while the other two begin at 0 and show plainly whether they grew.
    first->resource_progress = 7.99f;
    second->resource_progress = third->resource_progress = 0;
    draw.sink = second;
    s.Step();
    EXPECT_EQ(s.player(0)->resources.wood, 1);
    EXPECT_FALSE(second->land);
    EXPECT_EQ(second->resource_progress, 0) << "sunk before its turn";
    EXPECT_GT(third->resource_progress, 0);
    // The third tile began at 0, so its progress is exactly one frame's growth. The first must
    // hold 7.99 plus that growth less one yield; a second turn in the same frame would add the
    // growth again.
    EXPECT_EQ(first->resource_progress, 7.99f + third->resource_progress - c->resource_rate);
}

// A castle's resource tiles keep their progress through every change of the list: farms
// made, a farm gone (it keeps what it had, the one after it keeps its own), and a cleared
// forest made a farm, which is listed twice and grows by both its entries each frame.
TEST(Castle, ResourceTilesKeepTheirProgressAsTheyComeAndGo) {
    Scenario s(Picture({
        "~~~~~~~",
        "~.....~",
        "~.T.T.~",
        "~..A..~",
        "~.....~",
        "~~~~~~~",
    }));
    Castle* c = s.castle(3, 2);
    c->knight_max = 0;
    GameTile *west = s.tile(2, 3), *east = s.tile(4, 3), *field = s.tile(3, 1), *second = s.tile(2, 2);
    ASSERT_EQ(c->resource_tiles, (std::vector<GameTile*>{west, east}));
    s.Step();  // the clock has its frame time from the first frame on
    // Takes the growth per frame from the same calculation the castle uses, one value for farms
    // and one for other tiles, so the sums below can be compared exactly. Before the first frame
    // these would be of no use, hence the check that the farm value is above 0.
    const CastleFrame f = CastleFrame::Of(*s.match, *s.player(0), s.match->GameSeconds());
    ASSERT_GT(f.farm_step, 0);
    float w = west->resource_progress, e = east->resource_progress;
    // Runs one frame and keeps its own totals for the two forests. Adding frame by frame, as the
    // castle does, gives the same float rounding, which lets the test ask for equality instead of
    // nearness.
    auto step = [&](float _w_step, float _e_step) {
        s.Step();
        w += _w_step;
        e += _e_step;
        EXPECT_EQ(west->resource_progress, w);
        EXPECT_EQ(east->resource_progress, e);
    };

    field->FeatureSet("farm", -1);
    second->FeatureSet("farm", -1);
    second->resource_progress = 1;  // it would start at 8, and yield at once
    EXPECT_EQ(west->resource_progress, w) << "the list grew";
    EXPECT_EQ(east->resource_progress, e);
    float farm = field->resource_progress, farm2 = second->resource_progress;
    step(f.other_step, f.other_step);
    EXPECT_EQ(field->resource_progress, farm + f.farm_step);
    EXPECT_EQ(second->resource_progress, farm2 + f.farm_step);
    farm = field->resource_progress;
    farm2 = second->resource_progress;

    // Takes the first farm out of the list while another follows it, so the entries behind it
    // shift. Progress tied to a position instead of a tile would now end up on the wrong one.
    field->FeatureSet("", -1);
    EXPECT_EQ(field->resource_progress, farm) << "a farm that goes keeps its progress";
    EXPECT_EQ(second->resource_progress, farm2) << "and the one after it moves up with its own";
    step(f.other_step, f.other_step);
    EXPECT_EQ(field->resource_progress, farm);
    EXPECT_EQ(second->resource_progress, farm2 + f.farm_step);

    // Clearing the forest does not remove its entry, and making it a farm appends a new one. The
    // list goes from west, east, second to west, east, second, west.
    west->FeatureSet("", -1);
    west->FeatureSet("farm", -1);
    ASSERT_EQ(c->resource_tiles, (std::vector<GameTile*>{west, east, second, west}));
    for (int i = 0; i < 2; ++i) {
        s.Step();
        // The two additions are kept apart because adding twice the step in one go could round
        // differently. The old entry grows by the farm step as well, since both read the same
        // tile.
        w = w + f.farm_step + f.farm_step;  // both entries, one after the other
        e += f.other_step;
        EXPECT_EQ(west->resource_progress, w);
        EXPECT_EQ(east->resource_progress, e);
    }
}

// Follows three clocks of one castle. After 6.5 seconds the forest has gone from 2 past 8 and
// given one wood, and land has earned 6 whole points; at 10.5 seconds the first health point
// arrives.
TEST(Castle, ProducesResourcesLandAndHealth) {
    test::RecordedScenario s(Picture({
        "~~~~~~~",
        "~.....~",
        "~..T..~",
        "~..A..~",
        "~.....~",
        "~~~~~~~",
    }));
    Castle* c = s.castle(3, 2);
    Player* p = s.player(0);
    c->knight_max = 0;  // keep the castle quiet
    EXPECT_EQ(c->health, 1);
    s.StepSeconds(6.5);  // the forest started at 2, yields at 8
    EXPECT_EQ(p->resources.wood, 1);
    EXPECT_EQ(p->land_points, 6);
    s.StepSeconds(4);
    EXPECT_EQ(c->health, 2);  // one point per 10 s
}

// Capture resets what belongs to the old owner and keeps what belongs to the place. Health falls
// from 5 to 1 and the knights are let go, while level, territory and progress towards land carry
// over.
TEST(Castle, CaptureKeepsLevelTerritoryAndLandProgress) {
    test::RecordedScenario s(Picture(kOpen, {{0, 0}, {1, 1}, {2, 2}}));
    Castle* c = s.castle(4, 3);
    c->SetLevel(2, true);
    c->HealthSet(5);
    // Takes a copy of the list, so the later comparison is with the territory as it was before the
    // capture.
    auto claims = c->claim_tiles;
    s.StepUntil([&] { return !c->knights.empty(); }, 2000);
    Knight* trained = c->knights.front();
    // Gives the three counters values other than 0, so that a reset can be told apart from one
    // that had never moved.
    c->land_progress = 0.5f;
    c->knight_progress = 3;
    c->health_progress = 4;
    c->SwitchOwner(s.player(1));
    EXPECT_EQ(c->player, s.player(1));
    EXPECT_EQ(c->level, 2);
    EXPECT_EQ(c->health, 1);
    EXPECT_FLOAT_EQ(c->knight_progress, 0);
    EXPECT_FLOAT_EQ(c->health_progress, 0);
    EXPECT_FLOAT_EQ(c->land_progress, 0.5f);
    EXPECT_EQ(c->claim_tiles, claims);
    EXPECT_TRUE(c->knights.empty());
    EXPECT_TRUE(trained->owners.empty());
    EXPECT_EQ(s.player(1)->stat_castles_captured, 1);
    EXPECT_TRUE(s.player(0)->castles.empty());
    EXPECT_EQ(s.player(1)->castles.front(), c);
}

// The art name joins a set with a level name, such as ember-hut at level 1. The set comes from the
// stored preference for player 0, otherwise from the loadout entry for that level, otherwise it is
// classic.
TEST(Castle, ArtFollowsLoadoutThenPreferenceAndFallsBack) {
    // Answers every question about stored choices with the same two values, which the test changes
    // between calls to SetLevel.
    struct Shell : NullShell {
        std::string pref;
        bool exists = true;
        std::string LoadoutGet(const std::string&) override { return pref; }
        bool LoadoutSpriteExists(const std::string&, const std::string&) override { return exists; }
    };
    test::RecordedScenario s(Picture(kOpen, {{0, 0}, {1, 1}}));
    Shell shell;
    // The shell is swapped in after the match exists, so each SetLevel call below is needed to
    // make the castle work out its sprite again.
    s.match->ctx.shell = &shell;
    Castle* c = s.castle(4, 3);
    s.player(0)->loadout.castles = {"ember", "ember"};
    s.player(1)->loadout.castles = {"frost"};
    c->SetLevel(1, true);
    EXPECT_EQ(c->sprite_name, "ember-hut");
    shell.pref = "gilded";
    c->SetLevel(0, true);
    EXPECT_EQ(c->sprite_name, "gilded-camp");  // player 0's stored choice wins offline
    c->player = s.player(1);
    c->SetLevel(1, true);
    EXPECT_EQ(c->sprite_name, "classic-hut");  // loadout too short, no preference for others
    // Capturing starts just before the missing asset. Level 0 does have a loadout entry, frost, so
    // the name is found first and dropped only because the sprite does not exist.
    test::LogCapture log;
    shell.exists = false;
    c->SetLevel(0, true);
    EXPECT_EQ(c->sprite_name, "classic-castle");
    EXPECT_TRUE(log.Has("Twd: Asset name: frost-camp, slot-type: castle, not found."));
}

// The search hands back one tile or null. Roads laid on every claimed tile leave no candidate, so
// callers have to expect null even from a castle with territory.
TEST(Castle, FarmCheckFindsOnlyFarmableLand) {
    test::RecordedScenario s(Picture({"~~~~~", "~...~", "~.A.~", "~...~", "~~~~~"}));
    Castle* c = s.castle(2, 2);
    GameTile* t = c->FarmCheck();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->farmable());
    for (GameTile* claimed : c->claim_tiles) claimed->RoadSet(true);
    EXPECT_EQ(c->FarmCheck(), nullptr);
}

// The knight and the castle are linked by hand in both directions, as training would do, so that
// the removal has links to cut on both sides.
TEST(Castle, TerminateGivesItsLandBack) {
    test::RecordedScenario s(Picture(kOpen));
    Castle* c = s.castle(4, 3);
    Knight* k = s.KnightAdd(0, 1, 1);
    k->owners.push_back(c);
    c->knights.push_back(k);
    s.ui.focus_object = c;
    c->Terminate();
    EXPECT_EQ(s.ui.focus_object, nullptr);
    EXPECT_TRUE(s.match->castles.empty());
    EXPECT_TRUE(s.player(0)->castles.empty());
    EXPECT_EQ(s.tile(4, 3)->castle, nullptr);
    EXPECT_EQ(s.tile(4, 2)->claim_castle, nullptr);
    EXPECT_TRUE(k->owners.empty());
    // The lists are cleared at once, but the castle's object leaves the Items container only with
    // the next frame. The castle pointer is not used again after Terminate().
    s.Step();
    EXPECT_TRUE(s.match->Container("Items")->children().empty());  // the object is gone too
}

// Sets the battle flags without any opponent, a state that would otherwise last. One direct call
// of Run() has to clear both flags and leave a log line with the castle's name.
TEST(Castle, ABattleWithoutAnOpponentIsRepaired) {
    test::RecordedScenario s(Picture(kOpen));
    Castle* c = s.castle(4, 3);
    c->battle = true;
    c->battle_attacker = true;
    test::LogCapture log;
    c->Run();
    EXPECT_FALSE(c->battle);
    EXPECT_FALSE(c->battle_attacker);
    EXPECT_TRUE(log.Has("Twd: !! Battle catch: " + c->name()));
}

// Setup() gives up before it touches the map: the line is logged and 1:1 does not get a castle.
TEST(Castle, NullPlayerIsRefusedWithALogLine) {
    test::RecordedScenario s(Picture(kOpen));
    test::LogCapture log;
    Castle* c = s.match->CastleCreate({1.5f, 1.5f, 0});
    c->Setup(nullptr, Coord(1, 1), 0, 0, false, -1);
    EXPECT_TRUE(log.Has("Twd: Player was null in Castle.Setup()"));
    EXPECT_EQ(s.tile(1, 1)->castle, nullptr);
}

}  // namespace
}  // namespace twd
