#pragma once
#include <string>

#include "world/coord.h"

namespace twd {

class Castle;
class Knight;

// The room connection of an online match, as the simulation sees it: the room decides
// outcomes, so the rules hand it the local player's orders instead. This does nothing;
// the room client (online/match_online_room.h) sends them.
class MatchOnline {
public:
    virtual ~MatchOnline() = default;

    float requested_speed = 1.0f;
    // The map is loaded and the match has begun here; the room's state events apply only then.
    bool loaded = false;
    // The room has started play.
    bool begun = false;
    int match_id = -1;

    virtual void Loaded() { loaded = true; }
    virtual void Ready() {}
    virtual void KnightMove(int /*id*/, const Coord& /*target*/) {}
    virtual void KnightSettle(Knight*) {}
    virtual void KnightFarm(Knight*) {}
    virtual void KnightGuard(Knight*, bool) {}
    virtual void CastleUpgrade(Castle*) {}
    virtual void TechResearch(const std::string&) {}
    virtual void PlaceLand(const Coord&) {}
    virtual void SpeedSet(float _speed) { requested_speed = _speed; }
    virtual void Emote(const std::string& /*name*/) {}
    // Leaving a running online match or the custom lobby.
    virtual void Quit() {}
};

}  // namespace twd
