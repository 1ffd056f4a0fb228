#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/scene.h"
#include "shell/ui_files.h"
#include "shell/ui_map.h"
#include "shell/ui_skirmish.h"

namespace twd {

class App;
class GameText;
class UIInputText;

// The interface: the menu pages over the menu map, the pause menu, the confirmation
// overlay and the text fields; taps the menus do not take go on to the map (`map`).
// Pages are prefabs (assets/scenes/page-<name>.json) under the screen-space root "Menu";
// the page shown follows the menu animator's state, which the page's "state" value names.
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

    // Builds the pages (once, on the first frame) and registers their texts.
    void Build();
    bool built() const { return root_ != nullptr; }

    // This frame's gestures and keys.
    void HandleInput(const Input& _input);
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
    // Tab headers of "quests", "settings", "scoreboard", "armoury".
    void MenuTabsSet(const std::string& _menu, const std::string& _tab);
    // The pause menu's "Pause" (true) and "Close" (false).
    void PauseSet(bool _pause);

    void OverlayConfirm(const std::string& _tag_name, const std::string& _text_code,
                        const std::string& _yes_code, const std::string& _no_code, bool _alert = false,
                        int _icon_no = -1);
    void OverlayConfirmHide();
    bool overlay_active() const;
    // The tag the overlay's buttons carry ("Untagged" when none).
    std::string overlay_tag;

    void SettingsAudio(bool _show);
    void InputFocusSet(UIInputText* _field);
    void InputFocusClear();
    UIInputText* input_focus() const { return input_focus_; }
    void InputTextDetails(const std::string& _type);

    // Whether the menu animator is in the state.
    bool MenuState(const std::string& _state) const;
    std::string menu_state() const;
    void MenuTrigger(const std::string& _trigger);
    // The title over the pages.
    void TitleSet(const std::string& _code);
    // Shows a translated text on a node (it follows language changes).
    void TextSet(Node* _node, const std::string& _code);
    // Re-fits every button label after a language or screen change.
    void LabelsFit();

    // The page root by name ("main", "settings", "pause", "overlay", …), or null.
    Node* Page(const std::string& _name) const;
    Node* root() const { return root_; }
    void Click();

    // The game asked to close (Escape on the main menu, then yes).
    bool quit_requested = false;
    // The settings panel's tab ("main", "more", "user") and the quests page's.
    std::string settings_tab = "main";
    std::string quests_tab = "quests";
    // The settings panel is open (over the main menu or the pause menu).
    bool settings_shown = false;
    bool settings_audio = true;

private:
    bool OnInterface(Node* _hit);
    bool OnMenuButton(Node* _hit);
    bool OnOverlay(Node* _hit);
    bool OnSettings(Node* _hit);
    void OnKey(const InputEvent& _e);
    void Escape();
    void PagesShow();

    Node* root_ = nullptr;
    std::map<std::string, Node*> pages_;
    std::vector<std::unique_ptr<GameText>> texts_;
    std::vector<std::unique_ptr<UIInputText>> fields_;
    UIInputText* input_focus_ = nullptr;
};

}  // namespace twd
