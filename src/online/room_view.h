#pragma once
#include <cstdint>
#include <string>

namespace twd {

class GameTile;

// What the match room tells the player through the application: pages, overlays, the
// reconnect indicator, the score screen and the effects the rules do not draw themselves.
// Every method does nothing here, so the room client runs without a window (tests, tools).
class RoomView {
public:
    virtual ~RoomView() = default;

    // ---- the application ----
    // The signed-in user's service id (-1 when nobody is signed in).
    virtual std::int64_t OnlineId() const { return -1; }
    // App.MatchUnload(false): the match goes, its room client stays.
    virtual void MatchUnload() {}
    // App.MatchLoad on the map now in the match.
    virtual void MatchLoad() {}
    // "mq" on the service socket, when it is connected.
    virtual void ServiceMatchQuit(int /*match_id*/) {}
    // The user's menu display after the result changed their experience or rank.
    virtual void UserRefresh() {}

    // ---- pages and overlays ----
    virtual void MenuSet(const std::string& /*menu*/, bool /*back*/) {}
    virtual bool MenuState(const std::string& /*state*/) const { return false; }
    virtual std::string SubMenu() const { return {}; }
    // The connecting page's status line ("Connecting..", "Joining match..").
    virtual void StatusText(const std::string& /*text*/) {}
    // The untagged single-button overlay ("ok", icon 0); `_detail` follows the text, wrapped.
    virtual void Overlay(const std::string& /*text_code*/, const std::string& /*detail*/ = "") {}
    virtual void ReconnectShow(bool /*show*/) {}
    virtual bool ReconnectShown() const { return false; }
    // The score screen's title takes its "disconnected" picture and its button "button_quit".
    virtual void ScoreboardDisconnected() {}
    virtual void StartScreenHide() {}
    // The countdown before play (0: nothing shows).
    virtual void Countdown(int /*seconds*/) {}
    // The result's rank: placement icons (`_placements` filled of 5) when unranked, else the
    // rank icon; the experience and rating before the match for the score screen's animation.
    virtual void ScoreboardResult(bool /*unranked*/, int /*placements*/, const std::string& /*rank*/,
                                  int /*xp_before*/, int /*xp_gain*/, int /*elo_before*/,
                                  int /*elo_change*/) {}

    // ---- in the match ----
    virtual void EmoteShow(const std::string& /*player_name*/, const std::string& /*emote*/,
                           double /*timestamp*/) {}
    // The fading icon at a tile (0: land cannot go there, 1: no land may be placed now).
    virtual void IconFade(int /*icon*/, const GameTile* /*tile*/) {}
    // Whether the tile is on screen, and with `_fog_check` also not fogged.
    virtual bool TileShown(const GameTile* /*tile*/, bool /*fog_check*/) const { return false; }
    virtual void Sound(const std::string& /*name*/) {}
};

}  // namespace twd
