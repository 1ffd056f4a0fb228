/*
 * Turns input events into camera moves: a drag pans, a pinch switches between zoom targets 1 and
 * 2, and the stick shifts the pan target. While dragging is disallowed or a smooth move runs,
 * Handle lets only the T key through; Stick makes no such check.
 */
#include "shell/map_controls.h"

#include "platform/platform.h"
#include "shell/app.h"

namespace twd {

void MapControls::Handle(const InputEvent& _e, App& _app) {
    Cam& cam = _app.cam;
    // T on a keyboard shows every player's territory, as the territory button does.
    if (_e.kind == InputKind::Key && (_e.text == "T" || _e.text == "t")) {
        _app.TerritoryToggle();
        return;
    }
    if (!_app.map_drag_allowed || cam.smooth_move) return;
    switch (_e.kind) {
        case InputKind::DragStart:
        case InputKind::Drag: {
            float upp = _app.platform.scene().camera.UnitsPerPixel(cam.window_height());
            Vec3 p = cam.position();
            // Screen y grows downwards, world y upwards.
            Vec3 to{p.x - _e.delta.x * upp, p.y + _e.delta.y * upp, p.z};
            cam.TargetSet(to, false);
            // Reads the pos_target that TargetSet has just left, so the two lines cannot change
            // places.
            cam.SetPosition(cam.MoveLimit(cam.pos_target));
            cam.ViewportGet();
            break;
        }
        case InputKind::Pinch:
            pinch_ *= _e.scale_delta;
            // Scale steps multiply up until one passes a threshold: two of 1.1 give 1.21, which is
            // above 1.15 and selects zoom 1. Small finger movements in between switch nothing.
            if (pinch_ > 1.15f && cam.zoom_target != 1) {
                cam.ZoomSet(1, cam.position());
                pinch_ = 1;
            } else if (pinch_ < 0.87f && cam.zoom_target != 2) {
                cam.ZoomSet(2, cam.position());
                pinch_ = 1;
            }
            break;
        case InputKind::TouchUp:
        case InputKind::DragEnd:
            pinch_ = 1;
            break;
        default:
            break;
    }
}

void MapControls::Stick(const Input& _input, App& _app) {
    float x = _input.Axis("Horizontal"), y = _input.Axis("Vertical");
    if (x == 0 && y == 0) return;
    Cam& cam = _app.cam;
    Vec3 p = cam.pos_target;
    cam.TargetSet({p.x + x * stick_speed, p.y + y * stick_speed, p.z}, false);
}

}  // namespace twd
