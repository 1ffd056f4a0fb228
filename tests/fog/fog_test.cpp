#include <gtest/gtest.h>

#include <memory>

#include "drawing/piece.h"
#include "shell/match_drawing.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/player.h"
#include "simulation/scenario.h"
#include "support/recording_seams.h"
#include "world/layers.h"
#include "world/map.h"

using namespace twd;

namespace {

// A scenario drawn by the real drawing code, with every tile undiscovered and fogged, and
// players 0 (the viewer) and 2 on team 0, player 1 on team 1. Units are added afterwards.
struct FogWorld {
    std::unique_ptr<test::RecordedScenario> s;
    MatchDrawing draw;

    explicit FogWorld(std::vector<std::string> _picture, bool _fog = true) {
        ScenarioOptions o;
        o.picture = std::move(_picture);
        o.fog = _fog;
        o.players = {ScenarioPlayer{0, 0}, ScenarioPlayer{1, 1}, ScenarioPlayer{2, 0}};
        s = std::make_unique<test::RecordedScenario>(o);
        draw.Attach(s->match.get());
        s->match->ctx.draw = &draw;
        for (GameTile* t : map().TilesInOrder()) {
            t->discovered = false;
            t->fog = map().fog;
            draw.FogPaint(t);
        }
        for (GameTile* t : map().TilesInOrder()) draw.FogUpdate(t);
    }
    Map& map() { return *s->match->map; }
    GameTile* tile(int _x, int _y) { return s->tile(_x, _y); }
    bool InView(int _x, int _y) { return !tile(_x, _y)->fog; }
    const TileCell* Fog(int _x, int _y) { return s->scene.Layer(layers::kFog).Get(_x, _y); }
    const TileCell* Hidden(int _x, int _y) { return s->scene.Layer(layers::kHidden).Get(_x, _y); }
    // Tiles in view, as a picture like the map's: '+' in view, '-' fogged.
    std::vector<std::string> View() {
        std::vector<std::string> rows;
        for (int y = map().height - 1; y >= 0; --y) {
            std::string row;
            for (int x = 0; x < map().width; ++x) row += InView(x, y) ? '+' : '-';
            rows.push_back(row);
        }
        return rows;
    }
};

const std::vector<std::string> kField = {
    ".........", ".........", ".........", ".........", ".........", ".........", ".........",
};

}  // namespace

TEST(Fog, OwnAndAllyKnightsSeeTheirBlock) {
    FogWorld w(kField);
    w.s->KnightAdd(0, 2, 3);
    // Only the viewer's own knights report their moves; an ally's block is seen when checked.
    w.s->KnightAdd(2, 6, 3);
    for (int x = 5; x <= 7; ++x)
        for (int y = 2; y <= 4; ++y) w.draw.FogCheck(w.tile(x, y));
    w.s->Step();
    EXPECT_EQ(w.View(), (std::vector<std::string>{
                            "---------",
                            "---------",
                            "-+++-+++-",
                            "-+++-+++-",
                            "-+++-+++-",
                            "---------",
                            "---------",
                        }));
    EXPECT_TRUE(w.tile(1, 2)->discovered);
}

TEST(Fog, EnemiesRevealNothingAndStayHidden) {
    FogWorld w(kField);
    Knight* enemy = w.s->KnightAdd(1, 6, 3);
    w.draw.VisibilityCheck(enemy);
    w.s->Step(30);
    EXPECT_FALSE(w.InView(6, 3));
    EXPECT_EQ(enemy->alpha_target, 0.0f);
    EXPECT_EQ(enemy->sprite_renderer->colour.a, 0);
}

