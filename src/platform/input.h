#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/scene.h"

namespace twd {

// SecondaryTap: a right click (desktop).
enum class InputKind { Tap, LongTap, DragStart, Drag, DragEnd, Pinch, TouchUp, Text, Key, SecondaryTap };

enum class Key { Other, Escape, Back, Enter, Backspace, Delete, Tab, Left, Right, Up, Down, Fullscreen };

// One gesture or key the game consumes. Positions are screen pixels, y down.
struct InputEvent {
    InputKind kind = InputKind::Tap;
    int finger = 0;        // small index of the touch (lowest free), 0 for the mouse
    bool mouse = false;    // came from the mouse rather than a finger
    bool control = false;  // a Control key was held (mouse drags in the editor)
    int tap_count = 1;
    Vec2 position;
    Vec2 start;                // where the drag began
    Vec2 delta;                // drags: movement since the previous drag event of this finger
    float scale_delta = 1.0f;  // pinches: ratio of finger spread to the previous one (> 1 spreads)
    Vec2 centre;               // pinches: midpoint of the fingers
    std::string text;          // Text: UTF-8 typed; Key: the key's name
    Key key = Key::Other;
};

// Gestures and keys queued per frame. The backend fills the pending queue as events
// arrive; BeginFrame hands them to the frame, so every reader sees the same list.
class Input {
public:
    virtual ~Input() = default;

    void Push(InputEvent _event) { pending_.push_back(std::move(_event)); }
    virtual void BeginFrame() {
        events_.swap(pending_);
        pending_.clear();
        pressed_.swap(pressed_pending_);
        pressed_pending_.clear();
    }
    const std::vector<InputEvent>& events() const { return events_; }

    // Game controller: "Horizontal", "Vertical" (left stick), "SelectX", "SelectY"
    // (right stick or pad), -1 … 1 with up positive; 0 for an unknown axis.
    float Axis(const std::string& _name) const;
    // "Select" is held / went down this frame.
    bool Button(const std::string& _name) const;
    bool ButtonPressed(const std::string& _name) const;
    bool controller_connected = false;
    // A script plays the controller: the backend leaves the sticks and buttons alone.
    bool controller_scripted = false;
    void SetAxis(const std::string& _name, float _value) { axes_[_name] = _value; }
    void SetButton(const std::string& _name, bool _down);

    // Modifier keys as they are now.
    bool control_held = false;
    bool shift_held = false;

    // The on-screen keyboard for text fields.
    virtual void StartTextInput() { text_input = true; }
    virtual void StopTextInput() { text_input = false; }
    bool text_input = false;

private:
    std::vector<InputEvent> pending_, events_;
    std::map<std::string, float> axes_;
    std::map<std::string, bool> buttons_;
    std::map<std::string, bool> pressed_;
    std::map<std::string, bool> pressed_pending_;
};

// Turns raw pointer contacts (fingers, the mouse) into gestures. Shared by every backend so
// the thresholds behave the same in tests and on devices.
class GestureDetector {
public:
    struct Settings {
        float long_tap_seconds = 0.5f;
        float multi_tap_seconds = 0.3f;
        float touch_slop = 12.0f;  // pixels a finger may wander and still tap
        float mouse_slop = 4.0f;
        float multi_tap_distance = 40.0f;
        float wheel_step = 1.1f;  // pinch ratio per wheel notch
    };

    explicit GestureDetector(Input& _out) : out_(_out) {}
    GestureDetector(Input& _out, Settings _settings) : settings(_settings), out_(_out) {}
    Settings settings;

    // `_id` identifies a contact until it is released (a touch finger id, or -1 for the mouse).
    void Down(int64_t _id, Vec2 _pos, double _time, bool _mouse, bool _control = false);
    void Move(int64_t _id, Vec2 _pos, double _time);
    void Up(int64_t _id, Vec2 _pos, double _time);
    // Fires long taps for contacts held still; call once per frame.
    void Update(double _time);
    // Wheel notches (positive = away from the user) become a pinch zoom at the pointer.
    void Wheel(float _notches, Vec2 _pos);
    // Drops every contact, ending running drags (focus lost, window hidden).
    void Cancel(double _time);
    size_t contacts() const { return contacts_.size(); }

private:
    struct Contact {
        int64_t id;
        int finger;
        bool mouse, control;
        Vec2 start, last;
        double down_time;
        bool dragging = false, long_fired = false, pinching = false;
    };
    Contact* FindContact(int64_t _id);
    void Emit(InputKind _kind, const Contact& _c, Vec2 _pos, Vec2 _delta = {});
    float PinchSpread() const;
    Vec2 PinchCentre() const;

    Input& out_;
    std::vector<Contact> contacts_;
    float pinch_spread_ = 0.0f;
    double last_tap_time_ = -1e9;
    Vec2 last_tap_pos_;
    int last_tap_count_ = 0;
};

}  // namespace twd
