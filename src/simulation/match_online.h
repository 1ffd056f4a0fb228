#pragma once
#include <string>

#include "world/coord.h"

namespace twd {

class Castle;
class Knight;

// The room connection of an online match. The room decides outcomes; these are the
// orders the simulation hands it. Filled in by the online work.
class MatchOnline {
public:
    float requested_speed = 1.0f;
    bool loaded = false;
    bool begun = false;

    void Loaded() { loaded = true; }
    void Ready() {}
    void KnightMove(int /*id*/, const Coord& /*target*/) {}
    void KnightSettle(Knight*) {}
    void KnightFarm(Knight*) {}
    void KnightGuard(Knight*, bool) {}
    void CastleUpgrade(Castle*) {}
    void TechResearch(const std::string&) {}
    void PlaceLand(const Coord&) {}
    void SpeedSet(float _speed) { requested_speed = _speed; }
};

}  // namespace twd
