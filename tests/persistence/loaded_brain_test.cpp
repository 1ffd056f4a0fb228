#include <gtest/gtest.h>

#include "ai/knight_ai.h"
#include "load_support.h"
#include "simulation/knight.h"
#include "simulation/player.h"

namespace twd {
namespace {

// A computer knight read from a file becomes the settler only when its saved health allows
// it: the brain must see that health, not the single point every knight is set up with.
TEST(LoadedBrain, SettlerChoiceSeesTheSavedHealth) {
    const char* doc = R"({"width": 8, "height": 6, "fog": false,
        "data_land": ["2:2", "3:2", "4:2", "5:2", "2:3", "3:3", "4:3", "5:3"],
        "obj_players": [{"id": 0, "type": "player", "team_id": 0},
                        {"id": 1, "type": "cpu", "team_id": 1},
                        {"id": 2, "type": "cpu", "team_id": 2}],
        "obj_knights": [
            {"id": 1, "x": 2, "y": 2, "target_x": 2, "target_y": 2, "health": 4, "player_id": 1, "castles": []},
            {"id": 2, "x": 5, "y": 3, "target_x": 5, "target_y": 3, "health": 2, "player_id": 2, "castles": []}]})";
    auto h = load_test::NewMatch();
    // Well into the run, as after the menu map: a settler may be chosen at once.
    h->clock.Tick(30.0);
    ASSERT_TRUE(h->Load(load_test::ReadText(doc), "x", LoadOptions{}));
    h->Step();
    const Match& m = *h->match;
    ASSERT_EQ(m.knights.size(), 2u);
    const Knight* strong = m.knights[0];
    const Knight* weak = m.knights[1];
    ASSERT_EQ(strong->health, 4);
    ASSERT_EQ(weak->health, 2);
    ASSERT_TRUE(strong->ai && weak->ai);
    EXPECT_FALSE(strong->ai->settling);
    EXPECT_TRUE(weak->ai->settling);
}

}  // namespace
}  // namespace twd