TEST(Fog, BattleWithTheViewersTeamShowsTheFighter) {
    FogWorld w(kField);
    Castle* own = w.s->CastleAdd(0, 1, 1);
    Knight* enemy = w.s->KnightAdd(1, 7, 5);
    w.s->Step();
    ASSERT_FALSE(w.InView(7, 5));
    // Fighting a castle of the viewer's team shows the fighter's own tile only.
    enemy->battle = true;
    enemy->battle_other = own;
    w.draw.FogCheck(w.tile(7, 5));
    for (GameTile* n : w.tile(7, 5)->neighbours) w.draw.FogCheck(n);
    EXPECT_TRUE(w.InView(7, 5));
    EXPECT_FALSE(w.InView(7, 4));
    EXPECT_EQ(enemy->alpha_target, 1.0f);
    // Fighting a knight of the viewer's team also lights the tiles around it.
    Knight* mine = w.s->KnightAdd(0, 4, 1);
    enemy->battle_other = mine;
    w.draw.FogCheck(w.tile(7, 4));
    EXPECT_TRUE(w.InView(7, 4));
}

TEST(Fog, VillagesAndClaimsOfTheTeamStayInView) {
    FogWorld w({
        ".........",
        ".........",
        "......V..",
        ".........",
        ".........",
    });
    w.s->CastleAdd(2, 2, 2);
    w.tile(6, 2)->VillageSwitch(w.s->player(2));
    w.s->Step();
    // The ally's territory: the castle's tile, its neighbours and two steps on the axes.
    EXPECT_EQ(w.View(), (std::vector<std::string>{
                            "---------",
                            "-+++-----",
                            "-++++-+--",
                            "-+++-----",
                            "---------",
                        }));
    // An enemy's village or territory is no view.
    w.tile(6, 2)->VillageSwitch(w.s->player(1));
    EXPECT_FALSE(w.InView(6, 2));
}

TEST(Fog, DiscoveredTilesStayDiscoveredUnderFog) {
    FogWorld w(kField);
    Knight* k = w.s->KnightAdd(0, 1, 3);
    w.s->Step();
    ASSERT_TRUE(k->SetTarget(Coord(7, 3)));
    ASSERT_TRUE(w.s->StepUntil([&] { return k->coord.x == 7 && !k->moving; }, 3000));
    w.s->Step(2);
    EXPECT_FALSE(w.InView(1, 3));
    EXPECT_TRUE(w.tile(1, 3)->discovered);
    EXPECT_TRUE(w.InView(6, 3));
    EXPECT_TRUE(w.InView(8, 4));
    // A seen tile under fog carries the veil, never the undiscovered cover.
    ASSERT_NE(w.Fog(1, 3), nullptr);
    EXPECT_EQ(w.Fog(1, 3)->piece, 0);
    EXPECT_EQ(w.Hidden(1, 3), nullptr);
}

TEST(Fog, RemovingAKnightKeepsWhatAFriendStillSees) {
    FogWorld w(kField);
    Knight* leaving = w.s->KnightAdd(0, 2, 3);
    w.s->KnightAdd(0, 4, 3);
    w.s->Step();
    leaving->Terminate(0);
    w.s->Step(3);
    EXPECT_EQ(w.View(), (std::vector<std::string>{
                            "---------",
                            "---------",
                            "---+++---",
                            "---+++---",
                            "---+++---",
                            "---------",
                            "---------",
                        }));
}

TEST(Fog, OverlayEdgesAroundAKnight) {
    FogWorld w(kField);
    w.s->KnightAdd(0, 4, 3);
    w.s->Step(2);
    // Two to the right: the left side is in view, so the left half of the fog is gone.
    const TileCell* right = w.Fog(6, 3);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->piece, 3);
    EXPECT_EQ(right->rotation, draw::QuarterTurnsCcw(90));
    // Up and to the right, only the lower-left corner touches the view.
    const TileCell* corner = w.Fog(6, 5);
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->piece, 1);
    EXPECT_EQ(corner->rotation, draw::QuarterTurnsCcw(270));
    EXPECT_EQ(w.Fog(5, 3), nullptr);
    // Three to the right the undiscovered cover starts, fading towards the seen tiles.
    const TileCell* cover = w.Hidden(7, 3);
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->piece, 3);
    EXPECT_EQ(w.Hidden(6, 3), nullptr);
    ASSERT_NE(w.Hidden(0, 0), nullptr);
    EXPECT_EQ(w.Hidden(0, 0)->piece, 0);
}

