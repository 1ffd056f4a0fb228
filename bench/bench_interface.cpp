// The interface's own per-frame work during a busy match: the map's selection panel
// following its knight, the research panel open, the HUD drawn from the match's state.
// Goal: at most 0.1 ms a frame.
// And a page switch of the main menu (settings, skirmish, load and back), tapped and shown in
// one frame of the whole application over its menu map. Goal: at most one frame, 16.6 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "persistence/match_writer.h"
#include "platform/files.h"
#include "platform/headless/headless_platform.h"
#include "shell/app.h"
#include "shell/script_runner.h"
#include "simulation/knight.h"
#include "simulation/player.h"
#include "simulation/scenario.h"

namespace twd {
namespace {

namespace fs = std::filesystem;

void BM_InterfaceFrame(benchmark::State& _state) {
    const fs::path dir = fs::temp_directory_path() / ("tidewold-bench-ui-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Files::SetDataDir(dir.string());
    HeadlessPlatform platform(Prefs((dir / "prefs.json").string()));
    App app(platform);
    std::string error;
    if (!app.Startup(&error)) {
        _state.SkipWithError(error.c_str());
        return;
    }
    app.FirstFrame();
    // Four players, each with castles and a crowd of knights, on a 40×30 island.
    ScenarioOptions o;
    o.picture.assign(30, std::string(40, '~'));
    for (int y = 2; y < 28; ++y) o.picture[y].replace(2, 36, std::string(36, '.'));
    const char castles[] = {'A', 'B', 'C', 'D'}, knights[] = {'a', 'b', 'c', 'd'};
    for (int p = 0; p < 4; ++p) {
        o.picture[4 + p * 6][5] = castles[p];
        o.picture[4 + p * 6][30] = castles[p];
        for (int i = 0; i < 8; ++i) o.picture[5 + p * 6][8 + i * 2] = knights[p];
        ScenarioPlayer sp;
        sp.id = p, sp.team_id = p, sp.land = 5, sp.wood = 40, sp.stone = 30, sp.corn = 20;
        o.players.push_back(sp);
    }
    o.begin = false;
    Scenario s(o);
    std::ofstream(dir / "busy.map") << MatchWriter::Save(*s.match, nullptr);
    if (!app.MatchLoadPath((dir / "busy.map").string(), &error)) {
        _state.SkipWithError(error.c_str());
        return;
    }
    auto frame = [&] {
        platform.BeginFrame();
        app.Update();
        platform.EndFrame();
    };
    for (int i = 0; i < 600 && !app.match.begun; ++i) frame();
    app.match.Ready();
    for (int i = 0; i < 120; ++i) frame();
    Player* me = app.match.local_player;
    if (!me || me->knights.empty()) {
        _state.SkipWithError("no knight to select");
        return;
    }
    app.ui.map.FocusSet(nullptr, me->knights.front());
    app.ui.map.tech.Open();
    const HudView::Frame view{&app.cam, false, platform.clock().real_time, false};
    for (auto _ : _state) {
        // The selection's knight "moves" each frame, so the panel refreshes every time.
        app.ui.map.focus_unit_coord.x = -1;
        app.ui.Update();
        app.hud_view.Update(app.match, view);
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_InterfaceFrame)->Unit(benchmark::kMicrosecond);

void BM_PageSwitch(benchmark::State& _state) {
    const fs::path dir = fs::temp_directory_path() / ("tidewold-bench-pages-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Files::SetDataDir(dir.string());
    HeadlessPlatform platform(Prefs((dir / "prefs.json").string()));
    App app(platform);
    std::string error;
    if (!app.Startup(&error)) {
        _state.SkipWithError(error.c_str());
        return;
    }
    app.FirstFrame();
    app.LoadMenuMap();
    ScriptRunner runner(app, platform, [&] {
        platform.BeginFrame();
        app.Update();
        platform.EndFrame();
        return true;
    });
    if (!runner.Line("wait-page main", &error)) {
        _state.SkipWithError(error.c_str());
        return;
    }
    // Each line taps a button and runs the frame that shows its page.
    const char* lines[] = {"tap Button: Settings", "tap Back", "tap Button Skirmish", "tap Back",
                           "tap Button Load",      "tap Back"};
    size_t i = 0;
    for (auto _ : _state) {
        if (!runner.Line(lines[i], &error)) {
            _state.SkipWithError(error.c_str());
            break;
        }
        i = (i + 1) % std::size(lines);
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_PageSwitch)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace twd
