/*
 * Checks how a computer player spends its resources, on a small shore map with one castle. The
 * tests set stocks and switches on the player, run its decisions by direct calls or by stepping
 * game time, and compare the stocks, the claimed sea tiles and the known techs afterwards. A
 * started upgrade keeps land from being raised in the same run, while research goes on beside it.
 * The last test checks the numbers that a difficulty name gives a skirmish player.
 */
#include <gtest/gtest.h>

#include "ai/player_ai.h"
#include "simulation/castle.h"
#include "simulation/player.h"
#include "simulation/scenario.h"
#include "world/game_tile.h"
#include "world/map.h"

namespace twd {
namespace {

// A computer player with one castle on a shore; its claimed shallow tiles wait for land.
ScenarioOptions Shore(int _land, int _wood = 0, int _stone = 0, int _corn = 0) {
    ScenarioOptions o;
    o.picture = {"~~~~~~~~~", "~~~~~~~~~", "~~~~~~~~~", "~...A...~", "~.......~", "~~~~~~~~~"};
    o.players = {ScenarioPlayer{0, 0, "cpu", _land, _wood, _stone, _corn}, ScenarioPlayer{1, 1, "player"}};
    o.local_player = 1;
    return o;
}

TEST(Director, KeepsAReserveOfFourLand) {
    struct Case {
        int land, runs, land_after, raised;
    };
    // Each raised tile costs one land and raising stops at 4: from 7 land, one run leaves 6, while
    // five runs raise three tiles, leave 4 and change nothing in the last two.
    for (const Case& c : {Case{4, 3, 4, 0}, Case{5, 1, 4, 1}, Case{7, 1, 6, 1}, Case{7, 5, 4, 3}}) {
        Scenario s(Shore(c.land));
        Player& p = *s.player(0);
        // An upgrade would stop land from being raised in its run, so upgrades are switched off to
        // leave land as the thing measured.
        p.can_upgrade = false;
        ASSERT_GT(p.claim_sea.size(), 3u);
        const size_t sea = p.claim_sea.size();
        int land_tiles = 0;
        for (int r = 0; r < c.runs; ++r) p.AI();
        for (auto& [key, t] : s.match->map->tiles) land_tiles += t->land ? 1 : 0;
        EXPECT_EQ(p.resources.land, c.land_after) << c.land << " land, " << c.runs << " runs";
        EXPECT_EQ(sea - p.claim_sea.size(), static_cast<size_t>(c.raised));
        // The picture starts with 14 land cells, two rows of seven.
        EXPECT_EQ(land_tiles, 14 + c.raised);
        EXPECT_EQ(p.cpu_next, p.cpu_gap);
    }
}

TEST(Director, SkipsRockAndLandTilesWithoutPaying) {
    Scenario s(Shore(9));
    Player& p = *s.player(0);
    p.can_upgrade = false;
    ASSERT_GE(p.claim_sea.size(), 3u);
    // The two unusable tiles sit at the front of the list, so the run has to drop both before it
    // pays for `next`: 9 land becomes 8.
    GameTile* rock = p.claim_sea[0];
    GameTile* already = p.claim_sea[1];
    GameTile* next = p.claim_sea[2];
    rock->FeatureSet("rock", 0);
    already->land = true;
    p.AI();
    EXPECT_EQ(p.resources.land, 8);
    EXPECT_TRUE(next->land);
    EXPECT_FALSE(rock->land);
    for (GameTile* t : {rock, already, next})
        EXPECT_EQ(std::count(p.claim_sea.begin(), p.claim_sea.end(), t), 0);
}

TEST(Director, StartsOneUpgradeAndThenRaisesNoLandButMayResearch) {
    Scenario s(Shore(9, 99, 99, 50));
    Player& p = *s.player(0);
    s.CastleAdd(0, 6, 1, 1, 3);
    ASSERT_EQ(p.castles_upgradable.size(), 2u);
    const int land = p.resources.land;
    const size_t techs = p.tech_complete.size();
    // A check time far in the past lifts the five-second wait between researches for this run.
    p.tech_checked = -100;
    p.AI();
    int upgrading = 0;
    for (Castle* c : p.castles) upgrading += c->upgrading ? 1 : 0;
    EXPECT_EQ(upgrading, 1) << "one upgrade per run";
    EXPECT_EQ(p.resources.land, land);
    EXPECT_EQ(p.tech_complete.size(), techs + 1);
}

TEST(Director, ResearchesAtMostOncePerFiveSecondsWhateverTheGap) {
    Scenario s(Shore(0, 0, 0, 99));
    Player& p = *s.player(0);
    p.can_upgrade = false;
    p.cpu_gap = 0.25f;
    // The steps add up to 4.9, 5.2, 9.8 and 10.4 seconds, just before and after the marks at 5 and
    // 10.
    s.StepSeconds(4.9);
    EXPECT_TRUE(p.tech_complete.empty());
    s.StepSeconds(0.3);
    EXPECT_EQ(p.tech_complete.size(), 1u);
    s.StepSeconds(4.6);
    EXPECT_EQ(p.tech_complete.size(), 1u);
    s.StepSeconds(0.6);
    EXPECT_EQ(p.tech_complete.size(), 2u);
    // The first affordable item in table order, paid in corn, and gone from the list.
    EXPECT_EQ(p.tech_complete[0], s.data.tech[0].name);
    EXPECT_EQ(p.resources.corn, 99 - s.data.tech[0].cost_corn - s.data.tech[1].cost_corn);
    EXPECT_EQ(p.unknown_tech.size(), s.data.tech.size() - 2);
}

TEST(Director, ResearchSkipsWhatItCannotAfford) {
    Scenario s(Shore(0, 0, 0, 3));
    Player& p = *s.player(0);
    p.can_upgrade = false;
    p.unknown_tech.erase(p.unknown_tech.begin());                        // the first costs 2, the second 3
    // With 3 corn the new front item is too dear, and the next one takes all 3, leaving 0.
    p.unknown_tech.insert(p.unknown_tech.begin(), &s.data.tech.back());  // one that costs more
    p.tech_checked = -100;
    p.AI();
    ASSERT_EQ(p.tech_complete.size(), 1u);
    EXPECT_EQ(p.tech_complete[0], s.data.tech[1].name);
    EXPECT_EQ(p.resources.corn, 0);
}

TEST(Difficulty, PresetsByName) {
    struct Case {
        const char* name;
        int castles, knights;
        float modifier;
        int hitpoints;
        float timer, gap;
    };
    // Names match by exact case: `insane` and the empty name get the Easy numbers.
    for (const Case& c : {Case{"Easy", 6, 4, 0.5f, 1, 180, 4}, Case{"Medium", 8, 5, 0.8f, 2, 160, 4},
                          Case{"Hard", 10, 7, 0.9f, 3, 120, 3.6f}, Case{"Insane", 12, 10, 1.1f, 4, 100, 3.4f},
                          Case{"insane", 6, 4, 0.5f, 1, 180, 4}, Case{"", 6, 4, 0.5f, 1, 180, 4}}) {
        PlayerExport pe = SkirmishCpuPlayer(2, 3, 1, c.name);
        EXPECT_EQ(pe.type, "cpu");
        EXPECT_EQ(pe.id, 2);
        EXPECT_EQ(pe.colour_id, 3);
        EXPECT_EQ(pe.team_id, 1);
        EXPECT_EQ(pe.limit_castles, c.castles) << c.name;
        EXPECT_EQ(pe.limit_knights, c.knights) << c.name;
        EXPECT_FLOAT_EQ(pe.modifier, c.modifier) << c.name;
        EXPECT_EQ(pe.cpu_attack_hitpoints, c.hitpoints) << c.name;
        EXPECT_FLOAT_EQ(pe.cpu_attack_timer, c.timer) << c.name;
        EXPECT_FLOAT_EQ(pe.cpu_gap, c.gap) << c.name;
        EXPECT_EQ(pe.resources.land, 9);
        EXPECT_EQ(pe.resources.wood, 9);
        EXPECT_EQ(pe.resources.stone, 9);
        EXPECT_EQ(pe.resources.corn, 5);
    }
}

}  // namespace
}  // namespace twd
