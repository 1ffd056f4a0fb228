/*
 * Turns a document's text keys and records into a grid of colours, then draws that grid as sprite
 * nodes. Of marks discovered and land cells first, colours the cells from those marks and paints
 * castles last, so that they cover the ground colour. Draw needs only the finished grid and
 * samples it when the map is large.
 */
#include "persistence/map_preview.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "persistence/match_load.h"
#include "platform/scene.h"
#include "world/palette.h"

namespace twd {

namespace {

constexpr uint8_t kDiscovered = 1, kLandBit = 2;

// The whole text must be one number that fits an int: "12a", " 3" and "+3" are refused, as is an
// empty field.
bool ParseInt(std::string_view _s, int& _out) {
    if (_s.empty()) return false;
    auto [p, ec] = std::from_chars(_s.data(), _s.data() + _s.size(), _out);
    return ec == std::errc() && p == _s.data() + _s.size();
}

// "x:y" (and any further fields) to a cell index; -1 when it names no cell of the map.
int CellOf(std::string_view _key, int _width, int _height) {
    size_t colon = _key.find(':');
    if (colon == std::string_view::npos) return -1;
    // A third colon ends y, so "3:2:0:1" names the same cell as "3:2"; on a map 20 wide both give
    // 2 * 20 + 3 = 43.
    size_t end = _key.find(':', colon + 1);
    int x = 0, y = 0;
    if (!ParseInt(_key.substr(0, colon), x) ||
        !ParseInt(_key.substr(colon + 1, end == std::string_view::npos ? end : end - colon - 1), y))
        return -1;
    if (x < 0 || y < 0 || x >= _width || y >= _height) return -1;
    return y * _width + x;
}

// The owner field of a legacy castle element "x:y:owner:level…".
bool LegacyOwner(std::string_view _element, int& _owner) {
    size_t a = _element.find(':');
    if (a == std::string_view::npos) return false;
    size_t b = _element.find(':', a + 1);
    if (b == std::string_view::npos) return false;
    size_t c = _element.find(':', b + 1);
    // Without a third colon the owner runs to the end of the text, so "3:2:1" gives owner 1 as
    // "3:2:1:4" does.
    return ParseInt(_element.substr(b + 1, c == std::string_view::npos ? c : c - b - 1), _owner);
}

}  // namespace

MapPreview MapPreview::Of(const MapExport& _map) {
    MapPreview p;
    p.tutorial_no = _map.tutorial_no;
    // Checked before the flags are allocated, so an oversized map costs no memory. The early
    // return leaves the sides at 0, which Draw takes as nothing to show, while the tutorial number
    // is kept.
    if (_map.width <= 0 || _map.height <= 0 || _map.width > MatchLoader::kMaxSide ||
        _map.height > MatchLoader::kMaxSide)
        return p;
    p.width = _map.width;
    p.height = _map.height;
    const int w = p.width, h = p.height;
    std::vector<uint8_t> flags(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    // Without fog the whole map is in sight from the start, whatever the list says.
    if (!_map.fog)
        std::fill(flags.begin(), flags.end(), kDiscovered);
    else
        for (const std::string& k : _map.data_discovered)
            if (int i = CellOf(k, w, h); i >= 0) flags[static_cast<size_t>(i)] |= kDiscovered;
    for (const std::string& k : _map.data_land)
        if (int i = CellOf(k, w, h); i >= 0) flags[static_cast<size_t>(i)] |= kLandBit;
    p.cells.assign(flags.size(), Colour{0, 0, 0, 0});
    // Both loops start at 1, so row 0 and column 0 keep the transparent fill. The hidden test
    // comes first, so undiscovered land looks the same as undiscovered sea.
    for (int y = 1; y < h; ++y) {
        for (int x = 1; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
            p.cells[i] = !(flags[i] & kDiscovered) ? kHidden : (flags[i] & kLandBit) ? kLand : kSea;
        }
    }
    auto castle = [&](int _cell, int _owner) {
        // The index is tested before it is used, because CellOf answers -1 for a key it refuses.
        if (_cell < 0 || !(flags[static_cast<size_t>(_cell)] & kDiscovered) || _owner < 0) return;
        // The first column and row stay out of the picture, castles included.
        if (_cell % w == 0 || _cell / w == 0) return;
        p.cells[static_cast<size_t>(_cell)] = Palette::ColourOf(_owner);
    };
    if (_map.version < 1.4f) {
        for (const std::string& e : _map.data_castles) {
            int owner = -1;
            if (LegacyOwner(e, owner)) castle(CellOf(e, w, h), owner);
        }
    } else {
        // The coordinates are tested before they are combined: on a map 20 wide, x 20 at y 1 would
        // otherwise become cell 40, the start of row 2.
        for (const CastleExport& c : _map.obj_castles)
            if (c.x >= 0 && c.y >= 0 && c.x < w && c.y < h) castle(c.y * w + c.x, c.player_id);
    }
    return p;
}

void MapPreview::Draw(const MapPreview& _preview, Node& _frame, float _side) {
    _frame.ClearChildren();
    if (_preview.width <= 0 || _preview.height <= 0) return;
    // Large maps are sampled so the picture never needs more than kDrawnSide² cells.
    const int step = std::max(1, (std::max(_preview.width, _preview.height) + kDrawnSide - 1) / kDrawnSide);
    // Rounded up so that the last partial step still gets a cell: a side of 250 gives step 3 and
    // 84 columns, the last sampled at x 249, still inside the map.
    const int cols = (_preview.width + step - 1) / step, rows = (_preview.height + step - 1) / step;
    const float cell = _side / static_cast<float>(std::max(cols, rows));
    const float left = -cell * static_cast<float>(cols) * 0.5f,
                bottom = -cell * static_cast<float>(rows) * 0.5f;
    // The cell sprite is two art pixels square, 1/8 of a unit at scale 1.
    constexpr float kSpriteSide = 2.0f / 16.0f;
    for (int r = 0; r < rows; ++r) {
        int c = 0;
        while (c < cols) {
            const Colour colour = _preview.At(c * step, r * step);
            int run = 1;
            while (c + run < cols && _preview.At((c + run) * step, r * step) == colour) ++run;
            if (colour.a > 0) {
                auto n = std::make_unique<Node>("Cell");
                n->sprite.name = "preview-cell";
                n->colour = colour;
                n->position = {left + cell * static_cast<float>(c), bottom + cell * static_cast<float>(r), 0};
                // Dividing by the sprite's side turns a wanted size into a scale: a cell of 0.5
                // with a run of 3 gives 1.5 / 0.125 = 12 across and 0.5 / 0.125 = 4 up.
                n->scale = {cell * static_cast<float>(run) / kSpriteSide, cell / kSpriteSide};
                _frame.AddChild(std::move(n));
            }
            // Transparent runs add no node but still move the column on, which keeps later cells
            // in place.
            c += run;
        }
    }
}

}  // namespace twd
