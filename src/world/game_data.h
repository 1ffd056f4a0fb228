#pragma once
#include <string>
#include <vector>

namespace twd {

// The read-only balance table (assets/game-data.json). No rule compiles in a number
// that lives here; the match only indexes this record.
struct AIData {
    int settle_wood = 0;
    int settle_stone = 0;
    int settle_farm = 0;
};

struct CastleData {
    std::string name;
    int cost_wood = 0;
    int cost_stone = 0;
    int health_max = 0;
    int knight_max = 0;
    int farms_max = 0;
    float health_rate = 0;
    float knight_rate = 0;
    float resource_rate = 0;
    float land_rate = 0;
    float build_time = 0;
};

struct FarmData {
    float time = 0;
    int cost_wood = 0;
};

struct KnightData {
    float move_speed = 0;
    int embark_wood = 0;
    // Wood price of settling a castle: a value of the knight template, kept here as configuration.
    int settle_wood_cost = 0;
};

struct TechData {
    std::string name;
    int cost_corn = 0;
    float bonus = 0;
};

struct RankData {
    std::string name;
    int points = 0;
};

struct VillageData {
    float resource_rate = 0;
};

struct GameData {
    float version = 0;
    int xp_level = 0;
    AIData ai;
    std::vector<CastleData> castle;
    FarmData farm;
    KnightData knight;
    std::vector<TechData> tech;
    std::vector<RankData> rank;
    VillageData village;

    // First tech with exactly this name, or null.
    const TechData* TechGet(const std::string& _name) const;
    // First index whose threshold is below the rating, -1 when none.
    int RankIndex(int _elo) const;
    int AccountLevel(int _xp) const { return xp_level > 0 ? _xp / xp_level : 0; }
    float LevelProgress(int _xp) const {
        return xp_level > 0 ? static_cast<float>(_xp % xp_level) / static_cast<float>(xp_level) : 0.0f;
    }

    // Reads the table. Absent keys stay zero; a document that cannot be read or whose
    // shape is wrong (a value of the wrong type, an object or array where the other is
    // expected, fewer than five castle levels) fails with a message naming the key, and
    // `_out` is left as it was. The game refuses to start on such a table.
    static bool Parse(const std::string& _json, GameData& _out, std::string& _error);
    static bool LoadFile(const std::string& _path, GameData& _out, std::string& _error);
};

}  // namespace twd
