#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/scene.h"

namespace twd {

class GameTile;
class Map;

// An integer tile position: x to the right, y upwards, (0, 0) bottom left.
struct Coord {
    int x = 0;
    int y = 0;
    GameTile* tile = nullptr;

    Coord() = default;
    Coord(int _x, int _y) : x(_x), y(_y) {}
    // Looks the tile up in `_map` (none when absent or no map).
    Coord(int _x, int _y, const Map* _map);

    // "x:y" with both halves decimal integers; nullopt when malformed.
    static std::optional<Coord> Parse(std::string_view _text, const Map* _map = nullptr);
    static std::string Key(int _x, int _y) { return std::to_string(_x) + ":" + std::to_string(_y); }

    std::string text() const { return Key(x, y); }
    Vec3 WorldPos(float _z = 0) const { return {static_cast<float>(x), static_cast<float>(y), _z}; }
    Coord Modify(int _dx, int _dy, const Map* _map = nullptr) const { return Coord(x + _dx, y + _dy, _map); }
    bool operator==(const Coord& _o) const { return x == _o.x && y == _o.y; }
};

}  // namespace twd
