/*
 * Plain value records for players, castles and knights, which MapExport gathers into its lists.
 * Each field has a default, so a record filled in only partly still holds defined values. They
 * check nothing themselves: ranges and matching ids are up to the code that fills them.
 */
#pragma once
#include <string>
#include <vector>

namespace twd {

// Persistent records of players, castles and knights, as a save or map document holds them.
// Field order is the written key order.

struct PlayerResources {
    int corn = 0;
    int land = 0;
    int stone = 0;
    int wood = 0;
};

struct PlayerLoadout {
    std::vector<std::string> castles;
    std::vector<std::string> medals;
};

struct PlayerExport {
    bool can_attack = true;
    bool can_build = true;
    bool can_land = true;
    bool can_upgrade = true;
    int colour_id = 0;
    int cpu_attack_hitpoints = 1;
    float cpu_attack_timer = 80;
    float cpu_gap = 4;
    float cpu_next = 0;
    int id = 0;
    int land_points = 0;
    int limit_castles = -1;
    int limit_knights = -1;
    PlayerLoadout loadout;
    float modifier = 1;
    std::string name = "?";
    int online_id = -1;
    std::string rank_name;
    bool ready = false;
    PlayerResources resources;
    int stat_castles_built = 0;
    int stat_castles_captured = 0;
    int stat_castles_max = 0;
    int stat_knights_defeated = 0;
    int stat_knights_max = 0;
    int stat_knights_trained = 0;
    int team_id = 0;
    std::string type = "player";

    // Declared because the constructor below would otherwise suppress it.
    PlayerExport() = default;
    // Takes land, wood, stone, corn, which is not the order of PlayerResources, so the body
    // assigns them by name. Eight of the arguments are plain ints, and a swapped pair would
    // compile unnoticed. Fields not passed keep their defaults.
    PlayerExport(int _id, int _colour_id, int _team_id, std::string _type, int _land, int _wood, int _stone,
                 int _corn, int _limit_castles, int _limit_knights)
        : colour_id(_colour_id),
          id(_id),
          limit_castles(_limit_castles),
          limit_knights(_limit_knights),
          team_id(_team_id),
          type(std::move(_type)) {
        resources.land = _land;
        resources.wood = _wood;
        resources.stone = _stone;
        resources.corn = _corn;
    }
};

// A default record has id -1 but player_id 0, the same number as the id of a default PlayerExport,
// so player_id needs setting explicitly.
struct CastleExport {
    int health = 0;
    float health_progress = 0;
    int id = -1;
    float knight_progress = 0;
    float land_progress = 0;
    int level = 0;
    int player_id = 0;
    std::string style;
    float upgrade_progress = 0;
    bool upgrading = false;
    int x = 0;
    int y = 0;
};

// Unlike the records above, these fields are not in alphabetical order; sorting them would change
// the written key order.
struct KnightExport {
    int id = -1;
    int x = 0;
    int y = 0;
    int target_x = 0;
    int target_y = 0;
    int health = 0;
    int player_id = 0;
    int stat_wins = 0;
    std::vector<int> castles;
    bool road = false;
    bool health_bonus = false;
};

}  // namespace twd
