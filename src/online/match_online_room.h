#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "online/room_lobby_view.h"
#include "online/room_view.h"
#include "simulation/match_online.h"

namespace twd {

class Match;
class OnlineSocket;

// The client of one match room: joins it, sends the local player's orders and the lobby's
// commands, and applies what the room tells. (The room's own events are handled inside;
// what they show goes through the interface's views.)
class MatchOnlineRoom : public MatchOnline {
public:
    using Json = nlohmann::ordered_json;

    MatchOnlineRoom();
    ~MatchOnlineRoom() override;

    bool custom = false;
    bool disconnecting = false;
    // The custom room's host: the first player of the lobby.
    std::string custom_creator;

    void SetLobbyView(RoomLobbyView* _view) { lobby_ = _view ? _view : &no_lobby_; }
    void SetView(RoomView* _view) { view_ = _view ? _view : &no_view_; }

    // The lobby's commands (the host's map choice, the players' colours and teams).
    void MapSet(const std::string& _map_name, const std::string& _size, bool _boats,
                const std::string& _player_max);
    void MapUpload(const std::string& _map_json);
    // "custom-start" (the interface generates and uploads an automatic map itself).
    void CustomStart();
    void CustomColour(int _slot, int _colour_id);
    void CustomTeam(int _slot, int _team_id);
    void PlayerInvite(std::int64_t _online_id);
    void PlayerRemove(const std::string& _slot);
    void Disconnect();

    // ---- joining ----
    // Where the room is reached: the scheme of the service ("https" speaks TLS) and the
    // port the rooms listen on (3000 unless a test or a proxy says otherwise).
    struct Address {
        bool tls = false;
        int port = 3000;
        std::string ca_file;
    };
    // Starts the join routine: after a short wait (the calling page's animation) the match
    // unloads and the room's socket connects. `_now` is real time in seconds.
    void Join(Match& _match, const std::string& _address, int _match_id, const std::string& _token,
              bool _custom, const Address& _where, double _now);
    // Once a frame: the join routine's wait and the room socket's events.
    void Poll(double _now);
    // The room's URL for an address the service handed out.
    static std::string RoomUrl(const std::string& _address, const Address& _where);
    bool joined() const;
    const std::string& status() const { return status_; }
    // The last countdown second the room sent (0 once play begins).
    int countdown = 0;
    // State events applied so far (the developer dump shows it).
    int state_events = 0;
    // State events that came between the room's map and the end of its load: the room
    // follows a returning player's map with the state the document cannot carry (guards,
    // farming, fights, speed), so they are kept and applied once the map has loaded.
    std::vector<std::array<std::string, 3>> held;

    // The map has loaded here: a room that already plays (a return after a drop) goes on.
    void Loaded() override;

    // ---- orders ----
    void Ready() override;
    void SpeedSet(float _speed) override;
    void KnightMove(int _id, const Coord& _target) override;
    void KnightSettle(Knight* _k) override;
    void KnightFarm(Knight* _k) override;
    void KnightGuard(Knight* _k, bool _guard) override;
    void CastleUpgrade(Castle* _c) override;
    void TechResearch(const std::string& _name) override;
    void PlaceLand(const Coord& _coord) override;
    void Emote(const std::string& _name) override;
    void Quit() override;

    // ---- what the room tells (public so that tests can feed events straight in) ----
    // One room event with its arguments (an array), as the socket delivers it.
    void RoomEvent(const std::string& _event, const Json& _args);
    // An "m" state event.
    void WebData(const std::string& _event, const std::string& _a, const std::string& _b);
    void RoomGameOver(int _winner_team_id, int _player_xp, int _player_elo, const std::string& _player_rank);
    void RoomMap(const std::string& _map);
    void ServerConnected();
    void ServerError(const std::string& _message);
    void ServerDisconnected();
    void RoomConnected();
    void RoomDisconnected();
    void RoomRejected(const std::string& _reason);
    // The match the room plays (null before the join routine ran).
    Match* match() const { return match_; }
    // The last commands sent, newest last (for the developer and the tests).
    std::vector<std::pair<std::string, Json>> sent;

    // The text readers of the protocol.
    static bool ParseBool(const std::string& _o);
    static int ParseInt(const std::string& _o);
    static float ParseFloat(const std::string& _o);
    // An event argument's text form.
    static std::string Text(const Json& _v);

protected:
    RoomLobbyView no_lobby_;
    RoomLobbyView* lobby_ = &no_lobby_;
    RoomView no_view_;
    RoomView* view_ = &no_view_;

private:
    void Send(const std::string& _event, Json _args = Json::array());
    void Connect();
    void RoomLobby(const std::string& _lobby);
    void LobbyData(const std::string& _event, const std::string& _a, const std::string& _b);
    void RoomStat(const std::string& _type, int _player_id, int _value);
    void PlayerConnection(const std::string& _player, const std::string& _state);
    void KnightPosition(const std::string& _id, const std::string& _b);
    bool Finished() const;

    Match* match_ = nullptr;
    std::string address_;
    std::string token_;
    Address where_;
    std::unique_ptr<OnlineSocket> room_;
    // The join routine's wait: the moment it connects (-1 when not waiting).
    double join_at_ = -1;
    bool ever_connected_ = false;
    std::string status_;
};

// The match's room client, or null when the match is offline.
MatchOnlineRoom* RoomOf(Match& _match);

}  // namespace twd
