#include "editor/editor_tools.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "simulation/castle.h"
#include "simulation/helpers.h"
#include "simulation/knight.h"
#include "simulation/player.h"
#include "simulation/scenario.h"
#include "world/map.h"

namespace twd {
namespace {

using Result = EditorTools::Result;

// The tile as the editor sees it: ground, road, feature, pickup, castle, knight.
std::string Describe(const GameTile* _t) {
    std::string s = _t->land ? "land" : _t->deep ? "deep" : "sea";
    if (_t->road) s += " road";
    if (!_t->feature.empty()) s += " " + _t->feature.str();
    if (_t->collectable) s += " " + _t->collectable->name;
    if (_t->castle) s += " castle";
    if (_t->unit) s += " knight";
    return s;
}

// A 9 × 6 island. Tiles are named here by column and picture row (top row 0): row 1 holds
// (from column 1) land, forest, road, grass, loose wood, land and deep sea; player 0's
// castle stands at column 2 of row 3.
GameTile* At(Scenario& _s, int _x, int _row) {
    return _s.tile(_x, 5 - _row);
}

ScenarioOptions EditorMap() {
    ScenarioOptions o = test::Picture({
        "~~~~~~~~~",
        "~.T=gw.#~",
        "~.......~",
        "~.A....~~",
        "~.......~",
        "~~~~~~~~~",
    });
    o.players = {{0, 0}};
    o.local_player = -1;
    return o;
}

// The match as an editor visit sees it.
void EditorOn(Scenario& _s) {
    _s.match->editor = true;
    _s.match->ctx.ui->MenuSet("editor");
}

TEST(EditorTools, EachToolChangesTheTileAsItsTableSays) {
    struct Case {
        const char* tool;
        int x, y;
        Result result;
        const char* after;
    } cases[] = {
        {"land", 6, 1, Result::done, "sea"},
        {"land", 7, 3, Result::done, "land"},
        {"land", 7, 1, Result::done, "land"},  // deep sea is cleared first
        {"deep", 6, 1, Result::done, "deep"},
        {"deep", 7, 1, Result::done, "sea"},
        {"road", 1, 2, Result::done, "land road"},
        {"road", 3, 1, Result::done, "land"},
        {"clear", 2, 1, Result::done, "sea"},
        {"clear", 3, 1, Result::done, "sea"},
        {"loose-wood", 1, 2, Result::done, "land wood"},
        {"loose-wood", 5, 1, Result::done, "land"},  // the same pickup again takes it away
        {"loose-stone", 5, 1, Result::done, "land stone"},
        {"loose-stone", 2, 1, Result::done, "land stone"},  // a feature makes way
        {"chest", 7, 3, Result::done, "sea Chest"},
        {"village", 3, 1, Result::done, "land village"},  // its road goes
        {"village", 1, 2, Result::done, "land village"},
        {"grass", 4, 1, Result::done, "land"},  // the same feature again takes it away
        {"stone", 4, 1, Result::done, "land stone"},
        {"rock", 1, 2, Result::refused, "land"},
        {"rock", 7, 3, Result::done, "sea rock"},
        {"castle", 6, 4, Result::done, "land road castle"},
        {"castle", 7, 3, Result::refused, "sea"},
        {"castle", 3, 3, Result::refused, "land"},  // inside a castle's claim
        {"knight", 4, 1, Result::done, "land grass knight"},
        {"knight", 2, 1, Result::refused, "land wood"},
        {"knight", 2, 3, Result::refused, "land road castle"},
        {"clear", 2, 3, Result::refused, "land road castle"},
        {"land", 0, 2, Result::refused, "sea"},  // the outer ring
        {"castle", 8, 4, Result::refused, "sea"},
        {"more", 1, 2, Result::done, "land"},
        {"bridge", 1, 2, Result::unknown, "land"},
    };
    for (const Case& c : cases) {
        Scenario s(EditorMap());
        EditorOn(s);
        GameTile* t = At(s, c.x, c.y);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(EditorTools::Apply(*s.match, t, c.tool, 1), c.result)
            << c.tool << " at " << c.x << ":" << c.y;
        EXPECT_EQ(Describe(t), c.after) << c.tool << " at " << c.x << ":" << c.y;
    }
}

TEST(EditorTools, CastlesAndKnightsArePlacedForTheChosenColour) {
    Scenario s(EditorMap());
    EditorOn(s);
    Match& m = *s.match;
    ASSERT_EQ(m.players.size(), 1u);
    // Colour 2 has no player yet: one is added under the next id, in a team of its own.
    ASSERT_EQ(EditorTools::Apply(m, At(s, 6, 4), "castle", 2), Result::done);
    ASSERT_EQ(m.players.size(), 2u);
    Player* p = m.players[1].get();
    EXPECT_EQ(p->id, 1);
    EXPECT_EQ(p->colour_id, 2);
    EXPECT_EQ(p->team_id, 1);
    EXPECT_EQ(At(s, 6, 4)->castle->player, p);
    // A knight of the same colour joins that player; one of colour 0 joins the first.
    ASSERT_EQ(EditorTools::Apply(m, At(s, 1, 2), "knight", 2), Result::done);
    EXPECT_EQ(At(s, 1, 2)->unit->player, p);
    ASSERT_EQ(EditorTools::Apply(m, At(s, 3, 2), "knight", 0), Result::done);
    EXPECT_EQ(At(s, 3, 2)->unit->player, m.players[0].get());
    EXPECT_EQ(m.players.size(), 2u);
}

TEST(EditorTools, TappedKnightsStepTheirHealthAndClearRemovesThem) {
    Scenario s(EditorMap());
    EditorOn(s);
    Match& m = *s.match;
    ASSERT_EQ(EditorTools::Apply(m, At(s, 1, 2), "knight", 0), Result::done);
    Knight* k = At(s, 1, 2)->unit;
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(EditorTools::KnightTap(m, k, "knight"));
        seen.push_back(k->health);
    }
    EXPECT_EQ(seen, (std::vector<int>{2, 3, 4, 1, 2}));
    EXPECT_FALSE(EditorTools::KnightTap(m, k, "land"));
    EXPECT_TRUE(EditorTools::KnightTap(m, k, "clear"));
    s.Step(2);
    EXPECT_EQ(At(s, 1, 2)->unit, nullptr);
    Castle* c = At(s, 2, 3)->castle;
    EXPECT_FALSE(EditorTools::CastleTap(m, c, "land"));
    EXPECT_TRUE(EditorTools::CastleTap(m, c, "clear"));
    EXPECT_EQ(At(s, 2, 3)->castle, nullptr);
}

TEST(EditorTools, AGeneratedMapSeatsEveryCastleOwner) {
    Map map;
    EditorTools::Generate(map, 30, 30);
    EXPECT_FALSE(map.fog);
    EXPECT_EQ(map.cam_start_x, 15);
    ASSERT_EQ(map.obj_players.size(), 4u);
    ASSERT_FALSE(map.obj_castles.empty());
    for (const CastleExport& c : map.obj_castles) {
        const bool seated = std::any_of(map.obj_players.begin(), map.obj_players.end(),
                                        [&](const PlayerExport& _p) { return _p.id == c.player_id; });
        EXPECT_TRUE(seated) << "castle at " << c.x << ":" << c.y;
    }
}

}  // namespace
}  // namespace twd
