/*
 * Holds named axes and buttons, and turns raw contacts and wheel turns into gesture events pushed
 * to out_. Down adds a contact, Move may turn it into a drag or feed a pinch, Update fires long
 * taps while it is held, and Up settles what it was and removes it. The times passed in must come
 * from one clock, as they are subtracted from each other.
 */
#include "platform/input.h"

#include <algorithm>
#include <cmath>

namespace twd {

float Input::Axis(const std::string& _name) const {
    auto it = axes_.find(_name);
    return it == axes_.end() ? 0.0f : it->second;
}

bool Input::Button(const std::string& _name) const {
    auto it = buttons_.find(_name);
    return it != buttons_.end() && it->second;
}

bool Input::ButtonPressed(const std::string& _name) const {
    auto it = pressed_.find(_name);
    return it != pressed_.end() && it->second;
}

void Input::SetButton(const std::string& _name, bool _down) {
    // Only a change from up to down counts as a press, so this must look at the old state before
    // the next line overwrites it.
    if (_down && !Button(_name)) pressed_pending_[_name] = true;
    buttons_[_name] = _down;
}

namespace {
float Distance(Vec2 _a, Vec2 _b) {
    return std::hypot(_a.x - _b.x, _a.y - _b.y);
}
Vec2 Minus(Vec2 _a, Vec2 _b) {
    return {_a.x - _b.x, _a.y - _b.y};
}
}  // namespace

// The pointer leads into contacts_, so it holds only until a contact is added or removed.
GestureDetector::Contact* GestureDetector::FindContact(int64_t _id) {
    for (auto& c : contacts_)
        if (c.id == _id) return &c;
    return nullptr;
}

void GestureDetector::Emit(InputKind _kind, const Contact& _c, Vec2 _pos, Vec2 _delta) {
    InputEvent e;
    e.kind = _kind;
    e.finger = _c.finger;
    e.mouse = _c.mouse;
    e.control = _c.control;
    e.position = _pos;
    e.start = _c.start;
    e.delta = _delta;
    out_.Push(std::move(e));
}

// Spread and centre of the first two fingers on the glass; the mouse never pinches.
float GestureDetector::PinchSpread() const {
    const Contact* a = nullptr;
    for (auto& c : contacts_) {
        if (c.mouse) continue;
        if (!a) {
            a = &c;
        } else {
            return Distance(a->last, c.last);
        }
    }
    // Zero means there are not two fingers to measure, or that both are on one spot; callers take
    // it as no usable spread.
    return 0.0f;
}

Vec2 GestureDetector::PinchCentre() const {
    const Contact* a = nullptr;
    for (auto& c : contacts_) {
        if (c.mouse) continue;
        if (!a) {
            a = &c;
        } else {
            return {(a->last.x + c.last.x) * 0.5f, (a->last.y + c.last.y) * 0.5f};
        }
    }
    return a ? a->last : Vec2{};
}

void GestureDetector::Down(int64_t _id, Vec2 _pos, double _time, bool _mouse, bool _control) {
    // An id that is still down is lifted first, so two contacts never share an id.
    if (FindContact(_id)) Up(_id, _pos, _time);
    int finger = 0;
    // Takes the lowest free number: with 0 and 2 held, the new contact gets 1. The mouse takes a
    // number too.
    while (std::any_of(contacts_.begin(), contacts_.end(),
                       [&](const Contact& _c) { return _c.finger == finger; }))
        ++finger;
    contacts_.push_back(Contact{_id, finger, _mouse, _control, _pos, _pos, _time});

    long touches =
        std::count_if(contacts_.begin(), contacts_.end(), [](const Contact& _c) { return !_c.mouse; });
    if (!_mouse && touches >= 2) {
        // A second finger turns whatever the first was doing into a pinch.
        for (auto& c : contacts_) {
            if (c.mouse) continue;
            // The drag is closed before the pinch begins, so each DragStart gets its DragEnd.
            if (c.dragging) Emit(InputKind::DragEnd, c, c.last);
            c.dragging = false;
            c.pinching = true;
        }
        // The baseline for the next Move, so putting a finger down does not itself scale anything.
        pinch_spread_ = PinchSpread();
    }
}

void GestureDetector::Move(int64_t _id, Vec2 _pos, double _time) {
    (void)_time;
    Contact* c = FindContact(_id);
    if (!c) return;
    if (c->pinching) {
        c->last = _pos;
        float spread = PinchSpread();
        if (pinch_spread_ > 0.0f && spread > 0.0f && spread != pinch_spread_) {
            InputEvent e;
            e.kind = InputKind::Pinch;
            e.finger = c->finger;
            // The ratio is to the previous spread, not the first: 100 to 110 to 121 gives 1.1
            // twice, and a listener multiplies them up.
            e.scale_delta = spread / pinch_spread_;
            e.centre = PinchCentre();
            e.position = e.centre;
            out_.Push(std::move(e));
        }
        // A zero spread is not kept, as the next ratio would divide by it.
        if (spread > 0.0f) pinch_spread_ = spread;
        return;
    }
    if (!c->dragging) {
        float slop = c->mouse ? settings.mouse_slop : settings.touch_slop;
        // Measured from the start, and last stays there meanwhile. With a slop of 10, a move of 12
        // gives DragStart at the start and then a Drag with the full delta of 12.
        if (Distance(_pos, c->start) <= slop) return;
        c->dragging = true;
        // Start where the finger went down, so the movement inside the slop is not lost.
        Emit(InputKind::DragStart, *c, c->start);
    }
    Emit(InputKind::Drag, *c, _pos, Minus(_pos, c->last));
    c->last = _pos;
}

void GestureDetector::Up(int64_t _id, Vec2 _pos, double _time) {
    Contact* c = FindContact(_id);
    if (!c) return;
    // A lift at a new place counts as a move first, so the final stretch is reported, or a drag
    // begun, before the contact is settled.
    if (Distance(_pos, c->last) > 0.0f) Move(_id, _pos, _time);
    c = FindContact(_id);
    if (c->pinching) {
        // Fingers of a pinch never tap.
    } else if (c->dragging) {
        Emit(InputKind::DragEnd, *c, _pos);
    } else if (!c->long_fired) {
        // Catches a long press that no Update noticed in time; long_fired keeps it from being
        // reported twice.
        if (_time - c->down_time >= settings.long_tap_seconds) {
            Emit(InputKind::LongTap, *c, _pos);
        } else {
            // Compared with the previous tap, not the first: with a limit of 0.3 s, taps on one
            // spot at 0, 0.2 and 0.4 count 1, 2 and 3.
            bool again = _time - last_tap_time_ <= settings.multi_tap_seconds &&
                         Distance(_pos, last_tap_pos_) <= settings.multi_tap_distance;
            last_tap_count_ = again ? last_tap_count_ + 1 : 1;
            last_tap_time_ = _time;
            last_tap_pos_ = _pos;
            InputEvent e;
            e.kind = InputKind::Tap;
            e.finger = c->finger;
            e.mouse = c->mouse;
            e.control = c->control;
            e.position = e.start = _pos;
            e.tap_count = last_tap_count_;
            out_.Push(std::move(e));
        }
    }
    Emit(InputKind::TouchUp, *c, _pos);
    // The pointer's offset in the vector gives the index to erase. TouchUp is emitted before this,
    // while c is still valid.
    contacts_.erase(contacts_.begin() + (c - contacts_.data()));
    if (PinchSpread() == 0.0f) pinch_spread_ = 0.0f;
}

void GestureDetector::Update(double _time) {
    for (auto& c : contacts_) {
        // A finger left over from a pinch keeps its pinching mark, so it gives no long tap until
        // lifted and put down again.
        if (c.dragging || c.pinching || c.long_fired) continue;
        if (_time - c.down_time >= settings.long_tap_seconds) {
            c.long_fired = true;
            Emit(InputKind::LongTap, c, c.last);
        }
    }
}

void GestureDetector::Wheel(float _notches, Vec2 _pos) {
    if (_notches == 0.0f) return;
    InputEvent e;
    e.kind = InputKind::Pinch;
    e.mouse = true;
    // Notches multiply: with a step of 1.1, two notches give 1.21 and minus one about 0.91.
    e.scale_delta = std::pow(settings.wheel_step, _notches);
    e.centre = e.position = _pos;
    out_.Push(std::move(e));
}

void GestureDetector::Cancel(double _time) {
    (void)_time;
    for (auto& c : contacts_) {
        // Open drags are closed and every contact is released, but none is turned into a tap.
        if (c.dragging) Emit(InputKind::DragEnd, c, c.last);
        Emit(InputKind::TouchUp, c, c.last);
    }
    contacts_.clear();
    pinch_spread_ = 0.0f;
}

}  // namespace twd
