/*
 * Follows a knight's farm work from the order to its result: a new farm on its own land, the
 * removal of a farm, or a raid on an enemy one. Starting takes the wood where there is a price,
 * the work runs for the farm time from the game data, and the tile and the farm count of its
 * castle change only at the end. Stopping early gives back what was paid. Castles are mostly kept
 * from training, so that no other knight disturbs the tiles or the counts.
 */
#include <gtest/gtest.h>

#include "helpers.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/player.h"
#include "simulation/scenario.h"
#include "support/recording_seams.h"
#include "world/map.h"

namespace twd {
namespace {

using test::Picture;

// Player 0 holds the west castle, player 1 the east one; 3:2 is 0's, 7:2 is 1's farm.
const std::vector<std::string> kFields = {
    "~~~~~~~~~~~", "~.........~", "~.A.....B.~", "~.........~", "~~~~~~~~~~~",
};

// While the knight works, a progress bar takes the place of its health mark; the mark returns when
// the work is done. The finished farm goes to the end of the castle's resource list and into its
// farm count.
TEST(Farm, BuildingOnOwnLandPaysAndMakesAFarmAfterTheFarmTime) {
    test::RecordedScenario s(Picture(kFields, {{0, 0, "player", 0, 9}, {1, 1}}));
    Castle* c = s.castle(2, 2);
    c->knight_max = 0;
    Knight* k = s.KnightAdd(0, 3, 2);
    ASSERT_TRUE(k->FarmStart());
    EXPECT_EQ(s.player(0)->resources.wood, 9 - s.data.farm.cost_wood);
    EXPECT_FALSE(k->FarmStart());  // already farming
    EXPECT_FALSE(k->health_1->active);
    ASSERT_NE(k->progress_bar, nullptr);
    s.StepSeconds(s.data.farm.time / 2);
    EXPECT_NEAR(k->progress_bar->scale.x, 11, 1);
    // The extra tenth of a second carries the clock past the end of the farm time, which need not
    // fall on a frame.
    s.StepSeconds(s.data.farm.time / 2 + 0.1);
    EXPECT_FALSE(k->farming);
    EXPECT_EQ(s.tile(3, 2)->feature, "farm");
    EXPECT_EQ(c->farms, 1);
    EXPECT_EQ(c->resource_tiles.back(), s.tile(3, 2));
    EXPECT_TRUE(s.sound.Played("farm_complete"));
    EXPECT_TRUE(k->health_1->active);

    // Farming it again demolishes it, for free.
    ASSERT_TRUE(k->FarmStart());
    EXPECT_EQ(s.player(0)->resources.wood, 9 - s.data.farm.cost_wood);
    s.StepSeconds(s.data.farm.time + 0.1);
    EXPECT_EQ(s.tile(3, 2)->feature, "");
    EXPECT_EQ(c->farms, 0);
}

// Two wood is less than a farm costs, so the order at home fails. A raid has no price, which is
// why the same player can still carry one out, and its wood stays at 2.
TEST(Farm, ShortOfWoodOnlyARaidIsAllowedAndItDestroysTheFarm) {
    test::RecordedScenario s(Picture(kFields, {{0, 0, "player", 0, 2}, {1, 1}}));
    Castle* theirs = s.castle(8, 2);
    theirs->knight_max = 0;
    s.castle(2, 2)->knight_max = 0;
    // Placing the farm directly also raises the count of the castle that holds the tile, so the
    // raid has a count of 1 to bring down.
    s.tile(7, 2)->FeatureSet("farm", -1);
    ASSERT_EQ(theirs->farms, 1);
    Knight* home = s.KnightAdd(0, 3, 2);
    EXPECT_FALSE(home->FarmStart());
    Knight* raider = s.KnightAdd(0, 7, 2);
    // Idle on an enemy farm, it raids by itself.
    s.StepSeconds(0.2);
    ASSERT_TRUE(raider->farming);
    EXPECT_EQ(s.player(0)->resources.wood, 2);
    s.StepSeconds(s.data.farm.time + 0.1);
    EXPECT_EQ(s.tile(7, 2)->feature, "");
    EXPECT_EQ(theirs->farms, 0);
}

// The refund gives back exactly what the start took: 9 wood, less the cost, then 9 again. A raid
// paid nothing, so stopping it with the same argument must not create wood.
TEST(Farm, CancellingRefundsANewFarmOnlyOnOwnLand) {
    test::RecordedScenario s(Picture(kFields, {{0, 0, "player", 0, 9}, {1, 1}}));
    s.castle(2, 2)->knight_max = 0;
    s.castle(8, 2)->knight_max = 0;
    Knight* k = s.KnightAdd(0, 3, 2);
    ASSERT_TRUE(k->FarmStart());
    ASSERT_TRUE(k->SetTarget(Coord(3, 3)));  // an order cancels it
    EXPECT_FALSE(k->farming);
    EXPECT_EQ(s.player(0)->resources.wood, 9);

    // Stopping a knight that was not farming refunds nothing.
    k->FarmStop(true);
    EXPECT_EQ(s.player(0)->resources.wood, 9);

    s.tile(7, 2)->FeatureSet("farm", -1);
    Knight* raider = s.KnightAdd(0, 7, 2);
    ASSERT_TRUE(raider->FarmStart());
    raider->FarmStop(true);
    EXPECT_EQ(s.player(0)->resources.wood, 9);
}

// The limit on farms is looked at when the work ends, not when it starts. The order is accepted
// and paid, and after the full farm time the tile is still bare and the wood is back.
TEST(Farm, AFullCastleGetsNoNewFarmAndTheBuilderIsRefunded) {
    test::RecordedScenario s(Picture(kFields, {{0, 0, "player", 0, 9}, {1, 1}}));
    Castle* c = s.castle(2, 2);
    c->knight_max = 0;
    c->farms_max = 0;
    Knight* k = s.KnightAdd(0, 3, 2);
    ASSERT_TRUE(k->FarmStart());
    s.StepSeconds(s.data.farm.time + 0.1);
    EXPECT_EQ(s.tile(3, 2)->feature, "");
    EXPECT_EQ(s.player(0)->resources.wood, 9);
    EXPECT_FALSE(s.sound.Played("farm_complete"));
}

// There is no castle on this map, and with 9 wood at hand the refusal can only be due to the land.
TEST(Farm, UnclaimedLandCannotBeFarmed) {
    test::RecordedScenario s(Picture({"~~~~~~~~", "~a.....~", "~~~~~~~~"}, {{0, 0, "player", 0, 9}, {1, 1}}));
    EXPECT_FALSE(s.knight(1, 1)->FarmStart());
}

}  // namespace
}  // namespace twd
