/*
 * Tests what a player owns and earns: land and corn income, rank text, research, team membership
 * and castle lists. Most tests set resources or ownership directly on a small map, then call one
 * player method or step the match. Research joins the player to the match: buying a tech takes
 * corn, sets a bonus on the player and opens further techs in the match's research tree. The order
 * of purchases therefore matters in those tests.
 */
#include "simulation/player.h"

#include <gtest/gtest.h>

#include "helpers.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/match_online.h"
#include "simulation/scenario.h"
#include "simulation/team.h"
#include "support/recording_seams.h"
#include "world/map.h"

namespace twd {
namespace {

using test::Picture;

const std::vector<std::string> kSmall = {"~~~~~~", "~.A.B~", "~....~", "~~~~~~"};

TEST(Player, LandPointsTurnIntoLandUpToNine) {
    struct Case {
        int land, points, land_after, points_after;
    };
    // A run turns 100 points into one land at most, and keeps no more than 100 points. From 5 land
    // and 250 points, one land is bought and the 150 left are cut to 100; at 9 land nothing is
    // bought.
    for (Case c : {Case{9, 250, 9, 100}, Case{5, 250, 6, 100}, Case{3, 99, 3, 99}, Case{8, 100, 9, 0}}) {
        test::RecordedScenario s(Picture(kSmall));
        Player* p = s.player(0);
        // The huge rate keeps the castle's own income out of the counts, so 99 points stay 99.
        s.castle(2, 2)->land_rate = 1e9f;
        p->resources.land = c.land;
        p->land_points = c.points;
        p->Run();
        EXPECT_EQ(p->resources.land, c.land_after) << c.land << "/" << c.points;
        EXPECT_EQ(p->land_points, c.points_after) << c.land << "/" << c.points;
    }
}

TEST(Player, VillageCornStopsAt99ButItsPeriodStillResets) {
    test::RecordedScenario s(Picture({"~~~~~~", "~.V..~", "~~~~~~"}));
    Player* p = s.player(0);
    GameTile* v = s.tile(2, 1);
    s.match->VillageOwnerSet(v, p);
    p->resources.corn = 98;
    // Just over one ten-second period, so corn has gone from 98 to 99 and the progress has barely
    // started again.
    s.StepSeconds(10.05);
    EXPECT_EQ(p->resources.corn, 99);
    EXPECT_LT(v->village_progress, 0.2f);
    // A second full period adds nothing at the limit. The progress must still drop back; otherwise
    // a village would sit on a finished period and pay at once when corn is spent.
    s.StepSeconds(10.05);
    EXPECT_EQ(p->resources.corn, 99);
    EXPECT_LT(v->village_progress, 0.2f);
}

TEST(Player, RankParts) {
    struct Case {
        const char* rank;
        const char* title;
        const char* level;
    };
    test::RecordedScenario s(Picture(kSmall));
    Player* p = s.player(0);
    // Only a name of exactly two parts has a level. One or three parts still give the first part
    // as title, with "-1" for the level, and an empty name gives "unknown".
    for (Case c : {Case{"", "unknown", "-1"}, Case{"grandmaster-1", "grandmaster", "1"},
                   Case{"squire", "squire", "-1"}, Case{"a-b-c", "a", "-1"}}) {
        p->rank_name = c.rank;
        EXPECT_EQ(p->rank_title(), c.title) << c.rank;
        EXPECT_EQ(p->rank_level(), c.level) << c.rank;
    }
}

TEST(Player, ResearchPaysOnceAndOverwritesTheFamilyBonus) {
    test::RecordedScenario s(Picture(kSmall, {{0, 0, "player", 0, 0, 0, 20}, {1, 1}}));
    Player* p = s.player(0);
    Match& m = *s.match;
    const TechData* c1 = s.data.TechGet("combat-1");
    const TechData* c2 = s.data.TechGet("combat-2");
    p->TechResearch("combat-1");
    EXPECT_EQ(p->resources.corn, 20 - c1->cost_corn);
    EXPECT_FLOAT_EQ(p->tech_combat, c1->bonus);
    EXPECT_TRUE(s.sound.Played("tech_buy"));
    const int corn = p->resources.corn;
    p->TechResearch("combat-1");  // twice
    EXPECT_EQ(p->resources.corn, corn);
    EXPECT_TRUE(m.research.Available("combat-2"));
    // One corn below the price: the purchase must leave both the stock and the earlier bonus as
    // they were.
    p->resources.corn = c2->cost_corn - 1;
    p->TechResearch("combat-2");  // one short
    EXPECT_EQ(p->resources.corn, c2->cost_corn - 1);
    EXPECT_FLOAT_EQ(p->tech_combat, c1->bonus);
    // Plenty of corn, so only the missing combat-2 can be what stops this purchase.
    p->resources.corn = 99;
    p->TechResearch("combat-3");  // still padlocked
    EXPECT_EQ(p->resources.corn, 99);
    p->TechResearch("combat-2");
    EXPECT_FLOAT_EQ(p->tech_combat, c2->bonus);  // the bonus of level 2, not the sum
    EXPECT_FLOAT_EQ(p->modifier_battle(), 1 + c2->bonus);
}

TEST(Player, OnlineResearchIsTheRoomsToGrant) {
    test::RecordedScenario s(Picture(kSmall, {{0, 0, "player", 0, 0, 0, 20}, {1, 1}}));
    s.match->online = std::make_unique<MatchOnline>();
    // An online match neither takes the corn nor records the tech on the local call.
    s.player(0)->TechResearch("farming-1");
    EXPECT_EQ(s.player(0)->resources.corn, 20);
    EXPECT_TRUE(s.player(0)->tech_complete.empty());
}

TEST(Player, TheResearchTreeOpensInItsOrder) {
    test::RecordedScenario s(Picture(kSmall, {{0, 0, "player", 0, 0, 0, 99}, {1, 1}}));
    Player* p = s.player(0);
    const Research& research = s.match->research;
    auto buy = [&](const char* _n) {
        // Refilled before each purchase, so the price never decides the outcome and only the order
        // of the tree does.
        p->resources.corn = 99;
        p->TechResearch(_n);
    };
    for (const char* n : {"farming-1", "farming-2", "farming-3", "building-1", "building-2"}) buy(n);
    // Farming is complete but building lacks its third level, and efficiency needs both.
    EXPECT_FALSE(research.Available("efficiency-1"));
    buy("building-3");
    EXPECT_TRUE(research.Available("efficiency-1"));
    EXPECT_FALSE(research.Available("tactics-1"));
    for (const char* n : {"combat-1", "combat-2", "combat-3"}) buy(n);
    EXPECT_TRUE(research.Available("tactics-1"));
    // With combat done, tactics is open, but spying waits until efficiency-1 and tactics-1 have
    // been bought.
    EXPECT_FALSE(research.Available("spying-1"));
    buy("efficiency-1");
    buy("tactics-1");
    EXPECT_TRUE(research.Available("spying-1"));
    EXPECT_EQ(p->tech_complete.size(), 11u);
    // Each family counts once, with its latest level: farming-3 has replaced the bonuses of
    // farming-1 and farming-2, and efficiency is added on top.
    EXPECT_FLOAT_EQ(p->modifier_farm(),
                    1 + s.data.TechGet("efficiency-1")->bonus + s.data.TechGet("farming-3")->bonus);
}

TEST(Player, SpyingRevealsEnemyCastles) {
    // Records the tiles whose fog is switched off, which is how a reveal reaches the drawing side.
    struct Draw : NullDraw {
        std::vector<GameTile*> cleared;
        void FogSet(GameTile* _t, bool _state) override {
            if (!_state) cleared.push_back(_t);
        }
    };
    test::RecordedScenario s(Picture(kSmall));
    Draw draw;
    s.match->ctx.draw = &draw;
    // Unlocks the tech directly, with no price and none of the techs before it. Just the enemy
    // castle's tile is expected, not the player's own.
    s.player(0)->TechUnlock("spying-1");
    EXPECT_EQ(draw.cleared, std::vector<GameTile*>{s.tile(4, 2)});
    EXPECT_FLOAT_EQ(s.player(0)->tech_combat, 0);
}

TEST(Player, ConstructionJoinsOrMakesItsTeam) {
    // Players 0 and 1 both name team 3, so the second joins the team that the first made; team 7
    // is made for player 2.
    test::RecordedScenario s(Picture(kSmall, {{0, 3}, {1, 3}, {2, 7}}));
    ASSERT_EQ(s.match->teams.size(), 2u);
    EXPECT_EQ(s.player(0)->team, s.player(1)->team);
    EXPECT_EQ(s.player(0)->team->players.size(), 2u);
    EXPECT_EQ(s.player(2)->team_id, 7);
    EXPECT_EQ(s.player(0)->unknown_tech.size(), s.data.tech.size());
    ASSERT_NE(s.player(0)->team->grid, nullptr);
}

TEST(Player, CastleListsAndTheUpgradableList) {
    test::RecordedScenario s(Picture(kSmall));
    Player* p = s.player(0);
    Castle* c = s.castle(2, 2);
    EXPECT_EQ(p->castles_upgradable, std::vector<Castle*>{c});
    EXPECT_EQ(p->stat_castles_max, 1);
    p->CastleRemove(c);
    EXPECT_TRUE(p->castles.empty());
    EXPECT_TRUE(p->castles_upgradable.empty());
    // A level 4 castle cannot be upgraded further, so adding it back must leave it off the
    // upgradable list.
    c->level = 4;
    p->CastleAdd(c);
    EXPECT_TRUE(p->castles_upgradable.empty());
}

TEST(Player, AliveOnTheTutorialMapNeedsACastle) {
    ScenarioOptions o = Picture({"~~~~~~", "~a..B~", "~~~~~~"});
    o.tutorial_no = 1;
    test::RecordedScenario s(o);
    // Player 0 has this knight and no castle. On tutorial map 1 even a knight in battle does not
    // keep a player alive.
    Knight* k = s.knight(1, 1);
    k->battle = true;
    EXPECT_FALSE(s.player(0)->alive());
    EXPECT_FALSE(k->terminating);  // the tutorial never removes them this way
}

}  // namespace
}  // namespace twd
