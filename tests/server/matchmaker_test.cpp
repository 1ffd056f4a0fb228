/*
 * Drives the matchmaker with hand-set clocks: searchers go in through Add with an arrival time,
 * and Form is called with a chosen "now" to see which groups come out and who stays in Waiting. No
 * real time passes, so each waiting rule can be tested right at its limit. Form takes the players
 * it groups out of the queue and leaves the rest, so later calls on the same matchmaker build on
 * earlier ones.
 */
#include "server/matchmaker.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace twd {
namespace {

// The connection is ten times the id, so a test can work out which connection belongs to which
// user and tell the two numbers apart.
Searcher Player(std::int64_t _id, const std::string& _kind, std::int64_t _rating = 1000, double _since = 0) {
    return Searcher{_id, static_cast<std::uint64_t>(_id) * 10, _kind, _rating, _since};
}

std::vector<std::int64_t> Ids(const MatchGroup& _group) {
    std::vector<std::int64_t> ids;
    for (const auto& player : _group.players) ids.push_back(player.user_id);
    return ids;
}

TEST(Matchmaker, QuickGroupsByTheConfiguredSizeInArrivalOrder) {
    struct Case {
        int size;
        int players;
        std::vector<std::vector<std::int64_t>> groups;
        std::size_t left;
    };
    for (const Case& c :
         {Case{2, 1, {}, 1}, Case{2, 2, {{1, 2}}, 0}, Case{2, 5, {{1, 2}, {3, 4}}, 1}, Case{4, 3, {}, 3},
          Case{4, 4, {{1, 2, 3, 4}}, 0}, Case{3, 7, {{1, 2, 3}, {4, 5, 6}}, 1}}) {
        MatchmakerRules rules;
        rules.quick_players = c.size;
        Matchmaker mm(rules);
        // Everyone arrives at 0 and Form runs at 1, so the case of three players for a size of
        // four relies on the default fill wait being longer than one second.
        for (int i = 1; i <= c.players; ++i) ASSERT_TRUE(mm.Add(Player(i, "quick")));
        const auto groups = mm.Form(1);
        // Must stop the test on a mismatch, because the loop below indexes the expected groups by
        // the actual count.
        ASSERT_EQ(groups.size(), c.groups.size()) << c.size << " of " << c.players;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            EXPECT_EQ(groups[g].kind, "quick");
            EXPECT_EQ(Ids(groups[g]), c.groups[g]);
            // The answer goes back to the connection that searched.
            EXPECT_EQ(groups[g].players[0].connection, static_cast<std::uint64_t>(c.groups[g][0]) * 10);
        }
        EXPECT_EQ(mm.Waiting().size(), c.left);
    }
}

TEST(Matchmaker, ASmallerGroupStartsOnceTheLongestWaiterHasWaitedEnough) {
    MatchmakerRules rules;
    rules.quick_players = 4;
    rules.fill_seconds = 30;
    Matchmaker mm(rules);
    mm.Add(Player(1, "quick", 1000, 0));
    EXPECT_TRUE(mm.Form(100).empty());  // alone: waits however long
    mm.Add(Player(2, "quick", 1000, 90));
    mm.Add(Player(3, "quick", 1000, 95));
    // Only player 1 has passed the 30 seconds, having waited 100; players 2 and 3 have waited 10
    // and 5 and are taken along.
    const auto groups = mm.Form(100);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(Ids(groups[0]), (std::vector<std::int64_t>{1, 2, 3}));

    Matchmaker fresh(rules);
    fresh.Add(Player(4, "quick", 1000, 0));
    fresh.Add(Player(5, "quick", 1000, 0));
    // The limit is inclusive: 29 seconds is too short, exactly 30 is enough.
    EXPECT_TRUE(fresh.Form(29).empty());
    EXPECT_EQ(fresh.Form(30).size(), 1u);
}

