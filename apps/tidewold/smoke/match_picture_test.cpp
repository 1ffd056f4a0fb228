// A real match drawn with the game's generated art: the world put together at the art's own
// resolution and stretched once shows the same picture as the world drawn straight onto the
// screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "generation/generator.h"
#include "persistence/document.h"
#include "platform/files.h"
#include "platform/headless/headless_platform.h"
#include "platform/random.h"
#include "platform/sdl/sdl_canvas.h"
#include "platform/sdl/sdl_renderer.h"
#include "shell/app.h"
#include "world/map.h"

namespace twd {
namespace {

namespace fs = std::filesystem;

// A seeded 40×40 four-player match, a few seconds in, with fog and every player's territory.
struct SeededMatch {
    fs::path dir = fs::temp_directory_path() / ("tidewold-picture-" + std::to_string(::getpid()));
    std::unique_ptr<HeadlessPlatform> platform;
    std::unique_ptr<App> app;

    SeededMatch(int _width, int _height, float _dpi) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        Files::SetDataDir(dir.string());
        platform = std::make_unique<HeadlessPlatform>(Prefs((dir / "prefs.json").string()));
        platform->fake_device().screen_width = _width;
        platform->fake_device().screen_height = _height;
        platform->fake_device().dpi = _dpi;
        app = std::make_unique<App>(*platform);
    }
    ~SeededMatch() {
        app.reset();
        fs::remove_all(dir);
    }
    bool Start(std::string* _why) {
        if (!app->Startup(_why)) return false;
        app->FirstFrame();
        Random::Shared().Seed(5);
        Map doc;
        MapGenerator(doc).Generate(40, 40, 4);
        fs::path file = dir / "seeded.map";
        std::ofstream(file) << Document::Write(static_cast<const MapExport&>(doc));
        if (!app->MatchLoadPath(file.string(), _why)) return false;
        for (int i = 0; i < 240 && app->match.paused; ++i) {
            Frame();
            if (app->match.start_screen) app->match.Ready();  // the start screen's Play
        }
        if (app->match.paused) {
            *_why = "the match did not start";
            return false;
        }
        app->TerritoryToggle();
        for (int i = 0; i < 300; ++i) Frame();  // knights walk out, the fog lifts
        return true;
    }
    void Frame() {
        platform->BeginFrame();
        app->Update();
        platform->EndFrame();
    }
};

std::vector<Colour> Pixels(SdlCanvas& _canvas) {
    std::vector<Colour> out;
    out.reserve(static_cast<size_t>(_canvas.width()) * _canvas.height());
    for (int y = 0; y < _canvas.height(); ++y)
        for (int x = 0; x < _canvas.width(); ++x) out.push_back(_canvas.Pixel(x, y));
    return out;
}

std::vector<Colour> Picture(SdlCanvas& _canvas, const Scene& _scene, bool _composite) {
    _canvas.renderer().composite_world = _composite;
    _canvas.renderer().Draw(_scene);
    EXPECT_EQ(_canvas.renderer().composited, _composite);
    return Pixels(_canvas);
}

// Every node of the world on the art's pixel grid (1/16 of a tile): the world picture puts
// each node on that grid, where the screen puts it on the nearest screen pixel.
void SnapToArtGrid(Node& _node) {
    _node.position.x = std::round(_node.position.x * 16.0f) / 16.0f;
    _node.position.y = std::round(_node.position.y * 16.0f) / 16.0f;
    for (auto& child : _node.children()) SnapToArtGrid(*child);
}

struct View {
    int width, height;
    float dpi;
    float zoom;  // the camera's half height times this
    const char* what;
};

// How far a picture strays from another: pixels that differ and the largest step in a channel.
struct Difference {
    int pixels = 0, levels = 0;
};
Difference Compare(const std::vector<Colour>& _a, const std::vector<Colour>& _b) {
    Difference d;
    for (size_t i = 0; i < _a.size(); ++i) {
        if (_a[i] == _b[i]) continue;
        ++d.pixels;
        d.levels = std::max({d.levels, std::abs(_a[i].r - _b[i].r), std::abs(_a[i].g - _b[i].g),
                             std::abs(_a[i].b - _b[i].b)});
    }
    return d;
}

TEST(MatchPicture, TheWorldPictureShowsWhatDrawingOnTheScreenShows) {
    const View views[] = {
        {640, 360, 96.0f, 1.0f, "three screen pixels per art pixel, the game's usual view"},
        {512, 384, 96.0f, 1.0f, "4:3"},
        {640, 360, 220.0f, 1.0f, "a dense screen: six screen pixels per art pixel"},
        {640, 360, 96.0f, 1.5f, "two screen pixels per art pixel"},
    };
    for (const View& v : views) {
        SCOPED_TRACE(v.what);
        SeededMatch m(v.width, v.height, v.dpi);
        std::string why;
        ASSERT_TRUE(m.Start(&why)) << why;
        Scene& scene = m.platform->scene();
        SnapToArtGrid(scene.root());
        scene.camera.half_height *= v.zoom;
        scene.camera.position = {std::round(scene.camera.position.x), std::round(scene.camera.position.y)};
        SdlCanvas canvas(v.width, v.height);
        ASSERT_TRUE(canvas.ok());
        ASSERT_GT(canvas.renderer().LoadArt(Files::GeneratedDir()), 0);
        // The camera on a whole tile, and between screen pixels.
        for (Vec2 offset : {Vec2{0.0f, 0.0f}, Vec2{0.013f, 0.029f}, Vec2{-0.41f, 0.377f}}) {
            Vec2 keep = scene.camera.position;
            scene.camera.position.x += offset.x;
            scene.camera.position.y += offset.y;
            Difference d = Compare(Picture(canvas, scene, false), Picture(canvas, scene, true));
            // Where the screen's edges fall on art pixel edges, drawing on the screen stretched
            // the fog picture onto it blending as it went; SDL rounds that blend differently
            // from a blend without stretching (which it also used whenever the fog reached past
            // an edge). Half-transparent fog may differ there by one level.
            bool edges_on_art_pixels = v.zoom == 1.5f && offset.x == 0.0f;
            SCOPED_TRACE(testing::Message() << "camera offset " << offset.x << ", " << offset.y);
            if (edges_on_art_pixels) {
                EXPECT_LE(d.levels, 1);
            } else {
                EXPECT_EQ(d.pixels, 0);
            }
            scene.camera.position = keep;
        }
    }
}

// The menu's texts copied from their pictures show the glyphs drawn one by one, also at a
// screen size that stretches a font pixel over a pixel and a half, and while they fade.
TEST(MatchPicture, TextPicturesShowWhatGlyphsShow) {
    for (auto [w, h] : {std::pair{640, 360}, std::pair{1024, 768}}) {
        SeededMatch m(w, h, 96.0f);
        std::string why;
        ASSERT_TRUE(m.app->Startup(&why)) << why;
        m.app->FirstFrame();
        Random::Shared().Seed(5);
        m.app->LoadMenuMap();
        for (int i = 0; i < 120; ++i) m.Frame();
        SdlCanvas canvas(w, h);
        ASSERT_GT(canvas.renderer().LoadArt(Files::GeneratedDir()), 0);
        Scene& scene = m.platform->scene();
        for (uint8_t alpha : {uint8_t{255}, uint8_t{150}}) {
            scene.root().colour.a = alpha;
            canvas.renderer().cache_text = false;
            canvas.renderer().Draw(scene);
            auto glyphs = Pixels(canvas);
            canvas.renderer().cache_text = true;
            canvas.renderer().Draw(scene);
            EXPECT_EQ(Compare(glyphs, Pixels(canvas)).pixels, 0) << w << "x" << h << " alpha " << int{alpha};
        }
        size_t made = canvas.renderer().text_redraws;
        EXPECT_GT(made, 0u);
        canvas.renderer().Draw(scene);
        EXPECT_EQ(canvas.renderer().text_redraws, made);  // unchanged texts: pictures reused
    }
}

// The match's interface copied from stretched pictures shows what stretching its art onto
// the screen shows: at a scale of whole screen pixels per art pixel and at one between, on
// 16:9 and 4:3, opaque and fading.
TEST(MatchPicture, StretchedPicturesShowWhatStretchingShows) {
    for (auto [w, h] : {std::pair{640, 360}, std::pair{1024, 768}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        SeededMatch m(w, h, 96.0f);
        std::string why;
        ASSERT_TRUE(m.Start(&why)) << why;
        SdlCanvas canvas(w, h);
        ASSERT_GT(canvas.renderer().LoadArt(Files::GeneratedDir()), 0);
        Scene& scene = m.platform->scene();
        canvas.renderer().Draw(scene);  // first seen: drawn straight
        EXPECT_EQ(canvas.renderer().sprite_redraws, 0u);
        canvas.renderer().Draw(scene);  // seen again: pictures made
        size_t made = canvas.renderer().sprite_redraws;
        EXPECT_GT(made, 0u);
        for (uint8_t alpha : {uint8_t{255}, uint8_t{150}}) {
            SCOPED_TRACE(testing::Message() << "alpha " << int{alpha});
            scene.root().colour.a = alpha;
            canvas.renderer().cache_sprites = false;
            canvas.renderer().Draw(scene);
            auto stretched = Pixels(canvas);
            canvas.renderer().cache_sprites = true;
            canvas.renderer().Draw(scene);
            EXPECT_EQ(Compare(stretched, Pixels(canvas)).pixels, 0);
        }
        EXPECT_EQ(canvas.renderer().sprite_redraws, made);  // another tint: the same pictures
    }
}

}  // namespace
}  // namespace twd
