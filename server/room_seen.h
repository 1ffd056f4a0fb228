#pragma once
// What a room last told its clients of the match; room_match.cpp compares the match with
// it after every frame.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/room.h"

namespace twd {

class GameTile;

struct Room::Seen {
    struct KnightSeen {
        int player = -1;
        // The tile it is on and the next of its path (-1 when none), and whom it fights:
        // 1 a castle, 2 a knight, 0 nobody. Numbers, so that a frame builds no text.
        int x = -1, y = -1, next_x = -1, next_y = -1;
        int battle_kind = 0, battle_id = -1;
        int health = 0;
        bool farming = false, guarding = false, terminating = false;
        std::size_t treasure = 0;
        // The frame that last found it in the match.
        int frame = 0;
    };
    struct CastleSeen {
        int player = -1;
        int health = 0, level = 0, progress = 0;
        bool upgrading = false;
        bool present = false;
    };
    struct PlayerSeen {
        int wood = 0, stone = 0, corn = 0, land = 0, land_points = 0;
        int trained = 0, built = 0, defeated = 0, captured = 0;
        std::size_t tech = 0;
    };
    struct TileSeen {
        bool land = false, road = false;
        std::string feature;
        int village = -1;
    };
    std::unordered_map<int, KnightSeen> knights;
    std::unordered_map<int, CastleSeen> castles;
    // The entry of the object at each place of the match's list in the last frame: the
    // lists change seldom, so a frame finds almost every entry without a hash lookup (and
    // its two cache misses). A castle's entry is never erased; knight places are cleared
    // whenever a knight's entry is.
    template <class T>
    struct Place {
        int id = -1;
        T* seen = nullptr;
    };
    std::vector<Place<CastleSeen>> castle_places;
    std::vector<Place<KnightSeen>> knight_places;
    std::vector<PlayerSeen> players;
    std::vector<GameTile*> tiles;
    std::vector<TileSeen> tile_seen;
    std::uint64_t tile_changes = 0;
    int frame = 0;
    long long time_sent = -1;
};

}  // namespace twd
