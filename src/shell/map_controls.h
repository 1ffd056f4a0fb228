#pragma once
#include "platform/input.h"

namespace twd {

class App;

// Moving around the map: drag to pan, pinch or the wheel to switch between the two zoom
// levels, the controller's stick to glide. Orders on the map come with the interaction code.
class MapControls {
public:
    void Handle(const InputEvent& _event, App& _app);
    void Stick(const Input& _input, App& _app);
    // World units per frame at full stick.
    float stick_speed = 0.25f;

private:
    float pinch_ = 1.0f;
};

}  // namespace twd
