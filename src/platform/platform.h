#pragma once
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/device.h"
#include "platform/input.h"
#include "platform/prefs.h"
#include "platform/scene.h"

namespace twd {

// Everything the application gets from the machine it runs on. The frame loop is:
//   while (platform.BeginFrame()) { read input; update; platform.EndFrame(); }
class Platform {
public:
    virtual ~Platform() = default;

    virtual Clock& clock() = 0;
    virtual Scene& scene() = 0;
    virtual Input& input() = 0;
    virtual Audio& audio() = 0;
    virtual Device& device() = 0;
    virtual Prefs& prefs() = 0;

    // Ticks the clock and delivers this frame's input. False once the user closed the game.
    virtual bool BeginFrame() = 0;
    // Draws the scene and waits out the rest of the frame for the target rate.
    virtual void EndFrame() = 0;
    // Frames per second to aim for; 0 runs as fast as the display allows.
    virtual void SetTargetFrameRate(int _fps) { target_fps_ = _fps; }
    int target_frame_rate() const { return target_fps_; }
    // Size of the drawing surface in pixels.
    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;
    // Asks the loop to finish after this frame.
    void Quit() { quit_ = true; }
    bool quitting() const { return quit_; }

protected:
    int target_fps_ = 60;
    bool quit_ = false;
};

}  // namespace twd
