#pragma once
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/scene.h"
#include "shell/ui_scores.h"
#include "shell/ui_tech.h"
#include "simulation/match_context.h"
#include "world/coord.h"

namespace twd {

class App;
class Castle;
class GameTile;
class Knight;
class Match;
class Player;
class UI;

// What the map editor adds to the map's taps and drags; the editor fills it in. Without
// one, the editor branches do nothing.
class MapEditorTools {
public:
    virtual ~MapEditorTools() = default;
    virtual void ToolbarShow(bool _show) = 0;
    // The running tool acts on a tile (a tap, or each new tile of a tool drag).
    virtual void ToolAct(GameTile* _tile) = 0;
    // A knight or castle tapped while editing; true when the tool used the tap.
    virtual bool ObjectTap(Knight* /*_knight*/, Castle* /*_castle*/) { return false; }
};

// What a tap, drag or key does on the map itself: selection and its panel, orders to the
// selected knight, land placement, rally points, the research panel, the score screen. The
// interface hands it every tap the menus did not take, and the match talks to the interface
// through it (it is the match's `MatchUI`).
class UIMap : public MatchUI {
public:
    UIMap(App& _app, UI& _ui);
    ~UIMap() override;
    UIMap(const UIMap&) = delete;
    UIMap& operator=(const UIMap&) = delete;

    App& app;
    UI& ui;

    // The selection: a knight or a castle, never both.
    Knight* focus_unit = nullptr;
    Castle* focus_castle = nullptr;
    // Where the selected knight stood when it was selected; it moved when this differs.
    Coord focus_unit_coord;
    std::vector<GameTile*> focus_embark;
    bool rally_set = false;
    RallyPoint rally_coord;
    float cam_drag_speed = 0.02f;
    int drag_cam_index = -1, drag_tool_index = -1;
    float drag_cam_last_x = 0, drag_cam_last_y = 0;
    bool drag_tool_active = false;
    GameTile* drag_tool_last = nullptr;
    double controller_last = -1;
    float controller_delta = 0.25f;
    double selector_last = -1;
    bool selecting = false;
    // The tile cursor's last step and the direction it was held in.
    double selector_step_last = -1;
    int selector_dx = 0, selector_dy = 0;
    // Feedback icons: 0 the action is not possible, 1 no land to place.
    std::vector<std::string> icons{"icon-0", "icon-1"};
    // The information box and the castle it shows.
    bool info_visible = false;
    Castle* info_castle = nullptr;
    // Keyboard panning, world units per key press (held keys repeat).
    float key_pan_step = 0.5f;

    MapEditorTools* editor_tools = nullptr;
    UITech tech;
    UIScores scores;

    // ---- MatchUI: the match asks and tells the interface through these ----
    const std::string& sub_menu() const override;
    void MenuSet(const std::string& _menu) override;
    MapObject* focus() const override;
    void FocusSet(MapObject* _object) override;
    void FocusClear() override;
    void FocusRefresh() override { ReFocus(); }
    RallyPoint rally() const override { return rally_coord; }
    void IconFade(bool _ok, Vec3 _at) override;
    void OverlayConfirm(const std::string& _code, const std::string& _button) override;
    void EmoteMenuClose() override;
    void EmoteShow(const std::string& _username, const std::string& _emote_name, double _timestamp) override;
    void MatchLayout(bool _only_when_hidden) override;
    void TechPanelClose() override { tech.Close(); }
    void ShowScores(bool _repeat) override { scores.ShowScores(_repeat); }
    void MatchUnload() override;

    // Finds the interface's nodes and makes the map's own (done on first use).
    void Build();
    bool built() const { return root_ != nullptr; }

    // A tap at world point (_x, _y); `_hit` is the topmost collider there (null: none).
    // True when the tap was used.
    bool OnPrimary(Node* _hit, float _x, float _y);
    // Once per frame: the selection follows its knight, the panel its numbers, the
    // controller, the markers.
    void Update();

