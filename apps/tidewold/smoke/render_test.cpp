// What the renderer puts on screen, read back from a software canvas: the camera maps a
// tile to 16 × 16 pixels here, so one art pixel is one screen pixel.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/scene.h"
#include "platform/sdl/sdl_canvas.h"
#include "platform/sdl/sdl_renderer.h"

namespace twd {
namespace {

constexpr int kW = 160, kH = 96;
const Colour kBackground{10, 20, 30, 255};

struct Fixture {
    SdlCanvas canvas{kW, kH};
    Scene scene;
    Fixture() {
        canvas.renderer().LoadArt(TIDEWOLD_SMOKE_ART);
        scene.camera.position = {5, 3};
        scene.camera.half_height = 3;  // 96 px high: 16 px per tile
        scene.camera.background = kBackground;
    }
    // Screen pixel of art pixel (u, v) of the tile at (x, y); v counts down from the tile's top.
    static std::pair<int, int> At(int _x, int _y, int _u, int _v) {
        return {(_x - 5) * 16 + 80 + _u, 48 - (_y - 2) * 16 + _v};
    }
    std::vector<Colour> Tile(int _x, int _y) {
        canvas.renderer().Draw(scene);
        std::vector<Colour> out;
        for (int v = 0; v < 16; ++v)
            for (int u = 0; u < 16; ++u) {
                auto [sx, sy] = At(_x, _y, u, v);
                out.push_back(canvas.Pixel(sx, sy));
            }
        return out;
    }
    std::vector<Colour> Screen() {
        canvas.renderer().Draw(scene);
        std::vector<Colour> out;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) out.push_back(canvas.Pixel(x, y));
        return out;
    }
};

TEST(SdlRenderer, ArtLoads) {
    Fixture f;
    ASSERT_TRUE(f.canvas.ok());
    EXPECT_TRUE(f.canvas.renderer().HasSprite("land-0"));
    EXPECT_TRUE(f.canvas.renderer().HasSprite("dot-0"));
}

// Quarter turns counter-clockwise and mirrors, as where each drawn pixel comes from.
struct TransformCase {
    int rotation;
    bool mirror_x, mirror_y;
    std::function<std::pair<int, int>(int, int)> source;  // drawn (x, y) -> plain (u, v)
};

TEST(SdlRenderer, CellTransformsTurnAndMirrorTheArt) {
    const TransformCase cases[] = {
        {0, false, false,
         [](int _x, int _y) {
             return std::pair{_x, _y};
         }},
        {1, false, false,
         [](int _x, int _y) {
             return std::pair{15 - _y, _x};
         }},
        {2, false, false,
         [](int _x, int _y) {
             return std::pair{15 - _x, 15 - _y};
         }},
        {3, false, false,
         [](int _x, int _y) {
             return std::pair{_y, 15 - _x};
         }},
        {0, true, false,
         [](int _x, int _y) {
             return std::pair{15 - _x, _y};
         }},
        {0, false, true,
         [](int _x, int _y) {
             return std::pair{_x, 15 - _y};
         }},
        // Mirrored first, then turned.
        {1, true, false,
         [](int _x, int _y) {
             return std::pair{_y, _x};
         }},
    };
    for (bool cached : {true, false}) {
        Fixture f;
        f.canvas.renderer().cache_layers = cached;
        f.scene.Layer("sea").Set(5, 2, "land", 0);
        auto plain = f.Tile(5, 2);
        for (auto& c : cases) {
            f.scene.Layer("sea").SetTransform(5, 2, c.rotation, c.mirror_x, c.mirror_y);
            auto drawn = f.Tile(5, 2);
            int wrong = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    auto [u, v] = c.source(x, y);
                    if (!(drawn[y * 16 + x] == plain[v * 16 + u])) ++wrong;
                }
            EXPECT_EQ(wrong, 0) << "rotation " << c.rotation << " mirror " << c.mirror_x << c.mirror_y
                                << " cached " << cached;
        }
    }
}

