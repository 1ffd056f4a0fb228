#pragma once
#include <SDL.h>

#include <vector>

#include "platform/input.h"

namespace twd {

// SDL events to gestures: touch fingers and the left mouse button through the shared
// detector, the wheel as pinch zoom, keys and typed text, and game controllers as they
// come and go.
class SdlInput : public Input {
public:
    SdlInput();
    ~SdlInput() override;

    // `_scale_x`/`_scale_y` turn window coordinates into drawing pixels (high-DPI screens);
    // `_pixels_w`/`_pixels_h` is the drawing size, for normalised touch positions.
    void Handle(const SDL_Event& _event, float _scale_x, float _scale_y, int _pixels_w, int _pixels_h,
                double _time);
    // Long taps, modifier keys and controller axes; once per frame before BeginFrame.
    void Update(double _time);

    void StartTextInput() override;
    void StopTextInput() override;

    GestureDetector detector;

private:
    void OpenController(int _device_index);
    std::vector<SDL_GameController*> controllers_;
    Vec2 mouse_;
};

}  // namespace twd