    void SelectKnight(Knight* _k);
    void FocusSet(Castle* _castle, Knight* _unit);
    void ReFocus();
    // Land on a tile: refused on the outer ring, deep sea and unseen fog; costs one land.
    void TryPlaceLand(GameTile* _tile, bool _error_indicator);
    void MapInteract(GameTile* _tile);
    // A fading feedback icon on a tile (0 and 1 with the "error" sound).
    void IconFade(int _icon, const GameTile* _tile);
    void RallyBtn();
    void RallyCheck(GameTile* _tile);
    void RallySet(GameTile* _tile);
    void InfoToggle(Castle* _castle, bool _in);
    // The interface hidden by its full-screen button, and back.
    void ToggleMatchUI(bool _hide_override);
    bool match_ui_hidden() const;

    // Gestures other than taps, keys the menus left, the controller.
    void OnGesture(const InputEvent& _e);
    void OnLongTap(const InputEvent& _e);
    void OnDraggingStart(const InputEvent& _e);
    void OnDragging(const InputEvent& _e);
    void OnDraggingEnd(const InputEvent& _e);
    void OnTouchUp(const InputEvent& _e);
    void OnPinch(const InputEvent& _e);
    void DragCam(const InputEvent& _e);
    void DragTool(const InputEvent& _e);
    // True when the key was used.
    bool OnKey(const InputEvent& _e);
    void Controller(const Input& _input);
    // Selects the local player's next idle knight after the selected one and looks at it.
    bool NextIdleKnight();

    // Developer poses for screenshots: "start", "castle-info", "knight-embark", "tech",
    // "scores". True once the pose is set (call once per frame until then).
    bool DeveloperPose(const std::string& _pose);

    // Which panel sprites the selection shows, worked out from the match (the panel draws these).
    struct Panel {
        bool shown = false;
        Vec3 at;
        bool action_shown = false, action_enabled = false, cost_shown = false, secondary_shown = false;
        bool progress_shown = false;
        int progress_width = 1;
        std::string action_sprite, secondary_sprite;
        int cost_wood = 0, cost_stone = -1;  // -1: no stone cost
        Colour cost_wood_colour, cost_stone_colour;
        Colour team;
    };
    const Panel& panel() const { return panel_; }
    // The interface's stock digit colour for a cost the owner can (or cannot) pay.
    static Colour CostColour(bool _affordable);
    // The client player (the local player), or null.
    Player* client() const;
    Match& match() const;
    bool editor() const;
    // The world node holding the map's own interface objects.
    Node* root() const { return root_; }
    Node* land_collider() const { return land_; }
    Node* move_marker() const { return move_marker_; }
    Node* rally_marker() const { return rally_marker_; }
    // The information box's animation state: "Info Box - In" shown, "Info Box - Out" gone.
    std::string info_box_state() const { return info_box_ ? info_box_->animator.state : ""; }

private:
    bool OnPrimaryFrom(Node* _hit, float _x, float _y, int _rule);
    bool ActionButton();
    void SecondaryButton();
    void SendTo(GameTile* _tile, bool _marker);
    void EmbarkIconsClear();
    void EmbarkIconsShow(Knight* _k);
    void PanelDraw();
    void PanelProgress();
    void InfoDraw();
    void MarkerShow(GameTile* _tile);
    void ZoomToggle();
    void LandColliderFit();
    GameTile* TileAt(float _x, float _y) const;
    bool Visible(const Knight* _k) const;

    Node* root_ = nullptr;
    float pinch_ = 1.0f;
    Node* land_ = nullptr;
    Node* panel_node_ = nullptr;
    Node* move_marker_ = nullptr;
    Node* rally_marker_ = nullptr;
    Node* icon_layer_ = nullptr;
    Node* info_box_ = nullptr;
    Node* rally_button_ = nullptr;
    Node* selector_ = nullptr;
    Panel panel_;
    float move_marker_left_ = 0;
    // Panel nodes, found once.
    struct PanelNodes {
        Node* box = nullptr;
        Node* border = nullptr;
        Node* team = nullptr;
        Node* action = nullptr;
        Node* secondary = nullptr;
        Node* cost = nullptr;
        Node* cost_wood_a = nullptr;
        Node* cost_wood_b = nullptr;
        Node* cost_stone = nullptr;
        Node* cost_stone_a = nullptr;
        Node* cost_stone_b = nullptr;
        Node* progress = nullptr;
        Node* progress_bar = nullptr;
    } pn_;
    struct InfoNodes {
        Node* title = nullptr;
        Node* picture = nullptr;
        Node* next_column = nullptr;
        std::vector<Node*> now, next;
    } in_;
};

}  // namespace twd
