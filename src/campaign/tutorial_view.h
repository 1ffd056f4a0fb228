#pragma once
#include <string>

#include "platform/scene.h"

namespace twd {

class MapObject;

// What a pointing arrow is attached to: the map (world position) or the object given, or
// one of the interface's controls the lessons point at.
enum class ArrowOn { kMap, kObject, kFocusBorder, kHudX, kHudY, kResources, kZoomButton };

// The mission script's view: the dialogue box with its OK button, two pointing arrows, the
// land-target marker and the camera, as the interface shows them.
class TutorialView {
public:
    virtual ~TutorialView() = default;
    // Shows (with the text of `_code` and, with `_ok`, its OK button) or hides the dialogue.
    virtual void Set(bool _show, const std::string& _code, bool _ok) = 0;
    // The dialogue shows.
    virtual bool active() const = 0;
    // The dialogue has finished going out (nothing of it left on screen).
    virtual bool empty() const = 0;
    virtual void SetIndicator(bool _active, bool _second, float _x, float _y, float _rotation, ArrowOn _on,
                              const MapObject* _object, float _z) = 0;
    virtual bool indicator_shown(bool _second) const = 0;
    virtual Vec3 indicator_position(bool _second) const = 0;
    virtual ArrowOn indicator_on(bool _second) const = 0;
    virtual void SetLandTarget(bool _active, float _x, float _y) = 0;
    virtual bool land_target_shown() const = 0;
    // One frame of the land target's fade.
    virtual void Run() = 0;

    virtual Vec3 camera_position() const = 0;
    virtual void CameraGlide(float _x, float _y) = 0;
    virtual float zoom_level() const = 0;

    // Raids (missions 25, 26, 31).
    // The player may drag the camera (no scripted glide is under way).
    virtual bool camera_drag_allowed() const = 0;
};

// A match nobody watches: the dialogue never shows, arrows and target remember their state.
class NullTutorialView : public TutorialView {
public:
    void Set(bool _show, const std::string& _code, bool _ok) override {
        shown = _show;
        code = _code;
        ok = _ok;
    }
    bool active() const override { return shown; }
    bool empty() const override { return !shown; }
    void SetIndicator(bool _active, bool _second, float _x, float _y, float, ArrowOn _on, const MapObject*,
                      float) override {
        Arrow& a = arrows[_second ? 1 : 0];
        a = {_active, {_x, _y, 0}, _on};
    }
    bool indicator_shown(bool _second) const override { return arrows[_second ? 1 : 0].shown; }
    Vec3 indicator_position(bool _second) const override { return arrows[_second ? 1 : 0].at; }
    ArrowOn indicator_on(bool _second) const override { return arrows[_second ? 1 : 0].on; }
    void SetLandTarget(bool _active, float _x, float _y) override {
        target_shown = _active;
        target = {_x, _y, 0};
    }
    bool land_target_shown() const override { return target_shown; }
    void Run() override {}
    Vec3 camera_position() const override { return camera; }
    void CameraGlide(float _x, float _y) override { camera = {_x, _y, camera.z}; }
    float zoom_level() const override { return zoom; }

    struct Arrow {
        bool shown = false;
        Vec3 at;
        ArrowOn on = ArrowOn::kMap;
    };
    bool shown = false, ok = false;
    std::string code;
    Arrow arrows[2];
    bool target_shown = false;
    Vec3 target;
    Vec3 camera;
    float zoom = 1;

    // Raids (missions 25, 26, 31). The glide above ends at once.
    bool camera_drag_allowed() const override { return drag_allowed; }
    bool drag_allowed = true;
};

}  // namespace twd
