/*
 * Checks how battles between knights start, are rolled and end, and what they do to castles,
 * stats, sounds and farming. Each test draws a small text map, builds a RecordedScenario from it
 * and looks up pieces by tile. A fight is driven either by stepping the match, so the clock
 * decides when an exchange falls due, or by calling BattleStart and then BattleDecide directly,
 * which settles one exchange at once. An exchange costs its loser one health point, and further
 * exchanges follow until one side is beaten. Rolls are random unless a test sets
 * tutorial_override.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "helpers.h"
#include "platform/random.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/player.h"
#include "simulation/scenario.h"
#include "support/recording_seams.h"
#include "world/map.h"

namespace twd {
namespace {

using test::Picture;

// Capitals are castles and small letters knights, with a for player 0 and b for player 1. Rows
// count upwards from the bottom string, so the a in the third of six strings stands at (4, 3) and
// the B below it at (6, 2). Moving a letter breaks the coordinates used in the tests.
const std::vector<std::string> kDuel = {
    "~~~~~~~~", "~......~", "~.A.ab.~", "~.....B~", "~......~", "~~~~~~~~",
};

TEST(Battle, AnExchangeIsDecidedOnceTheClockPasses3152) {
    test::RecordedScenario s(Picture(kDuel));
    Knight* a = s.knight(4, 3);
    Knight* b = s.knight(5, 3);
    a->health = 2;
    b->health = 2;  // so both outlive the first exchange
    ASSERT_TRUE(a->SetTarget(b->coord));
    ASSERT_TRUE(s.StepUntil([&] { return a->battle; }, 60));
    EXPECT_TRUE(a->battle_attacker);
    EXPECT_FALSE(b->battle_attacker);
    EXPECT_EQ(a->battle_other, b);
    EXPECT_EQ(b->battle_other, a);
    // The fighters are pushed apart along the line between them: the one on x 4 moves left, the
    // one on x 5 moves right.
    EXPECT_FLOAT_EQ(a->battle_offset.x, -0.25f);
    EXPECT_FLOAT_EQ(b->battle_offset.x, 0.25f);
    ASSERT_NE(a->battle_indicator, nullptr);
    EXPECT_FALSE(a->icon_flag->active);
    const float start = s.match->gametime;
    // Health adds up to 2 + 2 = 4 at the start, so the first point lost by either side ends the
    // wait, whoever wins the roll.
    ASSERT_TRUE(s.StepUntil([&] { return a->health + b->health < 4; }, 600));
    const float took = s.match->gametime - start;
    EXPECT_GE(took, 3.152f);
    // Time advances in whole steps, so the decision lands a little after the threshold; three
    // steps of slack allow for that.
    EXPECT_LE(took, 3.152f + 3 * s.match->GameSeconds());
    EXPECT_EQ(s.sound.Count("battle_a"), 8);
    EXPECT_EQ(s.sound.Count("battle_b"), 8);
}

// The bonus scales the attacker's health before the odds are taken: 4 health with 0.5 gives 4 *
// 1.5 = 6, and against 2 that is 6 / (6 + 2) = 0.75.
struct OddsCase {
    int attacker_health;
    float attacker_bonus;  // combat research
    int defender_health;
    double expected;
};

class BattleOdds : public ::testing::TestWithParam<OddsCase> {};

TEST_P(BattleOdds, AttackerWinsWithProbabilityAOverAPlusD) {
    const OddsCase c = GetParam();
    test::RecordedScenario s(Picture(kDuel));
    Knight* a = s.knight(4, 3);
    Knight* b = s.knight(5, 3);
    s.player(0)->tech_combat = c.attacker_bonus;
    int wins = 0;
    const int n = 4000;
    for (int i = 0; i < n; ++i) {
        // A lost last point terminates the loser; each trial starts from fresh knights.
        for (Knight* k : {a, b}) {
            k->terminating = false;
            k->destroy_in = -1;
        }
        a->health = c.attacker_health;
        b->health = c.defender_health;
        a->BattleStart(b);
        a->BattleDecide();
        // Health was reset just above, so any drop in the defender's health means the attacker won
        // this one roll.
        if (b->health < c.defender_health) ++wins;
    }
    // With 4000 trials the standard error is at most about 0.008, so 0.03 leaves room for chance
    // yet still tells the cases apart.
    EXPECT_NEAR(static_cast<double>(wins) / n, c.expected, 0.03);
}

INSTANTIATE_TEST_SUITE_P(Cases, BattleOdds,
                         ::testing::Values(OddsCase{4, 0.5f, 2, 6.0 / 8.0}, OddsCase{1, 0, 1, 0.5},
                                           OddsCase{1, 0, 3, 0.25}, OddsCase{2, 0, 2, 0.5}));

TEST(Battle, StrongholdBonusIsTheLastPointToGo) {
    ScenarioOptions o = Picture({
        "~~~~~~~",
        "~.....~",
        "~.bH..~",
        "~.....~",
        "~~~~~~~",
    });
    o.tutorial_no = 5;
    test::RecordedScenario s(o);
    Knight* d = s.KnightAdd(0, 3, 2, 1);
    ASSERT_TRUE(d->health_bonus);
    Knight* a = s.knight(2, 2);
    s.match->tutorial_override = 1;  // the local player (the defender here) wins every roll
    s.match->tutorial_override = 0;  // … and now loses every one
    a->BattleStart(d);
    a->BattleDecide();
    // Ordinary health goes first, from 1 to 0, and the bonus keeps the knight fighting. The next
    // loss takes health to -1, uses up the bonus and ends the battle.
    EXPECT_EQ(d->health, 0);
    EXPECT_TRUE(d->health_bonus);
    EXPECT_TRUE(a->battle);
    a->BattleDecide();
    EXPECT_EQ(d->health, -1);
    EXPECT_FALSE(d->health_bonus);
    EXPECT_FALSE(a->battle);
    EXPECT_TRUE(d->terminating);
    EXPECT_EQ(s.player(1)->stat_knights_defeated, 2);
}

TEST(Battle, LosingAttackerIsRemovedAndTheDefenderStaysPut) {
    ScenarioOptions o = Picture(kDuel);
    o.tutorial_no = 5;
    test::RecordedScenario s(o);
    s.match->tutorial_override = 1;  // the local player wins every exchange
    Knight* a = s.knight(5, 3);      // player 1 attacks
    Knight* d = s.knight(4, 3);
    a->health = 2;
    // The id is kept because the wait lasts until the lookup by id fails, when the pointer should
    // no longer be used.
    const int attacker = a->id;
    ASSERT_TRUE(a->SetTarget(d->coord));
    ASSERT_TRUE(s.StepUntil([&] { return !s.match->KnightGet(attacker); }, 900));
    EXPECT_EQ(d->health, 1);
    EXPECT_FALSE(d->battle);
    EXPECT_EQ(s.tile(4, 3)->unit, d);
    EXPECT_EQ(d->battle_offset, Vec3{});
    EXPECT_EQ(s.player(0)->stat_knights_defeated, 2);
}

TEST(Battle, CapturingTheLastEnemyCastleEndsTheMatch) {
    ScenarioOptions o = Picture(kDuel);
    o.tutorial_no = 5;
    test::RecordedScenario s(o);
    s.match->tutorial_override = 1;
    Castle* theirs = s.castle(6, 2);
    // Clears the enemy knight from the tile beside the attacker, so the castle can be taken
    // without a fight.
    s.knight(5, 3)->Terminate(0);
    s.Step();
    Knight* a = s.knight(4, 3);
    ASSERT_TRUE(a->SetTarget(theirs->coord));
    ASSERT_TRUE(s.StepUntil([&] { return theirs->player == s.player(0); }, 1200));
    EXPECT_EQ(theirs->health, 1);
    EXPECT_EQ(s.tile(6, 2)->unit, a);
    EXPECT_TRUE(s.match->finished());
    EXPECT_TRUE(s.player(0)->winner);
    EXPECT_FALSE(s.player(1)->winner);
    // The completed quest carries the tutorial number set in the options.
    EXPECT_EQ(s.shell.quests_completed, std::vector<int>{5});
    EXPECT_TRUE(s.match->scoreboard);
}

TEST(Battle, ACastlelessPlayerLosesItsKnightsWhenNoneIsFighting) {
    // No capital B is drawn, so player 1 starts without a castle and only the running battle keeps
    // its knights in play.
    test::RecordedScenario s(Picture({
        "~~~~~~~~~",
        "~.......~",
        "~.A.ab..~",
        "~......b~",
        "~~~~~~~~~",
    }));
    Knight* spare = s.knight(7, 1);
    const int spare_id = spare->id;
    Knight* a = s.knight(4, 2);
    Knight* b = s.knight(5, 2);
    // Rolls are not forced here, so extra health tilts them: without combat research, losing all
    // four points to a 1 health knight has a chance of 1/5 * 1/4 * 1/3 * 1/2 = 1/120.
    a->health = 4;
    a->BattleStart(b);
    EXPECT_TRUE(s.match->CheckState());  // player 1 still has a knight in battle
    EXPECT_FALSE(spare->terminating);
    // The frame in which the battle ends also removes the spare.
    ASSERT_TRUE(s.StepUntil([&] { return !s.match->KnightGet(spare_id); }, 60 * 30));
    EXPECT_FALSE(a->battle);
    EXPECT_TRUE(s.match->finished());
    EXPECT_TRUE(s.player(1)->knights.empty());
}

TEST(Battle, OffScreenAttackOnTheLocalPlayerRaisesTheAlert) {
    test::RecordedScenario s(Picture(kDuel));
    s.cam.view_x0 = 100;  // nothing is on screen
    s.clock.real_time = 20;
    Knight* a = s.knight(5, 3);
    Knight* d = s.knight(4, 3);
    a->BattleStart(d);
    EXPECT_TRUE(s.sound.Played("battle_alert"));
    // The alert stores the clock's real time and the place of the fight; the second call comes at
    // the same time, 20, so it stays silent.
    EXPECT_FLOAT_EQ(s.match->battle_alert, 20);
    EXPECT_FLOAT_EQ(s.match->battle_alert_position.x, 4);
    s.sound.played.clear();
    a->BattleStart(d);  // within 15 s: no second alert
    EXPECT_FALSE(s.sound.Played("battle_alert"));
}

TEST(Battle, DefendingFarmerStopsFarming) {
    test::RecordedScenario s(Picture(kDuel, {{0, 0, "player", 0, 9}, {1, 1}}));
    Knight* farmer = s.KnightAdd(0, 2, 2);
    ASSERT_TRUE(farmer->FarmStart());
    // The wood is taken as soon as farming starts, which is why an interrupted farm has something
    // to give back.
    EXPECT_EQ(s.player(0)->resources.wood, 9 - s.data.farm.cost_wood);
    // BattleStart is called directly, so the attacker need not walk to the farmer's tile first.
    s.knight(5, 3)->BattleStart(farmer);
    EXPECT_FALSE(farmer->farming);
    EXPECT_EQ(s.player(0)->resources.wood, 9);  // the new farm was refunded
}

}  // namespace
}  // namespace twd
