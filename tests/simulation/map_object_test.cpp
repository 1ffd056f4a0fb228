/*
 * Checks how knights and castles show their health pips and battle marker. Each test builds a
 * small map from text rows, changes health, farming or battle state on an object, then reads back
 * which pips are active and their place and colour. HealthSet is what lays the pips out, so the
 * tests call it after changing a flag such as farming.
 */
#include <gtest/gtest.h>

#include "helpers.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/player.h"
#include "simulation/scenario.h"

namespace twd {
namespace {

using test::Picture;

// Collects the x of the active pips in index order, so one comparison checks both how many show
// and where.
std::vector<float> ShownX(MapObject* _o) {
    std::vector<float> xs;
    for (int i = 1; i <= 4; ++i)
        if (_o->Pip(i)->active) xs.push_back(_o->Pip(i)->position.x);
    return xs;
}

TEST(MapObject, PipLayoutFollowsTheTotal) {
    Scenario s(Picture({"~~~~~~", "~.a.A~", "~~~~~~"}));
    Knight* k = s.knight(2, 1);
    // Pips stand 0.25 apart, centred on 0.5: with three, the first is at 0.5 - 0.25 = 0.25.
    const std::vector<std::vector<float>> layouts = {
        {0.5f}, {0.375f, 0.625f}, {0.25f, 0.5f, 0.75f}, {0.125f, 0.375f, 0.625f, 0.875f}};
    for (int h = 1; h <= 4; ++h) {
        k->HealthSet(h);
        EXPECT_EQ(ShownX(k), layouts[static_cast<size_t>(h - 1)]) << h;
    }
    Castle* c = s.castle(4, 1);
    c->HealthSet(2);
    // A castle centres its row on 0 rather than 0.5, so two pips lie 0.125 to each side.
    EXPECT_EQ(ShownX(c), (std::vector<float>{-0.125f, 0.125f}));
    EXPECT_FLOAT_EQ(c->health_1->position.y, -0.5f);
    EXPECT_FLOAT_EQ(k->health_1->position.y, 0);
}

TEST(MapObject, BonusMakesAFourthPipAndHealthFourDropsIt) {
    Scenario s(Picture({"~~~~~", "~.H.~", "~~~~~"}));
    Knight* k = s.KnightAdd(0, 2, 1, 3);
    ASSERT_TRUE(k->health_bonus);
    EXPECT_EQ(ShownX(k).size(), 4u);
    // The bonus pip takes the owner's colour out of battle.
    EXPECT_EQ(k->health_4_colour, PaletteColour(s.player(0)->colour_id));
    EXPECT_EQ(k->health_1_colour, (Colour{255, 255, 255, 255}));
    // Still four pips, but now all four are plain health, so the bonus flag must go.
    k->HealthSet(4);
    EXPECT_FALSE(k->health_bonus);
    EXPECT_EQ(ShownX(k).size(), 4u);
}

TEST(MapObject, FarmingHidesThePipsAndBattleColoursThem) {
    // Rows count up from the bottom: 'a' in the third of four rows is at y = 1, 'b' above it at y
    // = 2.
    Scenario s(Picture({"~~~~~~", "~A.b.~", "~a...~", "~~~~~~"}, {{0, 0, "player", 0, 9}, {1, 1}}));
    Knight* k = s.knight(1, 1);
    k->farming = true;
    k->HealthSet(2);
    EXPECT_TRUE(ShownX(k).empty());
    k->farming = false;
    Knight* e = s.knight(3, 2);
    e->BattleStart(k);
    EXPECT_EQ(k->health_1_colour, PaletteColour(s.player(0)->colour_id));
    EXPECT_FLOAT_EQ(e->health_1->position.y, -0.2f);  // the attacker's pips sit lower
    // A single pip sits at 0.5; the battle offset is taken off that.
    EXPECT_FLOAT_EQ(e->health_1->position.x, 0.5f - e->battle_offset.x);
}

TEST(MapObject, BattleMarkerHidesBothFlagsUntilRemoved) {
    Scenario s(Picture({"~~~~~~", "~.ab.~", "~~~~~~"}));
    Knight* a = s.knight(2, 1);
    Knight* b = s.knight(3, 1);
    a->BattleIndicator(true, b);
    ASSERT_NE(a->battle_indicator, nullptr);
    EXPECT_FLOAT_EQ(a->battle_indicator->position.x, 3.5f);
    EXPECT_FLOAT_EQ(a->battle_indicator->position.y, 2.1f);
    EXPECT_NE(a->battle_indicator_a, nullptr);
    EXPECT_FALSE(a->icon_flag->active);
    EXPECT_FALSE(b->icon_flag->active);
    // The call on one knight also brings back the other's flag, so it needs the same partner that
    // was passed when the marker was made.
    a->BattleIndicator(false, b);
    EXPECT_EQ(a->battle_indicator, nullptr);
    EXPECT_TRUE(a->icon_flag->active);
    EXPECT_TRUE(b->icon_flag->active);
}

}  // namespace
}  // namespace twd
