#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace twd {

// One player a room expects: who they are and what the room shows of them.
struct RoomSeat {
    std::int64_t user_id = 0;
    std::string username;
    std::int64_t rating = 0;
    std::int64_t xp = 0;
    std::string loadout;
};

// A room to open: matchmaking hands over the players it grouped ("quick", "ranked"); a
// custom search hands over only its host, who fills the other seats from the lobby.
struct RoomOpening {
    std::string kind;
    std::vector<RoomSeat> seats;
};

// The service's side of the room server. Calls may come from any thread.
class Rooms {
public:
    virtual ~Rooms() = default;
    // Opens a room and returns its match id; nothing when no room can be opened now.
    virtual std::optional<std::int64_t> Open(const RoomOpening& _opening) = 0;
    // The user left a running match from the menus ("mq" on the service socket).
    virtual void Quit(std::int64_t _match_id, std::int64_t _user_id) = 0;
    // The address clients reach the rooms at, as the "mm" result and invites carry it.
    virtual std::string Address() const = 0;
};

// What rooms tell the service. Calls may come from any thread.
class RoomEvents {
public:
    virtual ~RoomEvents() = default;
    // A custom room's host invited a friend: the service sends them "inv-m" with a join token.
    virtual void Invite(std::int64_t _match_id, std::int64_t _from_user, std::int64_t _to_user) = 0;
    // The room closed (the match ended or everybody left).
    virtual void Closed(std::int64_t _match_id) = 0;
};

// No room server: nothing opens.
class NullRooms : public Rooms {
public:
    std::optional<std::int64_t> Open(const RoomOpening&) override { return std::nullopt; }
    void Quit(std::int64_t, std::int64_t) override {}
    std::string Address() const override { return ""; }
};

class NullRoomEvents : public RoomEvents {
public:
    void Invite(std::int64_t, std::int64_t, std::int64_t) override {}
    void Closed(std::int64_t) override {}
};

}  // namespace twd
