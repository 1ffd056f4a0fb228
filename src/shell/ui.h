#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/scene.h"
#include "shell/ui_files.h"
#include "shell/ui_map.h"
#include "shell/ui_quests.h"
#include "shell/ui_skirmish.h"
#include "shell/ui_tutorial.h"

namespace twd {

class App;
class GameText;
class UIArmoury;
class UIEditor;
class UIMatch;
class UIInputText;
class UIOnlineService;
class UIOnline;

// The interface: the menu pages over the menu map, the pause menu, the confirmation
// overlay and the text fields; taps the menus do not take go on to the map (`map`).
// Pages are prefabs (assets/scenes/page-<name>.json) under the screen-space root "Menu";
// a page shows while the menu animator is in a state its value "state" names.
class UI {
public:
    explicit UI(App& _app);
    ~UI();
    UI(const UI&) = delete;
    UI& operator=(const UI&) = delete;

    App& app;

    // The current page: "" (main menu or in a match), "quests", "settings", "skirmish", …
    std::string submenu;
    // Where to go once the next menu map has begun, and the quests tab to show there.
    std::string return_menu;
    std::string return_quest_tab;

    UIMap map;
    UISkirmish skirmish;
    UIFiles files;
    std::unique_ptr<UIEditor> editor;
    UIQuests quests;
    UITutorial tutorial;
    std::unique_ptr<UIArmoury> armoury;
    // The match's emote menu and the emotes on screen.
    std::unique_ptr<UIMatch> emote_menu;
    // The web service's menus and dialogues (the service's view).
    std::unique_ptr<UIOnlineService> online_service;
    // The friends pages, the profile panel and the custom-match lobby.
    std::unique_ptr<UIOnline> online_menu;

    // Builds the pages (once, on the first frame) and registers their texts.
    void Build();
    bool built() const { return root_ != nullptr; }

    // This frame's gestures and keys.
    void HandleInput(const Input& _input);
    // A key or typed text; false when the menus did not use it (the map's keys).
    bool OnKey(const InputEvent& _e);
    // Once per frame after the match step: which page shows, text fields, the map's turn.
    void Update();

    // A tap at a world point: the interface under it first, then the world.
    bool OnPrimary(float _x, float _y);
    // A tap at a screen pixel (y down).
    bool OnPrimaryScreen(Vec2 _screen);
    // The topmost active collider under a screen pixel: interface first, then the world.
    Node* HitAt(Vec2 _screen) const;

    // Page switching; `_back` when leaving through the Back button.
    void MenuSet(const std::string& _m, bool _back = false);
    // A menu map has begun: the page remembered for it opens (the main menu by default).
    void MenuReturn();
    // The checks before the online page.
    void MenuCheck(const std::string& _menu);
    // Tab headers of "quests" and "settings" (and of pages that register theirs).
    void MenuTabsSet(const std::string& _menu, const std::string& _tab);
    // A page's tab header: its buttons "three-a" … (or "two-a" …) and groups "Tab <name>".
    // The tab a page shows now ("" when it has none).
    std::string TabCurrent(const std::string& _menu) const;
    void TabsRegister(const std::string& _menu, Node* _page, std::vector<std::string> _tabs);
    // The pause menu's "Pause" (true) and "Close" (false).
    void PauseSet(bool _pause);
    bool pause_open() const { return MenuState("Menu - Pause"); }
    // The map takes taps and gestures: a match or the editor with no page over it.
    bool map_open() const;
    // Leaves the match for the main menu.
    void MatchQuit();

    void OverlayConfirm(const std::string& _tag_name, const std::string& _text_code,
                        const std::string& _yes_code, const std::string& _no_code, bool _alert = false,
                        int _icon_no = -1);
    void OverlayConfirmHide();
    bool overlay_active() const;
    // The tag the overlay's buttons carry ("Untagged" when none).
    std::string overlay_tag;
    // What answering an overlay does for tags whose owners live elsewhere ("save-overwrite",
    // the editor's "map-reset" …): called with true for "Confirm", false for the other button.
    std::map<std::string, std::function<void(bool)>> overlay_actions;
    // Pictures the overlay may show, by number (sprite names).
    std::vector<std::string> overlay_icons{"icon-0", "icon-1", "icon-land", "icon-corn", "speed-asked"};

    void SettingsAudio(bool _show);
    // The settings page's labels and switches as the settings now are.
    void SettingsRefresh();
    void InputFocusSet(UIInputText* _field);
    void InputFocusClear();
    UIInputText* input_focus() const { return input_focus_; }
    UIInputText* InputField(const Node* _node) const;
    void InputTextDetails(const std::string& _type);

    // Whether the menu animator is in the state.
    bool MenuState(const std::string& _state) const;
    std::string menu_state() const;
    void MenuTrigger(const std::string& _trigger);
    // The title over the pages ("" hides it).
    void TitleSet(const std::string& _code);
    // Shows a translated text on a node (it follows language changes and fits its box).
    void TextSet(Node* _node, const std::string& _code);
    // Fits every label into its button or box (after a language change or a new text).
    void LabelsFit();
    // Places the nodes anchored to a screen edge for the screen's shape.
    void Layout();

    // The page root by name ("main", "settings", "pause", "overlay", …), or null.
    Node* Page(const std::string& _name) const;
    Node* root() const { return root_; }
    // Whether a node shows: active up to the root and not kept out of the picture.
    static bool Shown(const Node* _node);
    void Click();
    void ErrorSound();

    // Deletes the campaign's progress keys.
    void QuestsReset();

    // The game asked to close (Escape on the main menu, then yes).
    bool quit_requested = false;
    // The settings panel is open (over the main menu or the pause menu).
    bool settings_shown = false;
    bool settings_audio = true;
    // A "Pause" while online does not stop the match; the save button hides.
    bool online = false;
    // Allowed user-name length, from the service's settings when there is one.
    int username_min = 3, username_max = 16;

private:
    friend class UIOnlineService;
    struct Tabs {
        Node* page = nullptr;
        std::vector<std::string> names;
        std::string current;
    };
    bool OnInterface(Node* _hit);
    bool OnMenuButton(Node* _hit);
    bool OnOverlay(Node* _hit);
    bool OnSettings(Node* _hit);
    bool OnTab(Node* _hit);
    void OverlayAnswer(const std::string& _tag, bool _confirm);
    void Escape();
    // The Back button (and Escape on a page).
    void Back();
    void PagesShow();
    void SettingsPanelFit();
    void SubmenuSet(const std::string& _m);
    // The page a node belongs to ("" when none).
    std::string PageOf(const Node* _node) const;

    // The controller's pointer over pages, overlays and the start and score screens.
    void JoystickCursor(const Input& _input, bool _over_map);
    Node* cursor_ = nullptr;
    Vec2 cursor_at_{-1, -1};
    double cursor_select_last_ = -1;
    Node* root_ = nullptr;
    std::map<std::string, Node*> pages_;
    std::map<std::string, Tabs> tabs_;
    std::vector<std::unique_ptr<GameText>> texts_;
    std::vector<std::unique_ptr<UIInputText>> fields_;
    UIInputText* input_focus_ = nullptr;
    int layout_w_ = 0, layout_h_ = 0;
    std::string labels_language_;
};

}  // namespace twd
