#pragma once
#include <string>

#include "world/records.h"

namespace twd {

// What one difficulty of the skirmish setup means for a computer player.
struct DifficultyPreset {
    int limit_castles = 6;
    int limit_knights = 4;
    float modifier = 0.5f;
    int cpu_attack_hitpoints = 1;
    float cpu_attack_timer = 180;
    float cpu_gap = 4;
};

// "Easy", "Medium", "Hard" or "Insane"; any other name is played as "Easy".
DifficultyPreset DifficultyGet(const std::string& _difficulty);

// The skirmish setup's computer player: type "cpu", land, wood and stone 9, corn 5, and the
// preset of its difficulty.
PlayerExport SkirmishCpuPlayer(int _id, int _colour_id, int _team_id, const std::string& _difficulty);

}  // namespace twd
