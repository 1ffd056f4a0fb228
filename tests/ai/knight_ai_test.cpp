/*
 * Checks the computer knight's brain: choosing castle sites, merging, taking villages, exploring,
 * probing and resetting. Most tests draw a small map as text, set a few player switches and step
 * game time until the brain has acted; y counts up from the bottom row of the picture. The debug
 * switches are static, so a test that turns one on must turn it off again. The later tests compare
 * fast code, such as candidate lists and compact probes, with the same rule written plainly or
 * with the knight's full search.
 */
#include "ai/knight_ai.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

#include "ai/node_grid.h"
#include "ai/pathfinder.h"
#include "platform/log.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/player.h"
#include "simulation/scenario.h"
#include "simulation/team.h"
#include "world/map.h"

namespace twd {
namespace {

// Player 0 is the computer player and starts with 20 wood and no land, stone or corn; the settling
// test counts on that 20 when it checks the price of a castle.
ScenarioOptions Cpu(std::vector<std::string> _picture) {
    ScenarioOptions o;
    o.picture = std::move(_picture);
    o.players = {ScenarioPlayer{0, 0, "cpu", 0, 20, 0, 0}, ScenarioPlayer{1, 1, "player"}};
    o.local_player = 1;
    o.boats = false;
    return o;
}

// Trace switch on for one test.
struct DebugAi {
    // The switch is static and shared with the tests that follow. The destructor turns it off even
    // when a failed ASSERT leaves the test early.
    DebugAi() { KnightAI::debug_ai = true; }
    ~DebugAi() { KnightAI::debug_ai = false; }
};

bool HistoryHas(const KnightAI& _ai, const std::string& _part) {
    return std::any_of(_ai.history.begin(), _ai.history.end(),
                       [&](const std::string& _l) { return _l.find(_part) != std::string::npos; });
}

// ---- Site bands

struct Site {
    // A target made by hand: its column in row 2, its path length in steps and its score. A
    // distance of 0 stands for no path.
    int x, distance, score;
};
struct BandCase {
    const char* name;
    std::vector<Site> sites;
    std::set<int> allowed_x;  // the answer is one of these columns
};

class SettleBands : public ::testing::TestWithParam<BandCase> {};

TEST_P(SettleBands, PicksByBandThenScore) {
    Scenario s(Cpu({"~~~~~~~~~~~~~~~~~~~~~~", "~....................~", "~a...................~",
                    "~~~~~~~~~~~~~~~~~~~~~~"}));
    KnightAI& ai = *s.knight(1, 1)->ai;
    ai.settling = true;
    for (const Site& site : GetParam().sites) {
        auto st = std::make_shared<KnightAI_SettleTarget>(Coord(site.x, 2, s.match->map.get()),
                                                          s.match->map.get(), &s.data);
        // The constructor has already scored this bare land, so the case's own score is written
        // over it. The path length is set by hand too, and no search takes part.
        st->score = site.score;
        auto t = std::make_shared<KnightAI_Target>(nullptr, st, nullptr);
        t->distance_path = site.distance;
        ai.targets.push_back(t);
    }
    // Several targets can be equally good and the choice among them is a draw, so one round proves
    // little. All eight rounds must land in the allowed columns, each starting from the same list,
    // which is put back at the end.
    for (int round = 0; round < 8; ++round) {
        std::vector<std::shared_ptr<KnightAI_Target>> keep = ai.targets;
        std::optional<Coord> goal = ai.TargetSelect();
        if (GetParam().allowed_x.empty()) {
            EXPECT_FALSE(goal.has_value());
        } else {
            ASSERT_TRUE(goal.has_value());
            EXPECT_TRUE(GetParam().allowed_x.count(goal->x)) << goal->x;
        }
        ai.targets = keep;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SettleBands,
                         ::testing::Values(
                             // A rich site a little further away beats a poor one next door.
                             BandCase{"RichNearBeatsPoorNearest", {{1, 1, 5}, {2, 4, 30}}, {2}},
                             // Only the first four rich sites of band A are drawn from, in path order.
                             BandCase{"FirstFourOfBandA",
                                      {{1, 1, 27}, {2, 2, 27}, {3, 3, 27}, {4, 4, 27}, {5, 5, 27}},
                                      {1, 2, 3, 4}},
                             // A score of 22 in band A outranks 27 in band B.
                             BandCase{"GoodNearBeatsRichFurther", {{1, 7, 27}, {2, 5, 22}}, {2}},
                             // Band B at 27 outranks band A at 10.
                             BandCase{"RichBBeatsFairA", {{1, 3, 10}, {2, 8, 27}}, {2}},
                             // Fair sites in C come before rich ones in D.
                             BandCase{"FairCBeatsRichD", {{1, 13, 30}, {2, 12, 10}}, {2}},
                             // Only worthless sites: the nearest band wins.
                             BandCase{"WorthlessNearestBand", {{1, 20, 0}, {2, 9, 0}, {3, 10, 0}}, {2, 3}},
                             // Unreachable sites (no path) are never chosen.
                             BandCase{"UnreachableDropped", {{1, 0, 30}, {2, 14, 0}}, {2}},
                             BandCase{"NothingReachable", {{1, 0, 30}}, {}}),
                         [](const auto& _info) { return std::string(_info.param.name); });

TEST(SettleTarget, ScoresWoodStoneAndFarmsWithHalvedRepeats) {
    // Wood 6 then 3, stone 5 then 2, farm 3 each (the test balance table).
    Scenario s(Cpu({"~~~~~~~", "~..T..~", "~.TFS.~", "~.S.F.~", "~.....~", "~a....~", "~~~~~~~"}));
    KnightAI_SettleTarget site(Coord(3, 3, s.match->map.get()), s.match->map.get(), &s.data);
    // Site 3:3 has trees at 2:4 and 3:5, stones at 2:3 and 4:4 and farms at 4:3 and 3:4. The
    // second stone is worth 5 / 2, cut down to 2, so the sum is 22. The tree at 3:5 is the tip two
    // rows up and counts because the tile between has no claim.
    EXPECT_EQ(site.score, 6 + 3 + 5 + 2 + 3 + 3);
    EXPECT_TRUE(site.wood);
    EXPECT_TRUE(site.stone);
    EXPECT_TRUE(site.buildable());
    EXPECT_FALSE(
        KnightAI_SettleTarget(Coord(3, 4, s.match->map.get()), s.match->map.get(), &s.data).buildable());
    KnightAI_SettleTarget edge(Coord(0, 3, s.match->map.get()), s.match->map.get(), &s.data);
    EXPECT_FALSE(edge.buildable());
    KnightAI_SettleTarget plain(Coord(3, 1, s.match->map.get()), s.match->map.get(), &s.data);
    EXPECT_TRUE(plain.buildable());
}

TEST(SettleTarget, ClaimedTilesAndBlockedTipsDoNotCount) {
    Scenario s(Cpu(
        {"~~~~~~~~~~", "~....T...~", "~........~", "~....a...~", "~........~", "~..B.....~", "~~~~~~~~~~"}));
    // The tip two rows up counts while the tile between is free.
    KnightAI_SettleTarget site(Coord(5, 3, s.match->map.get()), s.match->map.get(), &s.data);
    EXPECT_EQ(site.score, 6);
    // Claiming 5:4 cuts off the tree at 5:5, although the tree's own tile stays unclaimed.
    // ScoreCheck starts again from 0, so calling it on the same site is enough to see the change.
    s.tile(5, 4)->claim_castle = s.castle(3, 1);
    site.ScoreCheck();
    EXPECT_EQ(site.score, 0);
}

// ---- A whole settling cycle

TEST(KnightBrain, SettlerWalksToTheRichSiteAndBuilds) {
    Scenario s(Cpu({"~~~~~~~~~~~", "~.........~", "~....TT...~", "~....TS...~", "~.........~", "~a........~",
                    "~~~~~~~~~~~"}));
    KnightAI_SettleTarget::Fill(*s.match->map, s.data);
    Knight* k = s.knight(1, 1);
    ASSERT_TRUE(s.StepUntil([&] { return k->ai->settling && k->ai->settle_target; }, 60 * 12));
    const std::string key = k->ai->settle_target->text();
    ASSERT_TRUE(s.match->map->settle_targets.count(key));
    // With trees worth 6 then 3 and a stone worth 5, one tile alone cannot reach 10: it takes a
    // tree and a stone (11) or three trees (12).
    EXPECT_GE(s.match->map->settle_targets[key]->score, 10);
    // Copied, not referenced: ThinkReset clears settle_target, and the coordinates are still
    // needed once the castle stands.
    const Coord site = *k->ai->settle_target;
    ASSERT_TRUE(s.StepUntil([&] { return s.castle(site.x, site.y) != nullptr; }, 60 * 30));
    EXPECT_EQ(s.castle(site.x, site.y)->player, s.player(0));
    EXPECT_EQ(s.player(0)->resources.wood, 20 - s.data.knight.settle_wood_cost);
    EXPECT_FALSE(s.match->map->settle_targets.count(key));
}

TEST(KnightBrain, NoSitesLeftEndsBuilding) {
    // The picture has bare land, but the test leaves Fill out and so puts no site into the map.
    // can_build must then go false, and the knight must not be settling.
    Scenario s(Cpu({"~~~~~~", "~a...~", "~~~~~~"}));
    Knight* k = s.knight(1, 1);
    ASSERT_TRUE(s.StepUntil([&] { return !s.player(0)->can_build; }, 60 * 10));
    EXPECT_FALSE(k->ai->settling);
}

// ---- Merges

TEST(KnightBrain, WeakKnightsAgreeAMergeAndJoin) {
    DebugAi trace;
    ScenarioOptions o = Cpu({"~~~~~~~~~~~~~~~", "~a.....a~~~~.B~", "~.......~~~~..~", "~~~~~~~~~~~~~~~"});
    Scenario s(o);
    Player& p = *s.player(0);
    p.can_build = false;
    // Two knights of one health each stand six tiles apart, and the enemy castle lies across
    // water. With 2 hitpoints wanted for an attack, neither is strong enough alone, so they have a
    // reason to join.
    p.cpu_attack_hitpoints = 2;
    // The waiting partner ends the agreement at its next look (its path is empty), but the
    // walker keeps its path and joins it.
    bool agreed = false;
    ASSERT_TRUE(s.StepUntil(
        [&] {
            // Looked up after each step, because the history keeps only its latest lines and the
            // knight that joins the other leaves the player's list together with its trace.
            for (Knight* k : p.knights)
                if (HistoryHas(*k->ai, "Merge ended.")) agreed = true;
            return p.knights.size() == 1 && !p.knights.front()->terminating;
        },
        60 * 30));
    EXPECT_TRUE(agreed);
    EXPECT_EQ(p.knights.front()->health, 2);
}

TEST(KnightBrain, StrongEnoughKnightsDoNotLookForMerges) {
    Scenario s(Cpu({"~~~~~~~~~~~~~~~", "~a.....a~~~~.B~", "~.......~~~~..~", "~~~~~~~~~~~~~~~"}));
    Player& p = *s.player(0);
    p.can_build = false;
    p.cpu_attack_hitpoints = 1;
    s.StepSeconds(20);
    EXPECT_EQ(p.knights.size(), 2u);
}

// ---- Villages

struct VillageCase {
    int village_x;
    bool captured;
};
class VillageReach : public ::testing::TestWithParam<VillageCase> {};

TEST_P(VillageReach, CapturesOnlyWithinFourSteps) {
    std::string row = "~a.......~";
    row[static_cast<size_t>(GetParam().village_x)] = 'V';
    Scenario s(Cpu({"~~~~~~~~~~", row, "~~~~~~~~~~"}));
    Player& p = *s.player(0);
    p.can_build = false;
    p.can_attack = false;
    s.StepSeconds(15);
    GameTile* v = s.tile(GetParam().village_x, 1);
    const bool owned = std::find(p.villages.begin(), p.villages.end(), v) != p.villages.end();
    EXPECT_EQ(owned, GetParam().captured);
}

// The knight stands in column 1: column 5 is 4 steps away and is taken, columns 6 and 7 are 5 and
// 6 steps away and are not.
INSTANTIATE_TEST_SUITE_P(Table, VillageReach,
                         ::testing::Values(VillageCase{5, true}, VillageCase{6, false},
                                           VillageCase{7, false}));

// ---- Explorers

struct ExploreCase {
    const char* name;
    float attack_timer;
    bool can_land;
    bool explorer;
};
class Explorer : public ::testing::TestWithParam<ExploreCase> {};

TEST_P(Explorer, TurnsExplorerOnlyAfterTheTimerAndWithLand) {
    Scenario s(Cpu({"~~~~~~~~~~~", "~a..~~~..B~", "~...~~~...~", "~~~~~~~~~~~"}));
    Player& p = *s.player(0);
    p.can_build = false;
    p.cpu_attack_timer = GetParam().attack_timer;
    p.can_land = GetParam().can_land;
    Knight* k = s.knight(1, 2);
    s.StepSeconds(12);
    EXPECT_EQ(k->ai->explore, GetParam().explorer);
}

INSTANTIATE_TEST_SUITE_P(Table, Explorer,
                         ::testing::Values(ExploreCase{"TimerRunning", 1000, true, false},
                                           ExploreCase{"NoLand", 2, false, false},
                                           ExploreCase{"TimerPassed", 2, true, true}),
                         [](const auto& _info) { return std::string(_info.param.name); });

TEST(KnightBrain, AtMostTwoExplorersPerPlayer) {
    DebugAi trace;
    Scenario s(Cpu({"~~~~~~~~~~~", "~aaa~~~..B~", "~...~~~...~", "~~~~~~~~~~~"}));
    Player& p = *s.player(0);
    p.can_build = false;
    p.cpu_attack_timer = 2;
    int most = 0;
    bool refused = false;
    // The condition always returns false, so the steps run to their limit and the lambda serves as
    // a look at the knights after each step. A count at the end alone could miss a moment with
    // three explorers.
    s.StepUntil(
        [&] {
            int explorers = 0;
            for (Knight* k : p.knights) {
                explorers += k->ai->explore ? 1 : 0;
                // The text ends at `4.` to match a refusal at any time from 4.0 up to 5 seconds of
                // game time.
                refused = refused || HistoryHas(*k->ai, "Can't become explorer... can_land:True gametime:4.");
            }
            most = std::max(most, explorers);
            return false;
        },
        60 * 8);
    EXPECT_EQ(most, 2);
    EXPECT_TRUE(refused) << "the third knight is turned down while two explore";
}

// ---- Probing

TEST(KnightBrain, ProbesOnlyThe120NearestCandidates) {
    DebugAi trace;
    std::vector<std::string> pic(14, "~..........................~");
    pic.front() = pic.back() = std::string(28, '~');
    pic[1][1] = 'a';
    Scenario s(Cpu(pic));
    KnightAI_SettleTarget::Fill(*s.match->map, s.data);
    ASSERT_GT(s.match->map->settle_targets.size(), 200u);
    Knight* k = s.knight(1, 12);
    ASSERT_NE(k, nullptr);
    ASSERT_TRUE(s.StepUntil([&] { return k->ai->settle_target.has_value(); }, 60 * 12));
    EXPECT_TRUE(HistoryHas(*k->ai, "Targets finished (120 targets)"));
    std::vector<float> all;
    for (auto& [key, st] : s.match->map->settle_targets) {
        const float dx = static_cast<float>(st->coord.x - 1), dy = static_cast<float>(st->coord.y - 12);
        all.push_back(std::sqrt(dx * dx + dy * dy));
    }
    std::sort(all.begin(), all.end());
    // The 120th smallest distance from the knight's start at 1:12. Sites at exactly this distance
    // may be in or out, so the targets are held against the cut and not against a fixed list.
    const float cut = all[119];
    ASSERT_FALSE(k->ai->targets.empty());
    for (auto& t : k->ai->targets) EXPECT_LE(t->distance_direct, cut);
}

// The brain's ordering as it states it: passes, each taking in list order every entry at the
// least distance left (a 0, the knight's own tile, resets the scan).
std::vector<size_t> DistancePasses(const std::vector<float>& _d) {
    std::vector<size_t> rest(_d.size()), out;
    for (size_t i = 0; i < rest.size(); ++i) rest[i] = i;
    while (!rest.empty()) {
        // A 0 stands both for nothing found yet and for the knight's own tile, so reaching a 0
        // makes the scan forget what came before it. For {5, 0, 3} the first pass sees 5, then 0,
        // then starts over with 3 and takes index 2; the second ends on 0 and takes index 1; the
        // last takes index 0. The result is {2, 1, 0}, which is not the order by distance.
        float m = 0;
        for (size_t i : rest)
            if (m == 0 || m > _d[i]) m = _d[i];
        std::vector<size_t> keep;
        // Both lists keep the order of the indices, so equal distances come out in list order. m
        // is one of the values left, so a pass takes at least one entry and the loop ends.
        for (size_t i : rest) (_d[i] == m ? out : keep).push_back(i);
        rest = keep;
    }
    return out;
}

// The settler's candidates are worked out on the map's array of sites; they must be what the
// rule gives written plainly: every site in site order, the 120 nearest kept (by distance,
// then site order) unless one is under the knight, ordered by the passes, the first 120. From
// every tile of a block with a hole, and of a long strip (whose distances spread too far to
// be counted into buckets).
TEST(KnightBrain, SettlerCandidatesAreTheFirstOfThePasses) {
    std::vector<std::string> block(14, "~..........................~");
    block.front() = block.back() = std::string(28, '~');
    block[1][1] = 'a';
    block[5] = "~.......~~~~~~~~~~.........~";  // a hole, so some tiles are no site
    const std::vector<std::string> strip = {std::string(160, '~'), "~a" + std::string(157, '.') + "~",
                                            std::string(160, '~')};
    for (const auto& pic : {block, strip}) {
        Scenario s(Cpu(pic));
        KnightAI_SettleTarget::Fill(*s.match->map, s.data);
        const auto& sites = s.match->map->settle_targets;
        ASSERT_GT(sites.size(), 150u);
        Knight* k = s.knight(1, static_cast<int>(pic.size()) - 2);
        ASSERT_NE(k, nullptr);
        std::vector<Coord> in_order;
        for (const auto& [key, site] : sites) in_order.push_back(site->coord);
        // The sites are keyed by text, so the order in which the map hands them out is not relied
        // on. Column, then y, is the site order that settles ties in the cut and in the passes.
        std::sort(in_order.begin(), in_order.end(),
                  [](Coord _a, Coord _b) { return _a.x != _b.x ? _a.x < _b.x : _a.y < _b.y; });
        int under = 0;
        for (int x = 0; x < static_cast<int>(pic[0].size()); ++x)
            for (int y = 0; y < static_cast<int>(pic.size()); ++y) {
                k->coord = Coord(x, y, s.match->map.get());
                auto dist = [&](Coord _c) {
                    const float dx = static_cast<float>(_c.x - x), dy = static_cast<float>(_c.y - y);
                    return std::sqrt(dx * dx + dy * dy);
                };
                std::vector<Coord> all = in_order;
                const bool on_site =
                    std::any_of(all.begin(), all.end(), [&](Coord _c) { return dist(_c) == 0; });
                under += on_site;
                // With a site under the knight the passes need not run from near to far, so the
                // list must not be cut to the nearest first. For {1, 0, 9} the scan forgets the 1
                // at the 0 and takes the 9 first; a cut by distance could have dropped that 9.
                if (!on_site && all.size() > 120) {
                    std::vector<Coord> near = all;
                    // The stable sort keeps site order among equal distances, which decides who
                    // gets the last of the 120 places.
                    std::stable_sort(near.begin(), near.end(),
                                     [&](Coord _a, Coord _b) { return dist(_a) < dist(_b); });
                    near.resize(120);
                    std::vector<Coord> kept;
                    // The kept sites go back into site order, because the passes break ties by
                    // place in the list.
                    for (Coord c : all)
                        if (std::find(near.begin(), near.end(), c) != near.end()) kept.push_back(c);
                    all = kept;
                }
                std::vector<float> d;
                for (Coord c : all) d.push_back(dist(c));
                std::vector<std::string> want;
                for (size_t i : DistancePasses(d))
                    if (want.size() < 120) want.push_back(all[i].text());
                std::vector<std::shared_ptr<KnightAI_Target>> got;
                EXPECT_EQ(k->ai->SettleCandidates(got), sites.size());
                std::vector<std::string> got_text;
                for (const auto& t : got) {
                    got_text.push_back(t->coord().text());
                    EXPECT_EQ(t->distance_direct, dist(t->coord()));
                }
                ASSERT_EQ(got_text, want) << "knight at " << x << "," << y;
            }
        // Makes sure that the branch for a knight standing on a site has really been run, for more
        // than 100 positions in each picture.
        EXPECT_GT(under, 100);
    }
}

TEST(KnightBrain, HistoryKeepsTheLastFiftyLinesAndPrintsNewestFirst) {
    DebugAi trace;
    Scenario s(Cpu({"~~~~~~~~~~~", "~a..~~~..B~", "~...~~~...~", "~~~~~~~~~~~"}));
    s.player(0)->can_build = false;
    Knight* k = s.knight(1, 2);
    s.StepSeconds(60);
    EXPECT_LE(k->ai->history.size(), 50u + 20u);
    EXPECT_TRUE(HistoryHas(*k->ai, " • Begin thinking."));
    EXPECT_TRUE(HistoryHas(*k->ai, "  • Attacking"));
    EXPECT_TRUE(HistoryHas(*k->ai, " • Can't become explorer... can_land:True gametime:"));
}

TEST(KnightBrain, ResetDropsTheCycleAndThePartner) {
    Scenario s(Cpu({"~~~~~~~~", "~a....a~", "~~~~~~~~"}));
    Knight* a = s.knight(1, 1);
    Knight* b = s.knight(6, 1);
    a->ai->merge_knight = b;
    b->ai->merge_knight = a;
    b->ai->think_merge = true;
    a->ai->settling = true;
    a->ai->settle_target = Coord(3, 1);
    a->ai->targeting = true;
    // The reset is called on one knight but must undo both ends of the agreement, or b would go on
    // pointing at a partner that no longer knows of it.
    a->ai->ThinkReset();
    EXPECT_EQ(a->ai->merge_knight, nullptr);
    EXPECT_EQ(b->ai->merge_knight, nullptr);
    EXPECT_FALSE(b->ai->think_merge);
    EXPECT_FALSE(a->ai->settling);
    EXPECT_FALSE(a->ai->settle_target.has_value());
    EXPECT_EQ(a->ai->settle_score, -1);
    EXPECT_FALSE(a->ai->targeting);
}

TEST(KnightBrain, ControlSwitchSilencesTheBrain) {
    KnightAI::debug_control = true;
    Scenario s(Cpu({"~~~~~~~~~~~", "~.........~", "~....TT...~", "~a...TS...~", "~~~~~~~~~~~"}));
    KnightAI_SettleTarget::Fill(*s.match->map, s.data);
    s.StepSeconds(15);
    // Switched off straight after the run, since it is static and would silence the brains of the
    // tests that follow.
    KnightAI::debug_control = false;
    EXPECT_EQ(s.player(0)->castles.size(), 0u);
    EXPECT_FALSE(s.knight(1, 1)->ai->settling);
}

}  // namespace
}  // namespace twd

namespace twd {
namespace {

#ifndef NDEBUG
TEST(KnightBrain, WatchdogReportsABrainStuckTargeting) {
    std::vector<std::string> lines;
    // The sink writes into the local `lines` by reference, so it has to be taken out before the
    // test returns. The checks here must stay EXPECTs: a failed ASSERT would leave the sink
    // installed.
    Log::SetDevSink([&](std::string_view _l) { lines.emplace_back(_l); });
    ScenarioOptions o = Cpu({"~~~~~~~", "~a....~", "~~~~~~~"});
    o.seed = 77;
    Scenario s(o);
    s.player(0)->can_build = false;
    Knight* k = s.knight(1, 1);
    k->ai->targeting = true;  // a cycle whose answers never come
    s.StepSeconds(25);
    const auto stalled = [&] {
        return std::count_if(lines.begin(), lines.end(), [](const std::string& _l) {
            return _l.find("stalled (targeting), seed 77") != std::string::npos;
        });
    };
    // The readings come at 25, 35 and 45 seconds: nothing yet, then one report, then still one.
    // The stall is thus reported somewhere between 25 and 35 seconds.
    EXPECT_EQ(stalled(), 0);
    s.StepSeconds(10);
    EXPECT_EQ(stalled(), 1);
    EXPECT_TRUE(std::find(lines.begin(), lines.end(), "!!!") != lines.end()) << "the history follows";
    s.StepSeconds(10);
    EXPECT_EQ(stalled(), 1) << "reported once per stall";
    Log::SetDevSink(nullptr);
}
#endif

}  // namespace
}  // namespace twd

namespace twd {
namespace {

// The flood that spares hopeless probes must agree with the search itself on every goal.
TEST(KnightBrain, ProbeReachAgreesWithTheSearchOnEveryGoal) {
    ScenarioOptions o;
    o.picture = {"~~~~~~~~~~~~~~~", "~..T..~~#..B..~", "~.S.T.~#~.T...~", "~..acb~~~.SS..~",
                 "~...a.R~~..T..~", "~.TT...~~~.C..~", "~..A..~~##....~", "~~~~~~~~~~~~~~~"};
    o.players = {ScenarioPlayer{0, 0, "cpu", 5, 5}, ScenarioPlayer{1, 1, "player"},
                 ScenarioPlayer{2, 0, "cpu"}};
    o.local_player = 1;
    for (const bool boats : {false, true}) {
        o.boats = boats;
        Scenario s(o);
        Knight* k = s.knight(3, 4);
        ASSERT_NE(k, nullptr);
        k->health = 3;
        s.knight(4, 3)->health = 2;  // own, too strong to merge with: never entered
        for (const float gametime : {0.0f, 1000.0f})
            for (const bool ignore_water : {false, true})
                for (const bool settler : {false, true}) {
                    s.match->gametime = gametime;
                    const std::vector<uint8_t> reach = k->ai->ProbeReach(ignore_water, settler);
                    ai::NodeGrid& grid = *k->player->team->grid;
                    int reachable = 0;
                    for (int x = 1; x < 14; ++x)
                        for (int y = 1; y < 7; ++y) {
                            if (Coord(x, y) == k->coord) continue;
                            auto probe = std::make_shared<KnightAI_Target>();
                            k->pathfinder->Start(k->coord, Coord(x, y), probe, ignore_water, settler);
                            const bool found = probe->distance_path > 0;
                            reachable += found ? 1 : 0;
                            EXPECT_EQ(reach[static_cast<size_t>(grid.GetNode(x, y)->index)] != 0, found)
                                << x << ":" << y << " boats " << boats << " time " << gametime << " water "
                                << ignore_water << " settler " << settler;
                        }
                    EXPECT_GT(reachable, 5);
                    // The fewest steps, breadth first under the search's own entry rule.
                    const bool sea = settler || s.match->gametime > k->player->cpu_attack_timer;
                    const ai::Node* start = grid.GetNode(k->coord);
                    std::vector<int> want(grid.size(), -1);
                    std::vector<const ai::Node*> queue{start};
                    want[static_cast<size_t>(start->index)] = 0;
                    // Only the four tiles next to the start are affected. With 3 health, an own
                    // knight of 1 can be joined (4) but one of 2 cannot (5 > 4); a team-mate's
                    // knight is refused at any strength. The rule looks at the tile and not at the
                    // way there, so a refused tile keeps its -1 from whichever side it is reached.
                    auto refused = [&](const ai::Node* _n) {
                        const Knight* u = _n->tile ? _n->tile->unit : nullptr;
                        const bool beside = std::abs(_n->x - start->x) + std::abs(_n->y - start->y) == 1;
                        return beside && u && u != k &&
                               ((u->player == k->player && k->health + u->health > 4) ||
                                (u->player != k->player && u->player && u->player->team == k->player->team));
                    };
                    // The queue is walked by index because it grows inside the loop, which can
                    // move a vector's storage. Nodes are taken in the order they were added, so
                    // the first count a node gets is its fewest steps.
                    for (size_t q = 0; q < queue.size(); ++q)
                        for (const ai::Node* n : queue[q]->neighbours()) {
                            if (refused(n) || want[static_cast<size_t>(n->index)] >= 0) continue;
                            want[static_cast<size_t>(n->index)] =
                                want[static_cast<size_t>(queue[q]->index)] + 1;
                            // The count is set before this test: a tile that cannot be entered
                            // still gets its steps as a goal, but it is not queued, so no route
                            // leads on through it.
                            if (Pathfinder::Enterable(n->tile, k, k->player->team->id, true, false,
                                                      ignore_water, sea))
                                queue.push_back(n);
                        }
                    EXPECT_EQ(k->ai->ProbeSteps(), want)
                        << "boats " << boats << " time " << gametime << " water " << ignore_water
                        << " settler " << settler;
                }
    }
}

}  // namespace
}  // namespace twd

namespace twd {
namespace {

// The brains' compact probe must find exactly the path length of the knight's own search, for
// every goal: roads make the estimate overshoot, so the selection rule's quirks show in the
// lengths, and friends beside the start, enemy castles, shallow and deep water all take part.
TEST(KnightBrain, CompactProbesMeasureTheSearchesOwnPaths) {
    std::mt19937 rng(7);
    for (int round = 0; round < 3; ++round) {
        ScenarioOptions o;
        const int w = 22, h = 14;
        const std::string kinds = ".........===TTSg~#L";
        for (int y = 0; y < h; ++y) {
            std::string row;
            for (int x = 0; x < w; ++x) {
                const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
                row += edge ? '~' : kinds[rng() % kinds.size()];
            }
            o.picture.push_back(row);
        }
        // Written over the random tiles, so these knights and castles are there in every round.
        // Row 3 from the top is y = 14 - 1 - 3 = 10, which is why the lookups below use h - 1 - 3.
        o.picture[3][3] = 'a';
        o.picture[3][4] = 'a';
        o.picture[4][3] = 'c';
        o.picture[8][12] = 'B';
        o.picture[10][6] = 'A';
        o.players = {ScenarioPlayer{0, 0, "cpu", 5, 5}, ScenarioPlayer{1, 1, "player"},
                     ScenarioPlayer{2, 0, "cpu"}};
        o.local_player = 1;
        o.boats = false;
        Scenario s(o);
        Knight* k = s.knight(3, h - 1 - 3);
        ASSERT_NE(k, nullptr);
        k->health = 3;
        s.knight(4, h - 1 - 3)->health = 2;  // too strong to merge with: refused at the first step
        ai::NodeGrid& grid = *k->player->team->grid;
        for (const bool ignore_water : {false, true})
            for (const float gametime : {0.0f, 1000.0f}) {
                s.match->gametime = gametime;
                // Start is called with settler false, so the sea is open to it by the timer alone;
                // the compact probe has to be given the same answer as an argument.
                const bool sea_allowed = gametime > k->player->cpu_attack_timer;
                int found = 0;
                for (int x = 1; x < w - 1; ++x)
                    for (int y = 1; y < h - 1; ++y) {
                        // Without a target to report to, the result is read from the path itself.
                        // It is emptied first so that a goal without a path cannot show the length
                        // of the one before.
                        k->pathfinder->path.clear();
                        k->pathfinder->Start(k->coord, Coord(x, y), nullptr, ignore_water, false);
                        const int full = static_cast<int>(k->pathfinder->path.size());
                        grid.probes.BeginBatch(&grid, k, ignore_water, sea_allowed);
                        const int steps =
                            grid.probes.Steps(grid.GetNode(k->coord)->index, grid.GetNode(x, y)->index);
                        grid.probes.EndBatch();
                        // Steps may give a negative number where there is no path; max turns it
                        // into 0, the size of an empty path.
                        EXPECT_EQ(std::max(steps, 0), full)
                            << "round " << round << " goal " << x << ":" << y << " water " << ignore_water
                            << " time " << gametime;
                        found += steps > 0 ? 1 : 0;
                    }
                EXPECT_GT(found, 10) << "round " << round << " water " << ignore_water;
            }
    }
}

}  // namespace
}  // namespace twd

namespace twd {
namespace {

// The ordering worked out without passes must match the passes as the brain states them, for
// lists with no 0, one 0 anywhere (the knight's own tile) and several.
TEST(KnightBrain, DistanceOrderMatchesThePasses) {
    std::mt19937 rng(3);
    for (int round = 0; round < 400; ++round) {
        const size_t n = 1 + rng() % 40;
        std::vector<float> d(n);
        // At most 30 different values for up to 40 entries make ties common, and none is 0, so
        // zeros come only from the loop below.
        for (float& v : d) v = std::sqrt(static_cast<float>(1 + rng() % 30));
        // Rounds 0 to 3 ask for 0, 1, 0 and 2 zeros, and so on in fours. The two draws may hit the
        // same place, which leaves one.
        const int zeros = round % 4 == 3 ? 2 : round % 2;
        for (int z = 0; z < zeros; ++z) d[rng() % n] = 0;
        EXPECT_EQ(ai::DistanceOrder(d), DistancePasses(d)) << "round " << round;
    }
}

}  // namespace
}  // namespace twd
