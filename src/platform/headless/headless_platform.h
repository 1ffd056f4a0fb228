#pragma once
#include "platform/headless/headless_audio.h"
#include "platform/headless/headless_device.h"
#include "platform/headless/headless_input.h"
#include "platform/platform.h"

namespace twd {

// The platform without a machine: the clock advances by a fixed step per frame, input
// comes from a script, sound is recorded, nothing is drawn.
class HeadlessPlatform : public Platform {
public:
    HeadlessPlatform() = default;
    explicit HeadlessPlatform(Prefs _prefs) : prefs_(std::move(_prefs)) {}

    Clock& clock() override { return clock_; }
    Scene& scene() override { return scene_; }
    Input& input() override { return input_; }
    Audio& audio() override { return audio_; }
    Device& device() override { return device_; }
    Prefs& prefs() override { return prefs_; }
    HeadlessInput& script() { return input_; }
    HeadlessAudio& sound() { return audio_; }
    HeadlessDevice& fake_device() { return device_; }

    bool BeginFrame() override;
    void EndFrame() override { ++frames_drawn; }
    // The step follows the target rate (60 fps: 1/60 s); 0 keeps 1/60.
    void SetTargetFrameRate(int _fps) override;
    int ScreenWidth() const override { return device_.screen_width; }
    int ScreenHeight() const override { return device_.screen_height; }

    // Runs `_frames` empty frames (begin and end).
    void RunFrames(int _frames);

    double frame_seconds = 1.0 / 60.0;
    long frames_drawn = 0;

private:
    Clock clock_;
    Scene scene_;
    HeadlessInput input_;
    HeadlessAudio audio_;
    HeadlessDevice device_;
    Prefs prefs_;
};

}  // namespace twd
