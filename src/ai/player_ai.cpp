/*
 * Sets up computer players and runs their economy. A difficulty name picks a preset, which is
 * copied into the exported record of a skirmish player. On its turn a player tries a castle
 * upgrade first, raises land only if no castle was upgraded, and then may buy one tech whatever
 * happened before.
 */
#include "ai/player_ai.h"

#include <algorithm>

#include "platform/clock.h"
#include "simulation/castle.h"
#include "simulation/match.h"
#include "simulation/player.h"
#include "world/game_data.h"
#include "world/game_tile.h"

namespace twd {

DifficultyPreset DifficultyGet(const std::string& _difficulty) {
    // Values follow the field order of DifficultyPreset, so reordering the struct silently changes
    // them. Matching is case-sensitive: "medium" falls through to the last line.
    if (_difficulty == "Medium") return {8, 5, 0.8f, 2, 160, 4};
    if (_difficulty == "Hard") return {10, 7, 0.9f, 3, 120, 3.6f};
    if (_difficulty == "Insane") return {12, 10, 1.1f, 4, 100, 3.4f};
    return {6, 4, 0.5f, 1, 180, 4};
}

PlayerExport SkirmishCpuPlayer(int _id, int _colour_id, int _team_id, const std::string& _difficulty) {
    const DifficultyPreset d = DifficultyGet(_difficulty);
    PlayerExport pe(_id, _colour_id, _team_id, "cpu", 9, 9, 9, 5, d.limit_castles, d.limit_knights);
    pe.modifier = d.modifier;
    pe.cpu_attack_hitpoints = d.cpu_attack_hitpoints;
    pe.cpu_attack_timer = d.cpu_attack_timer;
    pe.cpu_gap = d.cpu_gap;
    return pe;
}

void Player::AI() {
    bool upgraded = false;
    if (can_upgrade && !castles_upgradable.empty()) {
        const std::vector<Castle*> copy = castles_upgradable;
        for (Castle* c : copy)
            if (c->UpgradeSet(true, false)) {
                upgraded = true;
                break;
            }
    }
    // Raising land keeps a reserve of 4 for the knights' own crossings.
    if (!upgraded && can_land && !claim_sea.empty() && resources.land > 4) {
        // The loop erases from claim_sea, so it walks a copy. A tile leaves the list once tried,
        // even if LandSet then fails.
        const std::vector<GameTile*> copy = claim_sea;
        for (GameTile* t : copy) {
            auto it = std::find(claim_sea.begin(), claim_sea.end(), t);
            if (it != claim_sea.end()) claim_sea.erase(it);
            if (t->land || t->feature.kind() == Feature::kRock) continue;
            if (t->LandSet(true)) {
                resources.land -= 1;
                break;
            }
        }
    }
    const double now = match->ctx.clock ? match->ctx.clock->frame_clock : 0.0;
    // tech_checked moves only on a purchase: after one at 20 the next needs a clock above 25,
    // while unaffordable techs are looked at again each call.
    if (!unknown_tech.empty() && now > tech_checked + 5) {
        for (auto it = unknown_tech.begin(); it != unknown_tech.end(); ++it) {
            const TechData* t = *it;
            if (resources.corn < t->cost_corn) continue;
            resources.corn -= t->cost_corn;
            const std::string tech = t->name;
            // Erasing invalidates the iterator, so the loop must break afterwards.
            unknown_tech.erase(it);
            TechUnlock(tech);
            tech_checked = static_cast<float>(now);
            break;
        }
    }
    cpu_next = cpu_gap;
}

}  // namespace twd
