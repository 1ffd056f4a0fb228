#include "shell/ui.h"

#include <algorithm>
#include <vector>

#include "platform/platform.h"
#include "shell/app.h"
#include "shell/game_text.h"
#include "shell/ui_input_text.h"

namespace twd {

namespace {

// The pages, by file: assets/scenes/page-<name>.json.
constexpr const char* kPages[] = {"main", "settings", "pause", "quests", "skirmish",
                                  "load", "save",     "maps",  "later",  "overlay"};

}  // namespace

UI::UI(App& _app) : app(_app), map(_app, *this), skirmish(_app, *this), files(_app, *this) {}

UI::~UI() = default;

void UI::Build() {
    Scene& scene = app.platform.scene();
    if (root_) return;
    const Prefab* menu = scene.GetPrefab("menu");
    root_ = scene.Instantiate(*menu, nullptr, menu->root ? menu->root->position : Vec3{});
    for (const char* name : kPages) {
        const Prefab* p = scene.GetPrefab(std::string("page-") + name);
        Node* page = scene.Instantiate(*p, root_, p->root ? p->root->position : Vec3{});
        pages_[name] = page;
    }
    std::vector<Node*> stack{root_};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (n->has_text && !n->text.code.empty()) {
            texts_.push_back(std::make_unique<GameText>(n, &app.texts));
            texts_.back()->Setup();
        }
        if (n->tag == "input-text") fields_.push_back(std::make_unique<UIInputText>(n));
        for (auto& c : n->children()) stack.push_back(c.get());
    }
    PagesShow();
}

Node* UI::Page(const std::string& _name) const {
    auto it = pages_.find(_name);
    return it == pages_.end() ? nullptr : it->second;
}

void UI::Click() {
    app.sound.SoundPlay("click");
}

std::string UI::menu_state() const {
    return root_ ? root_->animator.state : std::string();
}

bool UI::MenuState(const std::string& _state) const {
    return menu_state() == _state;
}

void UI::MenuTrigger(const std::string& _trigger) {
    if (root_) root_->animator.SetTrigger(_trigger);
}

void UI::TitleSet(const std::string& _code) {
    if (!root_) return;
    if (Node* title = root_->Find("Title")) TextSet(title, _code);
}

void UI::TextSet(Node* _node, const std::string& _code) {
    if (!_node) return;
    for (auto& t : texts_) {
        if (t->textmesh == _node) {
            t->Get(_code);
            return;
        }
    }
    _node->has_text = true;
    texts_.push_back(std::make_unique<GameText>(_node, &app.texts));
    texts_.back()->Get(_code);
}

void UI::LabelsFit() {}

// ---- input ----

void UI::HandleInput(const Input& _input) {
    for (const InputEvent& e : _input.events()) {
        switch (e.kind) {
            case InputKind::Tap:
                OnPrimaryScreen(e.position);
                break;
            case InputKind::Key:
            case InputKind::Text:
                OnKey(e);
                // Keys the menus and text fields leave move around the map.
                if (!input_focus_ && !overlay_active()) map.OnKey(e);
                break;
            default:
                // Drags, pinches and the wheel belong to the map.
                map.OnGesture(e);
                break;
        }
    }
}

void UI::OnKey(const InputEvent& _e) {
    if (input_focus_) {
        if (_e.kind == InputKind::Text) {
            input_focus_->Type(_e.text);
            return;
        }
        if (_e.key == Key::Backspace) {
            input_focus_->Backspace();
            return;
        }
        if (_e.key == Key::Escape) {
            input_focus_->Clear();
            return;
        }
        if (_e.key == Key::Tab || _e.key == Key::Enter) return;
        if (_e.control && (_e.text == "V" || _e.text == "v")) {
            input_focus_->Type(app.clipboard());
            return;
        }
        return;
    }
    if (_e.kind != InputKind::Key) return;
    if (_e.key == Key::Escape || _e.key == Key::Back) Escape();
}

void UI::Escape() {
    if (overlay_active()) {
        OverlayConfirmHide();
        return;
    }
    if (!submenu.empty()) {
        MenuSet("main", true);
        return;
    }
}

// ---- taps ----

Node* UI::HitAt(Vec2 _screen) const {
    Scene& scene = app.platform.scene();
    int w = app.platform.ScreenWidth(), h = app.platform.ScreenHeight();
    if (Node* hit = scene.PointQueryScreen(Scene::ScreenToInterface(_screen, w, h))) return hit;
    return scene.PointQuery(scene.camera.ScreenToWorld(_screen, w, h));
}

