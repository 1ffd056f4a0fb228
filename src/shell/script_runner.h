#pragma once
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/scene.h"

namespace twd {

class App;
class Node;
class Platform;

// Plays the game from a script, one command a line, on the virtual clock: taps on named
// controls, tiles, castles and knights, gestures, keys and typed text, waiting for frames or
// pages, checks that fail the script, pictures and state dumps. A bug report can be replayed
// tap for tap; the tests under tests/scripts are such scripts.
class ScriptRunner {
public:
    // Runs one frame: input, the application's update, the end of the frame (not drawn).
    using FrameFn = std::function<bool()>;
    // Draws the current frame into a PNG; false with a reason when it cannot.
    using ShotFn = std::function<bool(const std::string& _path, std::string* _why)>;

    ScriptRunner(App& _app, Platform& _platform, FrameFn _frame, ShotFn _shot = nullptr);

    // Plays a whole script. 0 when it ran to its end; 3 with `_error` set to the failing
    // line's number and why.
    int Run(const std::string& _script, std::string* _error);
    // One line; false with the reason.
    bool Line(const std::string& _line, std::string* _why);

    // The seconds one frame advances the virtual clock.
    double frame_seconds = 1.0 / 60.0;
    // Folder relative file names of `shot` and `dump` are written to ("" : as given).
    std::string out_dir;
    // Folder games run together meet through: "signal NAME" leaves a mark there, and
    // "wait-signal NAME" waits for one ("" : no such meeting).
    std::string signal_dir;

    // The interface and match state as JSON (the `dump` command).
    std::string Dump() const;
    // The screen pixel at the centre of a node's collider (interface or world).
    Vec2 ScreenPoint(const Node& _node) const;
    // Colliders whose name or tag is `_name`, shown now, in scene order.
    std::vector<Node*> Find(const std::string& _name) const;

    // SDL's name of a key to the game's key ("Escape", "Return", "Backspace", "F11", …).
    static Key KeyFromName(const std::string& _name);

    // Whether the value at a "/"-separated path of a dump compares with `_value` by `_op`
    // (=, !=, <, <=, >, >=); false with the reason when not.
    static bool StateHolds(const nlohmann::json& _dump, const std::string& _path, const std::string& _op,
                           const std::string& _value, std::string* _why);

    static constexpr int kFailed = 3;

private:
    bool Frames(int _frames);
    // Runs frames until `_done` holds, for at most `_seconds` of real time (replies of the
    // web service do not follow the virtual clock).
    bool NetworkWait(const std::function<bool()>& _done, double _seconds);
    bool Tap(Vec2 _screen);
    bool PagePredicate(const std::string& _name) const;
    std::string Path(const std::string& _file) const;

    App& app_;
    Platform& platform_;
    FrameFn frame_;
    ShotFn shot_;
    bool closed_ = false;
};

}  // namespace twd
