/*
 * Queues ready-made gesture events and delivers them on the frame they are due, without going
 * through GestureDetector. The gesture helpers all end in Script, which stamps an absolute frame
 * number, and BeginFrame pushes whatever has come due.
 */
#include "platform/headless/headless_input.h"

#include <algorithm>

namespace twd {

void HeadlessInput::Script(InputEvent _event, int _frames_ahead) {
    // frame_ is the number the next BeginFrame compares with: at 5, an event 2 ahead is stamped 7
    // and arrives on the third call from now. Negative values count as 0.
    script_.push_back({frame_ + std::max(0, _frames_ahead), std::move(_event)});
}

void HeadlessInput::Tap(Vec2 _screen, int _tap_count, int _frames_ahead) {
    InputEvent e;
    e.kind = InputKind::Tap;
    e.position = e.start = _screen;
    e.tap_count = _tap_count;
    Script(e, _frames_ahead);
    e.kind = InputKind::TouchUp;
    Script(e, _frames_ahead);
}

void HeadlessInput::LongTap(Vec2 _screen, int _frames_ahead) {
    InputEvent e;
    e.kind = InputKind::LongTap;
    e.position = e.start = _screen;
    Script(e, _frames_ahead);
    e.kind = InputKind::TouchUp;
    Script(e, _frames_ahead + 1);
}

void HeadlessInput::Drag(Vec2 _from, Vec2 _to, int _steps, bool _control, int _finger) {
    // At least one step, as the count is divided by below.
    _steps = std::max(1, _steps);
    InputEvent e;
    e.finger = _finger;
    e.control = _control;
    e.start = _from;
    e.kind = InputKind::DragStart;
    e.position = _from;
    Script(e, 0);
    Vec2 last = _from;
    for (int i = 1; i <= _steps; ++i) {
        float t = static_cast<float>(i) / _steps;
        // From x 0 to 40 in 4 steps this gives 10, 20, 30 and 40, each with a delta of 10.
        Vec2 p{_from.x + (_to.x - _from.x) * t, _from.y + (_to.y - _from.y) * t};
        e.kind = InputKind::Drag;
        e.position = p;
        e.delta = {p.x - last.x, p.y - last.y};
        last = p;
        Script(e, i);
    }
    e.kind = InputKind::DragEnd;
    e.delta = {};
    Script(e, _steps + 1);
    e.kind = InputKind::TouchUp;
    Script(e, _steps + 1);
}

void HeadlessInput::Pinch(Vec2 _centre, float _scale_delta, int _frames_ahead) {
    InputEvent e;
    e.kind = InputKind::Pinch;
    e.centre = e.position = _centre;
    e.scale_delta = _scale_delta;
    Script(e, _frames_ahead);
}

void HeadlessInput::Text(const std::string& _text, int _frames_ahead) {
    InputEvent e;
    e.kind = InputKind::Text;
    e.text = _text;
    Script(e, _frames_ahead);
}

void HeadlessInput::Press(Key _key, int _frames_ahead) {
    InputEvent e;
    e.kind = InputKind::Key;
    e.key = _key;
    Script(e, _frames_ahead);
}

void HeadlessInput::BeginFrame() {
    // Keeps script order within a frame; later frames stay queued.
    auto due = std::stable_partition(script_.begin(), script_.end(),
                                     [&](const Entry& _e) { return _e.frame <= frame_; });
    // Must run before the erase, which invalidates the iterator marking the end of the due events.
    for (auto it = script_.begin(); it != due; ++it) Push(std::move(it->event));
    script_.erase(script_.begin(), due);
    // Raised after the due events are picked, so anything scripted from now on with 0 ahead waits
    // for the next frame.
    ++frame_;
    Input::BeginFrame();
}

}  // namespace twd
