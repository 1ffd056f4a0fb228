#include "world/coord.h"

#include "world/map.h"
#include "world/record_reader.h"

namespace twd {

Coord::Coord(int _x, int _y, const Map* _map) : x(_x), y(_y), tile(_map ? _map->TileGet(_x, _y) : nullptr) {}

std::optional<Coord> Coord::Parse(std::string_view _text, const Map* _map) {
    size_t colon = _text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view xs = _text.substr(0, colon), ys = _text.substr(colon + 1);
    // Keys are written without blanks; a key with any is not one of ours.
    for (char c : _text)
        if (c == ' ' || c == '\t') return std::nullopt;
    int x = 0, y = 0;
    if (!RecordReader::ParseInt(xs, x) || !RecordReader::ParseInt(ys, y)) return std::nullopt;
    return Coord(x, y, _map);
}

}  // namespace twd