TEST(Matchmaker, OneSearchPerUserAcrossBothQueues) {
    Matchmaker mm(MatchmakerRules{});
    EXPECT_TRUE(mm.Add(Player(1, "quick")));
    EXPECT_FALSE(mm.Add(Player(1, "ranked")));
    EXPECT_FALSE(mm.Add(Player(1, "quick")));
    // Find returns a pointer that is null for a user who is not searching, so it is checked before
    // the next line reads through it.
    ASSERT_NE(mm.Find(1), nullptr);
    EXPECT_EQ(mm.Find(1)->kind, "quick");
    EXPECT_TRUE(mm.Remove(1));
    EXPECT_FALSE(mm.Remove(1));
    EXPECT_EQ(mm.Find(1), nullptr);
    // Quick and ranked players never meet.
    mm.Add(Player(2, "quick"));
    mm.Add(Player(3, "ranked"));
    EXPECT_TRUE(mm.Form(1).empty());
}

TEST(Matchmaker, RankedPairsTheNearestRatingsWithinAWindowThatWidensWithWaiting) {
    MatchmakerRules rules;
    rules.ranked_players = 2;
    rules.ranked_window = 100;
    rules.ranked_widen = 10;
    // Far above the times used below, so no group here can come from the fill wait.
    rules.fill_seconds = 1000;
    {
        // Within the window at once: the nearest is chosen, not the first to come.
        Matchmaker mm(rules);
        mm.Add(Player(1, "ranked", 1000, 0));
        mm.Add(Player(2, "ranked", 1090, 0));
        mm.Add(Player(3, "ranked", 1020, 0));
        // Player 1 has 2 at a distance of 90 and 3 at 20, both inside 100, so 3 is taken although
        // 2 came earlier.
        const auto groups = mm.Form(0);
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(Ids(groups[0]), (std::vector<std::int64_t>{1, 3}));
        EXPECT_EQ(mm.Waiting().size(), 1u);
    }
    {
        // 300 apart: the window reaches them after 20 seconds of waiting, not before.
        Matchmaker mm(rules);
        mm.Add(Player(1, "ranked", 1000, 0));
        mm.Add(Player(2, "ranked", 1300, 0));
        EXPECT_TRUE(mm.Form(0).empty());
        EXPECT_TRUE(mm.Form(19.5).empty());
        // 100 + 10 * 20 = 300, which just reaches the other rating.
        ASSERT_EQ(mm.Form(20).size(), 1u);
    }
    {
        // The longest waiter's window counts: a newcomer far away is taken by it.
        Matchmaker mm(rules);
        mm.Add(Player(1, "ranked", 1000, 0));
        mm.Add(Player(2, "ranked", 1250, 14));
        EXPECT_TRUE(mm.Form(14).empty());  // window 240
        // Player 2 has waited one second, so a window of its own would be only 110; the pair forms
        // on player 1's.
        const auto groups = mm.Form(15);   // window 250
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(Ids(groups[0]), (std::vector<std::int64_t>{1, 2}));
    }
}

TEST(Matchmaker, RankedGroupsOfFourAndTheirSmallerStart) {
    MatchmakerRules rules;
    rules.ranked_players = 4;
    rules.ranked_window = 50;
    // No widening, so the window stays at 50 and only the fill wait can change the outcome later
    // on.
    rules.ranked_widen = 0;
    rules.fill_seconds = 60;
    Matchmaker mm(rules);
    for (const auto& [id, rating] :
         std::vector<std::pair<int, int>>{{1, 1000}, {2, 1500}, {3, 1040}, {4, 1030}, {5, 1010}})
        mm.Add(Player(id, "ranked", rating, 0));
    auto groups = mm.Form(0);
    ASSERT_EQ(groups.size(), 1u);
    auto ids = Ids(groups[0]);
    // Sorted because the order inside this group is not part of what is checked.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 3, 4, 5}));

    // Two left near each other, one far: after the wait the two start, the far one waits.
    mm.Add(Player(6, "ranked", 1520, 0));
    mm.Add(Player(7, "ranked", 3000, 0));
    EXPECT_TRUE(mm.Form(59).empty());
    // Player 2, left over from the first round, and 6 are 20 apart; 7 is 1480 from the nearer one,
    // so its equally long wait does not help.
    groups = mm.Form(60);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(Ids(groups[0]), (std::vector<std::int64_t>{2, 6}));
    ASSERT_EQ(mm.Waiting().size(), 1u);
    EXPECT_EQ(mm.Waiting()[0].user_id, 7);
}

}  // namespace
}  // namespace twd
