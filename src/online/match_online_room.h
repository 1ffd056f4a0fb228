#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "online/room_lobby_view.h"
#include "simulation/match_online.h"

namespace twd {

class Match;

// The client of one match room: joins it, sends the local player's orders and the lobby's
// commands, and applies what the room tells. (The room's own events are handled inside;
// what they show goes through the interface's views.)
class MatchOnlineRoom : public MatchOnline {
public:
    MatchOnlineRoom();
    ~MatchOnlineRoom() override;

    bool custom = false;
    bool disconnecting = false;
    // The custom room's host: the first player of the lobby.
    std::string custom_creator;

    void SetLobbyView(RoomLobbyView* _view) { lobby_ = _view ? _view : &no_lobby_; }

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

protected:
    RoomLobbyView no_lobby_;
    RoomLobbyView* lobby_ = &no_lobby_;
};

// The match's room client, or null when the match is offline.
MatchOnlineRoom* RoomOf(Match& _match);

}  // namespace twd
