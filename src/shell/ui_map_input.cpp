// The map's gestures, keys and game controller.
#include <algorithm>
#include <cmath>

#include "platform/platform.h"
#include "shell/app.h"
#include "shell/ui_map.h"
#include "simulation/knight.h"
#include "simulation/match.h"
#include "simulation/player.h"
#include "world/game_tile.h"
#include "world/map.h"

namespace twd {

namespace {
// Compared with the real-time clock: a held direction steps the tile cursor again after 0.3, and
// the cursor disappears once more than 4.0 has passed without stick movement.
constexpr float kSelectorStep = 0.3f;
constexpr float kSelectorHide = 4.0f;
}  // namespace

void UIMap::OnGesture(const InputEvent& _e) {
    // The menu's background map is only to look at.
    if (match().menu_map() || !match().map) return;
    switch (_e.kind) {
        case InputKind::LongTap:
            OnLongTap(_e);
            break;
        case InputKind::DragStart:
            OnDraggingStart(_e);
            break;
        case InputKind::Drag:
            OnDragging(_e);
            break;
        case InputKind::DragEnd:
            OnDraggingEnd(_e);
            break;
        case InputKind::TouchUp:
            OnTouchUp(_e);
            break;
        case InputKind::Pinch:
            OnPinch(_e);
            break;
        default:
            break;
    }
}

// Arms a tool drag in the editor: a touch drag that starts while drag_tool_active is set goes to
// DragTool instead of the camera. The press is also passed on to ui.OnPrimaryScreen at the same
// place.
void UIMap::OnLongTap(const InputEvent& _e) {
    if (!editor()) return;
    drag_tool_active = true;
    ui.OnPrimaryScreen(_e.position);
}

// Decides once, at the start, what the whole drag does. The finger's index is stored as the tool's
// or the camera's, and OnDragging and OnDraggingEnd compare against it. In the editor a touch
// needs a long tap first and a mouse needs control held.
void UIMap::OnDraggingStart(const InputEvent& _e) {
    if (editor() && ((!_e.mouse && drag_tool_active) || (_e.mouse && _e.control))) {
        drag_tool_index = _e.finger;
        DragTool(_e);
        return;
    }
    // Leaving without storing the finger means the later events of this drag match neither index
    // and are ignored, even if dragging becomes allowed halfway.
    if (!app.map_drag_allowed || app.cam.smooth_move) return;
    drag_cam_index = _e.finger;
    drag_cam_last_x = _e.position.x;
    drag_cam_last_y = _e.position.y;
    // The last position was just set to this one, so this first call moves the camera by nothing
    // and the view does not jump.
    DragCam(_e);
}

void UIMap::OnDragging(const InputEvent& _e) {
    if (_e.finger == drag_cam_index) DragCam(_e);
    if (_e.finger == drag_tool_index) DragTool(_e);
}

void UIMap::OnDraggingEnd(const InputEvent& _e) {
    if (_e.finger == drag_cam_index) {
        DragCam(_e);
        drag_cam_index = -1;
    }
    if (_e.finger == drag_tool_index) {
        DragTool(_e);
        drag_tool_active = false;
        drag_tool_index = -1;
        drag_tool_last = nullptr;
    }
}

void UIMap::OnTouchUp(const InputEvent& _e) {
    if (_e.finger == drag_tool_index) drag_tool_active = false;
}

// Turns finger travel into world travel so the map follows the finger. With speed 0.02, screen
// multiplier 1 and zoom 2 the factor is 0.04, so 50 to the right moves the target 2 units left. A
// multiplier of zero or less counts as 1.
void UIMap::DragCam(const InputEvent& _e) {
    Cam& cam = app.cam;
    const float f =
        cam_drag_speed / (cam.screen_multiplier > 0 ? cam.screen_multiplier : 1.0f) * cam.zoom_target;
    const Vec3 t = cam.pos_target;
    // Screen y grows downwards, world y upwards.
    cam.TargetSet(
        {t.x - (_e.position.x - drag_cam_last_x) * f, t.y + (_e.position.y - drag_cam_last_y) * f, t.z},
        false);
    drag_cam_last_x = _e.position.x;
    drag_cam_last_y = _e.position.y;
}

void UIMap::DragTool(const InputEvent& _e) {
    if (drag_cam_index >= 0) return;
    const Vec2 w = app.platform.scene().camera.ScreenToWorld(_e.position, app.platform.ScreenWidth(),
                                                             app.platform.ScreenHeight());
    GameTile* t = TileAt(w.x, w.y);
    // A tool acts once while the finger stays on a tile; coming back after another tile acts
    // again.
    if (!t || t == drag_tool_last) return;
    MapInteract(t);
    drag_tool_last = t;
}

void UIMap::OnPinch(const InputEvent& _e) {
    Match& m = match();
    if (m.menu_map() || m.paused) return;
    Cam& cam = app.cam;
    // One wheel notch is one zoom step; a pinch has to travel a little first.
    float level = cam.zoom_target;
    if (_e.mouse) {
        level = _e.scale_delta > 1 ? 1.0f : 2.0f;
    } else {
        // Small changes multiply up until they pass a threshold: three of 1.05 make about 1.158,
        // above 1.15, and choose level 1. The product then starts again from 1, so the next step
        // needs a full pinch of its own.
        pinch_ *= _e.scale_delta;
        if (pinch_ > 1.15f)
            level = 1;
        else if (pinch_ < 0.87f)
            level = 2;
        else
            return;
        pinch_ = 1;
    }
    if (level == cam.zoom_target) return;
    // The world point under the fingers (or the pointer) stays where it is.
    const Vec2 p = app.platform.scene().camera.ScreenToWorld(_e.centre, app.platform.ScreenWidth(),
                                                             app.platform.ScreenHeight());
    const Vec3 c = cam.position();
    // Scales the camera's distance from the held point with the zoom. Going from 2 to 1 gives k =
    // 0.5: with the point at x 14 and the camera at 10, the camera goes to 12.
    const float k = level / cam.zoom_target;
    cam.ZoomSet(level, {p.x + (c.x - p.x) * k, p.y + (c.y - p.y) * k, c.z});
}

bool UIMap::OnKey(const InputEvent& _e) {
    Match& m = match();
    if (_e.kind != InputKind::Key || m.menu_map() || !m.map || !ui.submenu.empty()) return false;
    Cam& cam = app.cam;
    const std::string& k = _e.text;
    int dx = 0, dy = 0;
    if (_e.key == Key::Left || k == "A" || k == "a") dx = -1;
    if (_e.key == Key::Right || k == "D" || k == "d") dx = 1;
    if (_e.key == Key::Up || k == "W" || k == "w") dy = 1;
    if (_e.key == Key::Down || k == "S" || k == "s") dy = -1;
    if (dx || dy) {
        const Vec3 t = cam.pos_target;
        // Steps grow with the zoom: 0.5 at level 1, 1 at level 2. They start from the target, not
        // the current position, so repeated keys add up while the camera is still on its way.
        const float step = key_pan_step * cam.zoom_target;
        cam.TargetSet({t.x + dx * step, t.y + dy * step, t.z}, false);
        return true;
    }
    if (_e.key == Key::Tab) return NextIdleKnight();
    if (k == "T" || k == "t") {
        app.TerritoryToggle();
        return true;
    }
    const bool in = k == "+" || k == "=" || k == "Keypad +";
    const bool out = k == "-" || k == "Keypad -";
    if (in || out) {
        const float level = in ? 1.0f : 2.0f;
        if (level != cam.zoom_target) cam.ZoomSet(level, cam.position());
        return true;
    }
    return false;
}

// Walks the idle list in a circle. With idle knights A, B, C a selected B leads to C; a selected
// C, or a selection that is not in the list, leads to A.
bool UIMap::NextIdleKnight() {
    Player* cl = client();
    if (!cl || cl->knights_idle.empty() || match().finished()) return false;
    const auto& idle = cl->knights_idle;
    auto it = std::find(idle.begin(), idle.end(), focus_unit);
    Knight* next = (it == idle.end() || it + 1 == idle.end()) ? idle.front() : *(it + 1);
    SelectKnight(next);
    // The camera moves only when SelectKnight really made this knight the focus. The added 0.5
    // aims at the middle of its tile.
    if (focus_unit == next) {
        const Vec3 p = next->position();
        app.cam.TargetSet({p.x + 0.5f, p.y + 0.5f, app.cam.z}, false);
    }
    return true;
}

void UIMap::Controller(const Input& _input) {
    Match& m = match();
    if (!m.map || m.menu_map() || !m.begun) return;
    // A page, the overlay or the start and score screens take the stick for their pointer.
    if (m.start_screen || m.scoreboard || !ui.submenu.empty() || ui.overlay_active() || ui.pause_open()) {
        if (selector_) selector_->active = false;
        return;
    }
    Cam& cam = app.cam;
    const double now = app.platform.clock().real_time;
    // The button acts as a tap at the camera's position. A controller_last below zero means it was
    // not pressed yet; after that, presses closer together than controller_delta are dropped.
    if (_input.ButtonPressed("Select") &&
        (controller_last < 0 || now - controller_last >= controller_delta)) {
        controller_last = now;
        const Vec3 p = cam.position();
        ui.OnPrimary(p.x, p.y);
    }
    const float h = _input.Axis("Horizontal"), v = _input.Axis("Vertical");
    if (h != 0 || v != 0) {
        const Vec3 t = cam.pos_target;
        cam.TargetSet({t.x + 0.25f * h * cam.zoom_target, t.y + 0.25f * v * cam.zoom_target, t.z}, false);
        selecting = true;
        selector_last = now;
    }
    const float sx = _input.Axis("SelectX"), sy = _input.Axis("SelectY");
    const int dx = sx > 0.5f ? 1 : sx < -0.5f ? -1 : 0;
    const int dy = sy > 0.5f ? 1 : sy < -0.5f ? -1 : 0;
    if (dx || dy) {
        // The first step is at once; held, it repeats.
        const bool fresh = dx != selector_dx || dy != selector_dy;
        if (fresh || now - selector_step_last >= kSelectorStep) {
            selector_step_last = now;
            const Vec3 t = cam.pos_target;
            // Snaps to the middle of the current tile before stepping, so a free pan does not
            // leave the cursor between tiles: from x 3.8 a step right gives 3 + 0.5 + 1 = 4.5.
            cam.TargetSet({std::floor(t.x) + 0.5f + dx, std::floor(t.y) + 0.5f + dy, t.z}, false);
        }
        selecting = true;
        selector_last = now;
    }
    // Stored even when the stick is centred, so releasing it and pushing the same way again counts
    // as fresh and steps at once.
    selector_dx = dx;
    selector_dy = dy;
    if (selecting && now - selector_last > kSelectorHide) selecting = false;
    // Made on first need; while the prefab or the map's root is absent, the next call tries again.
    if (!selector_) {
        Scene& scene = app.platform.scene();
        if (const Prefab* p = scene.GetPrefab("selector"); p && root_)
            selector_ = scene.Instantiate(*p, root_, {});
    }
    if (selector_) {
        selector_->active = selecting;
        const Vec3 c = cam.pos_target;
        selector_->position = {std::floor(c.x), std::floor(c.y), -7.0f};
    }
}

}  // namespace twd
