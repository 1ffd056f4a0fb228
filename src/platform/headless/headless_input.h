#pragma once
#include <vector>

#include "platform/input.h"

namespace twd {

// Scripted input: tests queue gestures for coming frames; each frame delivers its share.
class HeadlessInput : public Input {
public:
    // Queues an event for the frame `_frames_ahead` frames after the next one (0: the next).
    void Script(InputEvent _event, int _frames_ahead = 0);

    void Tap(Vec2 _screen, int _tap_count = 1, int _frames_ahead = 0);
    void LongTap(Vec2 _screen, int _frames_ahead = 0);
    // Drag start, one drag per step on successive frames, then drag end and touch up.
    void Drag(Vec2 _from, Vec2 _to, int _steps = 4, bool _control = false, int _finger = 0);
    void Pinch(Vec2 _centre, float _scale_delta, int _frames_ahead = 0);
    void Text(const std::string& _text, int _frames_ahead = 0);
    void Press(Key _key, int _frames_ahead = 0);

    void BeginFrame() override;
    size_t scripted() const { return script_.size(); }

private:
    struct Entry {
        long frame;
        InputEvent event;
    };
    std::vector<Entry> script_;
    long frame_ = 0;  // frames begun so far
};

}  // namespace twd
