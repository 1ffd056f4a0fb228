#pragma once
#include <memory>
#include <string>

#include "campaign/tutorial.h"
#include "campaign/tutorial_view.h"

namespace twd {

class App;
class GameText;
class Match;
class Node;
class UI;

// The mission script's overlay: the dialogue box at the foot of the screen with its OK
// button, two pointing arrows (on the map, on a knight or castle, or on a control of the
// HUD) and the land target laid on a tile.
class UITutorial : public TutorialView {
public:
    UITutorial(App& _app, UI& _ui);
    ~UITutorial() override;
    UITutorial(const UITutorial&) = delete;
    UITutorial& operator=(const UITutorial&) = delete;
    App& app;
    UI& ui;
    Tutorial script;

    // The dialogue under the HUD and the world marks over the map (once each).
    void Build();
    // OK tapped: click, hide, and the step moves on where the mission says so.
    bool OnTap(Node* _hit);
    // Once per frame: arrows follow what they point at; an arrow whose knight is gone goes.
    void Update();
    // Leaving a match: the dialogue, both arrows and the target go.
    void Clear();

    // TutorialView.
    void Set(bool _show, const std::string& _code, bool _ok) override;
    bool active() const override;
    bool empty() const override { return !active(); }
    void SetIndicator(bool _active, bool _second, float _x, float _y, float _rotation, ArrowOn _on,
                      const MapObject* _object, float _z) override;
    bool indicator_shown(bool _second) const override { return arrows_[_second ? 1 : 0].shown; }
    Vec3 indicator_position(bool _second) const override { return arrows_[_second ? 1 : 0].offset; }
    ArrowOn indicator_on(bool _second) const override { return arrows_[_second ? 1 : 0].on; }
    void SetLandTarget(bool _active, float _x, float _y) override;
    bool land_target_shown() const override { return target_alpha > 0; }
    void Run() override;
    Vec3 camera_position() const override;
    void CameraGlide(float _x, float _y) override;
    float zoom_level() const override;
    // Mission 4 (battle alerts).
    void BattleAlertSpeed(float _speed) override;
    bool camera_heading_to(Vec3 _at) const override;
    int battle_alert_taps() const override { return alert_taps_; }

    // ---- Quests 2 and 3 ----
    bool rally_mode() const override;
    bool rally_point_set() const override;
    void RallyClear() override;
    std::string info_box_state() const override;
    bool tech_panel_open() const override;
    bool tech_research_shown() const override;

    // The dialogue's text code as shown ("" when hidden).
    std::string code;
    float target_alpha = 0;
    Node* dialogue = nullptr;
    Node* text = nullptr;
    Node* ok = nullptr;
    Node* target = nullptr;

private:
    struct Arrow {
        bool shown = false;
        ArrowOn on = ArrowOn::kMap;
        // The object pointed at, looked up by id each frame (it may be gone).
        int object_id = -1;
        bool object_castle = false;
        Vec3 offset;
        float rotation = 0;
        Node* world = nullptr;
        Node* screen = nullptr;
    };
    void Place(Arrow& _a);
    // Quests 2 and 3: an arrow beside a control of the HUD or one of its panels.
    void PlaceOnPanel(Arrow& _a, const char* _path);
    Arrow arrows_[2];
    Node* marks_ = nullptr;
    // The dialogue's translated, wrapped text.
    std::unique_ptr<GameText> gametext_;
    // Mission 4 (battle alerts): the HUD's edge alert and the taps on it.
    Node* BattleAlert() const;
    int alert_taps_ = 0;
    bool alert_frozen_ = false;
};

}  // namespace twd
