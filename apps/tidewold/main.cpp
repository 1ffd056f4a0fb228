/*
 * Starts the game: the command line becomes an Options, a platform and an App are made from it,
 * and then either a script or the ordinary loop plays frames, each one an App::Update between
 * BeginFrame and EndFrame. --help and --check-png answer and return before the platform is
 * created. The service's addresses are set before Startup, FirstFrame follows it, and only then is
 * a map loaded. A bad command line returns 2 and a failure later on 1, while a script run returns
 * the runner's own code.
 */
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
#include "shell/script_runner.h"

namespace {

const char* kUsage =
    "usage: tidewold [--map FILE] [--seed S] [--data-dir D] [--size WxH] [--fullscreen] [--territory]\n"
    "                [--caption TEXT] [--screenshot FILE --frames N] [--script FILE] [--pose NAME]\n"
    "                [--online-address URL] [--room-port N] [--google-client-id ID] [--signals DIR]\n"
    "                [--account-delete-url URL]\n"
    "       tidewold --check-png FILE\n"
    "       tidewold --help\n";

// An empty string, or a room_port of 0, means that the option was not given; main then skips the
// matching setter and the game keeps its own value.
struct Options {
    std::string map, screenshot, data_dir, check_png, caption, script;
    // The web service's base address ("http://host:port"); empty keeps the built-in one.
    std::string online_address;
    // The game's OAuth client for Google sign-in (its secret, when the client has one, comes
    // from TIDEWOLD_GOOGLE_CLIENT_SECRET, never the command line).
    std::string google_client_id;
    std::string account_delete_url;
    // A developer pose the match is brought into once it begins (for screenshots).
    std::string pose;
    // The port of the match rooms (0: the game's own, 3000); tests and relays give another.
    int room_port = 0;
    // The folder a script's "signal" and "wait-signal" meet other games in.
    std::string signals;
    bool help = false;
    // Counts only in a screenshot run, where the picture is taken on this frame, the first being
    // 1.
    int frames = 1;
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool territory = false;  // show every player's territory once the match runs
};

// Splits at the first "x" and wants each side to be a number with nothing left over. "1280x720"
// gives 1280 and 720; "1280x" has no height, "1280x720p" has a letter left, and "8x8" is under the
// lower bound of 16. The outputs may already be changed when it returns false, so the caller must
// not use them then.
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
        // Takes the next argument and moves i past it, so that the loop does not read the value as
        // an option of its own. Whatever follows is taken, even if it starts with dashes; only the
        // end of the line makes it fail.
        auto value = [&](std::string* _out) {
            if (i + 1 >= _argc) return false;
            *_out = _argv[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            _o->help = true;
        } else if (a == "--map") {
            if (!value(&_o->map)) return false;
        } else if (a == "--screenshot") {
            if (!value(&_o->screenshot)) return false;
        } else if (a == "--data-dir") {
            if (!value(&_o->data_dir)) return false;
        } else if (a == "--script") {
            if (!value(&_o->script)) return false;
        } else if (a == "--pose") {
            if (!value(&_o->pose)) return false;
        } else if (a == "--online-address") {
            if (!value(&_o->online_address)) return false;
            if (_o->online_address.rfind("http://", 0) != 0 && _o->online_address.rfind("https://", 0) != 0)
                return false;
        } else if (a == "--room-port") {
            if (!value(&v)) return false;
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), _o->room_port);
            // A 0 typed by the user is refused, which keeps 0 free to mean that no port was given.
            if (ec != std::errc() || p != v.data() + v.size() || _o->room_port < 1 || _o->room_port > 65535)
                return false;
        } else if (a == "--signals") {
            if (!value(&_o->signals)) return false;
        } else if (a == "--account-delete-url") {
            if (!value(&_o->account_delete_url)) return false;
        } else if (a == "--google-client-id") {
            if (!value(&_o->google_client_id)) return false;
        } else if (a == "--caption") {
            if (!value(&_o->caption)) return false;
        } else if (a == "--check-png") {
            if (!value(&_o->check_png)) return false;
        } else if (a == "--seed") {
            if (!value(&v)) return false;  // read by Random::SeedSharedFromArgs
        } else if (a == "--frames") {
            if (!value(&v)) return false;
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), _o->frames);
            // At least one frame is needed, since the screenshot is taken on the last of them.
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
    if (o.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!o.check_png.empty()) {
        std::string why;
        // A picture that passes gives no output, just the exit code 0.
        if (twd::CheckPng(o.check_png, &why)) return 0;
        std::fprintf(stderr, "%s %s\n", o.check_png.c_str(), why.c_str());
        return 1;
    }
    twd::Files::SetExecutable(argv[0]);
    std::string seed_error;
    // Goes through the arguments again by itself, because ParseArgs only steps over --seed and its
    // value. It runs before the App is made, so a refused seed ends the run early.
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
    if (shooting) {
        // As fast as the machine goes, each frame a sixtieth of a second of the game's time.
        so.paced = false;
        so.frame_step = 1.0 / 60.0;
    }
    std::string error;
    auto platform = twd::SdlPlatform::Create(so, &error);
    if (!platform) {
        std::fprintf(stderr, "tidewold: %s\n", error.c_str());
        return 1;
    }

    twd::App app(*platform);
    if (!o.online_address.empty()) app.service->AddressSet(o.online_address);
    if (o.room_port > 0) app.room_port = o.room_port;
    if (!o.account_delete_url.empty()) app.service->AccountDeleteUrlSet(o.account_delete_url);
    if (!o.google_client_id.empty()) {
        // getenv gives null for a variable that is not set, and an empty string is passed on in
        // its place. The variable is looked up only when a client id was given.
        const char* secret = std::getenv("TIDEWOLD_GOOGLE_CLIENT_SECRET");
        app.service->GoogleClientSet(o.google_client_id, secret ? secret : "", "", "");
    }
    std::string why;
    if (!app.Startup(&why)) {
        std::fprintf(stderr, "tidewold: %s\n", why.c_str());
        return 1;
    }
    app.FirstFrame();
    // A refused --map is shown in the game (the "error_map_load" overlay, over the menu it
    // falls back to) and said here; a screenshot run then ends with a failure.
    bool map_refused = false;
    // Reports a refused map once, as map_refused turns later calls away. load_error is asked
    // before load_outcome, and when neither holds a reason the call does nothing. The frame loop
    // calls it each frame, so a failure that shows only after MatchLoadPath has returned is caught
    // as well.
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
            // The reason is read before the menu map is loaded, so that this second load cannot
            // replace it.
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
        // Uses the camera's position as the map load left it, so this has to come after the
        // loading above. The position is set once and is not updated here when the camera moves.
        caption->position = {app.cam.position().x, app.cam.position().y, -9.0f};
        caption->colour = twd::Colour{20, 30, 40, 255};
    }

    if (!o.script.empty()) {
        auto text = twd::Files::ReadText(o.script);
        if (!text) {
            std::fprintf(stderr, "tidewold: cannot read the script %s\n", o.script.c_str());
            return 1;
        }
        // The virtual clock, and pictures only for the script's shots: a long script runs at
        // headless speed and plays the same on every machine.
        platform->SetTargetFrameRate(0);
        platform->fixed_step = 1.0 / 60.0;
        platform->draw_frames = false;
        // The first function plays one whole frame and returns false when the platform ends or the
        // game asks to quit. The second takes a picture and gives a reason when that fails; its
        // _why may be null.
        twd::ScriptRunner runner(
            app, *platform,
            [&] {
                if (!platform->BeginFrame()) return false;
                app.Update();
                platform->EndFrame();
                return !app.ui.quit_requested;
            },
            [&](const std::string& _path, std::string* _why) {
                if (platform->Shot(_path)) return true;
                if (_why) *_why = "the picture could not be written";
                return false;
            });
        // The runner measures time in the same step as the platform's clock, so 60 frames are one
        // second to both. Changing only one of the two would let the script's time drift from the
        // game's.
        runner.frame_seconds = platform->fixed_step;
        runner.signal_dir = o.signals;
        std::string failure;
        int rc = runner.Run(*text, &failure);
        if (rc != 0) std::fprintf(stderr, "tidewold: %s: %s\n", o.script.c_str(), failure.c_str());
        // A script run ends here, so --pose, --territory and --frames, which are handled in the
        // loop below, play no part in it.
        return rc;
    }

    // The interface reads this frame's gestures and keys inside the application's update.
    for (int frame = 0; platform->BeginFrame(); ++frame) {
        app.Update();
        // The frame in progress is still carried through to EndFrame; the loop itself ends only
        // when BeginFrame returns false.
        if (app.ui.quit_requested) platform->Quit();
        // Tried on each frame until DeveloperPose accepts it, then cleared so that it is not
        // applied again.
        if (!o.pose.empty() && app.ui.map.DeveloperPose(o.pose)) o.pose.clear();
        map_check();
        // The request waits until the match is no longer paused. Clearing it makes this a single
        // toggle rather than one on each running frame.
        if (o.territory && !app.match.paused) {
            app.TerritoryToggle();
            o.territory = false;
        }
        // The counter starts at 0, so --frames 3 takes its picture at frame 2. The request goes in
        // before EndFrame and its success is read after it.
        bool last = shooting && frame + 1 >= o.frames;
        if (last) platform->RequestScreenshot(o.screenshot);
        platform->EndFrame();
        if (last) return platform->screenshot_ok() && !map_refused ? 0 : 1;
    }
    return 0;
}