// Pivots count from the frame's bottom-left corner, y up, and land on the node's position;
// a tile cell puts it on the cell's bottom-left corner.
TEST(SdlRenderer, PivotsLandOnThePosition) {
    Fixture f;
    f.scene.Layer("land").Set(5, 2, "land", 0);
    auto as_cell = f.Tile(5, 2);
    f.scene.Layer("land").ClearAll();
    Node* piece = f.scene.root().AddChild("piece");
    piece->sprite.name = "land-0";  // pivot (0, 0)
    piece->position = {5, 2, 0};
    EXPECT_EQ(f.Tile(5, 2), as_cell);

    piece->sprite.name = "dot-0";  // pivot (8, 8): its red middle sits on the point (5, 2)
    f.canvas.renderer().Draw(f.scene);
    auto [x, y] = Fixture::At(5, 2, 0, 16);  // the tile's bottom-left corner on screen
    const Colour red{220, 40, 40, 255};
    for (auto [dx, dy] : {std::pair{-2, -2}, {1, -2}, {-2, 1}, {1, 1}})
        EXPECT_EQ(f.canvas.Pixel(x + dx, y + dy), red);
    EXPECT_NE(f.canvas.Pixel(x + 2, y + 2), red);
}

TEST(SdlRenderer, SmallerZDrawsOnTop) {
    struct Case {
        float node_z;
        bool dot_seen;
    } cases[] = {{7.0f, true}, {9.0f, false}, {8.0f - 1e-3f, true}, {20.0f, false}};
    for (auto c : cases) {
        Fixture f;
        Tilemap& land = f.scene.Layer("land");
        land.z = 8;
        land.Set(5, 2, "land", 0);
        Tilemap& sea = f.scene.Layer("sea");
        sea.z = 10;
        sea.Set(5, 2, "sea", 0);
        Node* dot = f.scene.root().AddChild("dot");
        dot->sprite.name = "dot-0";
        dot->position = {5.5f, 2.5f, c.node_z};
        auto tile = f.Tile(5, 2);
        Colour centre = tile[8 * 16 + 8];
        EXPECT_EQ(centre == (Colour{220, 40, 40, 255}), c.dot_seen) << c.node_z;
        // The dot's see-through border shows the land, never the sea beneath it.
        EXPECT_EQ(tile[1 * 16 + 1], f.Tile(5, 2)[1 * 16 + 1]);
    }
}

TEST(SdlRenderer, TintsFadesAndHiddenThings) {
    Fixture f;
    f.scene.Layer("land").Set(5, 2, "land", 0);
    Colour plain = f.Tile(5, 2)[8 * 16 + 8];
    f.scene.Layer("land").SetColour(5, 2, Colour{255, 0, 0, 255});
    Colour tinted = f.Tile(5, 2)[8 * 16 + 8];
    EXPECT_EQ(tinted, (Colour{plain.r, 0, 0, 255}));

    Node* dot = f.scene.root().AddChild("dot");
    dot->sprite.name = "dot-0";
    dot->position = {5.5f, 2.5f, -1.0f};
    dot->colour = Colour{255, 255, 255, 128};
    Colour half = f.Tile(5, 2)[8 * 16 + 8];
    EXPECT_NEAR(half.r, (220 + tinted.r) / 2, 2);
    EXPECT_NEAR(half.g, 40 / 2, 2);

    dot->colour.a = 0;
    EXPECT_EQ(f.Tile(5, 2)[8 * 16 + 8], tinted);
    dot->colour.a = 255;
    f.scene.root().active = false;  // an inactive ancestor hides the node
    EXPECT_EQ(f.Tile(5, 2)[8 * 16 + 8], tinted);

    f.scene.Layer("land").visible = false;
    EXPECT_EQ(f.Tile(5, 2)[8 * 16 + 8], kBackground);
    f.scene.Layer("land").visible = true;
    f.scene.Layer("land").Set(5, 2, "nothing", 3);  // no such sprite: nothing drawn, no harm
    EXPECT_EQ(f.Tile(5, 2)[8 * 16 + 8], kBackground);
}

