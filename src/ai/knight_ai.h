#pragma once
#include <memory>

namespace twd {

class GameTile;
class Knight;

// A candidate the brain probes with a path search.
class KnightAI_Target {
public:
    GameTile* tile = nullptr;
    int distance_path = 0;
    int score = 0;
};

// A scored castle site kept in the map's settle targets.
class KnightAI_SettleTarget {
public:
    GameTile* tile = nullptr;
    int score = 0;
    // Rescoring after a claim changed the region.
    void ScoreCheck();
};

// The brain of a computer-owned knight. The simulation calls it where the rules say;
// choosing targets is the brain's own business.
class KnightAI {
public:
    Knight* knight = nullptr;
    bool enabled = false;
    bool thinking = false;
    bool farming = false;
    bool settling = false;
    bool exploring = false;
    GameTile* farm_location = nullptr;
    // The knight this one is walking to merge with, if any.
    Knight* merge_partner = nullptr;
    bool stronghold_search = true;
    bool village_search = true;

    explicit KnightAI(Knight* _knight) : knight(_knight) {}

    void Think();
    void TargetCallback(const std::shared_ptr<KnightAI_Target>& _target, bool _success);
    // Arms the stronghold and village searches again after a step.
    void SearchesRearm();
};

}  // namespace twd
