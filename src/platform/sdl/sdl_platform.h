#pragma once
#include <memory>
#include <string>

#include "platform/platform.h"

struct SDL_Window;
struct SDL_Renderer;

namespace twd {

class SdlAudio;
class SdlDevice;
class SdlInput;
class SdlRenderer;

struct SdlOptions {
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool hidden = false;
    // Draw with the software renderer (always so on the dummy and offscreen drivers).
    bool software = false;
    bool audio = true;
    // Off: frames follow each other at once, whatever frame rate the game asks for and
    // without waiting for the display (screenshots, benchmarks); the game's own frame-rate
    // setting is left as it is.
    bool paced = true;
    // Above 0: every frame counts as this many seconds of game time instead of the time it
    // took, so a run of frames shows the same moment of the game on any machine.
    double frame_step = 0;
    std::string title = "Tidewold";
    // The data folder; empty: TIDEWOLD_DATA_DIR, else SDL's per-user folder.
    std::string data_dir;
};

// The real machine: a window, its renderer, SDL input, SDL_mixer and device services.
// F11 and Alt+Enter switch the window between fullscreen and windowed by themselves; the
// game still sees them as Key::Fullscreen.
class SdlPlatform : public Platform {
public:
    // Null (with `_error` set) when no window or renderer can be made.
    static std::unique_ptr<SdlPlatform> Create(const SdlOptions& _options, std::string* _error = nullptr);
    ~SdlPlatform() override;

    Clock& clock() override { return clock_; }
    Scene& scene() override { return scene_; }
    Input& input() override;
    Audio& audio() override;
    Device& device() override;
    Prefs& prefs() override { return *prefs_; }
    SdlRenderer& renderer() { return *renderer_; }

    bool BeginFrame() override;
    void EndFrame() override;
    int ScreenWidth() const override;
    int ScreenHeight() const override;

    // The next EndFrame writes what it drew to a PNG before showing it.
    void RequestScreenshot(std::string _path) { screenshot_path_ = std::move(_path); }
    bool screenshot_ok() const { return screenshot_ok_; }
    void ToggleFullscreen();
    bool software() const { return software_; }
    // Draws the scene as it is now into a PNG, without ending the frame.
    bool Shot(const std::string& _path);

    // Scripted runs: every frame lasts `fixed_step` seconds of the clock (0: real time), and
    // frames are drawn only while `draw_frames` holds (no waiting for the display either).
    double fixed_step = 0;
    bool draw_frames = true;

private:
    SdlPlatform() = default;
    bool SaveScreenshot(const std::string& _path);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdl_renderer_ = nullptr;
    bool software_ = false;
    bool paced_ = true;
    double frame_step_ = 0;
    Clock clock_;
    Scene scene_;
    std::unique_ptr<SdlInput> input_;
    std::unique_ptr<SdlAudio> audio_;
    std::unique_ptr<SdlDevice> device_;
    std::unique_ptr<Prefs> prefs_;
    std::unique_ptr<SdlRenderer> renderer_;
    uint64_t frame_start_ = 0;
    uint64_t start_ = 0;
    std::string screenshot_path_;
    bool screenshot_ok_ = false;
};

// Whether a PNG holds a real picture: it loads, and has more than one colour.
bool CheckPng(const std::string& _path, std::string* _why);

}  // namespace twd
