/*
 * Drives the game from a text script. Run feeds the lines to Line one by one; a line pushes input
 * and runs frames so that the game handles it, or checks pages, nodes, files or state, and the
 * first failure ends the run. Frames go through Frames, which sets closed_ once the frame function
 * returns false, and further commands then fail. Page waits count game time, while waits for the
 * service, a room or another process count real time in NetworkWait. Dump writes the state as
 * JSON, which the state checks read back.
 */
#include "shell/script_runner.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "platform/files.h"
#include "platform/platform.h"
#include "shell/app.h"
#include "shell/ui_input_text.h"
#include "shell/ui_online.h"
#include "shell/ui_online_service.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/match_online.h"
#include "simulation/player.h"
#include "simulation/team.h"
#include "world/game_tile.h"
#include "world/map.h"
#include "world/palette.h"

namespace twd {

namespace {

// Strips the carriage return as well, so a script with Windows line ends reads the same. A string
// of blanks alone becomes empty.
std::string Trim(const std::string& _s) {
    size_t b = _s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = _s.find_last_not_of(" \t\r");
    return _s.substr(b, e - b + 1);
}

std::vector<std::string> Words(const std::string& _s) {
    std::vector<std::string> out;
    std::istringstream in(_s);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The whole string must be the number: "12x", "+5" and an empty string are refused. Callers use
// this to tell a trailing number from the last word of a name.
bool ReadInt(const std::string& _s, int* _out) {
    auto r = std::from_chars(_s.data(), _s.data() + _s.size(), *_out);
    return r.ec == std::errc() && r.ptr == _s.data() + _s.size();
}

// The finite test is needed because from_chars also reads "inf" and "nan", which would upset the
// frame counts and positions worked out from the result.
bool ReadFloat(const std::string& _s, float* _out) {
    auto r = std::from_chars(_s.data(), _s.data() + _s.size(), *_out);
    return r.ec == std::errc() && r.ptr == _s.data() + _s.size() && std::isfinite(*_out);
}

// Lists a parent before its children and the children in their own order. This is the scene order
// by which "tap NAME K" counts.
void Collect(Node* _n, std::vector<Node*>& _out) {
    _out.push_back(_n);
    for (auto& c : _n->children()) Collect(c.get(), _out);
}

// A node belongs to the interface when it or one of its ancestors has "space" set to "screen". The
// answer decides which projection ScreenPoint uses and which control is on top in a tap.
bool InInterface(const Node& _n) {
    for (const Node* p = &_n; p; p = p->parent()) {
        auto it = p->values.find("space");
        if (it != p->values.end() && it->second == "screen") return true;
    }
    return false;
}

nlohmann::json Tile(const Coord& _c) {
    return Coord::Key(_c.x, _c.y);
}

// One step into the dump: an object's key, a list's index, or "#" for a list's length.
const nlohmann::json* Step(const nlohmann::json& _at, const std::string& _key, nlohmann::json* _count) {
    // The length is no element of the dump, so it is stored in the caller's _count and a pointer
    // to that is returned. An object's members can be counted this way too.
    if (_key == "#" && (_at.is_array() || _at.is_object())) {
        *_count = _at.size();
        return _count;
    }
    if (_at.is_object()) {
        auto it = _at.find(_key);
        return it == _at.end() ? nullptr : &*it;
    }
    int index = 0;
    // A list takes whole numbers from 0 up to its length less one. Anything else, and any step
    // into a plain value or null, ends in nullptr.
    if (_at.is_array() && ReadInt(_key, &index) && index >= 0 && index < static_cast<int>(_at.size()))
        return &_at[static_cast<size_t>(index)];
    return nullptr;
}

}  // namespace

// Walks _path through the dump with Step, then compares what it finds with _value. _why must point
// to a string, as it is written without a test; it is filled when the result is false.
bool ScriptRunner::StateHolds(const nlohmann::json& _dump, const std::string& _path, const std::string& _op,
                              const std::string& _value, std::string* _why) {
    using nlohmann::json;
    const json* at = &_dump;
    // Declared outside the loop because at may still point to it after a "#" step.
    json count;
    std::istringstream parts(_path);
    for (std::string key; at && std::getline(parts, key, '/');)
        if (!key.empty()) at = Step(*at, key, &count);
    if (!at) {
        *_why = "the state has no " + _path;
        return false;
    }
    // The value as JSON (numbers, true, false, null, "text"), else as plain text.
    json want = json::parse(_value, nullptr, false);
    // A bare word such as knight is no JSON and is kept as text. A text that reads as JSON needs
    // quotes in the script: 42 is a number and does not equal the string "42", while "42" in
    // quotes does.
    if (want.is_discarded()) want = _value;
    bool holds = false;
    // Both sides become doubles, so 1 and 1.0 are equal. The last branch stands for ">=", which
    // relies on Line having let only the six known comparisons through.
    if (at->is_number() && want.is_number()) {
        const double a = at->get<double>(), b = want.get<double>();
        holds = _op == "="    ? a == b
                : _op == "!=" ? a != b
                : _op == "<"  ? a < b
                : _op == "<=" ? a <= b
                : _op == ">"  ? a > b
                              : a >= b;
    } else if (_op == "=" || _op == "!=") {
        // Works for text, true, false, null and whole lists: the result holds when being equal
        // agrees with the comparison being "=". An order such as "<" makes no sense for these and
        // fails below.
        holds = (*at == want) == (_op == "=");
    } else {
        *_why = _path + " is " + at->dump() + ", which has no order";
        return false;
    }
    if (!holds) *_why = _path + " is " + at->dump() + ", not " + _op + " " + _value;
    return holds;
}

ScriptRunner::ScriptRunner(App& _app, Platform& _platform, FrameFn _frame, ShotFn _shot)
    : app_(_app), platform_(_platform), frame_(std::move(_frame)), shot_(std::move(_shot)) {}

// A name outside the table gives Key::Other. Letters still reach the game because the key command
// also puts the name in the event's text, which is where MapControls looks for T.
Key ScriptRunner::KeyFromName(const std::string& _name) {
    static const std::pair<const char*, Key> kKeys[] = {
        {"Escape", Key::Escape}, {"AC Back", Key::Back},        {"Return", Key::Enter},
        {"Enter", Key::Enter},   {"Backspace", Key::Backspace}, {"Delete", Key::Delete},
        {"Tab", Key::Tab},       {"Left", Key::Left},           {"Right", Key::Right},
        {"Up", Key::Up},         {"Down", Key::Down},           {"F11", Key::Fullscreen}};
    for (auto& [name, key] : kKeys)
        if (_name == name) return key;
    return Key::Other;
}

// Relative names go below out_dir when one is set; a path starting with "/" is used as it is.
std::string ScriptRunner::Path(const std::string& _file) const {
    if (out_dir.empty() || _file.empty() || _file[0] == '/') return _file;
    return out_dir + "/" + _file;
}

// Stops early once the game has closed; a count of zero runs no frame.
bool ScriptRunner::Frames(int _frames) {
    // A line that closes the game has done its work; only the lines after it fail.
    for (int i = 0; i < _frames && !closed_; ++i)
        if (!frame_()) closed_ = true;
    return true;
}

// Looks at the condition before running a frame, so one that already holds returns at once. False
// means either that the time ran out or that the game closed; a caller that wants to tell them
// apart must look at closed_. The steady clock keeps the limit right when the system time is
// changed.
bool ScriptRunner::NetworkWait(const std::function<bool()>& _done, double _seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(_seconds);
    while (!_done()) {
        if (std::chrono::steady_clock::now() > until || !Frames(1) || closed_) return false;
        // The replies come in real time: a short rest keeps the frames from racing past them.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Pushes the event and runs one frame, so the game has had a frame to handle the tap before the
// next script line.
bool ScriptRunner::Tap(Vec2 _screen) {
    InputEvent e;
    e.kind = InputKind::Tap;
    e.mouse = true;
    e.position = _screen;
    platform_.input().Push(e);
    return Frames(1);
}

// Aims at the middle of the collider, not at the node's origin. With the node at x 2, an offset of
// 0.5 and a scale of 2 the point is at x 3. Interface nodes are projected by screen size alone,
// world nodes through the camera.
Vec2 ScriptRunner::ScreenPoint(const Node& _node) const {
    Vec3 w = _node.WorldPosition();
    Vec2 s = _node.WorldScale();
    Vec2 centre{w.x + _node.collider.offset_x * s.x, w.y + _node.collider.offset_y * s.y};
    int sw = platform_.ScreenWidth(), sh = platform_.ScreenHeight();
    if (InInterface(_node)) return Scene::InterfaceToScreen(centre, sw, sh);
    return platform_.scene().camera.WorldToScreen(centre, sw, sh);
}

// Gives the controls that a tap could hit: collider enabled, name or tag equal, shown, and the
// collider's centre on the screen. A control whose centre lies outside is left out even if a part
// of it can be seen. The result keeps scene order.
std::vector<Node*> ScriptRunner::Find(const std::string& _name) const {
    std::vector<Node*> all, out;
    Collect(&platform_.scene().root(), all);
    int sw = platform_.ScreenWidth(), sh = platform_.ScreenHeight();
    for (Node* n : all) {
        if (!n->collider.enabled || (n->name != _name && n->tag != _name) || !UI::Shown(n)) continue;
        Vec2 p = ScreenPoint(*n);
        if (p.x < 0 || p.y < 0 || p.x > sw || p.y > sh) continue;
        out.push_back(n);
    }
    return out;
}

// The names tested first need more than the submenu's name to be told apart. Any other name is
// compared with the submenu itself, so a misspelt page is no error here: it just does not match,
// and a wait for it runs to its limit.
bool ScriptRunner::PagePredicate(const std::string& _name) const {
    const UI& ui = app_.ui;
    if (_name == "main")
        return ui.submenu.empty() && app_.match.menu_map() && !app_.match.loading &&
               ui.MenuState("Menu - Main");
    if (_name == "pause") return ui.submenu.empty() && ui.pause_open();
    // The load page keeps the main menu's page name; the menu shows it by its state.
    if (_name == "load") return ui.submenu.empty() && ui.MenuState("Menu - Load");
    // The score screen at the end of a match.
    if (_name == "scores") return app_.match.scoreboard && ui.MenuState("Menu - Scoreboard");
    // In a running match with no page over it.
    if (_name == "match")
        return ui.submenu.empty() && !app_.match.menu_map() && !app_.match.loading && app_.match.map &&
               app_.match.map->loaded && !ui.pause_open();
    // An editor visit whose map has loaded.
    if (_name == "editor")
        return ui.submenu == "editor" && !app_.match.loading && app_.match.map && app_.match.map->loaded &&
               ui.MenuState("Menu - Match");
    return ui.submenu == _name;
}

// Carries out one script line and returns whether it succeeded. The commands are tried in turn and
// each one that matches returns from its own block. Compound commands such as sign-in call Line
// again with simpler lines, so they go through the same input and the same checks as a script
// would.
bool ScriptRunner::Line(const std::string& _raw, std::string* _why) {
    auto fail = [&](const std::string& _text) {
        if (_why) *_why = _text;
        return false;
    };
    std::string line = Trim(_raw);
    // Tested before closed_, so blank lines and comments after the line that closes the game do
    // not fail the script.
    if (line.empty() || line[0] == '#') return true;
    if (closed_) return fail("the game has closed");
    size_t space = line.find(' ');
    std::string cmd = line.substr(0, space);
    // The rest is kept whole beside its words: control names and typed text may hold spaces, as in
    // "tap Button Online", while numbers are easier to take from args.
    std::string rest = space == std::string::npos ? "" : Trim(line.substr(space + 1));
    std::vector<std::string> args = Words(rest);
    // Reads args by reference at the time of the call, so drag can remove its leading words and
    // still count coordinates from 0. A missing word fails like a bad number.
    auto number = [&](size_t _i, float* _out) { return _i < args.size() && ReadFloat(args[_i], _out); };

    if (cmd == "tap") {
        if (rest.empty()) return fail("tap needs a name");
        // A last word that is a number picks the K-th control of that name in scene order.
        std::string name = rest;
        int k = 0;
        // "tap Slot 2" means the second Slot, so a control really named "Slot 2" has to be written
        // "tap Slot 2 1". A single word is taken as the name even if it is a number.
        if (args.size() > 1 && ReadInt(args.back(), &k)) {
            name = Trim(rest.substr(0, rest.rfind(' ')));
            if (k < 1) return fail("the number after the name counts from 1");
        }
        auto found = Find(name);
        if (found.empty()) return fail("no visible control named or tagged \"" + name + "\"");
        Node* target = nullptr;
        if (k > 0) {
            if (k > static_cast<int>(found.size()))
                return fail("only " + std::to_string(found.size()) + " visible \"" + name + "\"");
            target = found[k - 1];
        } else {
            // The topmost: interface before the world, then the nearest.
            target = *std::min_element(found.begin(), found.end(), [](Node* _a, Node* _b) {
                bool ia = InInterface(*_a), ib = InInterface(*_b);
                if (ia != ib) return ia;
                return _a->WorldPosition().z < _b->WorldPosition().z;
            });
        }
        return Tap(ScreenPoint(*target)) || fail("the game closed");
    }
    if (cmd == "tap-tile") {
        float x, y;
        if (!number(0, &x) || !number(1, &y) || args.size() != 2) return fail("tap-tile needs X Y");
        // Any point of a tile stands for its centre: 3.7 becomes 3.5 and -0.2 becomes -0.5.
        // Rounding down, not towards zero, keeps negative positions in their own tile.
        Vec2 p = platform_.scene().camera.WorldToScreen({std::floor(x) + 0.5f, std::floor(y) + 0.5f},
                                                        platform_.ScreenWidth(), platform_.ScreenHeight());
        return Tap(p) || fail("the game closed");
    }
    if (cmd == "tap-castle" || cmd == "tap-knight") {
        int n = 0;
        if (args.size() != 1 || !ReadInt(args[0], &n) || n < 1) return fail(cmd + " needs a number from 1");
        // Numbers count from 1 in the local player's own list, while the dump counts from 0:
        // castle 1 here is "castles/0" there.
        Player* p = app_.match.local_player;
        if (!p) return fail("no player at this device");
        Coord c;
        if (cmd == "tap-castle") {
            if (n > static_cast<int>(p->castles.size())) return fail("the player has no castle " + args[0]);
            c = p->castles[n - 1]->coord;
        } else {
            if (n > static_cast<int>(p->knights.size())) return fail("the player has no knight " + args[0]);
            c = p->knights[n - 1]->coord;
        }
        Vec2 s = platform_.scene().camera.WorldToScreen({c.x + 0.5f, c.y + 0.5f}, platform_.ScreenWidth(),
                                                        platform_.ScreenHeight());
        return Tap(s) || fail("the game closed");
    }
    if (cmd == "tap-screen") {
        float x, y;
        if (args.size() != 2 || !number(0, &x) || !number(1, &y)) return fail("tap-screen needs X Y");
        return Tap({x, y}) || fail("the game closed");
    }
    if (cmd == "right-click") {
        float x, y;
        if (args.size() != 2 || !number(0, &x) || !number(1, &y)) return fail("right-click needs X Y");
        InputEvent e;
        e.kind = InputKind::SecondaryTap;
        e.mouse = true;
        e.position = {x, y};
        platform_.input().Push(e);
        return Frames(1) || fail("the game closed");
    }
    if (cmd == "long-tap-tile") {
        float x, y;
        if (!number(0, &x) || !number(1, &y) || args.size() != 2) return fail("long-tap-tile needs X Y");
        InputEvent e;
        e.kind = InputKind::LongTap;
        e.position = platform_.scene().camera.WorldToScreen(
            {std::floor(x) + 0.5f, std::floor(y) + 0.5f}, platform_.ScreenWidth(), platform_.ScreenHeight());
        platform_.input().Push(e);
        return Frames(1) || fail("the game closed");
    }
    if (cmd == "drag" || cmd == "drag-tiles") {
        // "drag-tiles" goes from tile centre to tile centre; "Ctrl" first holds Control, and
        // "touch" first drags with a finger instead of the mouse.
        bool control = false, touch = false;
        // The two words may come in either order. They are removed so that the coordinates stand
        // at args 0 to 3.
        while (!args.empty() && (args[0] == "Ctrl" || args[0] == "touch")) {
            (args[0] == "Ctrl" ? control : touch) = true;
            args.erase(args.begin());
        }
        float x1, y1, x2, y2;
        if (args.size() != 4 || !number(0, &x1) || !number(1, &y1) || !number(2, &x2) || !number(3, &y2))
            return fail(cmd + " needs X1 Y1 X2 Y2");
        if (cmd == "drag-tiles") {
            const int sw = platform_.ScreenWidth(), sh = platform_.ScreenHeight();
            const Camera& cam = platform_.scene().camera;
            const Vec2 a = cam.WorldToScreen({std::floor(x1) + 0.5f, std::floor(y1) + 0.5f}, sw, sh);
            const Vec2 b = cam.WorldToScreen({std::floor(x2) + 0.5f, std::floor(y2) + 0.5f}, sw, sh);
            x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
        }
        // Short steps, so a drag over tiles crosses each of them.
        const int steps = std::max(6, static_cast<int>(std::ceil(std::hypot(x2 - x1, y2 - y1) / 8.0f)));
        // Holds the previous position, so each event's delta covers only its own step. The first
        // delta is zero and together they make up the whole drag, which is what panning in
        // MapControls adds up.
        Vec2 last{x1, y1};
        auto push = [&](InputKind _kind, Vec2 _at) {
            InputEvent e;
            e.kind = _kind;
            e.mouse = !touch;
            e.control = control;
            e.start = {x1, y1};
            e.position = _at;
            e.delta = {_at.x - last.x, _at.y - last.y};
            last = _at;
            platform_.input().Push(e);
            return Frames(1);
        };
        if (!push(InputKind::DragStart, {x1, y1})) return fail("the game closed");
        for (int i = 1; i <= steps; ++i) {
            Vec2 at{x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps};
            if (!push(InputKind::Drag, at)) return fail("the game closed");
        }
        // The end of the drag and the lifting of the finger are separate events with a frame each,
        // both at the final point.
        if (!push(InputKind::DragEnd, {x2, y2}) || !push(InputKind::TouchUp, {x2, y2}))
            return fail("the game closed");
        return true;
    }
    if (cmd == "pinch") {
        if (args.size() != 1 || (args[0] != "in" && args[0] != "out")) return fail("pinch needs in or out");
        InputEvent e;
        e.kind = InputKind::Pinch;
        // Out spreads the fingers (closer in), in brings them together.
        e.scale_delta = args[0] == "out" ? 1.3f : 1.0f / 1.3f;
        e.centre = e.position = {platform_.ScreenWidth() * 0.5f, platform_.ScreenHeight() * 0.5f};
        platform_.input().Push(e);
        // Lifting the fingers resets the scale that MapControls gathers. Without it, "pinch out"
        // at zoom 1 would leave 1.3 behind, and the next "pinch in" would bring that back to about
        // 1 and switch nothing.
        InputEvent up;
        up.kind = InputKind::TouchUp;
        platform_.input().Push(up);
        return Frames(1) || fail("the game closed");
    }
    if (cmd == "key") {
        if (rest.empty()) return fail("key needs a key name");
        InputEvent e;
        e.kind = InputKind::Key;
        std::string name = rest;
        // Only a leading "Ctrl+" is read as the modifier: "Ctrl+s" sends the text "s" with control
        // set.
        if (name.rfind("Ctrl+", 0) == 0) {
            e.control = true;
            name = name.substr(5);
        }
        e.text = name;
        e.key = KeyFromName(name);
        platform_.input().Push(e);
        return Frames(1) || fail("the game closed");
    }
    if (cmd == "stick") {
        float v = 0;
        static const char* kAxes[] = {"Horizontal", "Vertical", "SelectX", "SelectY"};
        if (args.size() != 2 || std::find(std::begin(kAxes), std::end(kAxes), args[0]) == std::end(kAxes) ||
            !number(1, &v) || v < -1 || v > 1)
            return fail("stick needs Horizontal, Vertical, SelectX or SelectY and a value from -1 to 1");
        Input& in = platform_.input();
        in.controller_scripted = in.controller_connected = true;
        in.SetAxis(args[0], v);
        return Frames(1) || fail("the game closed");
    }
    if (cmd == "button") {
        if (args.size() != 1 || args[0] != "Select") return fail("button needs Select");
        Input& in = platform_.input();
        in.controller_scripted = in.controller_connected = true;
        // Press and release need a frame each; set and cleared within one frame, the button would
        // not be down when the game looks.
        in.SetButton("Select", true);
        if (!Frames(1)) return fail("the game closed");
        in.SetButton("Select", false);
        return Frames(1) || fail("the game closed");
    }
    if (cmd == "text") {
        InputEvent e;
        e.kind = InputKind::Text;
        // Sends the rest of the line as one event, with its inner spaces but without blanks at
        // either end, as those were trimmed above.
        e.text = rest;
        platform_.input().Push(e);
        return Frames(1) || fail("the game closed");
    }
    if (cmd == "frames" || cmd == "seconds") {
        float v = 0;
        if (args.size() != 1 || !number(0, &v) || v < 0) return fail(cmd + " needs a number");
        // Seconds are rounded up to whole frames: at 0.5 seconds a frame, 2 seconds give 4 frames
        // and 2.1 give 5. The small subtraction keeps a quotient that rounding left a hair above a
        // whole number from costing one more frame. A fraction in "frames" is cut off.
        int frames =
            cmd == "frames" ? static_cast<int>(v) : static_cast<int>(std::ceil(v / frame_seconds - 1e-6));
        return Frames(frames) || fail("the game closed");
    }
    if (cmd == "wait-page") {
        if (args.empty()) return fail("wait-page needs a page");
        std::string name = rest;
        float limit = 30;
        // A number as the last word is the limit in game seconds, as in "wait-page main 5"; the
        // words before it form the page's name.
        if (args.size() > 1 && ReadFloat(args.back(), &limit)) name = Trim(rest.substr(0, rest.rfind(' ')));
        int frames = static_cast<int>(std::ceil(limit / frame_seconds));
        // The page is tested before a frame runs, so one that is already open costs no time and a
        // limit of 0 still gets one look.
        for (int i = 0; i <= frames; ++i) {
            if (PagePredicate(name)) return true;
            if (!Frames(1)) return fail("the game closed");
        }
        char seconds[32];
        // The "%g" format writes 30 rather than the 30.000000 that std::to_string would give.
        std::snprintf(seconds, sizeof seconds, "%g", limit);
        return fail("page \"" + name + "\" not reached in " + seconds + " s (now \"" + app_.ui.submenu +
                    "\", menu state \"" + app_.ui.menu_state() + "\")");
    }
    if (cmd == "sign-in") {
        // USER PASSWORD [create]: through the sign-in dialogue, then until the service has
        // answered (the online page, or the terms or user-name dialogue it asks for).
        if (args.size() < 2 || args.size() > 3 || (args.size() == 3 && args[2] != "create"))
            return fail("sign-in needs USER PASSWORD [create]");
        UIOnlineService& online = *app_.ui.online_service;
        // A dialogue that is already open is used as it stands; otherwise the button that opens it
        // is looked for on the main menu only.
        if (!online.DialogueOpen("login")) {
            if (!PagePredicate("main"))
                return fail("sign-in starts on the main menu or the sign-in dialogue");
            std::string why;
            if (!Line("tap Button Online", &why)) return fail(why);
            // An overlay ends the wait too, so its tag can be reported at once instead of a
            // timeout after 20 seconds.
            if (!NetworkWait([&] { return online.DialogueOpen("login") || app_.ui.overlay_active(); }, 20))
                return fail("the sign-in dialogue did not open");
            if (!online.DialogueOpen("login"))
                return fail("the overlay \"" + app_.ui.overlay_tag + "\" opened");
        }
        // Both values come from args, so neither a login name nor a password with a space can be
        // given.
        for (auto [field, value] : {std::pair{"Login Name", args[0]}, std::pair{"Login Password", args[1]}}) {
            std::string why;
            if (!Line(std::string("tap ") + field, &why) || !Line("key Escape", &why) ||
                !Line("text " + value, &why))
                return fail(why);
        }
        Node* create = nullptr;
        if (Node* d = app_.ui.Page("login")) create = d->FindDeep("login-create");
        // Without the box, or without a stored "checked" value, this counts as not ticked.
        const bool ticked = create && create->values["checked"] == "1";
        std::string why;
        // Taps the box only when its state differs from the one asked for, since a tap on a box
        // that is already right would turn it over.
        if (ticked != (args.size() == 3) && !Line("tap login-create", &why)) return fail(why);
        if (!Line("tap login-next", &why)) return fail(why);
        // The login dialogue counts as an answer, as it shows when the sign-in is refused. This
        // needs the dialogue to have gone by the first look after the tap; were it still open, the
        // line would report a refusal at once.
        const auto answered = [&] {
            return PagePredicate("online") || online.DialogueOpen("terms") ||
                   online.DialogueOpen("username") || online.DialogueOpen("login") ||
                   app_.ui.overlay_active();
        };
        if (!NetworkWait(answered, 20)) return fail("the service did not answer the sign-in");
        // Comes before the test of the dialogue because both may be open, and the overlay's tag
        // says more about the reason.
        if (app_.ui.overlay_active()) return fail("the overlay \"" + app_.ui.overlay_tag + "\" opened");
        if (online.DialogueOpen("login")) return fail("the sign-in was refused");
        return true;
    }
    if (cmd == "sign-up") {
        // LOGIN PASSWORD USERNAME: a new local account as far as the online page: opened
        // through the sign-in dialogue, the terms agreed and the user name chosen.
        if (args.size() != 3) return fail("sign-up needs LOGIN PASSWORD USERNAME");
        // The steps are ordinary script lines and depend on their order, each dialogue being
        // awaited before its controls are tapped. The first failure ends the chain and puts the
        // step's text before the reason.
        for (const std::string& step :
             {"sign-in " + args[0] + " " + args[1] + " create", std::string("wait-dialogue terms"),
              std::string("tap terms_checkbox"), std::string("tap terms-next"),
              std::string("wait-dialogue username"), std::string("tap input_username"),
              std::string("key Escape"), "text " + args[2], std::string("tap username-next"),
              std::string("wait-online online")}) {
            std::string why;
            if (!Line(step, &why)) return fail(step + ": " + why);
        }
        return true;
    }
    if (cmd == "wait-dialogue" || cmd == "wait-online" || cmd == "wait-overlay") {
        // wait-dialogue NAME [T]: a dialogue of the service ("login", "terms", "username") is
        // open; wait-online PAGE [T]: the page shows; wait-overlay TAG [T]: the overlay shows
        // with that tag. All in real seconds (default 20), as the service answers in real time.
        if (args.empty() || args.size() > 2) return fail(cmd + " needs a name and a time");
        float limit = 20;
        if (args.size() == 2 && !number(1, &limit)) return fail(cmd + " needs a time in seconds");
        UIOnlineService& online = *app_.ui.online_service;
        // Pages go through PagePredicate, so wait-online also takes names with rules of their own,
        // such as "main" or "match", and differs from wait-page in counting real time.
        const auto there = [&] {
            if (cmd == "wait-overlay") return app_.ui.overlay_active() && app_.ui.overlay_tag == args[0];
            return cmd == "wait-dialogue" ? online.DialogueOpen(args[0]) : PagePredicate(args[0]);
        };
        if (NetworkWait(there, limit)) return true;
        return fail("\"" + args[0] + "\" not reached (now \"" + app_.ui.submenu + "\", overlay " +
                    (app_.ui.overlay_active() ? app_.ui.overlay_tag : std::string("none")) + ")");
    }
    if (cmd == "room-join") {
        // ADDRESS PORT MATCH TOKEN USER: plays a room as that signed-in user, as matchmaking
        // would start it (rooms run alone by the room harness, for tests and pictures).
        int port = 0, match_id = 0, user = 0;
        if (args.size() != 5 || !ReadInt(args[1], &port) || !ReadInt(args[2], &match_id) ||
            !ReadInt(args[4], &user))
            return fail("room-join needs ADDRESS PORT MATCH TOKEN USER");
        // The user and the port are set before MatchJoin so that they are in place when the join
        // starts.
        platform_.prefs().SetInt("user_id", user);
        app_.room_port = port;
        app_.MatchJoin(args[0], match_id, args[3], false);
        return Frames(1) || fail("the game closed");
    }
    if (cmd == "wait-begin") {
        // An online match: until the room has begun play here. The room keeps the wall
        // clock's time, not the frames', so the limit is in real seconds.
        float limit = 0;
        if (args.size() != 1 || !number(0, &limit) || limit < 0) return fail("wait-begin needs seconds");
        // The online match is fetched anew at each look, as it may not exist yet when the wait
        // starts. Play counts as begun only when the room has started and the match is loaded
        // here.
        const auto begun = [&] {
            const MatchOnline* o = app_.match.online.get();
            return o && o->begun && o->loaded;
        };
        if (NetworkWait(begun, limit)) return true;
        // NetworkWait returns false for closing and for a timeout alike; this keeps the two
        // messages apart.
        if (closed_) return fail("the game closed");
        return fail("the online match did not begin in " + args[0] + " s");
    }
    if (cmd == "expect-lesson") {
        // The mission dialogue's text code ("-" for none shown) and, optionally, the step.
        const std::string shown = app_.ui.tutorial.active() ? app_.ui.tutorial.code : "-";
        const int step = static_cast<int>(app_.match.tutorial_step);
        if (args.empty()) return fail("expect-lesson needs a text code or -");
        // -1 stands for a step that was not asked for, and the comparison below then looks at the
        // code alone.
        int want_step = -1;
        if (args.size() > 1 && !ReadInt(args[1], &want_step)) return fail("expect-lesson CODE [STEP]");
        if (shown == args[0] && (want_step < 0 || want_step == step)) return true;
        return fail("the lesson shows \"" + shown + "\" at step " + std::to_string(step));
    }
    if (cmd == "expect-page") {
        // Looks once, at the state the last frame left; wait-page is the command for a page still
        // on its way.
        if (PagePredicate(rest)) return true;
        return fail("page is \"" + app_.ui.submenu + "\" (menu state \"" + app_.ui.menu_state() +
                    "\"), not \"" + rest + "\"");
    }
    if (cmd == "expect-visible" || cmd == "expect-hidden") {
        std::vector<Node*> all;
        Collect(&platform_.scene().root(), all);
        bool shown = false;
        // Wider than what tap accepts: neither a collider nor a place on the screen is needed, so
        // plain labels count. One shown node is enough to make the name visible, and expect-hidden
        // also passes when no node has the name.
        for (Node* n : all)
            if ((n->name == rest || n->tag == rest) && UI::Shown(n)) shown = true;
        if (shown == (cmd == "expect-visible")) return true;
        return fail("\"" + rest + "\" is " + (shown ? "visible" : "not visible"));
    }
    if (cmd == "expect-text") {
        // Splits at the first " =", so the text may contain more of them: "Title = A = B" expects
        // "A = B" from Title.
        size_t eq = rest.find(" =");
        if (eq == std::string::npos) return fail("expect-text needs NAME = TEXT");
        std::string name = Trim(rest.substr(0, eq)), want = rest.substr(eq + 2);
        // Only the one space after the sign is dropped; further leading spaces belong to the
        // expected text.
        if (!want.empty() && want[0] == ' ') want.erase(0, 1);
        std::vector<Node*> all;
        Collect(&platform_.scene().root(), all);
        std::string seen;
        // Several nodes may share the name and one match is enough. When none matches, the message
        // shows the text of the last one looked at.
        for (Node* n : all) {
            if (n->name != name || !UI::Shown(n)) continue;
            // A text field is read by what it holds; anything else by what it shows.
            std::string text = n->has_text ? n->text.value : "";
            if (const UIInputText* f = app_.ui.InputField(n)) text = f->value;
            if (text == want) return true;
            seen = text;
        }
        return fail("\"" + name + "\" shows \"" + seen + "\"");
    }
    if (cmd == "expect-state" || cmd == "wait-state") {
        // PATH OP VALUE over the dump: "castles/0/level >= 4", "focus/kind = knight",
        // "knights/# = 2" (a "#" counts a list's elements). wait-state waits until it holds:
        // at most 20 real seconds, for what the service answers.
        if (args.size() < 3) return fail(cmd + " needs PATH OP VALUE");
        const std::string& op = args[1];
        static const char* kOps[] = {"=", "!=", "<", "<=", ">", ">="};
        if (std::find(std::begin(kOps), std::end(kOps), op) == std::end(kOps))
            return fail("unknown comparison \"" + op + "\"");
        // The value is cut from the line, not taken from args, so that its inner spaces stay as
        // written. For "focus/kind = knight" the search starts at 10, finds the sign at 11, and
        // the value begins at 12 before trimming.
        const std::string value =
            Trim(rest.substr(rest.find_first_not_of(" \t", args[0].size()) + op.size()));
        std::string why;
        // Makes a fresh dump at each look, so wait-state sees the state of the newest frame and
        // why describes the last attempt.
        const auto holds = [&] {
            return StateHolds(nlohmann::json::parse(Dump()), args[0], op, value, &why);
        };
        if (cmd == "expect-state" ? holds() : NetworkWait(holds, 20)) return true;
        return fail(why);
    }
    if (cmd == "service-event") {
        // What the service socket would deliver, for trying the menus alone:
        // "inv-m TEXT", "not TYPE DATA USER", "online-count N", "request-count N", "mm TEXT",
        // "mm-meta TEXT".
        OnlineService& svc = *app_.service;
        // Cut from the line so that an invitation's text may contain spaces. The other events take
        // single words from args.
        const std::string text = args.size() > 1 ? Trim(rest.substr(args[0].size())) : "";
        int user = 0;
        if (args.empty()) return fail("service-event needs an event");
        if (args[0] == "inv-m" && !text.empty()) {
            svc.InviteReceived("match", text);
        } else if (args[0] == "not" && args.size() == 4 && ReadInt(args[3], &user)) {
            svc.NotificationAdd(args[1], args[2], user);
        } else if (args[0] == "online-count" && args.size() == 2) {
            svc.FriendsOnlineCountSet(args[1]);
        } else if (args[0] == "request-count" && args.size() == 2) {
            svc.FriendRequestCountSet(args[1]);
        } else if (args[0] == "mm" && args.size() == 2) {
            svc.MMResult(args[1]);
        } else if (args[0] == "mm-meta" && args.size() == 2) {
            svc.MMMeta(args[1]);
        } else {
            return fail("unknown service event \"" + rest + "\"");
        }
        // Gives the menus a frame to take in the event before the next line looks at them.
        return Frames(1) || fail("the game closed");
    }
    if (cmd == "signal" || cmd == "wait-signal") {
        // signal NAME: tells the other games of the test (and its runner) that this one got
        // here; wait-signal NAME [T]: until one of them did, in real seconds (default 60).
        if (signal_dir.empty()) return fail(cmd + " needs --signals");
        // The name becomes a file name in the shared folder. Without a slash or a dot among its
        // characters it names an entry directly in that folder.
        if (args.empty() || args.size() > 2 ||
            args[0].find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_-") != std::string::npos)
            return fail(cmd + " needs a name of a-z 0-9 _ -");
        const std::string mark = signal_dir + "/" + args[0];
        if (cmd == "signal") {
            std::string why;
            // The file is empty, as its existence is the whole message. Nothing here removes it,
            // so a later wait for the same name returns at once; use a new name for each meeting
            // point.
            if (!Files::WriteTextAtomic(mark, "", &why)) return fail("cannot leave the signal: " + why);
            return Frames(1) || fail("the game closed");
        }
        float limit = 60;
        if (args.size() == 2 && !number(1, &limit)) return fail("wait-signal needs a time in seconds");
        if (NetworkWait([&] { return Files::Exists(mark); }, limit)) return true;
        return fail("no signal \"" + args[0] + "\" came");
    }
    if (cmd == "expect-file") {
        // A file in the data folder: "load-01.map".
        if (rest.empty() || rest.find("..") != std::string::npos)
            return fail("expect-file needs a file name");
        if (Files::Exists(Files::DataPath(rest))) return true;
        return fail("no file " + rest + " in the data folder");
    }
    if (cmd == "shot") {
        if (rest.empty()) return fail("shot needs a file");
        // The picture function may be empty when the runner is built without one; calling it would
        // then throw.
        if (!shot_) return fail("this backend draws no pictures");
        std::string why;
        if (!shot_(Path(rest), &why)) return fail("cannot write " + rest + ": " + why);
        return true;
    }
    if (cmd == "online-pose") {
        // Example users on an online page (friends, search, requests, profile, lobby).
        app_.ui.online_menu->Pose(rest);
        return true;
    }
    if (cmd == "dump") {
        if (rest.empty()) return fail("dump needs a file");
        std::string why;
        if (!Files::WriteTextAtomic(Path(rest), Dump(), &why))
            return fail("cannot write " + rest + ": " + why);
        return true;
    }
    // A misspelt command stops the script instead of being passed over.
    return fail("unknown command \"" + cmd + "\"");
}

// Returns 0 when all lines succeed, else kFailed after the first line that does not; the lines
// after it are not run. Blank lines and comments are counted too, so the number in the message is
// the line's place in the script.
int ScriptRunner::Run(const std::string& _script, std::string* _error) {
    std::istringstream in(_script);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        std::string why;
        if (!Line(line, &why)) {
            if (_error) *_error = "line " + std::to_string(number) + ": " + Trim(line) + ": " + why;
            return kFailed;
        }
    }
    return 0;
}

// Builds the JSON whose keys the script paths name, so renaming a key breaks the scripts that use
// it. Much of what is missing is written as null rather than left out: a path to null can be
// compared with "= null", while a path that is absent fails.
std::string ScriptRunner::Dump() const {
    using nlohmann::json;
    const Match& m = app_.match;
    json d;
    d["submenu"] = app_.ui.submenu;
    d["menu_state"] = app_.ui.menu_state();
    d["overlay"] = app_.ui.overlay_active() ? json(app_.ui.overlay_tag) : json(nullptr);
    // The selection and rally point are the map's; null until it has them.
    d["focus"] = nullptr;
    d["rally"] = nullptr;
    if (const MatchUI* mu = m.ctx.ui) {
        if (const MapObject* o = mu->focus()) {
            // An object with its castle pointer set is reported as a castle, any other as a
            // knight.
            d["focus"] = {{"kind", o->c ? "castle" : "knight"},
                          {"id", o->id},
                          {"owner", o->player ? json(o->player->id) : json(nullptr)},
                          {"tile", Tile(o->coord)}};
        }
        if (RallyPoint r = mu->rally(); r.set()) d["rally"] = Coord::Key(r.x, r.y);
    }
    d["paused"] = m.paused;
    d["speed"] = m.speed;
    d["gametime"] = m.gametime;
    d["finished"] = m.finished();
    d["map"] = m.map_load_name;
    d["start_screen"] = m.start_screen;
    d["scoreboard"] = m.scoreboard;
    d["boats"] = m.map ? json(m.map->boats) : json(nullptr);
    d["fog"] = m.map ? json(m.map->fog) : json(nullptr);
    d["map_size"] = m.map ? json(Coord::Key(m.map->width, m.map->height)) : json(nullptr);
    d["tutorial_step"] = static_cast<int>(m.tutorial_step);
    // Takes the team of a player marked as winner, but it is written out only once the match has
    // finished. Before that winner_team is null.
    json winner = nullptr;
    for (auto& p : m.players)
        if (p->winner && p->team) winner = p->team->id;
    d["winner_team"] = m.finished() ? winner : json(nullptr);
    json player = nullptr;
    if (const Player* p = m.local_player) {
        player = {{"id", p->id},
                  {"land", p->resources.land},
                  {"wood", p->resources.wood},
                  {"stone", p->resources.stone},
                  {"corn", p->resources.corn},
                  {"land_points", p->land_points},
                  {"techs", p->tech_complete}};
        // Starts as an empty list, not as null, so that "castles/# = 0" holds for a player without
        // castles; null has no length to ask for.
        json castles = json::array();
        for (const Castle* c : p->castles)
            castles.push_back({{"tile", Tile(c->coord)},
                               {"level", c->level},
                               {"knights", c->knights.size()},
                               {"upgrading", c->upgrading}});
        json knights = json::array();
        // Both boat and claimed depend on the tile under the knight: off any tile boat is false
        // and claimed is null, and on a tile boat means that the tile is not land.
        for (const Knight* k : p->knights)
            knights.push_back(
                {{"tile", Tile(k->coord)},
                 {"health", k->health},
                 {"farming", k->farming},
                 {"guarding", k->guarding},
                 {"boat", k->tile() && !k->tile()->land},
                 {"moving", k->moving},
                 // The castle whose land it stands on, by its tile.
                 {"claimed", k->tile() && k->tile()->claim_castle ? json(Tile(k->tile()->claim_castle->coord))
                                                                  : json(nullptr)}});
        player["castles"] = castles;
        player["knights"] = knights;
    }
    d["player"] = player;
    // Repeats the player's values at the top level, so a script can write "castles/0/level"
    // without "player/" in front. They are null when this device has no player.
    for (const char* key : {"land", "wood", "stone", "corn", "land_points", "techs", "castles", "knights"})
        d[key] = player.is_null() ? json(nullptr) : player[key];
    // Score rows as the score screen shows them: "1: name", "1: knights-trained", …
    json scores = json::array();
    Node& root = platform_.scene().root();
    for (int row = 1; row <= 4; ++row) {
        std::string prefix = std::to_string(row) + ": ";
        Node* name = root.FindDeep(prefix + "name");
        // Rows that are hidden are left out, so "scores/0" is the first row shown, whatever its
        // number on the screen.
        if (!name || !UI::Shown(name)) continue;
        json r;
        for (const char* col :
             {"name", "knights-trained", "castles-built", "knights-defeated", "castles-captured"})
            if (Node* n = root.FindDeep(prefix + col)) r[col] = n->text.value;
        scores.push_back(r);
    }
    d["scores"] = scores;
    // The web service as this device sees it (never a password or a cookie).
    const OnlineService& svc = *app_.service;
    json service = {{"user_id", svc.online_id()},
                    {"username", svc.client_user ? json(svc.client_user->username) : json(nullptr)},
                    {"connected", svc.connected},
                    {"matchmaking", svc.matchmaking},
                    {"status", svc.mm_status},
                    {"progress", svc.mm_progress},
                    {"friends_online", svc.friends_online_count},
                    {"friend_requests", svc.friend_request_count},
                    {"invites", svc.invites},
                    {"joins", app_.ui.online_service->joins.size()}};
    json notifications = json::array();
    for (const auto& n : svc.notifications)
        notifications.push_back({{"type", n.type}, {"data", n.data}, {"user_id", n.user_id}});
    service["notifications"] = notifications;
    // The online menu's user rows as shown: the friends page, the submenu (search, requests)
    // and the lobby's slots, each with its name and its two actions.
    if (const UIOnline* om = app_.ui.online_menu.get()) {
        // Rows that hide (or whose page does) are left out; a lobby slot keeps its place (null
        // when hidden).
        const auto rows = [](const std::vector<std::unique_ptr<UIButtonUser>>& _rows, bool _places) {
            // With _places set a hidden row becomes null, so the index in the list stays the
            // slot's number. Without it the rows shown move up: if only the third friend row is
            // visible, it stands at index 0.
            json out = json::array();
            for (const auto& b : _rows) {
                if (b->shown() && UI::Shown(b->node))
                    out.push_back({{"name", b->username()},
                                   {"context", b->context},
                                   {"actions", {b->action(0), b->action(1)}}});
                else if (_places)
                    out.push_back(nullptr);
            }
            return out;
        };
        // Each slot's colour mark as a palette index (null while hidden).
        json colours = json::array();
        // Follows the order of the colour marks, with null for a mark that is missing or inactive,
        // so an index here means the same mark whichever ones are shown.
        for (const Node* mark : om->custom_colours)
            colours.push_back(mark && mark->active ? json(Palette::IndexOf(mark->colour)) : json(nullptr));
        d["online_menu"] = {{"friends", rows(om->friends_userbuttons, false)},
                            {"rows", rows(om->submenu_userbuttons, false)},
                            {"slots", rows(om->custom_userbuttons, true)},
                            {"colours", colours},
                            {"request_count", om->request_count},
                            {"map", om->custom_map_name}};
        // Why the lobby cannot start yet, as its message shows it (null when it may).
        const Node* page = app_.ui.Page("custom");
        const Node* why = page ? page->FindDeep("Start Message") : nullptr;
        // Prefers the text's code to its wording when there is one, so that a check does not
        // depend on the words shown.
        d["online_menu"]["start_message"] =
            why && why->active ? json(why->text.code.empty() ? why->text.value : why->text.code)
                               : json(nullptr);
    }
    // Null when none of the three dialogues is open. If more than one is, the later name in the
    // list is reported.
    json dialogue = nullptr;
    for (const char* name : {"login", "terms", "username"})
        if (app_.ui.online_service->DialogueOpen(name)) dialogue = name;
    service["dialogue"] = dialogue;
    d["service"] = service;
    d["online"] = m.online != nullptr;
    d["match_id"] = m.online ? json(m.online->match_id) : json(nullptr);
    // False when there is no room view, so the value is true or false in either case.
    d["reconnect"] = app_.room_view && app_.room_view->reconnect_shown;
    // What the online score screen shows of the result (null before one came).
    json result = nullptr;
    // The room view may exist before a result has come; until then online_result stays null and
    // paths below it fail.
    if (app_.room_view && app_.room_view->result.shown) {
        const AppRoomView::Result& r = app_.room_view->result;
        result = {{"ranked", r.ranked},         {"unranked", r.unranked},
                  {"placements", r.placements}, {"rank", r.rank},
                  {"xp_before", r.xp_before},   {"xp_after", r.xp_after},
                  {"elo_before", r.elo_before}, {"elo_after", r.elo_after}};
    }
    d["online_result"] = result;
    json players = json::array();
    for (auto& p : m.players)
        players.push_back({{"id", p->id},
                           {"name", p->name},
                           {"online_id", p->online_id},
                           {"ready", p->ready},
                           {"rank_name", p->rank_name}});
    d["players"] = players;
    // Indented for reading and closed with a line end for the dump command; the state checks parse
    // the same text, to which neither makes a difference.
    return d.dump(2) + "\n";
}

}  // namespace twd