bool UI::OnPrimaryScreen(Vec2 _screen) {
    Scene& scene = app.platform.scene();
    Vec2 world = scene.camera.ScreenToWorld(_screen, app.platform.ScreenWidth(), app.platform.ScreenHeight());
    return OnPrimary(world.x, world.y);
}

bool UI::OnPrimary(float _x, float _y) {
    Scene& scene = app.platform.scene();
    int w = app.platform.ScreenWidth(), h = app.platform.ScreenHeight();
    Vec2 screen = scene.camera.WorldToScreen({_x, _y}, w, h);
    if (Node* hit = scene.PointQueryScreen(Scene::ScreenToInterface(screen, w, h))) {
        if (OnInterface(hit)) return true;
        return map.OnPrimary(hit, _x, _y);
    }
    // While a page or the overlay covers the map, the map under it takes no taps.
    if (overlay_active() || !submenu.empty()) return false;
    return map.OnPrimary(scene.PointQuery({_x, _y}), _x, _y);
}

bool UI::OnInterface(Node* _hit) {
    if (OnOverlay(_hit)) return true;
    if (OnMenuButton(_hit)) return true;
    if (skirmish.OnTap(_hit)) return true;
    if (files.OnTap(_hit)) return true;
    return false;
}

bool UI::OnOverlay(Node* /*_hit*/) {
    return false;
}

bool UI::OnMenuButton(Node* _hit) {
    if (_hit->tag != "btn-menu") return false;
    Click();
    const std::string& n = _hit->name;
    if (n == "Button Skirmish") {
        skirmish.Reset();
        MenuSet("skirmish");
    } else if (n == "Button Quests") {
        MenuSet("quests");
    } else if (n == "Button Editor") {
        MenuSet("maps");
    } else if (n == "Button: Settings") {
        MenuSet("settings");
    } else if (n == "Button Load") {
        files.SaveDisplay(false);
        TitleSet(TextCode("menu_load"));
        MenuTrigger("load");
    } else if (n == "Button Online") {
        MenuCheck("online");
    } else if (n == "Back") {
        MenuSet("main", true);
    }
    return true;
}

bool UI::OnSettings(Node* /*_hit*/) {
    return false;
}

// ---- pages ----

void UI::MenuSet(const std::string& _m, bool /*_back*/) {
    std::string target = _m;
    // Leaving a match for the main menu: the match goes and a menu map runs behind it.
    if (target == "main-reload") {
        app.match.MatchUnload(true);
        app.LoadMenuMap();
        target = "main";
    }
    if (target == "main" || target.empty()) {
        submenu.clear();
        MenuTrigger("menu");
    } else {
        submenu = target;
        MenuTrigger(target);
    }
    PagesShow();
}

void UI::MenuReturn() {
    MenuSet(return_menu.empty() ? "main" : return_menu);
}

void UI::MenuCheck(const std::string& _menu) {
    if (_menu != "online") {
        app.Log("Unexpected menu in UI.MenuCheck: " + _menu);
        return;
    }
}

void UI::MenuTabsSet(const std::string& _menu, const std::string& /*_tab*/) {
    app.Log("Tab menu not found.");
    (void)_menu;
}

void UI::PauseSet(bool /*_pause*/) {}

void UI::OverlayConfirm(const std::string& _tag_name, const std::string& /*_text_code*/,
                        const std::string& /*_yes_code*/, const std::string& /*_no_code*/, bool /*_alert*/,
                        int /*_icon_no*/) {
    overlay_tag = _tag_name.empty() ? "Untagged" : _tag_name;
}

void UI::OverlayConfirmHide() {}

bool UI::overlay_active() const {
    Node* o = Page("overlay");
    return o && o->animator.GetBool("Active");
}

void UI::SettingsAudio(bool _show) {
    settings_audio = _show;
}

void UI::InputFocusSet(UIInputText* _field) {
    if (input_focus_ && input_focus_ != _field) input_focus_->Unfocus();
    input_focus_ = _field;
    if (_field) {
        _field->Focus();
        app.platform.input().StartTextInput();
    }
}

void UI::InputFocusClear() {
    if (input_focus_) input_focus_->Unfocus();
    input_focus_ = nullptr;
    app.platform.input().StopTextInput();
}

void UI::InputTextDetails(const std::string& /*_type*/) {}

void UI::PagesShow() {
    std::string state = menu_state();
    for (auto& [name, page] : pages_) {
        if (name == "overlay") {
            page->active = page->animator.GetBool("Active");
            continue;
        }
        auto it = page->values.find("state");
        page->active = it != page->values.end() && it->second == state;
    }
}

void UI::Update() {
    PagesShow();
    double now = app.platform.clock().real_time;
    for (auto& f : fields_) f->Update(now);
    map.Update();
}

}  // namespace twd
