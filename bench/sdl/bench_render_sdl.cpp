// Renderer cost with the software renderer: what the player sees (a seeded 40×40 match and
// the menu, through the game's own frame loop), a whole 40×40 map at 1920×1080 with
// placeholder art, and the time from nothing to the first drawn frame.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "generation/generator.h"
#include "map_view.h"
#include "persistence/document.h"
#include "platform/files.h"
#include "platform/random.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/sdl_renderer.h"
#include "shell/app.h"
#include "world/map.h"

namespace {

namespace fs = std::filesystem;

// A sheet with the three plain pieces, written once into a scratch folder.
std::string ScratchArt() {
    static std::string dir = [] {
        fs::path d = fs::temp_directory_path() / "tidewold-bench-art";
        fs::create_directories(d / "sheets");
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 48, 16, 32, SDL_PIXELFORMAT_RGBA32);
        const Uint32 colours[3] = {SDL_MapRGBA(s->format, 96, 190, 235, 255),
                                   SDL_MapRGBA(s->format, 150, 200, 90, 255),
                                   SDL_MapRGBA(s->format, 40, 110, 170, 255)};
        for (int t = 0; t < 3; ++t) {
            SDL_Rect r{t * 16, 0, 16, 16};
            SDL_FillRect(s, &r, colours[t]);
            SDL_Rect dot{t * 16 + 3, 5, 2, 2};
            SDL_FillRect(s, &dot, SDL_MapRGBA(s->format, 255, 255, 255, 255));
        }
        IMG_SavePNG(s, (d / "sheets" / "bench.png").c_str());
        SDL_FreeSurface(s);
        std::FILE* f = std::fopen((d / "sheets" / "bench.json").c_str(), "w");
        std::fputs(R"({"tile": 16, "sprites": {"sea-0": {"x": 0, "y": 0, "w": 16, "h": 16},
            "land-0": {"x": 16, "y": 0, "w": 16, "h": 16}, "deep-0": {"x": 32, "y": 0, "w": 16, "h": 16}}})",
                   f);
        std::fclose(f);
        return d.string();
    }();
    return dir;
}

twd::MapPicture Map40() {
    twd::MapPicture m;
    m.width = m.height = 40;
    for (int x = 0; x < 40; ++x) {
        for (int y = 0; y < 40; ++y) {
            int dx = x - 20, dy = y - 20;
            if (dx * dx + dy * dy < 150) {
                m.land.emplace_back(x, y);
            } else if ((x * 7 + y * 3) % 5 == 0) {
                m.deep.emplace_back(x, y);
            }
        }
    }
    return m;
}

// range(0): 0 fits the whole map on screen, 1 shows it at zoom 1 (48 px tiles).
// range(1): sprite nodes and text nodes on top (knights, castles, labels).
// range(2): 0 layers unchanged, 1 one cell changes every frame (the layer picture is redrawn),
//           2 no layer pictures (every cell drawn every frame).
void BM_DrawMap(benchmark::State& _state) {
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 1920, 1080, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
    {
        twd::SdlRenderer renderer(r);
        renderer.LoadArt(ScratchArt());
        renderer.cache_layers = _state.range(2) != 2;
        twd::Scene scene;
        twd::PaintMap(scene, Map40());
        scene.camera.position = {20, 20};
        scene.camera.half_height = _state.range(0) == 0 ? 20.5f : 1080 / 96.0f;
        for (int i = 0; i < _state.range(1); ++i) {
            twd::Node* n = scene.root().AddChild("unit");
            n->sprite.name = "land-0";
            n->position = {static_cast<float>(i % 40), static_cast<float>((i * 7) % 40), -1.0f};
            n->scale = {0.5f, 0.5f};
            if (i % 10 == 0) {
                n->has_text = true;
                n->text.value = "Knight " + std::to_string(i);
            }
        }
        int frame = 0;
        for (auto _ : _state) {
            if (_state.range(2) == 1) scene.Layer("land").Set(20, 20, (++frame % 2) ? "deep" : "land", 0);
            renderer.Draw(scene);
            SDL_RenderPresent(r);
        }
        _state.counters["quads"] = static_cast<double>(renderer.quads_drawn);
        _state.counters["batches"] = static_cast<double>(renderer.batches_drawn);
    }
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(target);
}
BENCHMARK(BM_DrawMap)
    ->ArgNames({"zoom1", "nodes", "mode"})
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({0, 300, 0})
    ->Args({0, 0, 1})
    ->Args({0, 0, 2})
    ->Args({1, 0, 2})
    ->Unit(benchmark::kMillisecond);

// The game as it runs: SdlPlatform on the dummy video driver (software renderer), App, the
// generated art. range(0) × 1080 is the window; range(1) 1 puts the world together at the
// art's resolution and stretches it once and copies texts and interface art from their
// pictures, 0 draws the world straight onto the screen, each glyph by itself and the
// interface stretched as it is drawn.
// "draw_ms" is the drawing and presenting share of a frame.
struct GameFrames {
    std::unique_ptr<twd::SdlPlatform> platform;
    std::unique_ptr<twd::App> app;
    double draw_seconds = 0;

