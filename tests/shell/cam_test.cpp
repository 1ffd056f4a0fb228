/*
 * Drives a Cam by hand against a Camera, a Clock and a small map, and checks what single frames do
 * to them. Settings go into cam.env, Start and Configure turn them into a view, and Update then
 * applies resizes, movement and zoom to the shared Camera. Where time matters, a test ticks the
 * clock first and calls Update after. At multiplier 1 a world unit is 48 pixels, which gives
 * expected sizes such as 720 / 48 / 2 = 7.5.
 */
#include "shell/cam.h"

#include <gtest/gtest.h>

#include "world/map.h"

namespace twd {
namespace {

struct CamFixture : ::testing::Test {
    Camera camera;
    Clock clock;
    Map map;
    Cam cam{&camera, &clock};
    void SetUp() override {
        map.width = 30;
        map.height = 20;
        cam.env.map = &map;
        cam.Start();
        cam.Configure(false);
    }
};

TEST_F(CamFixture, MultiplierFollowsDensityAndScreenClass) {
    struct Case {
        float dpi;
        int w, h;
        float mult;
    } cases[] = {{96, 1280, 720, 1},
                 {201, 1280, 720, 2},
                 {300, 1920, 1080, 2.5f},
                 {300, 1280, 720, 2},
                 {450, 1280, 720, 3}};
    for (auto& c : cases) {
        Cam k(&camera, &clock);
        // Density and size must be in env before Start, which works out screen_multiplier. At 300
        // dpi the screen size decides: 1920 by 1080 gives 2.5, 1280 by 720 gives 2.
        k.env.dpi = c.dpi;
        k.env.screen_width = c.w;
        k.env.screen_height = c.h;
        k.Start();
        EXPECT_FLOAT_EQ(k.screen_multiplier, c.mult) << c.dpi << " " << c.h;
    }
}

TEST_F(CamFixture, ResizeReconfiguresOnNextFrame) {
    EXPECT_FLOAT_EQ(camera.half_height, 720.0f / 48 / 2);
    // Just env changes here; Update notices the new size and takes half_height from 7.5 to about
    // 13.9 without a Configure call.
    cam.env.screen_width = 750;
    cam.env.screen_height = 1334;
    cam.Update();
    EXPECT_EQ(cam.last_height, 1334);
    EXPECT_FLOAT_EQ(camera.half_height, 1334.0f / 48 / 2);
    EXPECT_FALSE(cam.landscape());
    EXPECT_TRUE(cam.small_screen());
}

TEST_F(CamFixture, TargetRoundsToFiftiethsAndClampsUnlessIgnored) {
    cam.TargetSet({3.013f, 4.009f, 0}, false);
    EXPECT_FLOAT_EQ(cam.pos_target.x, 3.02f);  // 150.65 rounds to 151
    EXPECT_FLOAT_EQ(cam.pos_target.y, 4.0f);   // 200.45 rounds to 200
    cam.TargetSet({-5, 99, 0}, false);
    EXPECT_FLOAT_EQ(cam.pos_target.x, 0);
    EXPECT_FLOAT_EQ(cam.pos_target.y, 20);
    cam.TargetSet({-5, 99, 0}, true);
    EXPECT_FLOAT_EQ(cam.pos_target.x, -5);
    EXPECT_FLOAT_EQ(cam.pos_target.y, 99);
}

TEST_F(CamFixture, StepsTowardsTargetAtFixedSpeed) {
    cam.TargetSet({10, 0, 0}, false);
    cam.Update();
    EXPECT_FLOAT_EQ(camera.position.x, 1);
    bool allowed = false;
    cam.hooks.drag_allowed = [&](bool _a) { allowed = _a; };
    cam.SmoothMove({10, 0, 0});
    // A plain target moves the camera 1 unit per Update, a smooth one 0.25, hence 1.25. The
    // remaining 8.75 units need 35 more Updates, so 100 leave ample room for the move to end and
    // report through drag_allowed.
    cam.Update();
    EXPECT_FLOAT_EQ(camera.position.x, 1.25f);
    for (int i = 0; i < 100; ++i) cam.Update();
    EXPECT_FALSE(cam.smooth_move);
    EXPECT_TRUE(allowed);
}

TEST_F(CamFixture, ZoomAnimatesDisplayedLevelBothWays) {
    clock.Tick(1.0);
    cam.ZoomSet(2, cam.position());
    clock.Tick(0.125);
    cam.Update();
    EXPECT_GT(cam.zoom_level, 1.0f);
    EXPECT_LT(cam.zoom_level, 2.0f);
    clock.Tick(0.2);
    cam.Update();
    EXPECT_FLOAT_EQ(cam.zoom_level, 2);
    EXPECT_FLOAT_EQ(camera.half_height, 720.0f / 48);  // twice the view: tiles half as tall
    cam.ZoomSet(1, cam.position());
    clock.Tick(0.05);
    cam.Update();
    EXPECT_GT(cam.zoom_level, 1.5f);  // starts from 2 going down
    clock.Tick(0.3);
    cam.Update();
    EXPECT_FLOAT_EQ(cam.zoom_level, 1);
    EXPECT_EQ(cam.zoom_start, -1);
}

TEST_F(CamFixture, ViewportIsTheScreenRectangleInWorld) {
    camera.position = {10, 8};
    cam.ViewportGet();
    EXPECT_FLOAT_EQ(cam.viewport_top - cam.viewport_bottom, 15);
    EXPECT_FLOAT_EQ(cam.viewport_right - cam.viewport_left, 1280.0f / 48);
    EXPECT_TRUE(cam.InViewport(10, 8));
    EXPECT_FALSE(cam.InViewport(10, cam.viewport_top));
}

TEST_F(CamFixture, VisibleHonoursViewportFogAndDiscovery) {
    map.fog = true;
    // The last argument marks the tile as discovered. The tile at 6 is discovered but fogged, so
    // it fails when fog is checked and passes when only discovery is; the one at 7 fails the
    // discovery check.
    GameTile* seen = map.TileAdd({5, 5}, true, false, true);
    GameTile* fogged = map.TileAdd({6, 5}, true, false, true);
    GameTile* hidden = map.TileAdd({7, 5}, true, false, false);
    seen->fog = false;
    fogged->fog = true;
    hidden->fog = true;
    camera.position = {6, 5};
    cam.ViewportGet();
    struct Case {
        Vec3 pos;
        bool fog, disc, visible;
    } cases[] = {
        {{5.5f, 5.5f, 0}, false, false, true}, {{5.5f, 5.5f, 0}, true, false, true},
        {{6.5f, 5.5f, 0}, true, false, false}, {{6.5f, 5.5f, 0}, false, true, true},
        {{7.5f, 5.5f, 0}, false, true, false}, {{7.5f, 5.5f, 0}, true, true, false},
        {{9.5f, 9.5f, 0}, true, false, false},  // no tile there
        {{60, 5, 0}, false, false, false},      // off screen
    };
    for (auto& c : cases)
        EXPECT_EQ(cam.Visible(c.pos, c.fog, c.disc), c.visible) << c.pos.x << " " << c.fog << c.disc;
    // With fog off for the whole map, the fogged tile is visible even when the fog check is asked
    // for.
    map.fog = false;
    EXPECT_TRUE(cam.Visible({6.5f, 5.5f, 0}, true, false));
}

}  // namespace
}  // namespace twd
