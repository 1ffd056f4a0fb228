#pragma once
#include <functional>
#include <string>

#include "platform/clock.h"
#include "platform/scene.h"

namespace twd {

class Map;

// The map camera: follows a target at a fixed step per frame, stays inside the map,
// eases between two zoom levels and keeps the world rectangle on screen.
class Cam {
public:
    // What the camera reads from the application each frame.
    struct Env {
        int screen_width = 1280;
        int screen_height = 720;
        float dpi = 96;
        std::string device_model;
        // Zoom animates only in the editor or once the match has run.
        bool zoom_allowed = true;
        const Map* map = nullptr;
        // The view stays inside the map (a menu background map fills the screen).
        bool fill_map = false;
    };
    // What the camera tells the interface; every hook may be empty.
    struct Hooks {
        std::function<void(const std::string&)> display_text;  // settings page "2 : 1280x720"
        std::function<void(bool)> drag_allowed;
        std::function<void(float)> zoom_button;  // the level the button now shows
        std::function<void()> layout;            // the interface re-lays itself out
        std::function<void(float)> ui_scale;     // scale by zoom level
        std::function<void()> indicators;        // map indicators follow the view
    };

    float z = -10;
    int last_width = 0, last_height = 0;
    float screen_multiplier = 1;
    bool smooth_move = false;
    float smooth_speed = 0.25f;
    float speed = 1;
    float viewport_top = 0, viewport_right = 0, viewport_bottom = 0, viewport_left = 0;
    float zoom_target = 1;
    float zoom_level = 1;
    float zoom_duration = 0.25f;
    double zoom_start = -1;
    float ortho_origin = 0, ortho_target = 0;
    Vec3 pos_origin, pos_target;
    float min_x = 0, min_y = 0, max_x = 0, max_y = 0, range_x = 0, range_y = 0;
    float ios_configure_time = 0, ios_configure_delay = 0.1f;

    Env env;
    Hooks hooks;

    Cam(Camera* _camera, const Clock* _clock) : camera_(_camera), clock_(_clock) {}

    bool landscape() const { return env.screen_width > env.screen_height; }
    bool small_screen() const { return ShortSide() <= 750; }
    bool tiny_screen() const { return ShortSide() <= 640; }
    bool dynamic_island() const {
        return env.device_model == "iPhone15,2" || env.device_model == "iPhone15,3";
    }
    int window_width() const { return env.screen_width; }
    int window_height() const { return env.screen_height; }

    // When created: target = where the camera is, multiplier from the screen density.
    void Start();
    void Update();
    void CheckResolution();
    void Configure(bool _zooming);
    void LimitSet(const Map& _map);
    Vec3 MoveLimit(Vec3 _check_pos) const;
    // Where the camera's centre may go so the view stays on the map: a map narrower (or
    // lower) than the view is centred, a larger one is clamped at its edges. Without a map,
    // the limits themselves.
    void ViewLimits(float* _lo_x, float* _hi_x, float* _lo_y, float* _hi_y) const;
    // How far past the map's edge the view may look, in tiles, and whether the limits keep
    // the view on the map at all (the window's game does; bare limits clamp only the centre).
    float view_margin = 0.5f;
    // The share of the screen's height the match's buttons take at the top (and the bottom).
    float hud_band = 0.16f;
    bool view_on_map = false;
    void TargetSet(Vec3 _set_target, bool _ignore_limits);
    void SmoothMove(Vec3 _move_target);
    void ZoomSet(float _level, Vec3 _position);
    void ViewportGet();
    // Whether a world position lies strictly inside the viewport rectangle.
    bool InViewport(float _x, float _y) const {
        return _x > viewport_left && _x < viewport_right && _y > viewport_bottom && _y < viewport_top;
    }

    // Whether a world position may be shown: inside the viewport and, when asked, on a
    // tile the viewer sees (fog) or has discovered.
    bool Visible(Vec3 _pos, bool _check_fog, bool _check_discovered) const;

    Vec3 position() const { return {camera_->position.x, camera_->position.y, z}; }
    void SetPosition(Vec3 _p) {
        camera_->position = {_p.x, _p.y};
        z = _p.z;
    }
    float ortho_size() const { return camera_->half_height; }

private:
    // The picture of the world the last Configure laid out for.
    const Map* configured_map_ = nullptr;
    bool configured_fill_ = false;
    int ShortSide() const { return landscape() ? env.screen_height : env.screen_width; }
    Camera* camera_;
    const Clock* clock_;
};

}  // namespace twd
