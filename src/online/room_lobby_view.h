#pragma once
#include <cstdint>
#include <string>

namespace twd {

// The custom lobby as the room tells it, answered by the interface's online menu. Every
// method does nothing here.
class RoomLobbyView {
public:
    virtual ~RoomLobbyView() = default;
    // "setup": the lobby opens.
    virtual void LobbyOpen() {}
    // "lobby": one call per player record, slot = the record's id (0–3).
    virtual void LobbyBegin() {}
    virtual void LobbySlot(int /*slot*/, std::int64_t /*online_id*/, const std::string& /*name*/,
                           int /*colour_id*/, int /*team_id*/) {}
    // Slots with no user and no look-up in flight become empty invite slots.
    virtual void LobbyEnd() {}
    // "lobby-data".
    virtual void LobbyMeta(const std::string& /*map_name*/, const std::string& /*size*/, bool /*boats*/,
                           const std::string& /*player_max*/) {}
    virtual void LobbyColour(int /*slot*/, int /*colour_id*/) {}
    virtual void LobbyTeam(int /*slot*/, int /*team_id*/) {}
    virtual void LobbyInvited(int /*slot*/, int /*colour_id*/, std::int64_t /*online_id*/) {}
    virtual void LobbyRemoved(int /*slot*/) {}
    // "custom-start-state": empty when the host may start.
    virtual void LobbyStartState(const std::string& /*state*/) {}
    // "player-connection" in the lobby.
    virtual void LobbyConnection(int /*slot*/, bool /*on*/) {}
};

}  // namespace twd
