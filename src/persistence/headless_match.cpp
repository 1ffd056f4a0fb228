/*
 * Runs a match without a window by wiring one clock, scene and set of routines into a context that
 * the match keeps using. Loading and playing share the same Step: Load starts the loader as a
 * routine, then steps frames until the match has begun or the outcome reports a failure. The
 * loader writes that outcome and Load polls it between frames, so a load moves on only while
 * frames run.
 */
#include "persistence/headless_match.h"

#include <cmath>

#include "platform/files.h"
#include "world/map.h"

namespace twd {

void HeadlessMatch::Shell::Save(const std::string& _name) {
    std::string why;
    // With autosave off or no match nothing is written and no failure is recorded; only a save
    // that was tried and failed adds its reason.
    if (owner_.match && owner_.autosave &&
        !AppSave(*owner_.match, owner_.view, *owner_.save_menus, _name, false, false, &why))
        owner_.save_failures.push_back(why);
}

HeadlessMatch::HeadlessMatch(GameData _data, double _frame_time, CamSeam* _view, MatchSeams _seams)
    : data(std::move(_data)), frame_time(_frame_time) {
    if (_view) view = _view;
    MatchContext ctx;
    ctx.gamedata = &data;
    ctx.clock = &clock;
    ctx.scene = &scene;
    ctx.routines = &routines;
    ctx.shell = _seams.shell ? _seams.shell : &autosave_shell;
    ctx.ui = _seams.ui;
    ctx.sound = _seams.sound;
    ctx.cam = _seams.cam;
    ctx.draw = _seams.draw;
    match = std::make_unique<Match>(ctx);
}

HeadlessMatch::~HeadlessMatch() {
    // The load routine holds the match: it goes first.
    routines.CancelAll();
    match.reset();
}

bool HeadlessMatch::PackageData(GameData& _out, std::string* _error) {
    std::string why;
    if (GameData::LoadFile(Files::AssetPath("game-data.json"), _out, why)) return true;
    if (_error) *_error = "balance table: " + why;
    return false;
}

bool HeadlessMatch::Load(std::unique_ptr<Map> _map, const std::string& _load_name, LoadOptions _options,
                         std::string* _error, int _max_frames) {
    // A load still under way refers to the match and to `outcome`, so it is cancelled before
    // either is reset.
    routines.CancelAll();
    match->MatchUnload(true);
    match->map = std::move(_map);
    match->MapLoadNameSet(_load_name);
    match->loading = true;
    outcome = LoadOutcome{};
    if (!_options.cam) _options.cam = view;
    AppMatchLoad(*match, routines, std::move(_options), &outcome);
    for (int i = 0; i < _max_frames && !outcome.failed && match->loading; ++i) Step();
    if (outcome.failed) {
        if (_error) *_error = outcome.error;
        return false;
    }
    if (match->loading) {
        if (_error) *_error = "the match did not begin";
        return false;
    }
    return true;
}

void HeadlessMatch::Step(int _frames) {
    for (int i = 0; i < _frames; ++i) {
        clock.Tick(frame_time);
        match->Run();
        routines.Tick();
        scene.Update(static_cast<float>(frame_time));
        ++frames;
    }
}

int HeadlessMatch::RunFor(double _game_seconds) {
    const double start = match->gametime;
    // The cap stops a game clock that stands still or runs slow from looping on: 1 second at 1/60
    // allows at most 60 + 1 = 61 frames.
    const double cap = std::ceil(_game_seconds / frame_time) + 1;
    int run = 0;
    while (!match->finished() && !match->paused && match->gametime - start < _game_seconds && run < cap) {
        Step();
        ++run;
    }
    return run;
}

}  // namespace twd
