#pragma once
// Seams that remember what the match asked of them, for tests that ask what played, what
// was saved or what the interface was told.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "persistence/app_save.h"
#include "persistence/headless_match.h"
#include "simulation/match_context.h"
#include "simulation/scenario.h"
#include "world/game_tile.h"

namespace twd::test {

class RecordingShell : public NullShell {
public:
    // Saves are passed on here too (a headless match's autosave writes its file).
    MatchShell* inner = nullptr;
    void Save(const std::string& _name) override {
        saves.push_back(_name);
        if (inner) inner->Save(_name);
    }
    void LoadMenuMap(bool _menu_reset) override {
        ++menu_reloads;
        menu_reset = _menu_reset;
    }
    void QuestComplete(int _tutorial_no) override { quests_completed.push_back(_tutorial_no); }
    bool MenuResetTake() override { return std::exchange(menu_reset, false); }
    bool debug_speed() const override { return speed_switch; }

    std::vector<std::string> saves;
    std::vector<int> quests_completed;
    int menu_reloads = 0;
    bool menu_reset = false;
    bool speed_switch = false;
};

class RecordingUI : public MatchUI {
public:
    const std::string& sub_menu() const override { return sub_menu_value; }
    void MenuSet(const std::string& _menu) override { sub_menu_value = _menu; }
    MapObject* focus() const override { return focus_object; }
    void FocusSet(MapObject* _object) override { focus_object = _object; }
    void FocusClear() override { focus_object = nullptr; }
    void FocusRefresh() override { ++focus_refreshes; }
    RallyPoint rally() const override { return rally_point; }
    void IconFade(bool _ok, Vec3 _at) override { icon_fades.push_back({_ok, _at}); }
    void OverlayConfirm(const std::string& _code, const std::string& _button) override {
        overlays.push_back(_code + "|" + _button);
    }
    void EmoteMenuClose() override {}
    void MatchLayout(bool _only_when_hidden) override {
        layouts.push_back(_only_when_hidden ? "restore" : "match");
    }
    void TechPanelClose() override { ++tech_panel_closes; }
    void ShowScores(bool _repeat) override { scores_shown.push_back(_repeat); }
    void MatchUnload() override {
        rally_point = {};
        ++unloads;
    }

    std::string sub_menu_value;
    MapObject* focus_object = nullptr;
    RallyPoint rally_point;
    struct Fade {
        bool ok;
        Vec3 at;
    };
    std::vector<Fade> icon_fades;
    std::vector<std::string> overlays;
    // "match" when the layout was switched, "restore" when only a hidden one was to return.
    std::vector<std::string> layouts;
    std::vector<bool> scores_shown;
    int focus_refreshes = 0;
    int tech_panel_closes = 0;
    int unloads = 0;
};

class RecordingSound : public MatchSound {
public:
    bool effects_on() const override { return effects; }
    void Play(const std::string& _name, Vec3, const GameTile* _check_tile, float) override {
        played.push_back(_name);
        checked_tiles.push_back(_check_tile ? _check_tile->coord.text() : std::string());
    }
    int Count(const std::string& _name) const {
        return static_cast<int>(std::count(played.begin(), played.end(), _name));
    }
    bool Played(const std::string& _name) const { return Count(_name) > 0; }

    bool effects = true;
    std::vector<std::string> played;
    // Beside each played name: the tile it is heard only from, "" for anywhere.
    std::vector<std::string> checked_tiles;
};

class RecordingCam : public MatchCam {
public:
    bool OnScreen(float _x, float _y) const override {
        return _x >= view_x0 && _x <= view_x1 && _y >= view_y0 && _y <= view_y1;
    }
    float zoom() const override { return zoom_level; }
    void ZoomTo(float _zoom) override { zoom_level = _zoom; }
    void LimitsSet() override {}
    void DragAllowedSet(bool _allowed) override { drag_allowed = _allowed; }
    // The visible rectangle in world units; everything by default.
    float view_x0 = -1e9f, view_y0 = -1e9f, view_x1 = 1e9f, view_y1 = 1e9f;
    float zoom_level = 1.0f;
    bool drag_allowed = true;
};

class RecordingMenus : public SaveMenus {
public:
    void ConfirmShow(const std::string& _tag, const std::string& _code, const std::string& _confirm,
                     const std::string& _cancel) override {
        confirms.push_back(_tag + "|" + _code + "|" + _confirm + "|" + _cancel);
        confirm_shown = true;
    }
    void ConfirmHide() override { confirm_shown = false; }
    void PausePage() override { ++pause_pages; }
    const std::string& save_file_name() const override { return file_name; }
    void SaveFileNameSet(const std::string& _name) override { file_name = _name; }

    std::string file_name;
    bool confirm_shown = false;
    std::vector<std::string> confirms;
    int pause_pages = 0;
};

// The four recording seams together (drawing stays the caller's choice).
struct RecordingSeams {
    RecordingShell shell;
    RecordingUI ui;
    RecordingSound sound;
    RecordingCam cam;
    MatchSeams seams(MatchDraw* _draw = nullptr) { return {&shell, &ui, &sound, &cam, _draw}; }
};

inline ScenarioOptions WithSeams(ScenarioOptions _o, MatchSeams _seams) {
    _o.seams = _seams;
    return _o;
}

// A scenario whose match records what it asks of its shell, interface, sound and camera.
class RecordedScenario : public RecordingSeams, public Scenario {
public:
    explicit RecordedScenario(ScenarioOptions _o) : Scenario(WithSeams(std::move(_o), seams())) {}
};

// A headless match that records the same, and the menus its saves talk to; its autosave
// still writes through the headless shell.
class RecordedHeadless : public RecordingSeams, public HeadlessMatch {
public:
    RecordingMenus menus;
    explicit RecordedHeadless(GameData _data, double _frame_time = 1.0 / 60.0, CamSeam* _view = nullptr)
        : HeadlessMatch(std::move(_data), _frame_time, _view, seams()) {
        shell.inner = &autosave_shell;
        save_menus = &menus;
    }
};

}  // namespace twd::test
