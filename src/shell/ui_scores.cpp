/*
 * Runs the score screen at the end of a match and turns rank names into pictures. Build has to
 * come first: it caches the HUD nodes, and a node it did not find is skipped later. ShowScores and
 * Back open and close the screen by setting the match's scoreboard flag together with shown;
 * Update copies the flag into shown again, so the match holds the deciding value. Taps arrive
 * through OnTap, while Update drives the online result, whose experience bar runs before its rank
 * bar.
 */
#include "shell/ui_scores.h"

#include <cmath>
#include <cstdlib>

#include "platform/log.h"
#include "platform/platform.h"
#include "platform/scene.h"
#include "shell/app.h"
#include "shell/ui_map.h"
#include "simulation/match.h"
#include "simulation/match_online.h"
#include "simulation/player.h"

namespace twd {

namespace {

// A tier's position here is the index RankID returns, and its name completes the sprite name after
// "rank-". The loop bound of 9 in RankID has to match the number of entries.
constexpr const char* kTiers[] = {"iron",    "bronze", "silver",      "gold",  "platinum",
                                  "diamond", "master", "grandmaster", "top500"};

struct PipStyle {
    Colour colour;
    float height;
};

// The last line serves grandmaster and top500, and catches any other name too.
PipStyle PipStyleOf(const std::string& _tier) {
    if (_tier == "iron") return {{192, 192, 192, 255}, -0.45f};
    if (_tier == "bronze") return {{255, 196, 146, 255}, -0.5f};
    if (_tier == "silver") return {{231, 231, 231, 255}, -0.525f};
    if (_tier == "gold") return {{255, 237, 192, 255}, -0.55f};
    if (_tier == "platinum") return {{237, 249, 255, 255}, -0.55f};
    if (_tier == "diamond") return {{187, 247, 255, 255}, -0.575f};
    if (_tier == "master") return {{226, 226, 226, 255}, -0.625f};
    return {{255, 206, 86, 255}, -0.64f};
}

}  // namespace

int UIScores::RankID(const std::string& _name) {
    // Without a dash, find returns npos and substr keeps the whole name, so "top500" still matches
    // and gives 8.
    const std::string tier = _name.substr(0, _name.find('-'));
    for (int i = 0; i < 9; ++i)
        if (tier == kTiers[i]) return i;
    return 0;
}

void UIScores::RankDraw(Node* _icon, const std::string& _rank) {
    if (!_icon) return;
    Node* pips[4];
    // The same icon is redrawn with other ranks, so the pips are hidden before the early returns
    // below; otherwise those would leave the previous rank's pips standing.
    for (int i = 0; i < 4; ++i) {
        pips[i] = _icon->Find("rank-bar" + std::to_string(i + 1));
        if (pips[i]) pips[i]->active = false;
    }
    const size_t dash = _rank.find('-');
    const std::string tier = _rank.substr(0, dash);
    // Caught before RankID, which answers 0 for these names and would draw them as iron.
    if (_rank.empty() || tier == "unranked") {
        _icon->sprite.name.clear();
        return;
    }
    _icon->sprite.name = std::string("rank-") + kTiers[RankID(_rank)];
    if (dash == std::string::npos) {
        Log::App("Rank doesn't have a second part (First part is name, second part is number).");
        return;
    }
    // For "gold-2" the dash is at 4 and atoi reads "2", so row 2 of the table puts two pips at
    // -0.125 and 0.125. Text that is no number reads as 0 and shows no pips; the clamp keeps the
    // level inside the table and the four pips.
    const int level = std::clamp(std::atoi(_rank.c_str() + dash + 1), 0, 4);
    static const float spread[5][4] = {{0, 0, 0, 0},
                                       {0, 0, 0, 0},
                                       {-0.125f, 0.125f, 0, 0},
                                       {-0.25f, 0, 0.25f, 0},
                                       {-0.375f, -0.125f, 0.125f, 0.375f}};
    const PipStyle style = PipStyleOf(tier);
    for (int i = 0; i < level; ++i) {
        Node* p = pips[i];
        if (!p) continue;
        p->active = true;
        p->position.x = spread[level][i];
        p->position.y = style.height;
        p->colour = style.colour;
    }
}

void UIScores::Build(Node* _hud) {
    if (!_hud) return;
    // Both nodes are looked up before the return below, so the button that reopens the scores is
    // known even when the HUD has no score screen.
    screen_ = _hud->FindPath("Score Screen");
    show_button_ = _hud->FindPath("Match/show_scoreboard");
    if (!screen_) return;
    title_sprite_ = screen_->FindPath("Result");
    quit_label_ = screen_->FindPath("Scoreboard: Quit/Label");
    next_button_ = screen_->FindPath("Scoreboard: Next");
    info_ = screen_->FindPath("Info");
    online_ = screen_->FindPath("Online Result");
    if (online_) {
        xp_bar_ = online_->Find("XP Bar");
        xp_level_ = online_->Find("XP Level");
        xp_gain_ = online_->Find("XP Gain");
        placements_ = online_->Find("Placements");
        rank_icon_ = online_->Find("Rank Icon");
        rank_text_ = online_->Find("Rank Text");
    }
    reconnecting_ = _hud->FindPath("Match/Reconnecting");
}

// Works for the end of the match and for reopening: only the sound depends on _repeat. The match
// being online decides the menu, the Next button and the animator's "local" state.
void UIScores::ShowScores(bool _repeat) {
    Match& m = app.match;
    if (next_button_) next_button_->active = m.online != nullptr;
    m.scoreboard = true;
    shown = true;
    map.FocusClear();
    map.ui.MenuTrigger(m.online ? "scoreboard-online" : "scoreboard-local");
    tab = "scores";
    if (quit_label_) map.ui.TextSet(quit_label_, m.quest_map() ? "menu_quests" : "button_quit");
    if (screen_) {
        screen_->animator.SetBool("local", m.online == nullptr);
        screen_->animator.SetBool("show", true);
    }
    // Without a local player this counts as a defeat.
    victory = m.local_player && m.local_player->winner;
    if (!_repeat) app.sound.SoundPlay(victory ? "victory" : "defeat");
    if (title_sprite_) title_sprite_->sprite.name = victory ? "result-victory" : "result-defeat";
    // A room lost before its end: the title says so and the button leaves.
    if (m.online && app.room_view && app.room_view->scoreboard_disconnected) {
        // Has to follow the lines above, as it replaces the victory or defeat picture and the quit
        // label they have just set.
        if (title_sprite_) title_sprite_->sprite.name = "result-disconnected";
        if (quit_label_) map.ui.TextSet(quit_label_, "button_quit");
    }
}

// Clearing the match's flag is also what lets Update offer the show_scoreboard button once the
// match is finished.
void UIScores::Back() {
    Match& m = app.match;
    m.scoreboard = false;
    shown = false;
    if (screen_) screen_->animator.SetBool("show", false);
    map.ui.MenuTrigger("match");
}

// The online match is told first, while it still exists. Back triggers the "match" menu, so the
// main menu must be requested after it to be the last request.
void UIScores::MatchQuit() {
    if (app.match.online) app.match.online->Quit();
    map.FocusClear();
    Back();
    map.ui.MenuSet("main-reload");
}

bool UIScores::OnTap(Node* _hit) {
    const std::string& n = _hit->name;
    if (n == "Scoreboard: Back") {
        map.ui.Click();
        Back();
    } else if (n == "show_scoreboard") {
        map.ui.Click();
        // After the room was lost there is nothing to come back to: the button quits.
        if (app.room_view && app.room_view->scoreboard_disconnected)
            MatchQuit();
        else
            ShowScores(true);
    } else if (n == "Scoreboard: Quit") {
        map.ui.Click();
        MatchQuit();
    } else if (n == "btn-scores-info") {
        map.ui.Click();
        // The flag is kept here and Update applies it to the info node each frame; the animator is
        // told only on the tap.
        info = !info;
        if (screen_) screen_->animator.SetBool("info", info);
    } else if (n == "Scoreboard: Next" || n == "two-b") {
        tab = "next";
    } else if (n == "two-a") {
        tab = "scores";
    } else {
        return false;
    }
    return true;
}

// Looks its nodes up from the scene root on each call, so it does not depend on Build.
void UIScores::StartScreen(bool _online, bool _show) {
    Node* hud = app.platform.scene().root().Find("HUD");
    Node* screen = hud ? hud->Find("Start Screen") : nullptr;
    if (!screen) return;
    screen->animator.SetBool("show", _show);
    if (Node* label = screen->FindPath("Ready/Label"))
        map.ui.TextSet(label, _online ? "button_ready" : "button_play");
}

void UIScores::OnlineResult() {
    const AppRoomView* view = app.room_view.get();
    const bool result = view && view->result.shown && app.match.online && app.match.finished();
    if (online_) online_->active = result;
    if (!result) {
        // Cleared whenever there is no result to show, so the next match's result starts its
        // animations afresh.
        online_started_ = false;
        return;
    }
    const AppRoomView::Result& r = view->result;
    // Done once per result; the later frames only step the animations.
    if (!online_started_) {
        online_started_ = true;
        xp_ani.Start(r.xp_before, r.xp_after, app.gamedata.xp_level);
        // A blank animation drops the previous result's rating run, which would otherwise stay
        // when this match is unranked or still in placements.
        rank_ani = RankAnimation{};
        if (r.ranked && !r.unranked)
            rank_ani.Start(app.gamedata.rank, static_cast<int>(r.elo_before), static_cast<int>(r.elo_after));
        if (xp_gain_) xp_gain_->text.value = "+" + std::to_string(r.xp_after - r.xp_before);
    }
    const float step = app.DeltaModify(0.0025f);
    if (xp_ani.Step(step)) app.sound.SoundPlay("upgrade");
    // The rank bar runs once the experience has been counted.
    if (!xp_ani.running && rank_ani.Step(step)) app.sound.SoundPlay(rank_ani.moved > 0 ? "upgrade" : "woosh");
    // Rounded so that the bar grows in whole units: at 0.255 the product is 24.48 and the scale
    // becomes 24.
    if (xp_bar_) xp_bar_->scale.x = std::nearbyint(xp_ani.bar * 96.0f);
    if (xp_level_) xp_level_->text.value = std::to_string(xp_ani.level);
    // Players still in placements see these marks instead of the rank icon. With 3 placements,
    // marks 0 to 2 are filled and 3 and 4 stay empty.
    if (placements_) {
        placements_->active = r.unranked;
        for (int i = 0; i < 5; ++i)
            if (Node* p = placements_->Find("Placement " + std::to_string(i)))
                p->sprite.name = i < r.placements ? "placement-1" : "placement-0";
    }
    if (rank_icon_) {
        rank_icon_->active = !r.unranked;
        // While the rating animation runs the icon follows its current rank, then settles on the
        // rank the result gave.
        if (!r.unranked) RankDraw(rank_icon_, rank_ani.running ? rank_ani.name() : r.rank);
    }
    if (rank_text_) rank_text_->text.value = r.ranked ? std::to_string(r.elo_after) : std::string();
}

void UIScores::Update() {
    const Match& m = app.match;
    if (reconnecting_) reconnecting_->active = app.room_view && app.room_view->reconnect_shown && m.online;
    OnlineResult();
    shown = m.scoreboard;
    // The way back to the scores is offered only for a begun, finished match that is not the
    // menu's map and whose scores are hidden.
    if (show_button_) show_button_->active = m.finished() && !m.scoreboard && !m.menu_map() && m.begun;
    if (info_) info_->active = info;
}

}  // namespace twd
