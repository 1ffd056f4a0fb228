/*
 * Draws what the mission script asks for: a dialogue box, two arrows and a land target. The script
 * calls in through the TutorialView methods, which build the nodes on first need and store the
 * request; Update then places the shown arrows again and Run fades the target towards
 * target_alpha. A tap on the OK button travels the other way, through OnTap into the script. Each
 * arrow has a world node and a screen node, and Place turns on at most one of them. The remaining
 * methods let the script read or steer the camera, the map interface and the battle alert.
 */
#include "shell/ui_tutorial.h"

#include <algorithm>
#include <cmath>

#include "platform/platform.h"
#include "shell/app.h"
#include "shell/game_text.h"
#include "shell/text_fit.h"
#include "shell/ui.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/map_object.h"

namespace twd {

namespace {

// The HUD control an interface arrow points at, by its name in hud.json.
const char* HudControl(ArrowOn _on) {
    // Null means the arrow is not on one of these controls, and Place goes on to the next kind.
    switch (_on) {
        case ArrowOn::kHudX:
            return "Map Indicator X";
        case ArrowOn::kHudY:
            return "Map Indicator Y";
        case ArrowOn::kResources:
            return "Counters";
        case ArrowOn::kZoomButton:
            return "Zoom";
        default:
            return nullptr;
    }
}

// Quests 2 and 3: the controls of the HUD and its panels, by their path below "HUD".
const char* HudPanelControl(ArrowOn _on) {
    // The paths start at "HUD" and not at "HUD/Match" because the tech panel lies beside "Match",
    // not below it.
    switch (_on) {
        case ArrowOn::kPowerBar:
            return "Match/Power Bar";
        case ArrowOn::kRallyButton:
            return "Match/btn-rally";
        case ArrowOn::kInfoClose:
            return "Match/Info Box/Info Close";
        case ArrowOn::kTechButton:
            return "Match/Tech";
        case ArrowOn::kTechResearch:
            return "Tech Panel/Research";
        case ArrowOn::kTechClose:
            return "Tech Panel/Tech Close";
        default:
            return nullptr;
    }
}

// Characters a dialogue line holds before it wraps.
constexpr int kLineLength = 44;

}  // namespace

// The script receives this object before its construction has finished. app and ui are already
// bound, being declared ahead of script, but the arrows and node pointers declared after it are
// not yet initialised.
UITutorial::UITutorial(App& _app, UI& _ui) : app(_app), ui(_ui), script(*this) {}

// Defined here because the header only forward declares GameText, and destroying the unique_ptr
// needs the full type.
UITutorial::~UITutorial() = default;

// The two halves are guarded separately, so if the HUD or a prefab is not there yet, a later call
// tries that half again.
void UITutorial::Build() {
    Scene& scene = app.platform.scene();
    if (!dialogue) {
        Node* hud = scene.root().FindPath("HUD/Match");
        const Prefab* p = scene.GetPrefab("tutorial");
        if (hud && p) {
            Node* root = scene.Instantiate(*p, hud, {0, 0, 0});
            dialogue = root->Find("Dialogue");
            text = dialogue ? dialogue->Find("dialogue_text") : nullptr;
            ok = dialogue ? dialogue->Find("dialogue_ok") : nullptr;
            arrows_[0].screen = root->Find("Screen Arrow 1");
            arrows_[1].screen = root->Find("Screen Arrow 2");
            if (ok)
                if (Node* label = ok->Find("Label")) ui.TextSet(label, TextCode("button_ok"));
            if (text) {
                text->has_text = true;
                gametext_ = std::make_unique<GameText>(text, &app.texts);
                gametext_->line_length = kLineLength;
            }
        }
    }
    if (!marks_) {
        if (const Prefab* p = scene.GetPrefab("tutorial-marks")) {
            marks_ = scene.Instantiate(*p, nullptr, {0, 0, 0});
            arrows_[0].world = marks_->Find("Arrow 1");
            arrows_[1].world = marks_->Find("Arrow 2");
            target = marks_->Find("Land Target");
        }
    }
}

void UITutorial::Set(bool _show, const std::string& _code, bool _ok) {
    Build();
    // Hiding what is not shown does nothing.
    if (!_show && !active()) return;
    if (!dialogue) return;
    // Both the animator's flag and the node's active state are set, because active() asks for
    // both.
    dialogue->animator.SetBool("show", _show);
    dialogue->active = _show;
    if (ok) {
        ok->active = _show && _ok;
        ok->animator.SetBool("in", _show && _ok);
    }
    code = _show ? _code : "";
    if (_show && text && gametext_) {
        // This has to come first: the fitting and the line count below work on the wrapped text it
        // leaves in the node.
        gametext_->Get(_code);
        float w = 0, h = 0;
        if (TextFitBox(*text, &w, &h)) TextFit(*text, w, h);
        // A short text sits in the small box; three lines or more take the tall one.
        const int lines =
            1 + static_cast<int>(std::count(text->text.value.begin(), text->text.value.end(), '\n'));
        if (Node* box = dialogue->Find("Box")) box->scale.y = lines < 3 ? 14 : 22;
        if (Node* edge = dialogue->Find("Edge")) edge->scale.y = lines < 3 ? 15 : 23;
        if (app.sound.sfx) app.sound.SoundPlay("click");
    }
}

bool UITutorial::active() const {
    return dialogue && dialogue->active && dialogue->animator.GetBool("show");
}

// The alert tap is counted ahead of the tag test, so it counts even when the method returns false
// and leaves the tap to others.
bool UITutorial::OnTap(Node* _hit) {
    // The alert's own tap (the camera's glide) is the map's; the lesson only counts it.
    if (_hit->name == "battle_alert") ++alert_taps_;
    if (_hit->tag != "btn-tutorial") return false;
    ui.Click();
    // Hidden before the script hears of the tap: if Ok shows the next line through Set, hiding
    // afterwards would take that new line away.
    Set(false, "", false);
    script.Ok(app.match);
    return true;
}

// Stores the request and places the arrow at once, without waiting for the next Update. The object
// is remembered by id and not by pointer, so Place can notice that it is gone.
void UITutorial::SetIndicator(bool _active, bool _second, float _x, float _y, float _rotation, ArrowOn _on,
                              const MapObject* _object, float _z) {
    Build();
    Arrow& a = arrows_[_second ? 1 : 0];
    a.shown = _active;
    a.on = _on;
    a.offset = {_x, _y, _z};
    a.rotation = _rotation;
    a.object_id = _object ? _object->id : -1;
    // Castles and knights are looked up by different calls, so the kind is kept along with the id.
    a.object_castle = _object && _object->c;
    Place(a);
}

// Both nodes are hidden first and a branch turns one on only after finding what it points at. An
// early return therefore leaves the arrow hidden, but while shown stays true the next Update tries
// again.
void UITutorial::Place(Arrow& _a) {
    if (_a.world) _a.world->active = false;
    if (_a.screen) _a.screen->active = false;
    if (!_a.shown) return;
    const Match& m = app.match;
    if (const char* control = HudControl(_a.on)) {
        // An interface arrow sits just off its control, pointing at it.
        Node* hud = app.platform.scene().root().FindPath("HUD/Match");
        Node* c = hud ? hud->FindDeep(control) : nullptr;
        if (!c || !_a.screen) return;
        // The rotation also chooses the side of the control: 0 degrees puts the arrow 1.1 to its
        // right, 90 degrees puts it 1.1 above.
        const float rad = _a.rotation * 3.14159265f / 180.0f;
        Vec3 at = c->position;
        // A coordinate bar is pointed at where its marker stands.
        if (const Node* marker = c->Find("Marker")) {
            // The marker's position is in the bar's own units, so a marker at 2 in a bar scaled by
            // 0.5 moves the arrow by 1.
            at.x += marker->position.x * c->scale.x;
            at.y += marker->position.y * c->scale.y;
        }
        _a.screen->position = {at.x + std::cos(rad) * 1.1f, at.y + std::sin(rad) * 1.1f, -0.5f};
        _a.screen->rotation = _a.rotation;
        _a.screen->active = true;
        return;
    }
    if (const char* path = HudPanelControl(_a.on)) {
        PlaceOnPanel(_a, path);
        return;
    }
    if (_a.on == ArrowOn::kBattleAlert) {
        // Over the alert while it shows (it moves along the edge to each new fight).
        Node* alert = BattleAlert();
        if (!alert || !_a.screen || !UI::Shown(alert)) return;
        _a.screen->position = {alert->position.x + _a.offset.x, alert->position.y + _a.offset.y, -0.5f};
        _a.screen->rotation = _a.rotation;
        _a.screen->active = true;
        return;
    }
    if (!_a.world) return;
    Vec3 base{0, 0, 0};
    if (_a.on == ArrowOn::kObject) {
        const MapObject* o = _a.object_castle ? static_cast<const MapObject*>(m.CastleGet(_a.object_id))
                                              : static_cast<const MapObject*>(m.KnightGet(_a.object_id));
        // What it pointed at is gone: the arrow goes with it.
        if (!o || !o->node) {
            // Clearing shown stops further lookups from Update and makes indicator_shown report
            // false to the script.
            _a.shown = false;
            return;
        }
        base = o->node->WorldPosition();
    } else if (_a.on == ArrowOn::kFocusBorder) {
        // Over the focus panel's action button; an arrow asked for right of the middle points
        // at the secondary button (guard, information) on our panel's other side.
        MapObject* f = app.ui.map.focus();
        Node* panel = app.platform.scene().root().FindDeep("Focus Panel");
        // Only the sign of the x offset matters here, to pick the button; the arrow's place and
        // its rotation of 90 are fixed relative to that button.
        Node* button = panel ? panel->Find(_a.offset.x > 0 ? "secondary-btn" : "action-btn") : nullptr;
        if (!f || !button || !UI::Shown(button)) return;
        Vec3 b = button->WorldPosition();
        _a.world->position = {b.x, b.y + 0.9f, -2};
        _a.world->rotation = 90;
        _a.world->active = true;
        return;
    }
    // For an arrow on the map, base is zero and the offset is the map position itself; for an
    // object it is the distance from that object. The depth comes from the offset alone in both
    // cases.
    _a.world->position = {base.x + _a.offset.x, base.y + _a.offset.y, _a.offset.z};
    _a.world->rotation = _a.rotation;
    _a.world->active = true;
}

void UITutorial::PlaceOnPanel(Arrow& _a, const char* _path) {
    Node* hud = app.platform.scene().root().Find("HUD");
    Node* c = hud ? hud->FindPath(_path) : nullptr;
    Node* arrow = _a.screen;
    if (!c || !arrow || !arrow->parent() || !UI::Shown(c)) return;
    // The control's middle, in the arrow's parent's units.
    const Vec3 w = c->WorldPosition();
    const Vec2 s = c->WorldScale();
    // The collider's offset is scaled into world units, which gives the middle of the tap area
    // even when the node's origin is elsewhere.
    Vec2 at{w.x + c->collider.offset_x * s.x, w.y + c->collider.offset_y * s.y};
    // Half the longer side, so the arrow clears the control from any direction. A collider of 3 by
    // 1 at scale 1 gives 1.5, and the arrow stands 2.3 from the middle.
    float reach = 0.5f * std::max(std::fabs(c->collider.width * s.x), std::fabs(c->collider.height * s.y));
    if (_a.on == ArrowOn::kPowerBar) {
        // The bar hangs down from its node; the arrow points at its middle.
        at.y -= 1.9f * s.y;
        reach = 0.3f;
    }
    const Vec3 pw = arrow->parent()->WorldPosition();
    const Vec2 ps = arrow->parent()->WorldScale();
    const float rad = _a.rotation * 3.14159265f / 180.0f;
    const float d = reach + 0.8f;
    // Turns the world position into the parent's units. With the control at x 5, a distance of 1.5
    // to the right, the parent at 2 and a scale of 0.5, x becomes (5 + 1.5 - 2) / 0.5 = 9. A zero
    // scale is replaced by 1 to avoid dividing by zero.
    arrow->position = {(at.x + std::cos(rad) * d - pw.x) / (ps.x != 0 ? ps.x : 1),
                       (at.y + std::sin(rad) * d - pw.y) / (ps.y != 0 ? ps.y : 1), -1.0f};
    arrow->rotation = _a.rotation;
    arrow->active = true;
}

void UITutorial::SetLandTarget(bool _active, float _x, float _y) {
    Build();
    // Sets only the goal of the fade. When hiding, the node stays active until Run has brought its
    // alpha to 0, while land_target_shown already reports false.
    target_alpha = _active ? 1.0f : 0.0f;
    if (target) {
        target->position.x = _x;
        target->position.y = _y;
        if (_active) target->active = true;
    }
}

void UITutorial::Run() {
    if (!target) return;
    float a = target->colour.a / 255.0f;
    const float step = app.DeltaModify(0.1f);
    // The min and max stop the step at the goal: from 0.95 with a step of 0.1 towards 1, the
    // result is 1 and not 1.05.
    a = a < target_alpha ? std::min(target_alpha, a + step) : std::max(target_alpha, a - step);
    a = std::clamp(a, 0.0f, 1.0f);
    // The alpha lives in a byte between calls, so a step smaller than about 0.002 would round back
    // to the old value and the fade would stand still.
    target->colour.a = static_cast<uint8_t>(std::lround(a * 255));
    target->active = target->colour.a > 0;
}

void UITutorial::Update() {
    for (Arrow& a : arrows_)
        if (a.shown) Place(a);
}

// Works on the nodes directly instead of through Set, so nothing is built and no sound plays while
// leaving.
void UITutorial::Clear() {
    if (dialogue) dialogue->active = false;
    if (dialogue) dialogue->animator.SetBool("show", false);
    code.clear();
    for (Arrow& a : arrows_) {
        a.shown = false;
        // With shown cleared, Place only hides the arrow's two nodes.
        Place(a);
    }
    target_alpha = 0;
    if (target) {
        // The alpha is zeroed here as well, so the target vanishes at once without needing further
        // calls to Run.
        target->colour.a = 0;
        target->active = false;
    }
    // The alert belongs to the HUD and not to this overlay, so a speed changed by a mission is put
    // back to normal here; the call also clears alert_frozen_.
    if (alert_frozen_) BattleAlertSpeed(1);
    alert_taps_ = 0;
}

Vec3 UITutorial::camera_position() const {
    return app.cam.position();
}

void UITutorial::CameraGlide(float _x, float _y) {
    // Passing the camera's present z keeps the glide to x and y.
    app.cam.TargetSet({_x, _y, app.cam.position().z}, false);
}

float UITutorial::zoom_level() const {
    return app.cam.zoom_target;
}

// ---- Quests 2 and 3 ----

bool UITutorial::rally_mode() const {
    return app.ui.map.rally_set;
}

bool UITutorial::rally_point_set() const {
    return app.ui.map.rally_coord.set();
}

void UITutorial::RallyClear() {
    app.ui.map.RallySet(nullptr);
}

std::string UITutorial::info_box_state() const {
    return app.ui.map.info_box_state();
}

bool UITutorial::tech_panel_open() const {
    return app.ui.map.tech.open();
}

bool UITutorial::tech_research_shown() const {
    return app.ui.map.tech.research_shown;
}

// ---- Mission 4 (battle alerts) ----

Node* UITutorial::BattleAlert() const {
    // Looked up on each call and not kept, so callers must expect null while the HUD or the alert
    // is absent.
    Node* hud = app.platform.scene().root().FindPath("HUD/Match");
    return hud ? hud->FindDeep("battle_alert") : nullptr;
}

void UITutorial::BattleAlertSpeed(float _speed) {
    alert_frozen_ = _speed != 1;
    if (Node* alert = BattleAlert()) alert->animator.speed = _speed;
}

bool UITutorial::camera_heading_to(Vec3 _at) const {
    // Where a glide to `_at` would aim: rounded as the camera rounds, kept inside its limits.
    const Cam& cam = app.cam;
    // Rounds to steps of 0.02: 3.127 times 50 is 156.35, which rounds to 156 and gives 3.12.
    const Vec3 aim =
        cam.MoveLimit({std::nearbyint(_at.x * 50.0f) / 50.0f, std::nearbyint(_at.y * 50.0f) / 50.0f, 0});
    // Compares the camera's target and not its position, so this holds while the glide is still
    // under way. The tolerance is far below the 0.02 step, so neighbouring aims stay distinct.
    return std::fabs(cam.pos_target.x - aim.x) < 1e-3f && std::fabs(cam.pos_target.y - aim.y) < 1e-3f;
}

}  // namespace twd