    bool Open(benchmark::State& _state) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        twd::Files::SetGeneratedDir(TIDEWOLD_GENERATED_DIR);
        twd::SdlOptions o;
        o.width = static_cast<int>(_state.range(0));
        o.height = 1080;
        o.audio = false;
        o.paced = false;
        o.frame_step = 1.0 / 60.0;  // the game moves on as it would at 60 frames a second
        o.data_dir = (fs::temp_directory_path() / "tidewold-bench-game").string();
        fs::remove_all(o.data_dir);
        fs::create_directories(o.data_dir);
        platform = twd::SdlPlatform::Create(o);
        if (!platform) return false;
        platform->renderer().composite_world = _state.range(1) == 1;
        platform->renderer().cache_text = _state.range(1) == 1;
        platform->renderer().cache_sprites = _state.range(1) == 1;
        app = std::make_unique<twd::App>(*platform);
        std::string why;
        if (!app->Startup(&why)) return false;
        app->FirstFrame();
        twd::Random::Shared().Seed(5);
        return true;
    }
    void Frame() {
        platform->BeginFrame();
        app->Update();
        auto t0 = std::chrono::steady_clock::now();
        platform->EndFrame();
        draw_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    void Run(benchmark::State& _state) {
        draw_seconds = 0;
        size_t layers = platform->renderer().layer_redraws;
        for (auto _ : _state) Frame();
        _state.counters["draw_ms"] =
            benchmark::Counter(draw_seconds * 1000.0, benchmark::Counter::kAvgIterations);
        // Layer pictures redrawn per frame: fog lifting, territory changing hands.
        _state.counters["layer_redraws"] =
            benchmark::Counter(static_cast<double>(platform->renderer().layer_redraws - layers),
                               benchmark::Counter::kAvgIterations);
        _state.counters["world_picture"] = platform->renderer().composited ? 1 : 0;
    }
    ~GameFrames() {
        app.reset();
        platform.reset();
    }
};

// A seeded 40×40 four-player match seen from this device's castle at the usual zoom, a few
// seconds in, with fog and every player's territory shown.
void BM_MatchView(benchmark::State& _state) {
    GameFrames g;
    if (!g.Open(_state)) {
        _state.SkipWithError("no window or no game data");
        return;
    }
    twd::Map doc;
    twd::MapGenerator(doc).Generate(40, 40, 4);
    fs::path file = fs::temp_directory_path() / "tidewold-bench-game" / "seeded.map";
    std::ofstream(file) << twd::Document::Write(static_cast<const twd::MapExport&>(doc));
    std::string why;
    if (!g.app->MatchLoadPath(file.string(), &why)) {
        _state.SkipWithError(why.c_str());
        return;
    }
    for (int i = 0; i < 600 && g.app->match.paused; ++i) {
        g.Frame();
        if (g.app->match.start_screen) g.app->match.Ready();  // the start screen's Play
    }
    if (g.app->match.paused) {
        _state.SkipWithError("the match did not start");
        return;
    }
    g.app->TerritoryToggle();
    for (int i = 0; i < 120; ++i) g.Frame();
    g.Run(_state);
}
BENCHMARK(BM_MatchView)
    ->ArgNames({"width", "pictures"})
    ->Args({1920, 0})
    ->Args({1920, 1})
    ->Args({2340, 0})
    ->Args({2340, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// The menu over its background map.
void BM_MenuView(benchmark::State& _state) {
    GameFrames g;
    if (!g.Open(_state)) {
        _state.SkipWithError("no window or no game data");
        return;
    }
    g.app->LoadMenuMap();
    for (int i = 0; i < 120; ++i) g.Frame();
    g.Run(_state);
}
BENCHMARK(BM_MenuView)
    ->ArgNames({"width", "pictures"})
    ->Args({1920, 0})
    ->Args({1920, 1})
    ->Args({2340, 0})
    ->Args({2340, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// From SDL start to the first frame shown: window, renderer, art, fonts, prefs, audio.
void BM_StartupToFirstFrame(benchmark::State& _state) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("TIDEWOLD_GENERATED", ScratchArt().c_str(), 1);
    twd::Files::SetGeneratedDir(ScratchArt());
    std::string data = (fs::temp_directory_path() / "tidewold-bench-data").string();
    for (auto _ : _state) {
        twd::SdlOptions o;
        o.width = 1920;
        o.height = 1080;
        o.data_dir = data;
        auto p = twd::SdlPlatform::Create(o);
        if (!p) {
            _state.SkipWithError("no window");
            break;
        }
        twd::PaintMap(p->scene(), Map40());
        p->scene().camera.position = {20, 20};
        p->scene().camera.half_height = 1080 / 96.0f;
        p->SetTargetFrameRate(0);
        p->BeginFrame();
        p->EndFrame();
    }
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
