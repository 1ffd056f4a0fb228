#include <gtest/gtest.h>

#include "ai/node.h"
#include "ai/pathfinder.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/player.h"
#include "simulation/scenario.h"
#include "world/map.h"

namespace twd {
namespace {

ScenarioOptions Island(std::vector<std::string> _picture) {
    ScenarioOptions o;
    o.picture = std::move(_picture);
    return o;
}

TEST(Castle, TrainsOntoFirstWalkableSpawnAndTheKnightFinishesTheRoad) {
    Scenario s(Island({
        "~~~~~~~~~",
        "~.......~",
        "~.......~",
        "~...A...~",
        "~.......~",
        "~.......~",
        "~~~~~~~~~",
    }));
    Castle* c = s.castle(4, 3);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->spawns.front(), s.tile(4, 2));  // bottom first
    ASSERT_TRUE(s.StepUntil([&] { return !s.match->knights.empty(); }, 60 * 10));
    Knight* k = s.match->knights.front();
    EXPECT_EQ(k->owners.front(), c);
    EXPECT_TRUE(s.StepUntil([&] { return k->coord.y == 2 && !k->moving; }, 600));
    EXPECT_TRUE(s.tile(4, 2)->road);
    EXPECT_FALSE(k->road_builder);
    EXPECT_EQ(s.player(0)->stat_knights_trained, 1);
}

}  // namespace
}  // namespace twd
