/*
 * Turns SDL events into the game's input. Mouse and finger events feed the gesture detector, while
 * keys, typed text and right clicks are pushed as events at once. SdlPlatform::BeginFrame passes
 * each waiting event to Handle and then calls Update, which reads the state that events do not
 * carry. Controllers are opened and closed as their events arrive, but their sticks and buttons
 * are polled in Update from controllers_.
 */
#include "platform/sdl/sdl_input.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"

namespace twd {

namespace {
// A fixed id lets the mouse share the detector with fingers, which bring their own ids.
constexpr int64_t kMouseId = -1;
constexpr float kDeadZone = 0.25f;

// Raw values run from -32768 to 32767, so the lowest comes out just under -1 and is clamped.
// Inside the dead zone the result is 0: raw 8000 gives 0.244 and counts as rest, while raw 8200
// gives 0.2502 and passes unscaled.
float Stick(SDL_GameController* _c, SDL_GameControllerAxis _axis) {
    float v = SDL_GameControllerGetAxis(_c, _axis) / 32767.0f;
    if (std::fabs(v) < kDeadZone) return 0.0f;
    return std::clamp(v, -1.0f, 1.0f);
}

Key MapKey(const SDL_Keysym& _k) {
    bool alt = (_k.mod & KMOD_ALT) != 0;
    switch (_k.sym) {
        case SDLK_F11:
            return Key::Fullscreen;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            // With Alt held the key stands for the window switch, so the game does not also see a
            // plain Enter.
            return alt ? Key::Fullscreen : Key::Enter;
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_AC_BACK:
            return Key::Back;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_DELETE:
            return Key::Delete;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        default:
            return Key::Other;
    }
}
}  // namespace

SdlInput::SdlInput() : detector(*this) {
    // Touches arrive as finger events; the mouse copies SDL makes of them would tap twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
}

SdlInput::~SdlInput() {
    // OpenController keeps one reference per entry, so one close for each is enough.
    for (auto* c : controllers_) SDL_GameControllerClose(c);
}

// Takes a device index, which is what the "added" event carries; the "removed" event carries an
// instance id instead.
void SdlInput::OpenController(int _device_index) {
    if (!SDL_IsGameController(_device_index)) return;
    SDL_GameController* c = SDL_GameControllerOpen(_device_index);
    if (!c) return;
    // SDL returns the same pointer again for a controller that is already open, so comparing
    // pointers finds duplicates.
    if (std::find(controllers_.begin(), controllers_.end(), c) == controllers_.end()) {
        controllers_.push_back(c);
        const char* name = SDL_GameControllerName(c);
        Log::Dev(std::string("game controller connected: ") + (name ? name : "unnamed"));
    } else {
        SDL_GameControllerClose(c);  // opened twice: drop the extra reference
    }
}

// Mouse positions are in window units and are multiplied by the scale; finger positions run from 0
// to 1 and are multiplied by the drawing size. With a 1280-wide window drawn at 2560 pixels, a
// click at x 100 and a finger at 0.5 become 200 and 1280.
void SdlInput::Handle(const SDL_Event& _e, float _sx, float _sy, int _pw, int _ph, double _time) {
    switch (_e.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (_e.button.which == SDL_TOUCH_MOUSEID) break;
            if (_e.button.button != SDL_BUTTON_LEFT) break;
            mouse_ = {_e.button.x * _sx, _e.button.y * _sy};
            // The mouse event has no modifier field, so Ctrl is read from the current keyboard
            // state.
            detector.Down(kMouseId, mouse_, _time, true, (SDL_GetModState() & KMOD_CTRL) != 0);
            break;
        case SDL_MOUSEMOTION:
            if (_e.motion.which == SDL_TOUCH_MOUSEID) break;
            mouse_ = {_e.motion.x * _sx, _e.motion.y * _sy};
            detector.Move(kMouseId, mouse_, _time);
            break;
        case SDL_MOUSEBUTTONUP:
            if (_e.button.which == SDL_TOUCH_MOUSEID) break;
            // A right click bypasses the detector and counts when the button is released.
            if (_e.button.button == SDL_BUTTON_RIGHT) {
                InputEvent ev;
                ev.kind = InputKind::SecondaryTap;
                ev.mouse = true;
                ev.position = {_e.button.x * _sx, _e.button.y * _sy};
                Push(std::move(ev));
                break;
            }
            if (_e.button.button != SDL_BUTTON_LEFT) break;
            mouse_ = {_e.button.x * _sx, _e.button.y * _sy};
            detector.Up(kMouseId, mouse_, _time);
            break;
        case SDL_MOUSEWHEEL:
            if (_e.wheel.which == SDL_TOUCH_MOUSEID) break;
            // A flipped wheel reports the opposite sign, so it is turned back. The zoom is centred
            // on mouse_, the last place the pointer was seen.
            detector.Wheel(_e.wheel.preciseY * (_e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f),
                           mouse_);
            break;
        case SDL_FINGERDOWN:
            detector.Down(_e.tfinger.fingerId, {_e.tfinger.x * _pw, _e.tfinger.y * _ph}, _time, false);
            break;
        case SDL_FINGERMOTION:
            detector.Move(_e.tfinger.fingerId, {_e.tfinger.x * _pw, _e.tfinger.y * _ph}, _time);
            break;
        case SDL_FINGERUP:
            detector.Up(_e.tfinger.fingerId, {_e.tfinger.x * _pw, _e.tfinger.y * _ph}, _time);
            break;
        case SDL_KEYDOWN: {
            // Key repeats are pushed too, so a held Backspace keeps deleting if the receiver acts
            // on each event.
            InputEvent ev;
            ev.kind = InputKind::Key;
            ev.key = MapKey(_e.key.keysym);
            ev.control = (_e.key.keysym.mod & KMOD_CTRL) != 0;
            ev.text = SDL_GetKeyName(_e.key.keysym.sym);
            Push(std::move(ev));
            break;
        }
        case SDL_TEXTINPUT: {
            InputEvent ev;
            ev.kind = InputKind::Text;
            ev.text = _e.text.text;
            Push(std::move(ev));
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            OpenController(_e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            // Here `which` is an instance id, so each open controller is asked for its own. The
            // erase invalidates the iterator, hence the break straight after it.
            for (auto it = controllers_.begin(); it != controllers_.end(); ++it) {
                if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == _e.cdevice.which) {
                    SDL_GameControllerClose(*it);
                    controllers_.erase(it);
                    Log::Dev("game controller disconnected");
                    break;
                }
            }
            break;
        case SDL_WINDOWEVENT:
            // The release of a held button may go to another window, so gestures under way are
            // dropped.
            if (_e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) detector.Cancel(_time);
            break;
        default:
            break;
    }
}

void SdlInput::Update(double _time) {
    detector.Update(_time);
    SDL_Keymod mods = SDL_GetModState();
    control_held = (mods & KMOD_CTRL) != 0;
    shift_held = (mods & KMOD_SHIFT) != 0;
    // While controller_scripted holds, the axes, the button and the connected flag keep what was
    // set elsewhere.
    if (controller_scripted) return;
    controller_connected = !controllers_.empty();
    float h = 0, v = 0, sx = 0, sy = 0;
    bool select = false;
    // Controllers add up, so any of them can steer: two sticks at 0.8 give 1.6, clamped to 1
    // below. With none connected the sums stay 0, which brings the axes back to rest after an
    // unplug.
    for (auto* c : controllers_) {
        h += Stick(c, SDL_CONTROLLER_AXIS_LEFTX);
        v -= Stick(c, SDL_CONTROLLER_AXIS_LEFTY);  // sticks report down as positive
        sx += Stick(c, SDL_CONTROLLER_AXIS_RIGHTX);
        sy -= Stick(c, SDL_CONTROLLER_AXIS_RIGHTY);
        // Buttons read as 0 or 1, so opposite directions cancel out. The pad shares its axes with
        // the right stick.
        sx += SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT) -
              SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
        sy += SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_UP) -
              SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        select = select || SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_A);
    }
    SetAxis("Horizontal", std::clamp(h, -1.0f, 1.0f));
    SetAxis("Vertical", std::clamp(v, -1.0f, 1.0f));
    SetAxis("SelectX", std::clamp(sx, -1.0f, 1.0f));
    SetAxis("SelectY", std::clamp(sy, -1.0f, 1.0f));
    SetButton("Select", select);
}

// Both halves are needed: the base class keeps its own state, and SDL sends SDL_TEXTINPUT only
// after its own start call.
void SdlInput::StartTextInput() {
    Input::StartTextInput();
    SDL_StartTextInput();
}

void SdlInput::StopTextInput() {
    Input::StopTextInput();
    SDL_StopTextInput();
}

}  // namespace twd
