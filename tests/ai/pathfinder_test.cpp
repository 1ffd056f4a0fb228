/*
 * Runs knights' path searches on small maps drawn as text and checks the cells of the resulting
 * paths. A search begins with Start on the knight's pathfinder; within the frame budget its path
 * can be read at once, while a frame_limit of -1 makes it yield and leaves the rest to later ticks
 * of the scenario's routines. Costs and parents live in the nodes of the team's grid, so searches
 * of one team write over each other's values. Reference works out the same paths with plain lists,
 * on a scratch team's grid so that it does not disturb the nodes under test. Tests that capture
 * log lines put the shared sink back to null at their end.
 */
#include "ai/pathfinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_set>

#include "ai/knight_ai.h"
#include "ai/node_grid.h"
#include "platform/log.h"
#include "platform/random.h"
#include "simulation/knight.h"
#include "simulation/player.h"
#include "simulation/scenario.h"
#include "simulation/team.h"
#include "world/map.h"

namespace twd {
namespace {

using PathNode = ai::Node;
using Cells = std::vector<std::pair<int, int>>;

// Rows are given from the top of the map down, while y counts up from the bottom: in a picture of
// four rows the second string is y = 2 and the last is y = 0.
ScenarioOptions Picture(std::vector<std::string> _picture, std::vector<ScenarioPlayer> _players = {}) {
    ScenarioOptions o;
    o.picture = std::move(_picture);
    o.players = std::move(_players);
    return o;
}

// Turns nodes into plain coordinates, so that paths from different grids can be compared; their
// node pointers would never be equal.
Cells Cells_(const std::vector<PathNode*>& _path) {
    Cells out;
    for (PathNode* n : _path) out.emplace_back(n->x, n->y);
    return out;
}

// Reads the path as soon as Start returns, so the result is this search's own only if it ended
// within the call and succeeded. A search that fails here leaves the previous path in place.
Cells Search(Knight* _k, Coord _goal) {
    _k->pathfinder->Start(_k->coord, _goal, nullptr, false, false);
    return Cells_(_k->pathfinder->path);
}

// A straight step costs 10 and a diagonal one 14, and each of the two ends that lies on a road
// takes 5 off the total, however long the distance. From 1:1 to 3:2 that is 14 + 10 - 5 = 19, and
// between the two road tiles 10 - 5 - 5 = 0.
TEST(Pathfinder, DistanceCountsRoadEnds) {
    Scenario s(Picture({"~~~~~~~", "~.==..~", "~.....~", "~~~~~~~"}));
    ai::NodeGrid& g = *s.player(0)->team->grid;
    struct Case {
        Coord a, b;
        int d;
    };
    for (Case c :
         {Case{{2, 2}, {3, 2}, 0}, Case{{1, 2}, {2, 2}, 5}, Case{{4, 2}, {5, 2}, 10}, Case{{1, 1}, {2, 2}, 9},
          Case{{1, 1}, {4, 2}, 34}, Case{{1, 1}, {3, 2}, 19}, Case{{5, 1}, {5, 2}, 10}})
        EXPECT_EQ(Pathfinder::GetDistance(g.GetNode(c.a), g.GetNode(c.b)), c.d)
            << c.a.text() << " " << c.b.text();
}

// On a map of 5 by 4 tiles this leaves nodes for x 1 to 3 and y 1 to 2. Neighbours are the four
// straight ones, and the vectors are compared in order: that order decides which node is pushed
// first, and so which one wins a tie.
TEST(Pathfinder, GridLeavesTheOuterRingEmpty) {
    Scenario s(Picture({".....", ".....", ".....", "....."}));
    ai::NodeGrid& g = *s.player(0)->team->grid;
    EXPECT_EQ(g.GetNode(0, 1), nullptr);
    EXPECT_EQ(g.GetNode(1, 0), nullptr);
    EXPECT_EQ(g.GetNode(4, 1), nullptr);
    EXPECT_EQ(g.GetNode(1, 3), nullptr);
    ASSERT_NE(g.GetNode(1, 1), nullptr);
    EXPECT_EQ(g.GetNode(1, 1)->text(), "1:1");
    EXPECT_EQ(g.GetNode(1, 1)->neighbours(), (std::vector<PathNode*>{g.GetNode(1, 2), g.GetNode(2, 1)}));
    EXPECT_EQ(g.GetNode(2, 2)->neighbours(),
              (std::vector<PathNode*>{g.GetNode(1, 2), g.GetNode(2, 1), g.GetNode(3, 2)}));
}

TEST(Pathfinder, PathSkipsTheStartEndsAtTheGoalAndAvoidsTheRing) {
    // Land right up to the map edge: the ring is walkable land but has no nodes.
    Scenario s(Picture({
        "........",
        ".TTTTTT.",
        ".a.....T",
        "........",
    }));
    Knight* k = s.knight(1, 1);
    Cells p = Search(k, Coord(6, 2));
    // An assertion rather than an expectation, because front and back on an empty vector are
    // undefined.
    ASSERT_FALSE(p.empty());
    EXPECT_NE(p.front(), std::make_pair(1, 1));
    EXPECT_EQ(p.back(), std::make_pair(6, 2));
    for (auto [x, y] : p) {
        EXPECT_TRUE(x >= 1 && x <= 6 && y >= 1 && y <= 2) << x << ":" << y;
    }
}

// A blocked tile stops a path from passing through it but not from ending on it. The way to 5:2
// still has to go round the forest at 4:2, which in that search is an ordinary tile.
TEST(Pathfinder, TheGoalIsAcceptedEvenWhenBlocked) {
    Scenario s(Picture({
        "~~~~~~~",
        "~.....~",
        "~a..Tb~",
        "~.....~",
        "~~~~~~~",
    }));
    Knight* k = s.knight(1, 2);
    EXPECT_EQ(Search(k, Coord(4, 2)).back(), std::make_pair(4, 2));  // a forest
    EXPECT_EQ(Search(k, Coord(5, 2)).back(), std::make_pair(5, 2));  // an enemy knight
}

TEST(Pathfinder, RoadsDrawThePathOntoThem) {
    // The same two rows, with and without a road along the lower one.
    for (bool road : {true, false}) {
        const std::string lower = road ? "~=======~" : "~.......~";
        Scenario s(Picture({"~~~~~~~~~", "~a......~", lower, "~~~~~~~~~"}));
        Cells p = Search(s.knight(1, 2), Coord(7, 1));
        // Both maps need six steps across and one down, so the length cannot tell them apart; only
        // the row used does. With the road, stepping down first gives f = 5 + 50 = 55 against 10 +
        // 49 = 59 for stepping right. Without it the figures are 10 + 60 = 70 and 10 + 54 = 64, so
        // the path stays in the upper row at first.
        ASSERT_EQ(p.size(), 7u);
        const bool along_road = std::all_of(p.begin(), p.end(), [](auto _c) { return _c.second == 1; });
        EXPECT_EQ(along_road, road);
    }
}

struct FirstStepCase {
    int own_health;
    int blocker_player;  // 0 = own, 1 = ally of the same team, 2 = enemy
    int blocker_health;
    // True when the path has to go round the blocker's tile instead of through it.
    bool excluded;
};

class PathfinderFirstStep : public ::testing::TestWithParam<FirstStepCase> {};

TEST_P(PathfinderFirstStep, ExcludesOnlyWhatCannotBeJoinedOrFought) {
    const FirstStepCase c = GetParam();
    Scenario s(Picture(
        {
            "~~~~~~~",
            "~.....~",
            "~.....~",
            "~.....~",
            "~~~~~~~",
        },
        {{0, 0}, {1, 0}, {2, 1}}));
    Knight* k = s.KnightAdd(0, 1, 2, c.own_health);
    s.KnightAdd(c.blocker_player, 2, 2, c.blocker_health);
    Cells p = Search(k, Coord(3, 2));
    const bool through = std::find(p.begin(), p.end(), std::make_pair(2, 2)) != p.end();
    EXPECT_EQ(!through, c.excluded);
    // Straight through 2:2 takes two steps to 3:2. The shortest way round goes one row up or down,
    // two across and back, which makes four.
    EXPECT_EQ(p.size(), c.excluded ? 4u : 2u);
}

// Own knights may join up to a total health of 4: 2 + 2 is let through, 3 + 2 is not. An ally's
// knight is excluded even at 1 + 1, as the total plays no part there, and an enemy is passable
// whatever its health.
INSTANTIATE_TEST_SUITE_P(Cases, PathfinderFirstStep,
                         ::testing::Values(FirstStepCase{2, 0, 2, false}, FirstStepCase{3, 0, 2, true},
                                           FirstStepCase{1, 1, 1, true}, FirstStepCase{1, 2, 4, false}));

// The healths add up to 5, which would exclude the other knight if it stood next to the start. The
// corridor is one tile wide, so a path of four steps can only lead through its tile at 3:1.
TEST(Pathfinder, ExclusionAppliesToTheFirstStepOnly) {
    Scenario s(Picture({"~~~~~~~", "~.....~", "~~~~~~~"}));
    Knight* k = s.KnightAdd(0, 1, 1, 3);
    s.KnightAdd(0, 3, 1, 2);
    EXPECT_EQ(Search(k, Coord(5, 1)).size(), 4u);  // straight through the far knight
}

TEST(Pathfinder, ASecondMoveSearchWhileOneRunsEndsAtOnce) {
    Scenario s(Picture({"~~~~~~~", "~a....~", "~~~~~~~"}));
    Knight* k = s.knight(1, 1);
    Search(k, Coord(3, 1));
    const auto before = k->pathfinder->path;
    // Set by hand: the search before it has already ended, so no routine is left that would clear
    // the flag again.
    k->pathfinder->active = true;  // as while a long search waits for its next frame
    std::vector<std::string> dev;
    Log::SetDevSink([&](std::string_view _l) { dev.emplace_back(_l); });
    k->pathfinder->Start(k->coord, Coord(5, 1), nullptr, false, false);
    Log::SetDevSink(nullptr);
    EXPECT_EQ(k->pathfinder->path, before);
    EXPECT_EQ(dev, std::vector<std::string>{"Pathfinder already running."});
    s.Step();
    EXPECT_TRUE(k->pathfinder->active);  // the refused search does not finish anything
}

// The top row looks like the direct way but ends at the forest on 8:3, so the search has to back
// out of it and go through the opening at 2:2. That gives it enough nodes to be interrupted many
// times.
TEST(Pathfinder, OverBudgetTheSearchSpreadsOverFramesToTheSamePath) {
    const std::vector<std::string> pic = {
        "~~~~~~~~~~", "~a.......~", "~.TTTTTT.~", "~.......T~", "~T.TTTTT.~", "~........~", "~~~~~~~~~~",
    };
    Scenario quick(Picture(pic));
    Cells expected = Search(quick.knight(1, 5), Coord(8, 1));
    ASSERT_FALSE(expected.empty());

    Scenario s(Picture(pic));
    s.match->ctx.frame_limit = -1;  // every budget check is over
    std::vector<std::string> dev;
    Log::SetDevSink([&](std::string_view _l) { dev.emplace_back(_l); });
    Knight* k = s.knight(1, 5);
    k->pathfinder->Start(k->coord, Coord(8, 1), nullptr, false, false);
    EXPECT_TRUE(k->pathfinder->active);
    // The first budget check already stops the search, so nothing has been written to the path
    // when Start returns.
    EXPECT_TRUE(k->pathfinder->path.empty());
    int frames = 0;
    // The clock moves before the routines, so each pass is a new frame to the waiting search. The
    // cap turns a search that never ends into a failed test instead of a hang.
    while (k->pathfinder->active && frames < 5000) {
        s.clock.Tick(s.frame_time);
        s.routines.Tick();
        ++frames;
    }
    // The sink holds a reference to dev, so it has to be removed before dev goes out of scope.
    Log::SetDevSink(nullptr);
    EXPECT_GT(frames, 10);
    EXPECT_EQ(Cells_(k->pathfinder->path), expected);
    // The search can yield at two different places, each with its own message; a limit that is
    // always exceeded has to reach both.
    EXPECT_NE(std::find(dev.begin(), dev.end(), "Pathfinder yielding (A), exceeded time limit."), dev.end());
    EXPECT_NE(std::find(dev.begin(), dev.end(), "Pathfinder yielding (B), exceeded time limit."), dev.end());
}

// The goal lies across two tiles of water. At game time 0 only the settler flag opens that way; by
// 100 it is open without the flag.
TEST(Pathfinder, ComputerKnightsKeepOffShallowWaterUntilTheirAttackTime) {
    ScenarioOptions o = Picture(
        {
            "~~~~~~~~",
            "~.b~~..~",
            "~~~~~~~~",
        },
        {{0, 0}, {1, 1, "cpu", 0, 9}});
    Scenario s(o);
    Knight* k = s.knight(2, 1);
    ASSERT_NE(k->ai, nullptr);
    struct Case {
        float gametime;
        bool settler;
        bool found;
    };
    for (Case c : {Case{0, false, false}, Case{0, true, true}, Case{100, false, true}}) {
        s.match->gametime = c.gametime;
        // A failed search without a target keeps the old path, so a path left by an earlier case
        // would look like a success in a later one.
        k->pathfinder->path.clear();
        k->pathfinder->Start(k->coord, Coord(5, 1), nullptr, false, c.settler);
        EXPECT_EQ(!k->pathfinder->path.empty(), c.found) << c.gametime << " " << c.settler;
    }
}

// With a target passed in, a search that finds no way stores the step count of the path held until
// then, here the 2 steps to 4:1, and then empties that path. Without a target the old path would
// stay.
TEST(Pathfinder, AFailedProbeReportsTheLengthOfTheCurrentPath) {
    ScenarioOptions o = Picture({"~~~~~~~~", "~.b..~.~", "~~~~~~~~"}, {{0, 0}, {1, 1, "cpu"}});
    Scenario s(o);
    Knight* k = s.knight(2, 1);
    k->pathfinder->Start(k->coord, Coord(4, 1), nullptr, false, false);
    ASSERT_EQ(k->pathfinder->path.size(), 2u);
    auto target = std::make_shared<KnightAI_Target>();
    k->pathfinder->Start(k->coord, Coord(6, 1), target, false, false);
    EXPECT_EQ(target->distance_path, 2);
    EXPECT_TRUE(k->pathfinder->path.empty());
}

TEST(Pathfinder, AKnightLeavingMidSearchTakesItsSearchAlong) {
    Scenario s(Picture({"~~~~~~~~~~", "~a.......~", "~b.......~", "~~~~~~~~~~"}));
    s.Step();  // the set-up searches end
    // With every budget check failing, neither search can end inside its Start call, so both still
    // have a routine when they are counted.
    s.match->ctx.frame_limit = -1;
    Log::SetDevSink([](std::string_view) {});
    Knight* a = s.knight(1, 2);
    Knight* b = s.knight(1, 1);
    a->pathfinder->Start(a->coord, Coord(8, 2), nullptr, false, false);
    b->pathfinder->Start(b->coord, Coord(8, 1), nullptr, false, false);
    EXPECT_EQ(s.routines.size(), 2u);
    a->Terminate(0);
    s.Step(3);  // a is gone and its search with it; b's goes on
    EXPECT_EQ(s.routines.size(), 1u);
    s.match->MatchUnload(false);  // and an unload drops the rest
    EXPECT_EQ(s.routines.size(), 0u);
    s.Step(3);
    Log::SetDevSink(nullptr);
}

// The rule exactly as the game states it: plain lists, linear scans and lookups.
Cells Reference(ai::NodeGrid& _grid, Knight* _k, Coord _start, Coord _goal) {
    PathNode* start = _grid.GetNode(_start);
    PathNode* goal = _grid.GetNode(_goal);
    // The start's g_cost is not reset, so whatever it holds is carried into every cost found from
    // it. This shifts all f values alike and leaves the choices unchanged, but it does show in the
    // numbers written to the nodes.
    std::vector<PathNode*> open{start};
    std::unordered_set<PathNode*> closed;
    std::vector<PathNode*> excluded;
    auto has = [](const std::vector<PathNode*>& _l, PathNode* _n) {
        return std::find(_l.begin(), _l.end(), _n) != _l.end();
    };
    bool success = false;
    while (!open.empty()) {
        PathNode* node = open[0];
        // This is not a plain search for the lowest f: a later entry must also have a strictly
        // lower h. With f 60, h 20 in front, an entry of f 40, h 30 is passed over, while f 60, h
        // 10 takes its place. On equal keys the earlier entry stays.
        for (size_t i = 1; i < open.size(); ++i)
            if (open[i]->f_cost() <= node->f_cost() && open[i]->h_cost < node->h_cost) node = open[i];
        // Erasing keeps the others in push order, which the scan relies on. Moving the last entry
        // into the gap would change which node is chosen.
        open.erase(std::find(open.begin(), open.end(), node));
        closed.insert(node);
        if (node == goal) {
            success = true;
            break;
        }
        for (PathNode* n : node->neighbours()) {
            const bool passable = n->tile->Walkable(_k->player->team->id, false);
            // Only the start is closed while its own neighbours are looked at, so knights further
            // off are never tested. What is excluded here stays so for the whole search, also when
            // the tile is reached from another side.
            if (closed.size() == 1 && n->tile->unit && n->tile->unit != _k) {
                Knight* u = n->tile->unit;
                if ((u->player == _k->player && u->health + _k->health > 4) ||
                    (u->player != _k->player && u->player->team == _k->player->team))
                    excluded.push_back(n);
            }
            // Comes before the exception for the goal, so a goal next to the start that holds such
            // a knight is not reached at all.
            if (has(excluded, n)) continue;
            if (n != goal && (!passable || closed.count(n))) continue;
            const int cost = node->g_cost + Pathfinder::GetDistance(node, n);
            const bool in_open = has(open, n);
            // The old g_cost counts only for a node already in the open list. For any other it may
            // be left from an earlier search, so it is overwritten even when it is lower.
            if (cost < n->g_cost || !in_open) {
                n->g_cost = cost;
                n->h_cost = Pathfinder::GetDistance(n, goal);
                n->parent = node;
                if (!in_open) open.push_back(n);
            }
        }
    }
    Cells out;
    // An empty result means either that there is no way or that start and goal are the same node.
    if (!success) return out;
    // Follows the parents back from the goal and stops before adding the start, then turns the
    // list round to run from the first step to the goal.
    for (PathNode* n = goal; n != start; n = n->parent) out.emplace_back(n->x, n->y);
    std::reverse(out.begin(), out.end());
    return out;
}

// Random maps of forest and roads, `_trials` of them between `_lo` and `_lo + 9` tiles a
// side: every path of a few knights to a few goals, against the rule written plainly.
int CompareWithThePlainRule(Random& _rng, int _trials, int _lo, int _goals) {
    int compared = 0;
    for (int trial = 0; trial < _trials; ++trial) {
        // For `_lo` = 16 this gives widths of 16 to 25 and heights of 12 to 21.
        const int w = _lo + _rng.Below(10), h = _lo - 4 + _rng.Below(10);
        std::vector<std::string> pic(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                char& ch = pic[static_cast<size_t>(y)][static_cast<size_t>(x)];
                if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
                    ch = '~';
                else if (_rng.Below(100) < 22)
                    ch = 'T';
                else if (_rng.Below(100) < 25)
                    ch = '=';
            }
        Scenario s(Picture(pic));
        std::vector<Knight*> ks;
        for (int i = 0; i < 6; ++i) {
            const int x = 1 + _rng.Below(w - 2), y = 1 + _rng.Below(h - 2);
            GameTile* t = s.tile(x, y);
            // Spots that are taken or have a feature are skipped, so a map may get fewer than six
            // knights. They share a player and have healths of 1 to 4, so neighbours can fall on
            // either side of the joining limit.
            if (t->feature.empty() && !t->unit) ks.push_back(s.KnightAdd(0, x, y, 1 + _rng.Below(4)));
        }
        for (Knight* k : ks) {
            for (int j = 0; j < _goals; ++j) {
                const Coord goal(1 + _rng.Below(w - 2), 1 + _rng.Below(h - 2));
                // A new grid for each goal, so the plain rule starts without costs or parents from
                // the goal before and writes none into the nodes the real search uses.
                Team scratch(99, s.match->map.get());
                scratch.grid->team = k->player->team;
                Cells want = Reference(*scratch.grid, k, k->coord, goal);
                k->pathfinder->Start(k->coord, goal, nullptr, false, false);
                // A failed search leaves the path of an earlier goal in place, so where the rule
                // finds no way that path is not compared.
                Cells got = want.empty() ? Cells{} : Cells_(k->pathfinder->path);
                EXPECT_EQ(got, want) << "trial " << trial << " from " << k->coord.text() << " to "
                                     << goal.text();
                ++compared;
            }
        }
    }
    return compared;
}

TEST(Pathfinder, PicksExactlyTheNodesOfThePlainListRule) {
    Random rng(7);
    // At most 60 * 6 * 4 = 1440 comparisons are possible. The lower bound makes sure that skipped
    // knights have not left the test with little to compare.
    EXPECT_GT(CompareWithThePlainRule(rng, 60, 16, 4), 500);
}

// Past some fifty tiles a side the search no longer takes its keys to fit 16 bits for sure
// and checks each one: the paths are the same.
TEST(Pathfinder, OnALargeGridPicksExactlyTheNodesOfThePlainListRule) {
    Random rng(11);
    EXPECT_GT(CompareWithThePlainRule(rng, 2, 60, 2), 12);
}

// A search that waits for a later frame reads afresh the costs and parents its team's other
// searches leave in the nodes. One that runs meanwhile writes every node it reaches exactly as
// the rule does (at other times only its path's parents), and the waiting one still ends.
TEST(Pathfinder, WhileASearchWaitsAnotherWritesEveryNodeAsTheRuleDoes) {
    const std::vector<std::string> pic = {
        "~~~~~~~~~~~~", "~a...T....~~", "~.TT.T.TT..~", "~..T...T.T.~",
        "~T.TTT.T...~", "~...T....T.~", "~.T...TT..a~", "~~~~~~~~~~~~",
    };
    Scenario s(Picture(pic));
    Knight* a = s.knight(1, 6);
    Knight* b = s.knight(10, 1);
    ASSERT_TRUE(a && b);
    ai::NodeGrid& grid = *a->player->team->grid;
    Log::SetDevSink([](std::string_view) {});  // the yields are told there
    s.match->ctx.frame_limit = -1;
    a->pathfinder->Start(a->coord, Coord(10, 2), nullptr, false, false);
    ASSERT_TRUE(a->pathfinder->active);
    // Lets b's search run to its end within Start, while a's is still waiting with its costs in
    // the same nodes.
    s.match->ctx.frame_limit = 1;

    // The rule on a copy of the nodes as they stand, then the search on the team's own.
    Team scratch(99, s.match->map.get());
    scratch.grid->team = b->player->team;
    // The copy has to be made before b starts, as its search changes these nodes. Leftover values
    // matter because the start's g_cost goes into every cost after it, and the results are
    // compared number by number.
    for (size_t i = 0; i < grid.size(); ++i)
        if (PathNode* n = grid.At(static_cast<int>(i))) {
            PathNode* c = scratch.grid->At(static_cast<int>(i));
            c->g_cost = n->g_cost;
            c->h_cost = n->h_cost;
            // Parents are carried over by index, so that the copy's links stay within the scratch
            // grid instead of pointing into the team's.
            c->parent = n->parent ? scratch.grid->At(n->parent->index) : nullptr;
        }
    const Cells want = Reference(*scratch.grid, b, b->coord, Coord(3, 1));
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(Search(b, Coord(3, 1)), want);
    // Goes over all nodes, including those b never reached, so a stray write outside the rule's
    // reach would show up too.
    for (size_t i = 0; i < grid.size(); ++i)
        if (PathNode* n = grid.At(static_cast<int>(i))) {
            const PathNode* c = scratch.grid->At(static_cast<int>(i));
            SCOPED_TRACE(n->text());
            EXPECT_EQ(n->g_cost, c->g_cost);
            EXPECT_EQ(n->h_cost, c->h_cost);
            EXPECT_EQ(n->parent ? n->parent->index : -1, c->parent ? c->parent->index : -1);
        }

    // The waiting search picks up again among nodes that b has rewritten. Its path is not checked,
    // only that it ends within the cap.
    for (int frames = 0; a->pathfinder->active && frames < 5000; ++frames) {
        s.clock.Tick(s.frame_time);
        s.routines.Tick();
    }
    Log::SetDevSink(nullptr);
    EXPECT_FALSE(a->pathfinder->active);
}

// A goal inside a ring of forest: small pockets are known to be sealed off once the search
// has grown, larger ones are searched to the end; either way the outcome is the full
// search's. A knight inside the ring, on a winding way to its goal, still finds it.
TEST(Pathfinder, AGoalSealedOffFailsAsTheFullSearchDoes) {
    struct Case {
        int radius;
        bool gap;
        bool inside = false;
    };
    for (const Case c : {Case{1, false}, Case{2, false}, Case{3, false}, Case{4, false}, Case{5, false},
                         Case{2, true}, Case{4, true}, Case{4, false, true}}) {
        SCOPED_TRACE(std::to_string(c.radius) + (c.gap ? " with a gap" : "") + (c.inside ? " inside" : ""));
        const bool reachable = c.gap || c.inside;
        const int n = 20, cx = 11, cy = 10;
        // Inside: goal and knight in opposite corners of the pocket, a bar between them.
        const int gx = c.inside ? cx + 3 : cx, gy = c.inside ? cy + 3 : cy;
        const int kx = c.inside ? cx - 3 : 2, ky = c.inside ? cy - 3 : 2;
        std::vector<std::string> pic(n, std::string(n, '.'));
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // The row is flipped because pictures start at the top, so that x and y here are
                // the map coordinates used for the knight and the goal.
                char& ch = pic[static_cast<size_t>(n - 1 - y)][static_cast<size_t>(x)];
                if (x == 0 || y == 0 || x == n - 1 || y == n - 1)
                    ch = '~';
                else if (std::max(std::abs(x - cx), std::abs(y - cy)) == c.radius &&
                         !(c.gap && y == cy && x < cx))
                    ch = 'T';
                else if (c.inside && y == cy && x < cx + 3 && std::abs(x - cx) < c.radius)
                    ch = 'T';
            }
        Scenario s(Picture(pic));
        Knight* k = s.KnightAdd(0, kx, ky, 1);
        // Gives the knight a known path of one step, by which the end of the test can tell whether
        // a failed search left it alone.
        k->pathfinder->Start(k->coord, Coord(kx + 1, ky), nullptr, false, false);
        ASSERT_EQ(k->pathfinder->path.size(), 1u);
        const uint64_t failures = k->pathfinder->failures;
        Team scratch(99, s.match->map.get());
        scratch.grid->team = k->player->team;
        const Cells want = Reference(*scratch.grid, k, k->coord, Coord(gx, gy));
        k->pathfinder->Start(k->coord, Coord(gx, gy), nullptr, false, false);
        // Checks the map itself: the plain rule has to agree that the goal is sealed off or
        // reachable as the case says.
        EXPECT_EQ(want.empty(), !reachable);
        EXPECT_EQ(k->pathfinder->failures - failures, reachable ? 0u : 1u);
        // A failed search leaves the last path as it was.
        const Cells last = {{kx + 1, ky}};
        EXPECT_EQ(Cells_(k->pathfinder->path), reachable ? want : last);
    }
}

}  // namespace
}  // namespace twd
