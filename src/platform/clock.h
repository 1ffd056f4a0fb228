#pragma once

namespace twd {

// Frame time, real time and the frame clock. The backend ticks it once per frame;
// headless it advances by a fixed step so a seeded match replays the same everywhere.
class Clock {
public:
    // Seconds the last frame took.
    double frame_time = 1.0 / 60.0;
    // Real seconds since start (headless: the virtual clock's total).
    double real_time = 0.0;
    // Stamp of the current frame's start; constant within a frame.
    double frame_clock = 0.0;
    long frame_count = 0;

    // Starts a new frame that follows one lasting `_frame_time` seconds.
    void Tick(double _frame_time) {
        frame_time = _frame_time;
        real_time += _frame_time;
        frame_clock = real_time;
        ++frame_count;
    }
    // Real time as seen mid-frame (the brain and the loader slice work against it).
    // Headless time only moves between frames, except when a caller charges work to it.
    double Now() const { return real_time + extra_; }
    void Charge(double _seconds) { extra_ += _seconds; }
    void SettleCharges() { extra_ = 0.0; }

private:
    double extra_ = 0.0;
};

}  // namespace twd
