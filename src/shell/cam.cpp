/*
 * Moves the map camera towards pos_target and works out how much of the world it shows. Start
 * picks a pixel multiplier, Configure turns it, the screen height and the zoom into ortho_target,
 * and Update runs once a frame to notice changes, advance a zoom and take a step. Callers set a
 * goal through TargetSet, SmoothMove or ZoomSet, and the camera gets there over later Updates. The
 * viewport edges are a cached copy of the view, so they have to be refreshed after the camera
 * moves or changes size.
 */
#include "shell/cam.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "world/map.h"

namespace twd {

// Run this before the first Update, which configures the view with the multiplier chosen here. At
// 300 dpi a short side of 1080 gives 2.5, while one of 720 counts as a small screen and gives 2.
// At 200 dpi or less the multiplier keeps its value.
void Cam::Start() {
    pos_target = position();
    if (env.dpi > 400) {
        screen_multiplier = 3;
    } else if (env.dpi > 260 && !small_screen()) {
        screen_multiplier = 2.5f;
    } else if (env.dpi > 200) {
        screen_multiplier = 2;
    }
}

// The map is compared by pointer, so this reacts to a different Map object and not to changes
// inside the same one.
void Cam::CheckResolution() {
    if (env.screen_width != last_width || env.screen_height != last_height || env.map != configured_map_ ||
        env.fill_map != configured_fill_)
        Configure(false);
}

// With _zooming set, the camera's size is left to the easing in Update and only the goal changes;
// otherwise the size jumps to the goal at once.
void Cam::Configure(bool _zooming) {
    last_width = env.screen_width;
    last_height = env.screen_height;
    if (hooks.display_text) {
        char mult[32];
        std::snprintf(mult, sizeof mult, "%g", screen_multiplier);
        hooks.display_text(std::string(mult) + " : " + std::to_string(last_width) + "x" +
                           std::to_string(last_height));
    }
    // Half the view's height in tiles, at 48 pixels a tile times the multiplier. A 720 pixel
    // screen at multiplier 1 and zoom 1 gives 720 / 48 / 2 = 7.5, so 15 tiles fit; multiplier 2
    // halves that and zoom 2 doubles it.
    ortho_target = zoom_target * (static_cast<float>(last_height) / 48.0f / (screen_multiplier * 2.0f));
    configured_map_ = env.map;
    configured_fill_ = env.fill_map;
    if (env.fill_map && env.map && env.map->width > 0 && last_width > 0 && last_height > 0) {
        // Closer in until the map covers the whole screen; half a tile of its frame may show.
        float aspect = static_cast<float>(last_width) / static_cast<float>(last_height);
        // The tighter side wins. A 40 by 20 map on a 16:9 screen allows 10 by height and 11.25 by
        // width, so 10 is used.
        float fit = std::min(env.map->height * 0.5f, env.map->width * 0.5f / aspect);
        ortho_target = std::min(ortho_target, fit);
    }
    if (!_zooming) camera_->half_height = ortho_target;
    // The limits must be current before MoveLimit below reads them.
    if (env.map) LimitSet(*env.map);
    // A new screen shape moves where the view may go.
    if (!_zooming && view_on_map && env.map) pos_target = MoveLimit(pos_target);
    // This needs the final camera size, and the layout hook comes after it so that the interface
    // can read the new edges.
    ViewportGet();
    if (hooks.layout) hooks.layout();
}

void Cam::LimitSet(const Map& _map) {
    max_x = static_cast<float>(_map.width);
    max_y = static_cast<float>(_map.height);
    range_x = max_x - min_x;
    range_y = max_y - min_y;
}

// The upper bounds are never below the lower ones, even before a map has set them, because
// std::clamp requires ordered bounds.
void Cam::ViewLimits(float* _lo_x, float* _hi_x, float* _lo_y, float* _hi_y) const {
    *_lo_x = min_x, *_hi_x = std::max(min_x, max_x);
    *_lo_y = min_y, *_hi_y = std::max(min_y, max_y);
    if (!view_on_map || !env.map || env.screen_height <= 0) return;
    // The view the camera is heading for: a zoom under way counts at its end.
    const float half_h = ortho_target > 0 ? ortho_target : camera_->half_height;
    const float half_w =
        half_h * static_cast<float>(env.screen_width) / static_cast<float>(env.screen_height);
    auto axis = [&](float _lo, float _hi, float _half, float _margin, float* _out_lo, float* _out_hi) {
        // On a map 40 wide with a half view of 10 and a margin of 0.5, the centre may run from 9.5
        // to 30.5. On a map 10 wide the bounds cross (9.5 and 0.5), so the centre is fixed at 5.
        const float lo = _lo + _half - _margin, hi = _hi - _half + _margin;
        if (lo <= hi) {
            *_out_lo = lo, *_out_hi = hi;
        } else {
            *_out_lo = *_out_hi = (_lo + _hi) * 0.5f;
        }
    };
    axis(min_x, std::max(min_x, max_x), half_w, view_margin, _lo_x, _hi_x);
    // The match's buttons stand in bands along the top and bottom edges: the view may look
    // that far past the map, so its first and last rows can come out from under them.
    axis(min_y, std::max(min_y, max_y), half_h, std::max(view_margin, 2 * half_h * hud_band), _lo_y, _hi_y);
}

// The given z is discarded and the camera's own depth returned.
Vec3 Cam::MoveLimit(Vec3 _p) const {
    float lx, hx, ly, hy;
    ViewLimits(&lx, &hx, &ly, &hy);
    return {std::clamp(_p.x, lx, hx), std::clamp(_p.y, ly, hy), z};
}

// The target snaps to steps of 1/50 tile, so 3.014 becomes 3.02. Limits are applied after the
// rounding. While view_on_map is set, Update limits the target again, so _ignore_limits has a
// lasting effect only without it.
void Cam::TargetSet(Vec3 _t, bool _ignore_limits) {
    float x = std::nearbyint(_t.x * 50.0f) / 50.0f;
    float y = std::nearbyint(_t.y * 50.0f) / 50.0f;
    if (!_ignore_limits) {
        const Vec3 limited = MoveLimit({x, y, z});
        x = limited.x;
        y = limited.y;
    }
    pos_target = {x, y, z};
}

// Dragging stays off until Update finds the camera at its target and turns it back on.
void Cam::SmoothMove(Vec3 _move_target) {
    smooth_move = true;
    if (hooks.drag_allowed) hooks.drag_allowed(false);
    TargetSet(_move_target, false);
}

void Cam::ZoomSet(float _level, Vec3 _position) {
    zoom_target = _level;
    if (hooks.zoom_button) hooks.zoom_button(_level);
    // The zoom starts from what the camera shows now, so one begun in the middle of another
    // carries on without a jump in size.
    pos_origin = position();
    ortho_origin = camera_->half_height;
    TargetSet(_position, false);
    zoom_start = clock_->frame_clock;
    // This sets the new ortho_target but keeps the present size, which Update eases from
    // ortho_origin.
    Configure(true);
}

void Cam::ViewportGet() {
    Vec2 tl = camera_->ScreenToWorld({0, 0}, last_width, last_height);
    Vec2 br = camera_->ScreenToWorld({static_cast<float>(last_width), static_cast<float>(last_height)},
                                     last_width, last_height);
    Vec2 bl = camera_->ScreenToWorld({0, static_cast<float>(last_height)}, last_width, last_height);
    viewport_top = tl.y;
    viewport_right = br.x;
    viewport_bottom = bl.y;
    viewport_left = bl.x;
}

bool Cam::Visible(Vec3 _pos, bool _check_fog, bool _check_discovered) const {
    if (!InViewport(_pos.x, _pos.y)) return false;
    if (!_check_fog && !_check_discovered) return true;
    // Rounding down with floor keeps -0.5 on tile -1; a plain cast would put it on tile 0, inside
    // the map.
    const GameTile* t =
        env.map ? env.map->TileGet(static_cast<int>(std::floor(_pos.x)), static_cast<int>(std::floor(_pos.y)))
                : nullptr;
    if (!t) return false;
    // With both checks on, discovery alone decides, even on a map without fog. Either check alone
    // passes everywhere on such a map.
    if (_check_fog && _check_discovered) return t->discovered;
    if (_check_fog) return !t->fog || !env.map->fog;
    return t->discovered || !env.map->fog;
}

void Cam::Update() {
    CheckResolution();
    // Whatever set the target (a load, a drag, a key) before the map or the screen was known.
    if (view_on_map && env.map && zoom_start <= 0) pos_target = MoveLimit(pos_target);
    // A positive zoom_start means a zoom is pending. If zooming is not allowed yet, the start time
    // stands, so once it is allowed after zoom_duration has passed, the zoom finishes in one
    // frame.
    if (env.zoom_allowed && zoom_start > 0) {
        float t = static_cast<float>((clock_->frame_clock - zoom_start) / zoom_duration);
        t = std::clamp(t, 0.0f, 1.0f);
        // Smoothstep, slow at both ends: a quarter of the way through the time, s is about 0.16.
        float s = 3 * t * t - 2 * t * t * t;
        bool zooming = t < 1;
        if (zooming) {
            zoom_level = zoom_target * s + (zoom_target == 1 ? 2.0f : 1.0f) * (1 - s);
            camera_->half_height = (1 - s) * ortho_origin + s * ortho_target;
        } else {
            zoom_start = -1;
            zoom_level = zoom_target;
            camera_->half_height = ortho_target;
        }
        if (hooks.ui_scale) hooks.ui_scale(zoom_level);
        if (env.map) LimitSet(*env.map);
        Vec3 p{(1 - s) * pos_origin.x + s * pos_target.x, (1 - s) * pos_origin.y + s * pos_target.y, z};
        p.x = std::clamp(p.x, min_x, std::max(min_x, max_x));
        SetPosition(p);
        // The view's size changed: keep the target where the new view can reach.
        if (!zooming && view_on_map) pos_target = MoveLimit(pos_target);
        Configure(zooming);
    }
    Vec3 cur = position();
    float dx = pos_target.x - cur.x, dy = pos_target.y - cur.y;
    float d2 = dx * dx + dy * dy;
    // Nothing moved, so the viewport and indicators need no refresh.
    if (d2 < 1e-10f) {
        if (smooth_move) {
            smooth_move = false;
            if (hooks.drag_allowed) hooks.drag_allowed(true);
        }
        return;
    }
    // Steps are tiles per Update, not per second: 10 tiles take 10 frames at speed 1 and 40 at
    // 0.25.
    float step = smooth_move ? smooth_speed : speed;
    float d = std::sqrt(d2);
    // The last, shorter step lands exactly on the target, so the camera can't overshoot and swing
    // around it.
    if (d > step) {
        cur.x += dx / d * step;
        cur.y += dy / d * step;
    } else {
        cur.x = pos_target.x;
        cur.y = pos_target.y;
    }
    cur.x = std::clamp(cur.x, min_x, std::max(min_x, max_x));
    SetPosition(cur);
    ViewportGet();
    if (hooks.indicators) hooks.indicators();
}

}  // namespace twd
