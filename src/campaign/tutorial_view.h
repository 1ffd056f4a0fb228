#pragma once
#include <string>

#include "platform/scene.h"

namespace twd {

class MapObject;

// What a pointing arrow is attached to: the map (world position) or the object given, or
// one of the interface's controls the lessons point at.
enum class ArrowOn {
    kMap,
    kObject,
    kFocusBorder,
    kHudX,
    kHudY,
    kResources,
    kZoomButton,
    // Quests 2 and 3: the power bar, the rally button, the information box's close control,
    // the research button and the research panel's research and close controls.
    kPowerBar,
    kRallyButton,
    kInfoClose,
    kTechButton,
    kTechResearch,
    kTechClose,
    // Mission 4 (battle alerts): the HUD's edge alert.
    kBattleAlert,
};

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

    // ---- Quests 2 and 3 ----
    // The rally button is pressed (the next tap on the map sets the point).
    virtual bool rally_mode() const = 0;
    virtual bool rally_point_set() const = 0;
    virtual void RallyClear() = 0;
    // The information box's animation state: "Info Box - In" while it shows, "Info Box - Out"
    // once it has gone, anything else before it was first opened.
    virtual std::string info_box_state() const = 0;
    virtual bool tech_panel_open() const = 0;
    // The research panel offers its research control (an affordable entry is shown).
    virtual bool tech_research_shown() const = 0;
    // Mission 4 (battle alerts).
    // Freezes (0) or runs (1) the HUD alert's animation; frozen, it stays on screen.
    virtual void BattleAlertSpeed(float _speed) = 0;
    // Whether the camera is heading where a glide to `_at` ends (the view's limits applied).
    virtual bool camera_heading_to(Vec3 _at) const = 0;
    // Taps on the HUD alert in this match.
    virtual int battle_alert_taps() const = 0;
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

    // ---- Quests 2 and 3 ----
    bool rally_mode() const override { return rally_on; }
    bool rally_point_set() const override { return rally_point; }
    void RallyClear() override { rally_point = false; }
    std::string info_box_state() const override { return info_box; }
    bool tech_panel_open() const override { return tech_open; }
    bool tech_research_shown() const override { return tech_research; }
    // Mission 4 (battle alerts).
    void BattleAlertSpeed(float _speed) override { alert_speed = _speed; }
    bool camera_heading_to(Vec3 _at) const override { return camera.x == _at.x && camera.y == _at.y; }
    int battle_alert_taps() const override { return alert_taps; }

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
    // Quests 2 and 3: what a test makes the interface say.
    bool rally_on = false, rally_point = false;
    std::string info_box = "hidden";
    bool tech_open = false, tech_research = false;
    // Mission 4 (battle alerts).
    float alert_speed = 1;
    int alert_taps = 0;
};

}  // namespace twd
