/*
 * Builds the menu pages once, decides which of them show, and sends taps, keys and controller
 * input to the page, overlay or map that should answer. The state of the root node's animator is
 * what pages are matched against: MenuSet and PauseSet fire triggers on it, and PagesShow then
 * switches pages on or off by the states each one lists. `submenu` holds the page the player is
 * on, which Back, Escape and map_open consult. Taps go through OnPrimary to OnInterface, where
 * handlers are asked in a fixed order until one claims the tap. Build must run before the rest has
 * any effect, and Update is expected each frame to follow loading, screen size and language.
 */
#include "shell/ui.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

#include "platform/log.h"
#include "platform/platform.h"
#include "shell/app.h"
#include "shell/game_text.h"
#include "shell/text_fit.h"
#include "shell/ui_armoury.h"
#include "shell/ui_editor.h"
#include "shell/ui_input_text.h"
#include "shell/ui_match_emotes.h"
#include "shell/ui_online.h"
#include "shell/ui_online_service.h"
#include "simulation/match_online.h"
#include "world/map.h"
#include "world/palette.h"

namespace twd {

namespace {

// The pages, by file: assets/scenes/page-<name>.json.
constexpr const char* kPages[] = {"main",    "settings",    "pause",    "quests",  "skirmish",
                                  "load",    "save",        "maps",     "online",  "connecting",
                                  "login",   "terms",       "username", "overlay", "armoury",
                                  "friends", "friends-sub", "profile",  "custom"};

constexpr Colour kTabOn{245, 207, 88, 255};
constexpr Colour kTabOff{240, 236, 220, 255};

float ReadFloat(const std::string& _text, float _default) {
    float v = _default;
    auto r = std::from_chars(_text.data(), _text.data() + _text.size(), v);
    return r.ec == std::errc() ? v : _default;
}

// Whole entries of a "|"-separated list are compared, so "Menu - Pa" does not match an entry "Menu
// - Pause".
bool StateListed(const std::string& _list, const std::string& _state) {
    size_t start = 0;
    while (start <= _list.size()) {
        size_t bar = _list.find('|', start);
        if (_list.compare(start, bar == std::string::npos ? std::string::npos : bar - start, _state) == 0 &&
            (bar == std::string::npos ? _list.size() - start : bar - start) == _state.size())
            return true;
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return false;
}

// Lists a node before its children and includes inactive ones, so hidden pages are set up, laid
// out and fitted too. The pointers are borrowed from the scene tree.
void Collect(Node* _n, std::vector<Node*>& _out) {
    _out.push_back(_n);
    for (auto& c : _n->children()) Collect(c.get(), _out);
}

}  // namespace

UI::UI(App& _app)
    : app(_app),
      map(_app, *this),
      skirmish(_app, *this),
      files(_app, *this),
      editor(std::make_unique<UIEditor>(_app, *this)),
      quests(_app, *this),
      tutorial(_app, *this),
      armoury(std::make_unique<UIArmoury>(_app, *this)),
      emote_menu(std::make_unique<UIMatch>(_app, *this)),
      online_service(std::make_unique<UIOnlineService>(_app, *this)),
      online_menu(std::make_unique<UIOnline>(_app, *this)) {
    // The map borrows this pointer; the editor stays owned by the interface.
    map.editor_tools = editor.get();
}

// Defined here, where the headers of the page classes are included, because destroying an object
// through unique_ptr needs its complete type.
UI::~UI() = default;

// A second call does nothing, as root_ is already set. The scene must hold the "menu" prefab and
// one "page-" prefab for each name in kPages, since they are used without a fallback.
void UI::Build() {
    Scene& scene = app.platform.scene();
    if (root_) return;
    const Prefab* menu = scene.GetPrefab("menu");
    root_ = scene.Instantiate(*menu, nullptr, menu->root ? menu->root->position : Vec3{});
    for (const char* name : kPages) {
        const Prefab* p = scene.GetPrefab(std::string("page-") + name);
        pages_[name] = scene.Instantiate(*p, root_, p->root ? p->root->position : Vec3{});
    }
    // Collected after all pages are in place, so one walk finds the coded texts and input fields
    // of the whole menu.
    std::vector<Node*> all;
    Collect(root_, all);
    for (Node* n : all) {
        if (n->has_text && !n->text.code.empty()) {
            texts_.push_back(std::make_unique<GameText>(n, &app.texts));
            texts_.back()->Setup();
        }
        if (n->tag == "input-text") fields_.push_back(std::make_unique<UIInputText>(n));
    }
    // The order of the names matters: the first tab belongs to button "three-a", the second to
    // "three-b" and the third to "three-c".
    TabsRegister("settings", Page("settings"), {"main", "more", "user"});
    TabsRegister("quests", Page("quests"), {"quests", "raids", "sieges"});
    quests.Build(Page("quests"));
    armoury->Build(Page("armoury"));
    emote_menu->Build(scene.root().Find("HUD"));
    online_menu->Setup();
    if (Node* device = Page("settings")->FindDeep("Device"); device && device->has_text)
        device->text.value = app.platform.device().Model();
    InputTextDetails("username");
    online_service->Build();
    // Refreshing writes texts into the settings page, so it comes before LabelsFit measures them.
    SettingsRefresh();
    Layout();
    LabelsFit();
    PagesShow();
}

Node* UI::Page(const std::string& _name) const {
    auto it = pages_.find(_name);
    return it == pages_.end() ? nullptr : it->second;
}

// Walks up from the node and returns the nearest enclosing page, or "" when the node lies outside
// the pages.
std::string UI::PageOf(const Node* _node) const {
    for (const Node* n = _node; n; n = n->parent())
        for (auto& [name, page] : pages_)
            if (page == n) return name;
    return "";
}

// A node counts as shown when it and all its ancestors are active and none of them has its "space"
// value set to "none". An inactive page therefore hides everything in it, which Update uses to
// drop a field's focus.
bool UI::Shown(const Node* _node) {
    for (const Node* n = _node; n; n = n->parent()) {
        if (!n->active) return false;
        auto it = n->values.find("space");
        if (it != n->values.end() && it->second == "none") return false;
    }
    return true;
}

void UI::Click() {
    app.sound.SoundPlay("click");
}

void UI::ErrorSound() {
    app.sound.SoundPlay("error");
}

std::string UI::menu_state() const {
    return root_ ? root_->animator.state : std::string();
}

bool UI::MenuState(const std::string& _state) const {
    return menu_state() == _state;
}

// The pages are matched to the state again straight after the trigger, so callers need no
// PagesShow of their own unless they change settings_shown afterwards.
void UI::MenuTrigger(const std::string& _trigger) {
    if (root_) root_->animator.SetTrigger(_trigger);
    PagesShow();
}

void UI::TitleSet(const std::string& _code) {
    if (!root_) return;
    Node* title = root_->Find("Title");
    if (!title) return;
    title->active = !_code.empty();
    if (!_code.empty()) TextSet(title, _code);
}

// A node without a GameText gets one, kept in texts_ for later calls, so nodes with no code in
// their prefab can be given text at run time. The fit comes last because the new words may need
// another size.
void UI::TextSet(Node* _node, const std::string& _code) {
    if (!_node) return;
    GameText* text = nullptr;
    for (auto& t : texts_)
        if (t->textmesh == _node) text = t.get();
    if (!text) {
        _node->has_text = true;
        texts_.push_back(std::make_unique<GameText>(_node, &app.texts));
        text = texts_.back().get();
    }
    text->Get(_code);
    float w = 0, h = 0;
    if (TextFitBox(*_node, &w, &h)) TextFit(*_node, w, h);
}

void UI::LabelsFit() {
    if (!root_) return;
    // Remembered so that Update can tell when the language has changed and the labels need fitting
    // again.
    labels_language_ = app.language;
    std::vector<Node*> all;
    Collect(root_, all);
    for (Node* n : all) {
        float w = 0, h = 0;
        if (n->has_text && TextFitBox(*n, &w, &h)) TextFit(*n, w, h);
    }
}

void UI::Layout() {
    if (!root_) return;
    // Update compares the real screen size with these two and calls Layout again when either
    // differs.
    layout_w_ = app.platform.ScreenWidth();
    layout_h_ = app.platform.ScreenHeight();
    float half_w = layout_h_ > 0 ? Scene::kScreenUnits * 0.5f * layout_w_ / layout_h_ : 10;
    float half_h = Scene::kScreenUnits * 0.5f;
    std::vector<Node*> all;
    Collect(root_, all);
    for (Node* n : all) {
        auto a = n->values.find("anchor");
        if (a == n->values.end()) continue;
        // A missing or unreadable margin counts as 1. On a screen with half_w 13 a "left" control
        // then sits at -12; with half_w 8 the limit holds it at -9.
        float margin = ReadFloat(n->values["margin"], 1.0f);
        // Edge-anchored controls keep to the screen's edge, but never come inside the area
        // every landscape screen shows (20 × 15 units), where the pages are laid out.
        if (a->second == "left") n->position.x = std::min(-half_w + margin, -10.0f + margin);
        if (a->second == "right") n->position.x = std::max(half_w - margin, 10.0f - margin);
        if (a->second == "top") n->position.y = half_h - margin;
    }
}

// ---- input ----

void UI::HandleInput(const Input& _input) {
    if (!root_) return;
    // Taken once, so the frame's gestures and keys are all judged by what was open when the frame
    // began, even if a tap among them opens a page. Taps are checked afresh in OnPrimary.
    const bool over_map = map_open();
    for (const InputEvent& e : _input.events()) {
        switch (e.kind) {
            case InputKind::Tap:
                OnPrimaryScreen(e.position);
                break;
            case InputKind::SecondaryTap:
                if (over_map) map.FocusClear();
                break;
            case InputKind::Key:
            case InputKind::Text:
                // Keys the menus and text fields leave move around the map.
                if (!OnKey(e) && over_map) map.OnKey(e);
                break;
            default:
                // Drags, pinches and the wheel move the camera over a match, not under a menu.
                if (over_map) map.OnGesture(e);
                break;
        }
    }
    JoystickCursor(_input, over_map);
}

void UI::JoystickCursor(const Input& _input, bool _over_map) {
    const Match& m = app.match;
    // Over the running map the stick moves the camera and "Select" taps its centre (UIMap);
    // everywhere else a pointer is needed to reach the buttons.
    const bool pointer = !_over_map || m.start_screen || m.scoreboard;
    const int w = app.platform.ScreenWidth(), h = app.platform.ScreenHeight();
    if (!_input.controller_connected || !pointer || w <= 0 || h <= 0) {
        // The cursor node is hidden rather than removed, and cursor_at_ keeps its place for the
        // next time it is needed.
        if (cursor_) cursor_->active = false;
        return;
    }
    // A negative x means the cursor has not been placed yet; it starts in the middle of the
    // screen.
    if (cursor_at_.x < 0) cursor_at_ = {w * 0.5f, h * 0.5f};
    const float ax = _input.Axis("Horizontal"), ay = _input.Axis("Vertical");
    // Across the screen's height in about a second and a half at full stick.
    const float step = static_cast<float>(app.platform.clock().frame_time) * h * 0.7f;
    cursor_at_.x = std::clamp(cursor_at_.x + ax * step, 0.0f, static_cast<float>(w - 1));
    // Screen pixels count downwards while the stick's axis counts upwards, hence the minus.
    cursor_at_.y = std::clamp(cursor_at_.y - ay * step, 0.0f, static_cast<float>(h - 1));
    const double now = app.platform.clock().real_time;
    // Presses less than a quarter of a second apart count as one, and a negative last time lets
    // the first press through. The press then takes the same path as a tap on the screen.
    if (_input.ButtonPressed("Select") && (cursor_select_last_ < 0 || now - cursor_select_last_ >= 0.25)) {
        cursor_select_last_ = now;
        OnPrimaryScreen(cursor_at_);
    }
    if (!cursor_ && root_) {
        cursor_ = root_->AddChild("Joystick Cursor");
        cursor_->sprite.name = "joystick-cursor";
        cursor_->scale = {2.5f, 2.5f};
    }
    if (cursor_) {
        // cursor_at_ is in pixels, but the node is placed in interface units.
        const Vec2 at = Scene::ScreenToInterface(cursor_at_, w, h);
        // Nearest of all, over every page.
        cursor_->position = {at.x, at.y, -9.5f};
        cursor_->active = true;
    }
}

// Returns whether the key is used up; HandleInput offers the rest to the map. While a field has
// the focus it takes all of them, so typing cannot move the map or open the pause menu. Escape
// then empties the field instead of leaving the page.
bool UI::OnKey(const InputEvent& _e) {
    if (input_focus_) {
        if (_e.kind == InputKind::Text) {
            input_focus_->Type(_e.text);
        } else if (_e.key == Key::Backspace) {
            input_focus_->Backspace();
        } else if (_e.key == Key::Escape) {
            input_focus_->Clear();
        } else if (_e.control && (_e.text == "V" || _e.text == "v")) {
            input_focus_->Type(app.clipboard());
        }
        // Tab and Enter mean nothing in a field; other keys stay with it too.
        return true;
    }
    if (_e.kind != InputKind::Key) return false;
    if (_e.key == Key::Escape || _e.key == Key::Back) {
        Escape();
        return true;
    }
    if (_e.text == "Space") {
        const bool in_match = !app.match.menu_map() && !app.match.loading && !app.match.editor &&
                              app.match.map && app.match.map->loaded;
        // False rather than true here leaves the key free for the map.
        if (!in_match || overlay_active() || !submenu.empty()) return false;
        PauseSet(!pause_open());
        return true;
    }
    return false;
}

// Passing true with "main" does not always lead to the main menu: MenuSet then picks the target
// from the page being left, such as "online" from "connecting".
void UI::Back() {
    // Friends and the custom map picker go back to their own page, the rest to the main menu.
    if (submenu == "friends") {
        MenuSet("online");
    } else if (submenu == "custom-map") {
        MenuSet("custom");
    } else {
        MenuSet("main", true);
    }
}

// Closes one layer per press, from the top down: overlay, online dialogue, page, pause menu, then
// the match's panels. When nothing is left to close it asks about leaving the game on the menu
// map, or pauses a running match. A new layer has to be tested at its place in this order.
void UI::Escape() {
    if (overlay_active()) {
        // The same as the overlay's other button.
        Click();
        // Hidden before it is answered, because an answer may open another overlay, which hiding
        // afterwards would close.
        OverlayConfirmHide();
        OverlayAnswer(overlay_tag, false);
        return;
    }
    if (online_service->DialogueBack()) return;
    if (submenu == "editor" && !MenuState("Loading")) {
        // The editor is left through its pause menu, which saves the map.
        PauseSet(!pause_open());
        return;
    }
    if (!submenu.empty() || MenuState("Loading")) {
        Back();
        return;
    }
    if (pause_open()) {
        PauseSet(false);
        return;
    }
    // The match's own panels close before the pause menu opens.
    if (map.tech.open()) {
        Click();
        map.tech.Close();
        return;
    }
    if (map.info_visible) {
        map.InfoToggle(nullptr, false);
        return;
    }
    if (app.match.menu_map()) {
        OverlayConfirm("game-exit", TextCode("confirm_exit_game"), TextCode("yes"), TextCode("no"));
        return;
    }
    if (app.match.map && app.match.map->loaded && !app.match.editor) PauseSet(true);
}

// ---- taps ----

Node* UI::HitAt(Vec2 _screen) const {
    Scene& scene = app.platform.scene();
    int w = app.platform.ScreenWidth(), h = app.platform.ScreenHeight();
    // Interface nodes lie over the world, so the world is searched only when the interface has
    // nothing at that point.
    if (Node* hit = scene.PointQueryScreen(Scene::ScreenToInterface(_screen, w, h))) return hit;
    return scene.PointQuery(scene.camera.ScreenToWorld(_screen, w, h));
}

bool UI::OnPrimaryScreen(Vec2 _screen) {
    Scene& scene = app.platform.scene();
    // OnPrimary takes world coordinates and turns them back into a screen point for the interface,
    // so taps given either way share one path.
    Vec2 world = scene.camera.ScreenToWorld(_screen, app.platform.ScreenWidth(), app.platform.ScreenHeight());
    return OnPrimary(world.x, world.y);
}

bool UI::OnPrimary(float _x, float _y) {
    Scene& scene = app.platform.scene();
    int w = app.platform.ScreenWidth(), h = app.platform.ScreenHeight();
    Vec2 screen = scene.camera.WorldToScreen({_x, _y}, w, h);
    if (Node* hit = scene.PointQueryScreen(Scene::ScreenToInterface(screen, w, h))) {
        if (OnInterface(hit)) return true;
        // A node on the interface that no menu handler claims is offered to the map together with
        // the tap's world position.
        return map.OnPrimary(hit, _x, _y);
    }
    // A tap beside a focused text field ends the typing.
    if (input_focus_) InputFocusClear();
    // While a page, the pause menu or the overlay covers the map, the map takes no taps.
    if (!map_open()) return false;
    return map.OnPrimary(scene.PointQuery({_x, _y}), _x, _y);
}

// The first handler to return true ends the search, so the order is part of the behaviour: the
// overlay blocks everything beneath it, and online dialogues come before fields and pages.
bool UI::OnInterface(Node* _hit) {
    if (OnOverlay(_hit)) return true;
    // Under the overlay nothing else answers.
    if (overlay_active()) return true;
    if (online_service->OnTap(_hit)) return true;
    if (_hit->tag == "input-text") {
        InputFocusSet(InputField(_hit));
        return true;
    }
    // Any other control ends the typing, but the paste button needs the field to keep its focus,
    // since that is where the clipboard's text goes.
    if (input_focus_ && _hit->name != "paste") InputFocusClear();
    if (_hit->name == "paste") {
        if (input_focus_) {
            input_focus_->Type(app.clipboard());
        } else {
            _hit->animator.SetTrigger("error");
            ErrorSound();
        }
        return true;
    }
    if (tutorial.OnTap(_hit)) return true;
    if (OnTab(_hit)) return true;
    if (OnMenuButton(_hit)) return true;
    if (online_menu->OnPrimary(_hit)) return true;
    if (OnSettings(_hit)) return true;
    if (_hit->name == "Pause" || _hit->name == "Close") {
        Click();
        // "Pause" opens the pause menu and "Close" leaves it, through the same call.
        PauseSet(_hit->name == "Pause");
        return true;
    }
    if (skirmish.OnTap(_hit)) return true;
    if (editor->OnTap(_hit)) return true;
    if (files.OnTap(_hit)) return true;
    if (quests.OnTap(_hit)) return true;
    if (armoury->OnTap(_hit)) return true;
    if (emote_menu->OnPrimary(_hit)) return true;
    return false;
}

// True when taps and gestures belong to a match. The editor is the one submenu that lets them
// through, because its map is worked on directly.
bool UI::map_open() const {
    return !app.match.menu_map() && !app.match.loading && (submenu.empty() || submenu == "editor") &&
           !overlay_active() && !pause_open();
}

bool UI::OnOverlay(Node* _hit) {
    Node* overlay = Page("overlay");
    if (!overlay || !overlay_active()) return false;
    // A tap on the shade is swallowed without answering, so the question stays open until a button
    // or Escape answers it.
    if (_hit->name == "Shade" && _hit->parent() == overlay) return true;
    if (_hit->tag != "overlay-button" || !_hit->parent()) return false;
    // The tag sits on the button's parent, where OverlayConfirm put it. It is copied because the
    // answer may open a new overlay that gives the same nodes another tag.
    const std::string tag = _hit->parent()->tag;
    const bool confirm = _hit->name == "Confirm";
    Click();
    OverlayConfirmHide();
    OverlayAnswer(tag, confirm);
    return true;
}

// Acts on the answer by the tag the overlay was opened with. Tags with a fixed meaning are tested
// first, so an entry in overlay_actions under one of those names would never run.
void UI::OverlayAnswer(const std::string& _tag, bool _confirm) {
    if (_tag == "match-quit") {
        if (_confirm) {
            MatchQuit();
        } else if (pause_open()) {
            // The "menu-exit" button hid the settings page before asking, so a "no" has to bring
            // it back.
            settings_shown = true;  // back to the pause menu as it was
            PagesShow();
        }
    } else if (_tag == "quest-reset") {
        if (_confirm) QuestsReset();
    } else if (_tag == "online-error") {
        // A failed connection goes back to the online page it was started from; elsewhere the
        // error leads to the main menu.
        MenuSet(submenu == "connecting" ? "online" : "main");
    } else if (_tag == "online-retry") {
        if (_confirm)
            MenuCheck("online");
        else
            MenuSet("main");
    } else if (_tag == "online-update") {
        if (_confirm) app.Log("Store link for this platform is blank.");
        MenuSet("main");
    } else if (_tag == "online-maintenance") {
        if (submenu != "armoury") MenuSet("main");
    } else if (_tag == "game-exit") {
        // Only a flag is set here; the game does not end inside the tap.
        if (_confirm) quit_requested = true;
    } else if (_tag == "Untagged") {
        if (_confirm && MenuState("Menu - Match Hide UI")) MenuTrigger("match");
    } else if (auto it = overlay_actions.find(_tag); it != overlay_actions.end() && it->second) {
        it->second(_confirm);
    }
}

bool UI::OnTab(Node* _hit) {
    const std::string& n = _hit->name;
    if (n != "three-a" && n != "three-b" && n != "three-c" && n != "two-a" && n != "two-b") return false;
    std::string page = PageOf(_hit);
    for (auto& [menu, tabs] : tabs_) {
        if (!tabs.page) continue;
        bool mine = false;
        // Climbs from the button to see whether it lies inside this menu's page, since several
        // pages use the same button names.
        for (const Node* p = _hit; p; p = p->parent()) mine = mine || p == tabs.page;
        if (!mine) continue;
        // The last letter gives the tab's place: "three-b" is 'b' - 'a' = 1. A button with no tab
        // behind it is swallowed without a click.
        size_t index = n.back() - 'a';
        if (index >= tabs.names.size()) return true;
        Click();
        MenuTabsSet(menu, tabs.names[index]);
        return true;
    }
    (void)page;
    return false;
}

// Known buttons fall through to the one click at the end, while an unknown name returns false so
// that later handlers can still claim it.
bool UI::OnMenuButton(Node* _hit) {
    if (_hit->tag != "btn-menu") return false;
    const std::string& n = _hit->name;
    if (n == "Button Skirmish") {
        skirmish.Reset();
        MenuSet("skirmish");
    } else if (n == "Button Quests") {
        MenuSet("quests");
    } else if (n == "Button Editor") {
        MenuSet("maps");
    } else if (n == "Button Armoury") {
        MenuSet("armoury");
    } else if (n == "Button: Settings") {
        MenuSet("settings");
    } else if (n == "Button Load") {
        files.SaveDisplay(false);
        TitleSet(TextCode("menu_load"));
        MenuTrigger("load");
    } else if (n == "Button Online") {
        MenuCheck("online");
    } else if (n == "Back") {
        Back();
    } else if (n == "menu-save") {
        settings_shown = false;
        MenuSet("save");
    } else if (n == "menu-reset-quests") {
        OverlayConfirm("quest-reset", TextCode("confirm_quest_reset"), TextCode("yes"), TextCode("no"));
    } else if (n == "menu-exit") {
        map.FocusClear();
        // The settings page is hidden so that the question does not lie over the pause menu.
        settings_shown = false;
        PagesShow();
        if (submenu == "editor") {
            // This path returns early and misses the shared click below, so it plays its own.
            Click();
            editor->SaveAndLeave();
            return true;
        }
        OverlayConfirm("match-quit", TextCode("confirm_quit"), TextCode("yes"), TextCode("button_cancel"));
    } else if (n == "colour_left" || n == "colour_right") {
        // No range check is made here; SettingsRefresh hides the arrow at either end of the
        // palettes.
        app.ColoursSet(Palette::CurrentNo() + (n == "colour_left" ? -1 : 1));
        SettingsRefresh();
    } else if (n == "set-ani-left" || n == "set-ani-right") {
        if (n == "set-ani-left")
            app.FPSLeft();
        else
            app.FPSRight();
        SettingsRefresh();
    } else {
        return false;
    }
    Click();
    return true;
}

bool UI::OnSettings(Node* _hit) {
    if (_hit->tag == "menu-toggle") {
        if (_hit->name == "Toggle (Music)") app.sound.MusicToggle();
        if (_hit->name == "Toggle (Sound)") app.sound.SFXToggle();
        Click();
        SettingsRefresh();
        return true;
    }
    if (_hit->tag == "language") {
        // Named with a nine-character prefix and the language's code.
        std::string code = _hit->name.size() > 9 ? _hit->name.substr(9) : "";
        // English stands when no language has the code. A node named "Language-" plus a code
        // yields that code, as the prefix is nine characters long.
        std::string language = GameTextList::kEnglish;
        for (auto& [name, c] : app.texts.languages)
            if (c == code) language = name;
        Click();
        app.LanguageSet(language);
        // Words in the new language have other widths, so all labels are fitted again once the
        // language is set.
        LabelsFit();
        SettingsRefresh();
        return true;
    }
    return false;
}

// ---- pages ----

void UI::SubmenuSet(const std::string& _m) {
    // The match reads the page through the interface (skirmish rows, the editor).
    submenu = _m;
}

// Changes the page in three steps: "main-reload" leaves for a fresh menu map at once, `_back`
// replaces the target by one that suits the page being left, and the chain below opens the target.
// Most branches set the title, fire a trigger and store the submenu. `leaving` is copied first
// because those branches overwrite submenu.
void UI::MenuSet(const std::string& _m, bool _back) {
    const std::string leaving = submenu;
    if (_m == "main-reload") {
        if (leaving == "quests") {
            // The menu map takes time to load, so the page to reopen is noted here and picked up
            // by MenuReturn.
            return_menu = "quests";
            std::string name = app.match.map_load_name;
            // The part before the first "-" chooses the tab: a map named "raid-2" leads to
            // "raids", and a name without a known prefix leads to "quests".
            std::string kind = name.substr(0, name.find('-'));
            return_quest_tab = kind == "raid" ? "raids" : kind == "siege" ? "sieges" : "quests";
        } else if (leaving == "connecting") {
            return_menu = "online";
        }
        SubmenuSet("");
        map.FocusClear();
        OverlayConfirmHide();
        settings_shown = false;
        TitleSet("");
        MenuTrigger("loading");
        app.LoadMenuMap();
        return;
    }
    std::string target = _m;
    if (_back) {
        if (leaving == "settings") settings_shown = false;
        if (leaving == "armoury") armoury->Close();
        // Leaving the lobby leaves its room (the host is asked first).
        if (leaving == "custom" && online_menu->LobbyLeave()) return;
        if (leaving == "connecting" || leaving == "custom") {
            // Matchmaking must not go on once the player has left its page.
            if (app.service->matchmaking) app.service->MMCancel(false);
            target = "online";
        } else if (leaving == "friends-search") {
            target = "friends";
        } else if (leaving == "friends-requests") {
            target = "online";
        } else if (leaving == "friends-invite" || leaving == "custom-map") {
            target = "custom";
        } else {
            target = "main";
        }
        // Backing out while a map loads ends here with the load dealt with. The lobby and the
        // invite page are left out, so a load behind them does not cut their way back short.
        if (leaving != "friends-invite" && leaving != "custom" &&
            (app.match.loading || MenuState("Loading"))) {
            Log::Dev("Quit match during loading..");
            SubmenuSet("");
            TitleSet("");
            // A menu map that is still loading goes on; anything else stops and the menu
            // map comes back behind the menu.
            if (!app.match.menu_map()) {
                app.match.MatchUnload(true);
                app.match.loading = false;
                MenuTrigger("loading");
                app.LoadMenuMap();
            }
            return;
        }
    }
    if (target == "main" || target.empty()) {
        settings_shown = false;
        app.service->FriendRequestCountGet();
        app.service->FriendsOnlineCountGet();
    }

    // The first branch that fits wins, so order matters. MenuEnter returning true means the online
    // menu has opened the page itself, which is why its branch is empty. The branch for leaving
    // "save" stands before the one for opening it and looks at where the player was, not at the
    // target.
    if (target == "armoury") {
        armoury->Open();
        TitleSet(TextCode("menu_armoury"));
        MenuTrigger("armoury");
        SubmenuSet("armoury");
    } else if (online_menu->MenuEnter(target, leaving)) {
    } else if (target == "maps") {
        TitleSet(TextCode("menu_editor"));
        MenuTrigger("maps");
        files.MapDisplay(false);
        SubmenuSet("maps");
    } else if (leaving == "save") {
        // The save page is reached from the pause menu and goes back to it.
        TitleSet(TextCode("menu_paused"));
        MenuTrigger("pause");
        // The "menu-save" button cleared this flag on the way in; without it the pause menu would
        // come up with no settings page.
        settings_shown = true;
        MenuTabsSet("settings", "main");
        SubmenuSet("");
    } else if (target == "save") {
        files.SaveDisplay(true);
        TitleSet(TextCode("menu_save"));
        MenuTrigger("save");
        SubmenuSet("save");
    } else if (target == "connecting") {
        // The trigger is skipped when the connecting page is already up, while the service is told
        // in either case.
        if (!MenuState("Menu - Connecting")) MenuTrigger("connecting");
        online_service->ConnectingOpened();
        SubmenuSet("connecting");
    } else if (target == "settings") {
        TitleSet(TextCode("menu_settings"));
        MenuTabsSet("settings", "main");
        MenuTrigger("settings");
        SettingsAudio(true);
        settings_shown = true;
        SubmenuSet("settings");
    } else if (target == "skirmish" || (target == "main" && leaving == "skirmish-map")) {
        // Going back from the skirmish map picker arrives here with "main" as its target and
        // returns to the skirmish page.
        TitleSet(TextCode("menu_skirmish"));
        MenuTrigger("skirmish");
        SubmenuSet("skirmish");
    } else if (target == "skirmish-map" || target == "custom-map") {
        files.MapDisplay(true);
        TitleSet(TextCode("menu_select"));
        MenuTrigger("maps");
        // Both map pickers share one page, and the stored submenu is what tells Back where each
        // returns to.
        SubmenuSet(target);
    } else if (target == "quests") {
        return_menu.clear();
        // The tab noted when a quest map was left is used once and then cleared, so the next
        // ordinary visit opens on "quests".
        MenuTabsSet("quests", return_quest_tab.empty() ? "quests" : return_quest_tab);
        return_quest_tab.clear();
        TitleSet(TextCode("menu_quests"));
        MenuTrigger("quests");
        SubmenuSet("quests");
    } else if (target == "online") {
        return_menu.clear();
        online_service->OnlineOpened();
        TitleSet(TextCode("menu_online"));
        MenuTrigger("online");
        SubmenuSet("online");
    } else if (target == "loading") {
        MenuTrigger("loading");
    } else if (!return_menu.empty()) {
        std::string page = return_menu;
        // Cleared before the nested call, so a page that does not clear it cannot send this branch
        // round again.
        return_menu.clear();
        MenuSet(page);
        return;
    } else {
        TitleSet("");
        MenuTrigger("menu");
        SubmenuSet("");
    }
    PagesShow();
}

void UI::MenuReturn() {
    // The menu map fills the screen: no sky at its sides.
    if (app.match.map && app.match.map->width > 0) {
        Vec3 centre{app.match.map->width * 0.5f, app.match.map->height * 0.5f, app.cam.position().z};
        app.cam.TargetSet(centre, true);
        // Taking the position from the target puts the camera there at once instead of letting it
        // travel. A map of 30 × 20 is centred on (15, 10).
        app.cam.SetPosition(app.cam.pos_target);
    }
    MenuSet(return_menu.empty() ? "main" : return_menu);
    online_service->MenuMapBegan();
}

void UI::MenuCheck(const std::string& _menu) {
    if (_menu != "online") {
        app.Log(_menu == "armoury" ? "Armory check....neeeds updating"
                                   : "Unexpected menu in UI.MenuCheck: " + _menu);
        return;
    }
    online_service->MenuCheckOnline();
}

std::string UI::TabCurrent(const std::string& _menu) const {
    auto it = tabs_.find(_menu);
    return it == tabs_.end() ? std::string() : it->second.current;
}

// Registering a menu again replaces its page and names but keeps the tab that was current.
void UI::TabsRegister(const std::string& _menu, Node* _page, std::vector<std::string> _tabs) {
    Tabs& t = tabs_[_menu];
    t.page = _page;
    t.names = std::move(_tabs);
}

void UI::MenuTabsSet(const std::string& _menu, const std::string& _tab) {
    auto it = tabs_.find(_menu);
    if (it == tabs_.end() || !it->second.page) {
        app.Log("Tab menu not found.");
        return;
    }
    Tabs& t = it->second;
    // Stored before the panel is fitted, because SettingsPanelFit reads the current tab from here.
    t.current = _tab;
    if (_menu == "settings") SettingsPanelFit();
    static const char* kButtons[] = {"three-a", "three-b", "three-c"};
    for (size_t i = 0; i < t.names.size() && i < 3; ++i) {
        bool on = t.names[i] == _tab;
        // Each tab's contents sit in a node named "Tab " plus the tab's name, so a rename has to
        // be made in the page as well.
        if (Node* group = t.page->FindDeep("Tab " + t.names[i])) group->active = on;
        if (Node* button = t.page->Find(kButtons[i])) {
            if (Node* label = button->Find("Label")) label->colour = on ? kTabOn : kTabOff;
            if (on)
                if (Node* mark = t.page->Find("Tab Mark")) mark->position.x = button->position.x;
        }
    }
    if (_menu == "quests") quests.Display();
}

// Opens or closes the pause menu. An online match keeps running beneath it, and a finished one
// keeps its paused flag as it is.
void UI::PauseSet(bool _pause) {
    Match& m = app.match;
    if (!online && !m.finished()) m.paused = _pause;
    if (app.cam.zoom_target != 1) app.cam.ZoomSet(1, app.cam.position());
    settings_shown = _pause;
    if (_pause) {
        MenuTabsSet("settings", "main");
        SettingsAudio(false);
        // Saving is hidden for tutorial numbers 1 to 3, in the editor and online; 0 means the map
        // is no tutorial, and numbers from 4 up can be saved.
        int mission_no = m.map ? m.map->tutorial_no : 0;
        if (Node* save = Page("settings")->FindDeep("menu-save"))
            save->active = !online && !m.editor && (mission_no == 0 || mission_no > 3);
        map.FocusClear();
        // Nothing of the match stays drawn over the pause menu.
        if (map.tech.open()) map.tech.Close();
        if (map.info_visible) map.InfoToggle(nullptr, false);
        TitleSet(online ? TextCode("menu_online") : TextCode("menu_paused"));
        MenuTrigger("pause");
    } else {
        TitleSet("");
        MenuTrigger("match");
    }
}

// The match is told before the menu map replaces it. "main-reload" also notes the quests page when
// the player came from there.
void UI::MatchQuit() {
    // Leaving a running online match tells the service and closes the room.
    if (app.match.online) app.match.online->Quit();
    map.FocusClear();
    MenuSet("main-reload");
}

void UI::QuestsReset() {
    quests.Progress().Reset();
    quests.Display();
}

void UI::OverlayConfirm(const std::string& _tag_name, const std::string& _text_code,
                        const std::string& _yes_code, const std::string& _no_code, bool _alert,
                        int _icon_no) {
    Node* o = Page("overlay");
    if (!o) return;
    // The tag is kept twice: here for Escape, and on the two button groups for OnOverlay. An empty
    // tag becomes "Untagged", which has an answer of its own.
    overlay_tag = _tag_name.empty() ? "Untagged" : _tag_name;
    Node* yes = o->Find("Yes");
    Node* no = o->Find("No");
    if (yes) yes->tag = overlay_tag;
    if (no) no->tag = overlay_tag;
    TextSet(o->Find("Text"), _text_code);
    if (yes) TextSet(yes->FindPath("Confirm/Label"), _yes_code);
    if (no) TextSet(no->FindPath("Cancel/Label"), _no_code);
    // An alert has one button, in the middle.
    if (yes) yes->position.x = _alert ? 0.0f : -3.2f;
    if (no) no->active = !_alert;
    if (Node* icon = o->Find("Icon")) {
        // Hidden first, so an icon from an earlier question cannot stay; a negative number means
        // no icon.
        icon->active = false;
        if (_icon_no >= 0) {
            if (_icon_no < static_cast<int>(overlay_icons.size())) {
                icon->sprite.name = overlay_icons[_icon_no];
                icon->active = true;
            } else {
                app.Log("Overlay icon not found.");
            }
        }
    }
    o->animator.SetBool("Active", true);
    PagesShow();
}

void UI::OverlayConfirmHide() {
    if (Node* o = Page("overlay")) o->animator.SetBool("Active", false);
    PagesShow();
}

// The animator's "Active" flag is the one record of whether the overlay is open, so there is no
// second flag to keep in step.
bool UI::overlay_active() const {
    Node* o = Page("overlay");
    return o && o->animator.GetBool("Active");
}

void UI::SettingsAudio(bool _show) {
    settings_audio = _show;
    Node* s = Page("settings");
    if (!s) return;
    if (Node* second = s->FindDeep("Second Panel")) {
        second->active = _show;
        // The frame rate row shows only where the device gives a battery level other than -1.
        // SettingsPanelFit looks at this row, so it runs afterwards.
        if (Node* fps = second->Find("FPS Row")) fps->active = app.platform.device().BatteryLevel() != -1;
    }
    SettingsPanelFit();
}

// Copies the current settings into the page's nodes. Nothing here watches for changes, so code
// that alters a setting has to call this afterwards.
void UI::SettingsRefresh() {
    Node* s = Page("settings");
    if (!s) return;
    auto toggle = [&](const char* _name, bool _on) {
        if (Node* t = s->FindDeep(_name))
            if (Node* g = t->Find("Graphic")) g->sprite.name = _on ? "toggle-on" : "toggle-off";
    };
    toggle("Toggle (Music)", app.sound.music_enabled);
    toggle("Toggle (Sound)", app.sound.sfx);
    int no = Palette::CurrentNo();
    const auto& colours = Palette::Get(no);
    // A palette with fewer than four colours leaves the remaining swatches as they were.
    for (int i = 0; i < 4; ++i)
        if (Node* sw = s->FindDeep("Swatch " + std::to_string(i)); sw && i < static_cast<int>(colours.size()))
            sw->colour = colours[i];
    // With five palettes numbered 0 to 4, the left arrow goes at 0 and the right one at 4.
    if (Node* l = s->FindDeep("colour_left")) l->active = no > 0;
    if (Node* r = s->FindDeep("colour_right")) r->active = no < Palette::Count() - 1;
    if (Node* v = s->FindDeep("FPS Value")) TextSet(v, app.FPSMenuCode());
    if (Node* l = s->FindDeep("set-ani-left")) l->active = app.FPSLeftShown();
    if (Node* r = s->FindDeep("set-ani-right")) r->active = app.FPSRightShown();
    if (Node* langs = s->FindDeep("Languages")) {
        std::string code = app.texts.LanguageCode(app.language);
        for (auto& b : langs->children())
            if (Node* label = b->Find("Label"))
                label->colour = b->name == "Language-" + code ? kTabOn : kTabOff;
    }
    if (Node* version = s->FindDeep("Version"); version && version->has_text)
        version->text.value = std::string("Tidewold ") + TIDEWOLD_VERSION;
}

UIInputText* UI::InputField(const Node* _node) const {
    for (auto& f : fields_)
        if (f->node == _node) return f.get();
    return nullptr;
}

void UI::InputFocusSet(UIInputText* _field) {
    // Tapping the focused field again does not unfocus it first; moving to another field releases
    // the old one.
    if (input_focus_ && input_focus_ != _field) input_focus_->Unfocus();
    input_focus_ = _field;
    if (!_field) return;
    _field->Focus(app.platform.clock().real_time);
    app.platform.input().StartTextInput();
}

void UI::InputFocusClear() {
    if (input_focus_) input_focus_->Unfocus();
    input_focus_ = nullptr;
    app.platform.input().StopTextInput();
}

void UI::InputTextDetails(const std::string& _type) {
    if (_type != "username") return;
    // The hint and the length limit come from the same bounds, so both need this call again if the
    // bounds change.
    std::string text = std::to_string(username_min) + "-" + std::to_string(username_max) + " " +
                       app.texts.Translation("characters", nullptr, "") + " (a-z 0-9 _ -)";
    for (auto& f : fields_) {
        if (f->type != "username") continue;
        f->maxlength = username_max;
        if (Node* details = f->node->Find("Details")) {
            details->has_text = true;
            details->text.value = text;
        }
    }
}

void UI::PagesShow() {
    if (!root_) return;
    std::string state = menu_state();
    for (auto& [name, page] : pages_) {
        // The overlay and the dialogues open over any page.
        if (name == "overlay" || page->values.count("dialogue")) {
            // These pages open by their own animator flag, so they can lie over any menu state.
            page->active = page->animator.GetBool("Active");
            continue;
        }
        auto it = page->values.find("state");
        page->active = it != page->values.end() && StateListed(it->second, state);
        // The settings page also serves the pause menu; settings_shown lets it be hidden while the
        // state stays the same, as when leaving the match is being confirmed.
        if (name == "settings") page->active = page->active && settings_shown;
    }
    // Runs after the loop, so whatever it sets on its pages is not overwritten by the general
    // rule.
    online_menu->PagesShow();
    if (Node* s = Page("settings")) {
        const bool paused = state == "Menu - Pause";
        if (Node* back = s->Find("Back")) back->active = !paused;
        if (Node* row = s->Find("Pause Buttons")) row->active = paused;
        SettingsPanelFit();
    }
}

void UI::SettingsPanelFit() {
    Node* s = Page("settings");
    if (!s) return;
    // The panel ends below the lowest row its tab shows; the pause menu's buttons follow it.
    const std::string& tab = tabs_["settings"].current;
    // The values are the lower edges for each tab's rows. They are fixed numbers, so a row added
    // to a tab needs its edge moved here.
    float bottom = -1.4f;
    if (tab == "more") {
        bottom = -4.1f;
    } else if (tab == "user") {
        bottom = -3.9f;
    } else if (!settings_audio) {
        bottom = 0.0f;
    } else if (Node* fps = s->FindDeep("FPS Row"); fps && fps->active) {
        bottom = -2.6f;
    }
    const float top = 5.25f;
    if (Node* panel = s->Find("Panel")) {
        // The panel is placed by its centre and stretched to reach both edges. For a bottom of
        // -1.4 the centre is 1.925 and the scale 6.65 × 8 = 53.2; the pause buttons then sit at
        // -2.25.
        panel->position.y = (top + bottom) * 0.5f;
        panel->scale.y = (top - bottom) * 8.0f;
    }
    if (Node* row = s->Find("Pause Buttons")) row->position.y = bottom - 0.85f;
}

void UI::Update() {
    if (!root_) return;
    // A match that loads shows the loading screen; once it runs, the match view (its start
    // screen and HUD are the match's own). A menu map's start is MenuReturn.
    const Match& m = app.match;
    if (!m.menu_map()) {
        // Checking the state first means the trigger is not fired again once the loading screen is
        // up.
        if (m.loading && !MenuState("Loading")) {
            MenuTrigger("loading");
        } else if (!m.loading && m.map && m.map->loaded && MenuState("Loading")) {
            MenuTrigger("match");
        }
    }
    if (app.platform.ScreenWidth() != layout_w_ || app.platform.ScreenHeight() != layout_h_) Layout();
    // Catches a language changed by some way other than the settings page, which fits the labels
    // itself.
    if (labels_language_ != app.language) LabelsFit();
    // A field loses its focus when its page goes.
    if (input_focus_ && !Shown(input_focus_->node)) InputFocusClear();
    double now = app.platform.clock().real_time;
    for (auto& f : fields_) f->Update(now);
    map.Update();
    editor->Update();
    armoury->Update();
    emote_menu->Update();
    online_service->Update();
    online_menu->Update();
    // The lesson's marks belong to a mission: any other map shows none of them.
    if (!m.quest_map() || m.menu_map() || m.loading) {
        // Called on each frame without a mission, so marks left from an earlier one go as soon as
        // its map does.
        tutorial.Clear();
    } else {
        tutorial.Update();
        quests.Began();
    }
}

}  // namespace twd
