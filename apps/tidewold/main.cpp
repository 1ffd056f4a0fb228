#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/sdl/sdl_platform.h"
#include "shell/app.h"
#include "shell/map_controls.h"

namespace {

const char* kUsage =
    "usage: tidewold [--map FILE] [--seed S] [--data-dir D] [--size WxH] [--fullscreen] [--territory]\n"
    "                [--caption TEXT] [--screenshot FILE --frames N]\n"
    "       tidewold --check-png FILE\n";

struct Options {
    std::string map, screenshot, data_dir, check_png, caption;
    int frames = 1;
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool territory = false;  // show every player's territory once the match runs
};

bool ParseSize(const std::string& _text, int* _w, int* _h) {
    size_t x = _text.find('x');
    if (x == std::string::npos) return false;
    const char* b = _text.data();
    auto [pw, ew] = std::from_chars(b, b + x, *_w);
    auto [ph, eh] = std::from_chars(b + x + 1, b + _text.size(), *_h);
    return ew == std::errc() && eh == std::errc() && pw == b + x && ph == b + _text.size() && *_w >= 16 &&
           *_h >= 16 && *_w <= 8192 && *_h <= 8192;
}

bool ParseArgs(int _argc, char** _argv, Options* _o) {
    for (int i = 1; i < _argc; ++i) {
        std::string a = _argv[i];
        auto value = [&](std::string* _out) {
            if (i + 1 >= _argc) return false;
            *_out = _argv[++i];
            return true;
        };
        std::string v;
        if (a == "--map") {
            if (!value(&_o->map)) return false;
        } else if (a == "--screenshot") {
            if (!value(&_o->screenshot)) return false;
        } else if (a == "--data-dir") {
            if (!value(&_o->data_dir)) return false;
        } else if (a == "--caption") {
            if (!value(&_o->caption)) return false;
        } else if (a == "--check-png") {
            if (!value(&_o->check_png)) return false;
        } else if (a == "--seed") {
            if (!value(&v)) return false;  // read by Random::SeedSharedFromArgs
        } else if (a == "--frames") {
            if (!value(&v)) return false;
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), _o->frames);
            if (ec != std::errc() || p != v.data() + v.size() || _o->frames < 1) return false;
        } else if (a == "--size") {
            if (!value(&v) || !ParseSize(v, &_o->width, &_o->height)) return false;
        } else if (a == "--territory") {
            _o->territory = true;
        } else if (a == "--fullscreen") {
            _o->fullscreen = true;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseArgs(argc, argv, &o)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!o.check_png.empty()) {
        std::string why;
        if (twd::CheckPng(o.check_png, &why)) return 0;
        std::fprintf(stderr, "%s %s\n", o.check_png.c_str(), why.c_str());
        return 1;
    }
    twd::Files::SetExecutable(argv[0]);
    std::string seed_error;
    if (!twd::Random::SeedSharedFromArgs(argc, argv, &seed_error)) {
        std::fprintf(stderr, "tidewold: %s\n", seed_error.c_str());
        return 2;
    }

    twd::SdlOptions so;
    so.width = o.width;
    so.height = o.height;
    so.fullscreen = o.fullscreen;
    so.data_dir = o.data_dir;
    bool shooting = !o.screenshot.empty();
    std::string error;
    auto platform = twd::SdlPlatform::Create(so, &error);
    if (!platform) {
        std::fprintf(stderr, "tidewold: %s\n", error.c_str());
        return 1;
    }
    if (shooting) platform->SetTargetFrameRate(0);

    twd::App app(*platform);
    std::string why;
    if (!app.Startup(&why)) {
        std::fprintf(stderr, "tidewold: %s\n", why.c_str());
        return 1;
    }
    app.FirstFrame();
    // A refused --map is shown in the game (the "error_map_load" overlay, over the menu it
    // falls back to) and said here; a screenshot run then ends with a failure.
    bool map_refused = false;
    auto map_check = [&] {
        if (o.map.empty() || map_refused) return;
        std::string reason = !app.load_error.empty()   ? app.load_error
                             : app.load_outcome.failed ? app.load_outcome.error
                                                       : std::string();
        if (reason.empty()) return;
        map_refused = true;
        std::fprintf(stderr, "tidewold: %s: %s\n", o.map.c_str(), reason.c_str());
    };
    if (!o.map.empty()) {
        if (!app.MatchLoadPath(o.map, &why)) {
            map_check();
            app.LoadMenuMap();
        }
    } else {
        app.LoadMenuMap();
    }
    if (!o.caption.empty()) {
        twd::Node* caption = platform->scene().root().AddChild("Caption");
        caption->has_text = true;
        caption->text.value = o.caption;
        caption->position = {app.cam.position().x, app.cam.position().y, -9.0f};
        caption->colour = twd::Colour{20, 30, 40, 255};
    }

    twd::MapControls controls;
    for (int frame = 0; platform->BeginFrame(); ++frame) {
        for (auto& e : platform->input().events()) {
            controls.Handle(e, app);
            if (e.kind == twd::InputKind::Key && e.key == twd::Key::Escape) platform->Quit();
        }
        controls.Stick(platform->input(), app);
        app.Update();
        map_check();
        if (o.territory && !app.match.paused) {
            app.TerritoryToggle();
            o.territory = false;
        }
        bool last = shooting && frame + 1 >= o.frames;
        if (last) platform->RequestScreenshot(o.screenshot);
        platform->EndFrame();
        if (last) return platform->screenshot_ok() && !map_refused ? 0 : 1;
    }
    return 0;
}
