/*
 * Runs single knights through small maps and checks how they walk, merge, block, fight, sail and
 * disappear. Most tests give an order with SetTarget(), step the match until a condition holds or
 * a frame limit runs out, and then read the knight, its tile and its player. The pathfinder works
 * out the way when the order is given, and a blocked step makes it search again. Castles, players
 * and tiles keep their own links to a knight, so merging and removal are checked on all of these.
 */
#include "simulation/knight.h"

#include <gtest/gtest.h>

#include "ai/knight_ai.h"
#include "ai/node.h"
#include "ai/pathfinder.h"
#include "helpers.h"
#include "simulation/castle.h"
#include "simulation/player.h"
#include "simulation/scenario.h"
#include "support/recording_seams.h"
#include "world/map.h"

namespace twd {
namespace {

using test::Picture;

// A knight can have the tile as its position while its step is still going on, so both conditions
// are asked for.
bool Arrived(Knight* _k, Coord _c) {
    return _k->coord == _c && !_k->moving;
}

// The knight that stands still survives, with health 1 + 1 = 2, and takes over the link to the
// castle. The one that moved is marked at once but stays in the lists until its fade is over.
TEST(Knight, MergesIntoOwnKnightAndFadesOut) {
    test::RecordedScenario s(Picture({
        "~~~~~~~",
        "~.....~",
        "~.a.a.~",
        "~.....~",
        "~~~~~~~",
    }));
    Knight* mover = s.knight(2, 2);
    Knight* stay = s.knight(4, 2);
    Castle* c = s.CastleAdd(0, 3, 3);
    mover->owners.push_back(c);
    c->knights.push_back(mover);
    ASSERT_TRUE(mover->SetTarget(Coord(4, 2)));
    ASSERT_TRUE(s.StepUntil([&] { return stay->health == 2; }, 600));
    EXPECT_TRUE(mover->terminating);
    EXPECT_EQ(stay->owners, std::vector<Castle*>{c});
    EXPECT_EQ(s.tile(4, 2)->unit, stay);
    // Long enough for the fade to end, after which both the match and the castle list only the
    // survivor.
    s.StepSeconds(0.8);
    EXPECT_EQ(s.match->knights.size(), 1u);
    EXPECT_EQ(c->knights, std::vector<Knight*>{stay});
}

TEST(Knight, HumanMergeHandsOverTheRestOfThePath) {
    test::RecordedScenario s(Picture({
        "~~~~~~~~",
        "~......~",
        "~.a.a..~",
        "~......~",
        "~~~~~~~~",
    }));
    Knight* mover = s.knight(2, 2);
    Knight* stay = s.knight(4, 2);
    ASSERT_TRUE(mover->SetTarget(Coord(6, 2)));
    // The path avoids nobody: 3:2, 4:2 (the partner), 5:2, 6:2.
    ASSERT_TRUE(s.StepUntil([&] { return stay->health == 2; }, 600));
    // The partner already took the next step of it in the same frame.
    ASSERT_FALSE(stay->pathfinder->path.empty());
    // The goal is the last entry of the path, so x 6 here means that the partner took over the
    // whole remaining way and not just its next tile.
    EXPECT_EQ(stay->pathfinder->path.back()->x, 6);
    EXPECT_TRUE(s.StepUntil([&] { return Arrived(stay, Coord(6, 2)); }, 600));
}

// Health 3 and 2 are too much for one knight, so the two may not join. The mover stops at 3:2,
// next to its goal, and both keep their health.
TEST(Knight, TooStrongForAMergeTheWayIsBlockedAndRedrawn) {
    test::RecordedScenario s(Picture({
        "~~~~~~~",
        "~.....~",
        "~.a.a.~",
        "~.....~",
        "~~~~~~~",
    }));
    Knight* mover = s.knight(2, 2);
    Knight* stay = s.knight(4, 2);
    mover->health = 3;
    stay->health = 2;
    ASSERT_TRUE(mover->SetTarget(Coord(4, 2)));
    ASSERT_TRUE(s.StepUntil([&] { return Arrived(mover, Coord(3, 2)); }, 600));
    s.Step();  // the step onto 4:2 is blocked; the redraw runs in the same frame
    EXPECT_FALSE(mover->path_redraw);
    EXPECT_EQ(stay->health, 2);
    EXPECT_EQ(mover->health, 3);
    // A new search ran: the goal holds a knight too strong to join, so none is found.
    EXPECT_TRUE(mover->pathfinder->path.empty());
    // A further 60 frames show that the knight stays put and does not keep trying to enter the
    // tile.
    s.Step(60);
    EXPECT_EQ(mover->coord, Coord(3, 2));
    EXPECT_FALSE(mover->terminating);
}

// Players 0 and 1 share a team and player 2 is on the other one. Knights of allied players neither
// merge nor fight, so both must end with health 1 and the mover has to walk around.
TEST(Knight, BlockedByAFriendlyKnightRedrawsAroundIt) {
    test::RecordedScenario s(Picture(
        {
            "~~~~~~~",
            "~.....~",
            "~.a.b.~",
            "~.....~",
            "~~~~~~~",
        },
        {{0, 0}, {1, 0}, {2, 1}}));
    Knight* mover = s.knight(2, 2);
    Knight* ally = s.knight(4, 2);
    ASSERT_TRUE(mover->SetTarget(Coord(5, 2)));
    // The ally stood off the first step, so the search went straight through; now it moves in.
    ally->SetTarget(Coord(3, 2));
    ASSERT_TRUE(s.StepUntil([&] { return Arrived(mover, Coord(5, 2)); }, 1200));
    EXPECT_EQ(ally->health, 1);
    EXPECT_EQ(mover->health, 1);
}

TEST(Knight, ReinforcesAFriendFightingOnTheNextTile) {
    ScenarioOptions o = Picture({
        "~~~~~~~~",
        "~......~",
        "~.a.ba.~",
        "~......~",
        "~~~~~~~~",
    });
    o.tutorial_no = 5;  // a campaign map, so the battle roll can be held
    test::RecordedScenario s(o);
    s.match->tutorial_override = 1;  // the local player wins every exchange, but slowly
    Knight* helper = s.knight(2, 2);
    Knight* enemy = s.knight(4, 2);
    Knight* fighter = s.knight(5, 2);
    // Makes the enemy last until the helper has walked up; a weaker one might fall before there is
    // a fight to join.
    enemy->health = 4;
    fighter->BattleStart(enemy);
    ASSERT_TRUE(fighter->battle);
    // The helper is sent at the enemy's tile, yet it ends up in the friend who is fighting there.
    // The friend's health goes from 1 to 2 and the helper disappears.
    ASSERT_TRUE(helper->SetTarget(Coord(4, 2)));
    ASSERT_TRUE(s.StepUntil([&] { return helper->terminating; }, 600));
    EXPECT_EQ(fighter->health, 2);
}

struct SpeedCase {
    char ground;
    int frames;  // frames to cross one tile at 0.05 tiles per nominal step
};

class KnightSpeed : public ::testing::TestWithParam<SpeedCase> {};

// At 0.05 tiles per step a tile takes 20 frames. A result of 15 means about 0.067 tiles per step
// and 34 about 0.03, so the ground under test changes the step itself.
TEST_P(KnightSpeed, GroundScalesTheStep) {
    std::string row = "~.a";
    // Puts the ground under test at 3:2, directly to the right of the knight, so the measured step
    // leads onto it.
    row += GetParam().ground;
    row += ".~";
    test::RecordedScenario s(Picture({"~~~~~~", "~....~", row, "~....~", "~~~~~~"}));
    Knight* k = s.knight(2, 2);
    ASSERT_TRUE(k->SetTarget(Coord(3, 2)));
    int frames = 0;
    s.Step();  // the step starts
    // The limit of 200 frames keeps a knight that never arrives from holding up the test.
    while (k->moving && frames < 200) {
        s.Step();
        ++frames;
    }
    EXPECT_NEAR(frames, GetParam().frames, 1);
}

INSTANTIATE_TEST_SUITE_P(Ground, KnightSpeed,
                         ::testing::Values(SpeedCase{'.', 20}, SpeedCase{'=', 15}, SpeedCase{'L', 34},
                                           SpeedCase{'g', 34}));

TEST(Knight, CrossesAStraitOnlyWithABoat) {
    ScenarioOptions o = Picture(
        {
            "~~~~~~~",
            "~..~..~",
            "~.a~..~",
            "~..~..~",
            "~~~~~~~",
        },
        {{0, 0, "player", 0, 4}, {1, 1}});
    test::RecordedScenario s(o);
    Knight* k = s.knight(2, 2);
    // The order is accepted although no way exists: the player has the wood for the water, but the
    // knight has not embarked. The path stays empty and the knight does not move.
    ASSERT_TRUE(k->SetTarget(Coord(3, 2)));
    s.Step(5);
    EXPECT_EQ(k->coord, Coord(2, 2));
    EXPECT_TRUE(k->pathfinder->path.empty());

    // Embarking takes 2 of the 4 wood once. It allows the step onto the water, where the embarking
    // flag gives way to a raised mast, and landing lowers the mast again.
    ASSERT_TRUE(k->Embark());
    EXPECT_FALSE(k->Embark());  // already paid
    EXPECT_EQ(s.player(0)->resources.wood, 2);
    ASSERT_TRUE(k->SetTarget(Coord(3, 2)));
    ASSERT_TRUE(s.StepUntil([&] { return Arrived(k, Coord(3, 2)); }, 600));
    EXPECT_FALSE(k->embarking);
    EXPECT_TRUE(k->mast->active);
    ASSERT_TRUE(k->SetTarget(Coord(4, 2)));
    ASSERT_TRUE(s.StepUntil([&] { return Arrived(k, Coord(4, 2)); }, 600));
    EXPECT_FALSE(k->mast->active);
}

// One wood is less than the 2 that a boat costs. Unlike a player with enough wood, this one has
// the order to sea itself refused, and the screen shows an icon that is marked as not ok.
TEST(Knight, EmbarkIsRefusedWithoutWood) {
    test::RecordedScenario s(Picture({"~~~~~", "~.a.~", "~~~~~"}, {{0, 0, "player", 0, 1}, {1, 1}}));
    Knight* k = s.knight(2, 1);
    EXPECT_FALSE(k->Embark());
    EXPECT_EQ(s.player(0)->resources.wood, 1);
    // Nor can it be sent to sea: it cannot afford the water.
    EXPECT_FALSE(k->SetTarget(Coord(2, 0)));
    ASSERT_EQ(s.ui.icon_fades.size(), 1u);
    EXPECT_FALSE(s.ui.icon_fades[0].ok);
}

TEST(Knight, BoatFramesFollowTheDirection) {
    test::RecordedScenario s(Picture({"~~~~~", "~.1.~", "~~~~~"}));
    Knight* k = s.knight(2, 1);
    ASSERT_NE(k, nullptr);
    struct Case {
        Direction direction;
        int frame;
        bool mirrored;
    };
    // Each direction has its own frame number, which is also the index into the list of boat
    // sprites. The mast is turned over for left alone, as the hull has a frame of its own for that
    // side.
    for (Case c : {Case{Direction::Up, 0, false}, Case{Direction::Right, 1, false},
                   Case{Direction::Left, 2, true}, Case{Direction::Down, 3, false}}) {
        k->direction = c.direction;
        k->SpriteUpdate();
        EXPECT_EQ(k->graphic->sprite_frame, c.frame) << DirectionName(c.direction);
        EXPECT_EQ(k->graphic->sprite.name, (*k->sprites).at("01-oak")[static_cast<size_t>(c.frame)]);
        EXPECT_EQ(k->mast->mirror_x, c.mirrored) << DirectionName(c.direction);
        EXPECT_TRUE(k->mast->active);
    }
}

// Walking switches between two sprites, so every second update brings back the first one.
TEST(Knight, WalkingSpritesAlternateAndAnEmptyListKeepsTheSprite) {
    test::RecordedScenario s(Picture({"~~~~~", "~.a.~", "~~~~~"}));
    Knight* k = s.knight(2, 1);
    k->SpriteUpdate();
    const std::string a = k->graphic->sprite.name;
    k->SpriteUpdate();
    EXPECT_NE(k->graphic->sprite.name, a);
    k->SpriteUpdate();
    EXPECT_EQ(k->graphic->sprite.name, a);

    // With no sprites to choose from, the knight keeps the one it has and logs a warning with its
    // id and the name it looked for.
    std::map<std::string, std::vector<std::string>> empty;
    k->sprites = &empty;
    test::LogCapture log;
    k->SpriteUpdate();
    EXPECT_EQ(k->graphic->sprite.name, a);
    EXPECT_TRUE(log.Has("Twd: " + std::to_string(k->id) +
                        " WARNING: this should not happen, count: 0 --  gold-idle-down"));
}

// The goal is four tiles away over water, so after 30 frames the knight is still sailing and the
// sail has had time to open fully. It must hold its last frame instead of starting over, and
// return to frame 0 at rest.
TEST(Knight, TheSailUnfurlsUnderWayAndFurlsAtRest) {
    test::RecordedScenario s(Picture({"~~~~~~~~", "~......~", "~1~~~~.~", "~......~", "~~~~~~~~"}));
    Knight* k = s.knight(1, 2);
    ASSERT_TRUE(k->SetTarget(Coord(5, 2)));
    const size_t last = k->sprites->at("sail-horizontal").size() - 1;
    s.Step(30);
    EXPECT_TRUE(k->moving);
    EXPECT_EQ(k->sail_ani_frame, static_cast<int>(last));
    EXPECT_EQ(k->sail->sprite.name, k->sprites->at("sail-horizontal")[last]);
    EXPECT_FLOAT_EQ(k->sail->position.y, 0.02f);  // horizontal travel
    ASSERT_TRUE(s.StepUntil([&] { return Arrived(k, Coord(5, 2)); }, 600));
    s.Step(30);
    EXPECT_EQ(k->sail_ani_frame, 0);
}

// A knight trained for a computer player gets an AI of its own, which starts out with the plan to
// farm and with a farmable tile already picked.
TEST(Knight, AComputerKnightFromACastleIntendsToFarm) {
    test::RecordedScenario s(
        Picture({"~~~~~~~", "~.....~", "~..B..~", "~.....~", "~~~~~~~"}, {{0, 0}, {1, 1, "cpu"}}));
    Castle* c = s.castle(3, 2);
    ASSERT_TRUE(s.StepUntil([&] { return !c->knights.empty(); }, 1200));
    Knight* k = c->knights.front();
    ASSERT_NE(k->ai, nullptr);
    EXPECT_TRUE(k->ai->farming);
    ASSERT_NE(k->ai->farm_location, nullptr);
    EXPECT_TRUE(k->ai->farm_location->farmable());
}

// The bonus is held as a flag beside the knight's own health, which makes the total 1 + 1 = 2 on
// the tile. It ends when the knight walks off to 3:1.
TEST(Knight, StrongholdGivesABonusThatLeavesWithIt) {
    test::RecordedScenario s(Picture({"~~~~~~", "~aH..~", "~~~~~~"}));
    Knight* k = s.knight(1, 1);
    ASSERT_TRUE(k->SetTarget(Coord(2, 1)));
    ASSERT_TRUE(s.StepUntil([&] { return Arrived(k, Coord(2, 1)); }, 600));
    EXPECT_TRUE(k->health_bonus);
    EXPECT_EQ(k->health_total(), 2);
    ASSERT_TRUE(k->SetTarget(Coord(3, 1)));
    ASSERT_TRUE(s.StepUntil([&] { return Arrived(k, Coord(3, 1)); }, 600));
    EXPECT_FALSE(k->health_bonus);
}

// Walking in is enough to take the village: it joins the player's list and flies a flag in the
// player's colour. After one village period it has given one corn.
TEST(Knight, TakesAVillageForItsPlayer) {
    test::RecordedScenario s(Picture({"~~~~~~", "~aV..~", "~~~~~~"}));
    Knight* k = s.knight(1, 1);
    ASSERT_TRUE(k->SetTarget(Coord(2, 1)));
    ASSERT_TRUE(s.StepUntil([&] { return !s.player(0)->villages.empty(); }, 600));
    GameTile* v = s.tile(2, 1);
    EXPECT_EQ(s.player(0)->villages, std::vector<GameTile*>{v});
    ASSERT_NE(v->village_flag, nullptr);
    EXPECT_EQ(v->village_flag->colour, PaletteColour(s.player(0)->colour_id));
    // It yields corn on the village period.
    s.StepSeconds(s.data.village.resource_rate + 0.1);
    EXPECT_EQ(s.player(0)->resources.corn, 1);
}

TEST(Knight, ComputerKnightRaisesLandRatherThanSail) {
    ScenarioOptions o = Picture(
        {
            "~~~~~~~",
            "~.b~..~",
            "~~~~~~~",
        },
        {{0, 0}, {1, 1, "cpu", 2, 2}});
    test::RecordedScenario s(o);
    Knight* k = s.knight(2, 1);
    ASSERT_NE(k->ai, nullptr);
    // A settler that can afford the water may plan over it; the step raises land for 1 land.
    s.match->gametime = 0;
    // Starts the pathfinder directly, which allows a plan over water without the checks of an
    // order. The path holds 3:1 and 4:1 but not the starting tile, so its length is 2.
    k->pathfinder->Start(k->coord, Coord(4, 1), nullptr, false, true);
    ASSERT_EQ(k->pathfinder->path.size(), 2u);
    // The knight reaches the far side on foot: the water at 3:1 has become land, and the player's
    // land has gone from 2 to 1.
    ASSERT_TRUE(s.StepUntil([&] { return Arrived(k, Coord(4, 1)); }, 600));
    EXPECT_TRUE(s.tile(3, 1)->land);
    EXPECT_EQ(s.player(1)->resources.land, 1);
}

// Checks both sides of the five seconds: nothing happens by 4.9, and by 5.1 the knight is on its
// way. After its arrival it counts as idle again.
TEST(Knight, IdleKnightGoesToTheRallyPointAfterFiveSeconds) {
    test::RecordedScenario s(Picture({"~~~~~~~", "~a....~", "~~~~~~~"}));
    Knight* k = s.knight(1, 1);
    s.ui.rally_point = {4, 1};
    s.StepSeconds(4.9);
    EXPECT_TRUE(k->pathfinder->path.empty());
    EXPECT_FALSE(k->moving);
    s.StepSeconds(0.2);
    EXPECT_EQ(k->move_target, Coord(4, 1));
    ASSERT_TRUE(s.StepUntil([&] { return Arrived(k, Coord(4, 1)); }, 600));
    EXPECT_EQ(s.player(0)->knights_idle, std::vector<Knight*>{k});
}

TEST(Knight, TerminatedKnightLeavesEveryList) {
    test::RecordedScenario s(Picture({"~~~~~~", "~a.A.~", "~~~~~~"}));
    Knight* k = s.knight(1, 1);
    Castle* c = s.castle(3, 1);
    k->owners.push_back(c);
    c->knights.push_back(k);
    // Gives the match time to put the knight on the idle list, so that its removal from that list
    // can be seen.
    s.Step(2);
    EXPECT_FALSE(s.player(0)->knights_idle.empty());
    // With a delay of 0 there is no fade to wait for, and one frame later the match, the player,
    // the castle and the tile have all let go of the knight.
    k->Terminate(0);
    s.Step();
    EXPECT_TRUE(s.match->knights.empty());
    EXPECT_TRUE(s.player(0)->knights.empty());
    EXPECT_TRUE(s.player(0)->knights_idle.empty());
    EXPECT_TRUE(c->knights.empty());
    EXPECT_EQ(s.tile(1, 1)->unit, nullptr);
}

}  // namespace
}  // namespace twd
