#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/colour.h"
#include "platform/scene.h"

namespace twd {

class Cam;
class GameTextList;
class Match;

// The match's interface drawn from the match's state once per frame: the loading page,
// clock, stock digits, land bar, power bar, speed and territory buttons, battle alert,
// autosave mark, map position indicators, start screen and score screen. The layout is
// assets/scenes/hud.json; its nodes are found once, by name, when the view is built.
class HudView {
public:
    static constexpr Colour hud_color_zero_rgba{150, 146, 140, 255};
    static constexpr Colour hud_color_no_rgba{255, 244, 214, 255};
    static constexpr Colour hud_color_max_rgba{255, 110, 84, 255};

    // What the frame shows besides the match itself.
    struct Frame {
        const Cam* cam = nullptr;
        bool territory_shown = false;
        // Real time now, for the alerts that show a few seconds.
        double now = 0;
        // The player hid the interface to see the map.
        bool ui_hidden = false;
        // A menu page (pause, save) stands over the match: the match's controls step aside.
        bool menu_over = false;
    };
    // Places the edge-anchored groups for a screen of this width ÷ height (done on a change).
    void Layout(float _aspect);

    // Finds the layout below `_hud` (the "HUD" root). A node the layout lacks is logged
    // once here and its display left out; nothing is made in its place.
    void Build(Node* _hud, const GameTextList* _texts);
    void Update(const Match& _m, const Frame& _frame);
    bool built() const { return hud_ != nullptr; }
    // The names the layout lacked when it was built.
    const std::vector<std::string>& missing() const { return missing_; }

    // A stock counter's digits: one for 0–9, two for 10–99 (values above show 99); the
    // colour says zero, normal, or at `_cap` and above.
    struct Digits {
        int first = 0;
        int second = -1;  // -1: none
        Colour colour;
    };
    static Digits StockDigits(int _value, int _cap);
    // The land bar's horizontal scale for `_land_points`: 1 … 20.
    static int LandBarScale(int _land_points);

    // The values drawn last (-1 before the first frame of a match).
    int hud_land = -1, hud_wood = -1, hud_stone = -1, hud_corn = -1, hud_landbar = -1;

private:
    struct Counter {
        Node* group = nullptr;
        Node* a = nullptr;
        Node* b = nullptr;
    };
    Node* Need(Node* _parent, const std::string& _path);
    std::string Text(const std::string& _code) const;
    void Loading(const Match& _m);
    void Stock(const Match& _m);
    void LandBar(const Match& _m);
    void PowerBar(const Match& _m, float _zoom);
    void Indicators(const Match& _m, const Frame& _frame);
    void StartScreen(const Match& _m);
    void ScoreScreen(const Match& _m);
    static void DigitsDraw(Counter& _c, const Digits& _d);

    const GameTextList* texts_ = nullptr;
    Node* hud_ = nullptr;
    std::vector<std::string> missing_;

    Node* loading_bar_ = nullptr;
    Node* loading_detail_ = nullptr;
    Node* loading_map_name_ = nullptr;
    Node* loading_icon_ = nullptr;

    Node* match_page_ = nullptr;
    Node* clock_ = nullptr;
    std::array<Counter, 4> counters_{};  // land, wood, stone, corn
    Node* land_bar_ = nullptr;
    Node* land_fill_ = nullptr;
    Node* land_edge_ = nullptr;
    float land_step_ = 0.25f;
    Node* speed_button_ = nullptr;
    Node* speed_count_ = nullptr;
    Node* territory_button_ = nullptr;
    Node* zoom_button_ = nullptr;
    Node* rally_button_ = nullptr;
    Node* show_ui_ = nullptr;
    struct Anchored {
        Node* node;
        float x;
        int side;  // -1 left edge, 1 right edge
    };
    std::vector<Anchored> anchored_;
    float laid_out_aspect_ = -1;
    // The research panel shrinks on narrow screens so that the room at each side (the power
    // bar's width) stays free: its half width and that room come from the layout.
    Node* tech_panel_ = nullptr;
    float tech_half_width_ = 0, tech_edge_room_ = 0;
    Node* power_bar_ = nullptr;
    std::vector<Node*> power_segments_, power_edges_, power_labels_;
    float power_unit_ = 0.0625f;
    float power_segment_ = 1.0f;
    Node* battle_alert_ = nullptr;
    float battle_alert_seconds_ = 3.0f;
    float battle_alert_seen_ = 0;
    double battle_alert_until_ = -1;
    double battle_alert_last_ = -1;
    Node* autosave_ = nullptr;
    float autosave_seconds_ = 1.5f;
    int autosave_seen_ = 0;
    double autosave_until_ = -1;
    Node* indicator_x_ = nullptr;
    Node* indicator_x_marker_ = nullptr;
    float indicator_width_ = 8;
    Node* indicator_y_ = nullptr;
    Node* indicator_y_marker_ = nullptr;
    float indicator_height_ = 6;

    Node* start_screen_ = nullptr;
    Node* start_label_ = nullptr;
    Node* start_button_ = nullptr;
    struct StartRow {
        Node* row = nullptr;
        Node* type = nullptr;
        Node* rank = nullptr;
        Node* name = nullptr;
        Node* map_name = nullptr;
        Node* ready = nullptr;
        std::array<Node*, 6> slots{};
    };
    std::array<StartRow, 4> start_rows_{};

    Node* score_screen_ = nullptr;
    Node* score_result_ = nullptr;
    struct ScoreRowNodes {
        Node* row = nullptr;
        Node* colour = nullptr;
        Node* name = nullptr;
        std::array<Node*, 4> stats{};
    };
    std::array<ScoreRowNodes, 4> score_rows_{};
};

}  // namespace twd