TEST(Fog, MapWithoutFogNeverFogs) {
    FogWorld w(kField, false);
    Knight* enemy = w.s->KnightAdd(1, 7, 5);
    w.s->KnightAdd(0, 1, 1);
    w.s->Step(30);
    for (GameTile* t : w.map().TilesInOrder()) EXPECT_FALSE(t->fog) << t->coord.text();
    EXPECT_EQ(w.s->scene.Layer(layers::kFog).size(), 0u);
    EXPECT_EQ(enemy->sprite_renderer->colour.a, 255);
}

TEST(Visibility, LongGrassHidesFromTheEnemyAndVeilsTheOwnSide) {
    FogWorld w({
        ".....",
        ".LL..",
        ".....",
    });
    Knight* mine = w.s->KnightAdd(0, 1, 1);
    Knight* enemy = w.s->KnightAdd(1, 2, 1);
    w.s->Step(60);
    EXPECT_TRUE(w.InView(2, 1));
    EXPECT_EQ(mine->alpha_target, 0.8f);
    EXPECT_EQ(mine->sprite_renderer->colour.a, 204);
    // The markings stay opaque.
    ASSERT_NE(mine->icon_flag, nullptr);
    EXPECT_EQ(mine->icon_flag->colour.a, 255);
    EXPECT_EQ(enemy->alpha_target, 0.0f);
    // Fighting shows both.
    mine->battle = enemy->battle = true;
    mine->battle_other = enemy;
    enemy->battle_other = mine;
    w.draw.VisibilityCheck(mine);
    w.draw.VisibilityCheck(enemy);
    EXPECT_EQ(mine->alpha_target, 1.0f);
    EXPECT_EQ(enemy->alpha_target, 1.0f);
}

TEST(Visibility, MarkingsOfAVeiledKnightFadeOutFromTheVeil) {
    FogWorld w({
        ".....",
        ".LL..",
        ".....",
    });
    Knight* mine = w.s->KnightAdd(0, 1, 1);
    w.s->Step(60);
    ASSERT_EQ(mine->sprite_renderer->colour.a, 204);
    ASSERT_EQ(mine->icon_flag->colour.a, 255);
    w.draw.fog.SetVisibility(mine, "hidden");
    w.draw.fog.VisibilityUpdate(mine, true);
    const float t = mine->alpha_progress / mine->alpha_out_duration;
    ASSERT_GT(t, 0.0f);
    ASSERT_LT(t, 1.0f);
    // Body and markings both leave from the veil's 0.8, not the markings from 1.
    const int want = static_cast<int>((0.8f - 0.8f * t) * 255.0f);
    EXPECT_NEAR(mine->sprite_renderer->colour.a, want, 1);
    EXPECT_NEAR(mine->icon_flag->colour.a, want, 1);
}

TEST(Visibility, CamVisibleAsksScreenFogAndDiscovery) {
    FogWorld w(kField);
    w.s->KnightAdd(0, 2, 3);
    w.s->Step();
    w.s->cam.view_x0 = 0, w.s->cam.view_x1 = 5, w.s->cam.view_y0 = 0, w.s->cam.view_y1 = 7;
    struct Case {
        Vec3 at;
        bool fog, discovered, want;
    } cases[] = {
        {{2.5f, 3.5f, 0}, true, false, true},  {{7.5f, 3.5f, 0}, false, false, false},
        {{4.5f, 6.5f, 0}, false, false, true}, {{4.5f, 6.5f, 0}, true, false, false},
        {{4.5f, 6.5f, 0}, false, true, false}, {{3.5f, 4.5f, 0}, true, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(w.draw.fog.CamVisible(c.at, c.fog, c.discovered), c.want) << c.at.x << "," << c.at.y;
}
