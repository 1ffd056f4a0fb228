#pragma once
#include <string>

#include "shell/scoreboard_online.h"

namespace twd {

class App;
class Node;
class UIMap;

// The score screen after a match (rows, title, its buttons) and the rank pictures the
// online pages draw with.
class UIScores {
public:
    UIScores(App& _app, UIMap& _map) : app(_app), map(_map) {}
    App& app;
    UIMap& map;

    void Build(Node* _hud);
    // Game over opened the score screen, or its button opens it again (`_repeat`: no sound).
    void ShowScores(bool _repeat);
    // "Scoreboard: Back": the map again, with a button to come back.
    void Back();
    // "Scoreboard: Quit": leave the match for the main menu.
    void MatchQuit();
    // The score screen's own buttons; true when the tap was one of them.
    bool OnTap(Node* _hit);
    // The start screen's button text and visibility.
    void StartScreen(bool _online, bool _show);
    void Update();

    // The tier index of a rank name ("gold-2" → 3; "unranked" and unknown names 0).
    static int RankID(const std::string& _name);
    // Draws a rank on an icon: the tier's picture and one pip per level under it.
    static void RankDraw(Node* _icon, const std::string& _rank);

    // The score screen shows (its Back button hides it; the match keeps `scoreboard` set
    // while it shows).
    bool shown = false;
    bool victory = false;
    std::string tab = "scores";
    bool info = false;
    // The online result's bars (experience; rating in ranked matches), once the room's
    // result is in.
    XpAnimation xp_ani;
    RankAnimation rank_ani;

private:
    Node* screen_ = nullptr;
    Node* title_sprite_ = nullptr;
    Node* quit_label_ = nullptr;
    Node* next_button_ = nullptr;
    Node* show_button_ = nullptr;
    Node* info_ = nullptr;
    Node* online_ = nullptr;
    Node* xp_bar_ = nullptr;
    Node* xp_level_ = nullptr;
    Node* xp_gain_ = nullptr;
    Node* placements_ = nullptr;
    Node* rank_icon_ = nullptr;
    Node* rank_text_ = nullptr;
    Node* reconnecting_ = nullptr;
    bool online_started_ = false;
    void OnlineResult();
};

}  // namespace twd
