/*
 * Checks what a knight gains from the things it finds and what it costs to found a castle. Chests
 * are opened many times over, and the kind of reward is worked out from what changed in the match,
 * then undone so that the next draw starts from the same state. Other tests follow loot from the
 * knight's treasure list into the player's resources, or let a knight settle on free land. Rewards
 * come from the random generator, so the tests either count over many draws or control the seed.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "helpers.h"
#include "platform/random.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/player.h"
#include "simulation/scenario.h"
#include "world/map.h"

namespace twd {
namespace {

using test::Picture;

// Opens one chest and names the reward by its traces: a filled treasure list, more health, or one
// castle more. The treasure is left in place and emptied only at the start of the next call, so
// callers can still count it. An empty result means that none of the three changed.
std::string Reward(Scenario& _s, Knight* _k, GameTile* _t) {
    const int health = _k->health;
    const size_t castles = _s.match->castles.size();
    _k->treasure.clear();
    _s.match->PickupCreate("Chest", _t);
    TileCollect(_t, _k);
    std::string r = !_k->treasure.empty() ? "resources" : _k->health > health ? "knight" : "";
    // A new castle settles the answer whatever the other traces say, and it is removed again
    // because its territory would rule out settling on the next draw.
    if (_s.match->castles.size() > castles) {
        r = "settle";
        Castle* c = _s.match->castles.back();
        c->Terminate();
    }
    // Puts the health back, or a knight reward would raise it draw by draw until that reward could
    // no longer come up.
    _k->health = health;
    return r;
}

// Two conditions shape the choice: land inside a territory rules out a castle, and health 4 rules
// out another knight. The knight at 4:2 stands in the territory of the castle at 2:2, the one at
// 7:2 outside it.
TEST(Collect, ChestRewardsFollowTheirConditions) {
    Scenario s(Picture({
        "~~~~~~~~~~",
        "~........~",
        "~.A.a..a.~",
        "~........~",
        "~~~~~~~~~~",
    }));
    Knight* claimed = s.knight(4, 2);
    Knight* wild = s.knight(7, 2);
    struct Case {
        Knight* k;
        int health;
        std::set<std::string> allowed;
    };
    const Case cases[] = {
        {claimed, 1, {"resources", "knight"}},
        {claimed, 4, {"resources"}},
        {wild, 4, {"resources", "settle"}},
        {wild, 2, {"resources", "settle", "knight"}},
    };
    for (const Case& c : cases) {
        c.k->health = c.health;
        std::map<std::string, int> seen;
        // With at most three kinds of reward, 300 draws make it practically certain that each
        // possible one turns up. The check on every kind seen, together with the equal count,
        // shows that the two sets match.
        for (int i = 0; i < 300; ++i) seen[Reward(s, c.k, c.k->coord.tile)]++;
        for (auto& [r, n] : seen) EXPECT_TRUE(c.allowed.count(r)) << r << " at health " << c.health;
        EXPECT_EQ(seen.size(), c.allowed.size());
    }
}

// The shares 1/3, 4/9 and 2/9 add up to 1. Over 9000 chests that is about 3000 with three items,
// 4000 with four and 2000 with five, or 35000 items, of which a quarter, some 8750, should be
// wood.
TEST(Collect, LootCountsAreThreeFourOrFive) {
    Scenario s(Picture({"~~~~~~", "~.Aa.~", "~~~~~~"}));
    Knight* k = s.knight(3, 1);
    k->health = 4;  // only "resources" can be drawn on claimed land at full health
    std::map<size_t, int> counts;
    int wood = 0, items = 0;
    const int n = 9000;
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(Reward(s, k, k->coord.tile), "resources");
        counts[k->treasure.size()]++;
        for (auto& t : k->treasure) wood += t == "loose-wood";
        items += static_cast<int>(k->treasure.size());
    }
    // Has to come before the lookups, because reading a missing key with [] would add it to the
    // map.
    ASSERT_EQ(counts.size(), 3u);
    EXPECT_NEAR(counts[3] / double(n), 1.0 / 3, 0.02);
    EXPECT_NEAR(counts[4] / double(n), 4.0 / 9, 0.02);
    EXPECT_NEAR(counts[5] / double(n), 2.0 / 9, 0.02);
    EXPECT_NEAR(wood / double(items), 0.25, 0.02);
}

// Each run builds its own scenario and notes the reward and the item count of 20 chests. The lists
// can match only if a new scenario starts the random sequence afresh.
TEST(Collect, ChestRewardsRepeatUnderASeed) {
    auto run = [] {
        Scenario s(Picture({"~~~~~~~", "~.a...~", "~~~~~~~"}));
        Knight* k = s.knight(2, 1);
        std::vector<std::string> out;
        for (int i = 0; i < 20; ++i)
            out.push_back(Reward(s, k, k->coord.tile) + std::to_string(k->treasure.size()));
        return out;
    };
    EXPECT_EQ(run(), run());
}

TEST(Collect, TreasureIsHandedOverEveryThreeTenthsOfASecond) {
    Scenario s(Picture({"~~~~~~", "~.Aa.~", "~~~~~~"}));
    Knight* k = s.knight(3, 1);
    s.castle(2, 1)->knight_max = 0;
    s.Step(30);  // so the first item is due at once
    k->treasure = {"loose-wood", "loose-stone", "loose-wood"};
    std::vector<double> times;
    int wood = s.player(0)->resources.wood;
    // Notes the clock whenever the list gets shorter. Three items make three times with two gaps
    // of 0.3 seconds, so the first and the last lie at least 0.6 apart; the limit of 120 frames
    // ends the loop if nothing is handed over.
    for (int i = 0; i < 120 && !k->treasure.empty(); ++i) {
        const size_t before = k->treasure.size();
        s.Step();
        if (k->treasure.size() < before) times.push_back(s.clock.real_time);
    }
    ASSERT_EQ(times.size(), 3u);
    EXPECT_GE(times[2] - times[0], 0.6 - 1e-6);
    EXPECT_EQ(s.player(0)->resources.wood, wood + 2);
    EXPECT_EQ(s.player(0)->resources.stone, 1);
    EXPECT_NE(k->node->Find("treasure-wood"), nullptr);
}

// One item lies on the way at 2:1 and one on the goal at 3:1, so passing over a tile must collect
// just as stopping on it does.
TEST(Collect, WalkingOntoLooseResourcesPicksThemUp) {
    Scenario s(Picture({"~~~~~~~", "~awx..~", "~~~~~~~"}));
    Knight* k = s.knight(1, 1);
    ASSERT_TRUE(k->SetTarget(Coord(3, 1)));
    ASSERT_TRUE(s.StepUntil([&] { return k->coord == Coord(3, 1) && !k->moving; }, 600));
    EXPECT_EQ(s.player(0)->resources.wood, 1);
    EXPECT_EQ(s.player(0)->resources.stone, 1);
    EXPECT_TRUE(s.match->collectables.empty());
    EXPECT_EQ(s.tile(2, 1)->collectable, nullptr);
}

// Settling takes wood and one health from the knight and gives a level 0 castle with health 1. The
// new castle starts with 25 on its knight counter, so its first knight comes sooner than from 0.
TEST(Settle, BuildsACastleAndSpendsAPointOfTheKnight) {
    Scenario s(Picture(
        {
            "~~~~~~~~~~~~",
            "~..........~",
            "~.A......a.~",
            "~..........~",
            "~~~~~~~~~~~~",
        },
        {{0, 0, "player", 0, 12}, {1, 1}}));
    Castle* home = s.castle(2, 2);
    Knight* k = s.knight(9, 2);
    k->health = 2;
    k->owners.push_back(home);
    home->knights.push_back(k);
    ASSERT_TRUE(k->settle_check());
    ASSERT_TRUE(k->Settle());
    Castle* c = s.castle(9, 2);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->health, 1);
    EXPECT_EQ(c->level, 0);
    EXPECT_FLOAT_EQ(c->knight_progress, 25);
    EXPECT_EQ(k->health, 1);
    EXPECT_EQ(k->owners, std::vector<Castle*>{home});  // health 1 left: still counts for home
    EXPECT_EQ(s.player(0)->resources.wood, 12 - s.data.knight.settle_wood_cost);
    EXPECT_EQ(s.player(0)->stat_castles_built, 1);
    EXPECT_FALSE(k->Settle());  // now inside a territory
}

TEST(Settle, AChestThatBuildsACastleLeavesNoRoomForASecond) {
    Scenario s(
        Picture({"~~~~~~~", "~.....~", "~..a..~", "~.....~", "~~~~~~~"}, {{0, 0, "player", 0, 9}, {1, 1}}));
    Knight* k = s.knight(3, 2);
    k->health = 4;  // unclaimed land: "resources" or "settle", one draw below 2
    // Looks for the first seed whose draw below 2 gives 1, the castle, instead of relying on a
    // fixed seed.
    uint64_t seed = 0;
    while (Random(seed).Below(2) != 1) ++seed;
    // Seeding waits until the map is built, so nothing drawn during setup can use up the wanted
    // number. Settle() then opens the chest under the knight first, finds the land taken by the
    // free castle and refuses without charging wood.
    Random::Shared().Seed(seed);
    s.match->PickupCreate("Chest", k->coord.tile);
    EXPECT_FALSE(k->Settle());
    ASSERT_EQ(s.match->castles.size(), 1u);
    EXPECT_EQ(s.player(0)->resources.wood, 9);  // the free castle cost nothing
}

}  // namespace
}  // namespace twd