// Text of size 1 with the camera at 16 px per tile: one font pixel is one screen pixel.
TEST(SdlRenderer, TextPicksGlyphsFromTheFonts) {
    Fixture f;
    Node* label = f.scene.root().AddChild("label");
    label->has_text = true;
    label->colour = Colour{250, 200, 0, 255};
    label->position = {5, 3, 0};  // the screen centre: (80, 48)
    auto lit = [&](int _x0, int _y0, int _x1, int _y1) {
        f.canvas.renderer().Draw(f.scene);
        int n = 0;
        for (int y = _y0; y < _y1; ++y)
            for (int x = _x0; x < _x1; ++x) n += f.canvas.Pixel(x, y) == label->colour;
        return n;
    };
    label->text.value = "A";  // 6 wide, 12 high, centred: its 5 × 12 block starts at (77, 42)
    EXPECT_EQ(lit(0, 0, kW, kH), 60);
    EXPECT_EQ(lit(77, 42, 82, 54), 60);
    label->text.value = "AA\nA";
    label->text.align = -1;
    EXPECT_EQ(lit(0, 0, kW, kH), 180);
    EXPECT_EQ(lit(74, 36, 79, 48), 60);  // first line starts at the block's left
    EXPECT_EQ(lit(74, 48, 79, 60), 60);  // second line, left aligned under it
    label->text.value = "";
    EXPECT_EQ(lit(0, 0, kW, kH), 0);

    if (FindJapaneseFont().empty()) GTEST_SKIP() << "DotGothic16 is not installed";
    label->text.align = 0;
    label->text.value = "\u3042";  // not in the pixel font: drawn with DotGothic16
    EXPECT_GT(lit(0, 0, kW, kH), 10);
    label->text.font = "dotgothic16";
    label->text.value = "A";  // DotGothic16 has its own A, unlike the solid block
    EXPECT_LT(lit(0, 0, kW, kH), 60);
    EXPECT_GT(lit(0, 0, kW, kH), 5);
}

// The cached layer picture must show exactly what drawing every cell shows, also after
// cells change between frames.
TEST(SdlRenderer, LayerPictureMatchesDrawingEveryCell) {
    auto build = [](Scene& _s) {
        Tilemap& sea = _s.Layer("sea");
        sea.z = 10;
        Tilemap& land = _s.Layer("land");
        land.z = 8;
        for (int x = -2; x < 14; ++x)
            for (int y = -2; y < 9; ++y) {
                sea.Set(x, y, "sea", 0);
                if ((x * 3 + y) % 4 == 0) land.Set(x, y, "land", 0);
                if ((x + y) % 5 == 0) land.SetTransform(x, y, (x + y) % 4, x % 2 == 0, false);
            }
        Node* n = _s.root().AddChild("on-top");
        n->sprite.name = "dot-0";
        n->position = {4.25f, 3.5f, 1.0f};
    };
    Fixture cached, direct;
    direct.canvas.renderer().cache_layers = false;
    build(cached.scene);
    build(direct.scene);
    EXPECT_EQ(cached.Screen(), direct.Screen());
    size_t redraws = cached.canvas.renderer().layer_redraws;
    cached.Screen();
    EXPECT_EQ(cached.canvas.renderer().layer_redraws, redraws);  // unchanged: picture reused

    // Each kind of change on its own, so none can go unnoticed behind another.
    const std::pair<const char*, std::function<void(Scene&)>> changes[] = {
        {"a piece set", [](Scene& _s) { _s.Layer("land").Set(5, 2, "deep", 0); }},
        {"a cell tinted",
         [](Scene& _s) {
             _s.Layer("land").SetColour(5, 1, Colour{0, 255, 0, 255});
         }},
        {"a cell turned", [](Scene& _s) { _s.Layer("land").SetTransform(5, 1, 1, false, true); }},
        {"a cell cleared", [](Scene& _s) { _s.Layer("sea").Clear(7, 1); }},
        {"the layer tinted",
         [](Scene& _s) {
             _s.Layer("land").colour = Colour{255, 200, 200, 255};
         }},
        {"the camera moved",
         [](Scene& _s) {
             _s.camera.position = {5.5f, 2.25f};
         }},
        {"a layer emptied", [](Scene& _s) { _s.Layer("land").ClearAll(); }},
    };
    for (auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        change(cached.scene);
        change(direct.scene);
        EXPECT_EQ(cached.Screen(), direct.Screen());
    }
    EXPECT_GT(cached.canvas.renderer().layer_redraws, redraws);
}

}  // namespace
}  // namespace twd
