#pragma once
#include <string>

#include "online/room_view.h"

namespace twd {

class App;

// The match room's view answered by the application: pages, overlays, the reconnect
// indicator and the score screen's online result.
class AppRoomView : public RoomView {
public:
    explicit AppRoomView(App& _app) : app(_app) {}
    App& app;

    // The reconnect indicator shows (the room was lost mid-match).
    bool reconnect_shown = false;
    // The score screen's title says the match was lost to a disconnection.
    bool scoreboard_disconnected = false;
    std::string status;
    // The online result the score screen shows: placement icons (filled, of five) when
    // unranked, else the rank icon; experience and rating before and after.
    struct Result {
        bool shown = false;
        bool unranked = true;
        int placements = 0;
        std::string rank;
        long long xp_before = 0, xp_after = 0;
        long long elo_before = 0, elo_after = 0;
        bool ranked = false;
    } result;

    std::int64_t OnlineId() const override;
    void MatchUnload() override;
    void MatchLoad() override;
    void ServiceMatchQuit(int _match_id) override;
    void UserRefresh() override;
    void MenuSet(const std::string& _menu, bool _back) override;
    bool MenuState(const std::string& _state) const override;
    std::string SubMenu() const override;
    void StatusText(const std::string& _text) override;
    void Overlay(const std::string& _text_code, const std::string& _detail) override;
    void ReconnectShow(bool _show) override;
    bool ReconnectShown() const override { return reconnect_shown; }
    void ScoreboardDisconnected() override;
    void StartScreenHide() override;
    void Countdown(int _seconds) override;
    void ScoreboardResult(bool _unranked, int _placements, const std::string& _rank, int _xp_before,
                          int _xp_gain, int _elo_before, int _elo_change) override;
    void IconFade(int _icon, const GameTile* _tile) override;
    void Sound(const std::string& _name) override;
    void EmoteShow(const std::string& _player_name, const std::string& _emote, double _timestamp) override;
};

}  // namespace twd
