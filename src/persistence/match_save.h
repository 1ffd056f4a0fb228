#pragma once
#include <string>
#include <vector>

#include "world/records.h"

namespace twd {

// The document written for saved matches and editor maps. It carries no custom or ranked
// keys and none of the legacy lists, so a match loaded from a save gets their defaults.
// Field order is the written key order.
struct MatchSave {
    std::string name;
    std::string date;
    int version = 2;
    int tutorial_no = 0;
    // Where a mission's lesson stood (a save resumes it there).
    int tutorial_step = 0;
    int width = 0;
    int height = 0;
    bool fog = true;
    // Knights may take to boats: a skirmish's switch, kept so a loaded save sails as it did.
    // Files written before it read as false.
    bool boats = false;
    // Research is switched off on this map (some missions): kept, so a loaded save keeps it
    // off. Files written before it read as false.
    bool tech_disabled = false;
    float cam_start_x = 0;
    float cam_start_y = 0;
    float runtime = 0;
    float gametime = 0;
    std::vector<std::string> data_discovered;
    std::vector<std::string> data_players_tech;
    std::vector<std::string> data_land;
    std::vector<std::string> data_deep;
    std::vector<std::string> data_roads;
    std::vector<std::string> data_items;
    std::vector<PlayerExport> obj_players;
    std::vector<CastleExport> obj_castles;
    std::vector<KnightExport> obj_knights;
};

}  // namespace twd
