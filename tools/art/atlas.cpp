/*
 * Packs sprites left to right into rows of a fixed-width sheet and writes the picture with a JSON
 * listing of places, frame sizes and pivots. WriteSheet plans all places first, because the
 * sheet's height is known only then, and afterwards copies the sprites, writes the PNG and last
 * the JSON. ContactSheet uses the same two passes on enlarged sprites, labels them through
 * DrawLabel and returns the image instead of writing it. In both, places are matched to sprites by
 * index, so the passes must walk the list in the same order.
 */
#include "atlas.h"

#include <algorithm>
#include <fstream>
#include <map>

namespace twd::art {

namespace {

constexpr int kSheetWidth = 512;
// Two pixels leave one for each neighbour's extruded edge, so the copies never overwrite one
// another.
constexpr int kGap = 2;

// The backslash goes in ahead of the character it escapes: a"b comes out as "a\"b".
std::string JsonString(const std::string& _s) {
    std::string out = "\"";
    for (char c : _s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Copies each sprite's outer pixels one step into the gap, so a sampler that lands a hair
// outside a piece still reads the piece's own colour.
void Extrude(Image& _sheet, int _x, int _y, int _w, int _h) {
    for (int y = 0; y < _h; ++y) {
        if (_sheet.Inside(_x - 1, _y + y)) _sheet.At(_x - 1, _y + y) = _sheet.At(_x, _y + y);
        if (_sheet.Inside(_x + _w, _y + y)) _sheet.At(_x + _w, _y + y) = _sheet.At(_x + _w - 1, _y + y);
    }
    // Starting at -1 and ending at _w covers the four corners too: clamping makes each repeat the
    // sprite's own corner pixel.
    for (int x = -1; x <= _w; ++x) {
        const int sx = std::clamp(x, 0, _w - 1);
        if (_sheet.Inside(_x + x, _y - 1)) _sheet.At(_x + x, _y - 1) = _sheet.At(_x + sx, _y);
        if (_sheet.Inside(_x + x, _y + _h)) _sheet.At(_x + x, _y + _h) = _sheet.At(_x + sx, _y + _h - 1);
    }
}

// The table is built on the first call and then reused. Character k of a glyph lies at column k %
// 3, row k / 3, so the ink at 6 to 8 in '-' fills the middle row.
const std::map<char, const char*>& Font() {
    // 3×5 glyphs, rows top to bottom, '#' = ink.
    static const std::map<char, const char*> glyphs = {
        {'a', ".#.#.####.##.#."}, {'b', "##.#.###.#.###."}, {'c', ".###..#..#...##"},
        {'d', "##.#.##.##.###."}, {'e', "####..###..####"}, {'f', "####..###..#..."},
        {'g', ".###..#.##.#.##"}, {'h', "#.##.####.##.##"}, {'i', "###.#..#..#.###"},
        {'j', "..#..#..##.#.#."}, {'k', "#.##.###.#.##.#"}, {'l', "#..#..#..#..###"},
        {'m', "#.####.##.##.##"}, {'n', "##.#.##.##.##.#"}, {'o', ".#.#.##.##.#.#."},
        {'p', "##.#.###.#..#.."}, {'q', ".#.#.##.##.#..#"}, {'r', "##.#.###.#.##.#"},
        {'s', ".###...#...###."}, {'t', "###.#..#..#..#."}, {'u', "#.##.##.##.####"},
        {'v', "#.##.##.##.#.#."}, {'w', "#.##.##.#####.#"}, {'x', "#.##.#.#.#.##.#"},
        {'y', "#.##.#.#..#..#."}, {'z', "###..#.#.#..###"}, {'0', "####.##.##.####"},
        {'1', ".#.##..#..#.###"}, {'2', "##...#.#.#..###"}, {'3', "##...#.#...###."},
        {'4', "#.##.####..#..#"}, {'5', "####..##...###."}, {'6', ".###..####.####"},
        {'7', "###..#..#.#..#."}, {'8', "####.#####.####"}, {'9', "####.####..###."},
        {'-', "......###......"}, {'_', "............###"}, {':', "....#.....#...."},
        {' ', "..............."},
    };
    return glyphs;
}

}  // namespace

void DrawLabel(Image& _img, int _x, int _y, const std::string& _text, Rgba _colour) {
    for (size_t i = 0; i < _text.size(); ++i) {
        char c = _text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        auto it = Font().find(c);
        // A character without a glyph draws nothing but still takes its four-pixel slot, since the
        // position comes from i.
        if (it == Font().end()) continue;
        const std::string g = it->second;
        for (int k = 0; k < static_cast<int>(g.size()) && k < 15; ++k)
            if (g[k] == '#' && _img.Inside(_x + static_cast<int>(i) * 4 + k % 3, _y + k / 3))
                _img.At(_x + static_cast<int>(i) * 4 + k % 3, _y + k / 3) = _colour;
    }
}

bool WriteSheet(const std::string& _dir, const std::string& _sheet, const std::vector<SheetSprite>& _sprites,
                std::string& _error) {
    struct Place {
        int x, y;
    };
    std::vector<Place> places;
    int x = kGap, y = kGap, row_h = 0;
    for (const SheetSprite& s : _sprites) {
        // With a gap on both sides the widest sprite that fits is 508 pixels. Testing this first
        // matters, because starting a new row could not help a wider one.
        if (s.image.w + 2 * kGap > kSheetWidth) {
            _error = s.name + " is wider than a sheet";
            return false;
        }
        // At x = 400 a sprite 110 wide still fits, as 400 + 110 + 2 is 512; one of 111 starts a
        // new row below the tallest sprite of this one.
        if (x + s.image.w + kGap > kSheetWidth) {
            x = kGap;
            y += row_h + kGap;
            row_h = 0;
        }
        places.push_back({x, y});
        x += s.image.w + kGap;
        row_h = std::max(row_h, s.image.h);
    }
    int height = y + row_h + kGap;
    // The height is rounded up to a power of two, at least 16: 70 rows give a sheet of 128.
    int pow2 = 16;
    while (pow2 < height) pow2 *= 2;
    Image sheet(kSheetWidth, pow2);
    std::string json = "{\n  \"tile\": 16,\n  \"sprites\": {";
    for (size_t i = 0; i < _sprites.size(); ++i) {
        const SheetSprite& s = _sprites[i];
        sheet.Blit(s.image, places[i].x, places[i].y);
        Extrude(sheet, places[i].x, places[i].y, s.image.w, s.image.h);
        // Frames lie side by side in one image, so the listing gives the width of a single frame:
        // 64 pixels with 4 frames give 16. The frame count must not be zero.
        const int fw = s.image.w / s.frames;
        json += std::string(i ? "," : "") + "\n    " + JsonString(s.name) +
                ": {\"x\": " + std::to_string(places[i].x) + ", \"y\": " + std::to_string(places[i].y) +
                ", \"w\": " + std::to_string(fw) + ", \"h\": " + std::to_string(s.image.h) +
                ", \"frames\": " + std::to_string(s.frames) + ", \"pivot\": [" + std::to_string(s.pivot_x) +
                ", " + std::to_string(s.pivot_y) + "]}";
    }
    json += "\n  }\n}\n";
    if (!WritePng(_dir + "/" + _sheet + ".png", sheet)) {
        _error = "cannot write " + _dir + "/" + _sheet + ".png";
        return false;
    }
    std::ofstream out(_dir + "/" + _sheet + ".json");
    out << json;
    // A failed open is caught here as well, since writing to an unopened stream sets its error
    // state. The PNG is already on disk by then.
    if (!out) {
        _error = "cannot write " + _dir + "/" + _sheet + ".json";
        return false;
    }
    return true;
}

Image ContactSheet(const std::vector<SheetSprite>& _sprites, int _scale) {
    constexpr int kWidth = 1280, kPad = 6;
    const Rgba ground{128, 132, 140, 255}, ink{235, 235, 240, 255}, frame_line{100, 104, 112, 255};
    struct Cell {
        int x, y, w, h;
    };
    std::vector<Cell> cells;
    int x = kPad, y = kPad, row_h = 0;
    for (const SheetSprite& s : _sprites) {
        // The cell is as wide as the picture or its name, at four pixels a character, whichever is
        // more, so labels do not run into the next cell.
        const int w = std::max(s.image.w * _scale, static_cast<int>(s.name.size()) * 4);
        // The eight extra rows hold two of space, five of lettering and one to spare.
        const int h = s.image.h * _scale + 8;
        // A cell too wide for the sheet is not refused as in WriteSheet; drawing simply clips it
        // at the edge.
        if (x + w + kPad > kWidth) {
            x = kPad;
            y += row_h + kPad;
            row_h = 0;
        }
        cells.push_back({x, y, w, h});
        x += w + kPad;
        row_h = std::max(row_h, h);
    }
    Image img(kWidth, y + row_h + kPad, ground);
    for (size_t i = 0; i < _sprites.size(); ++i) {
        const SheetSprite& s = _sprites[i];
        // Blending instead of copying lets the ground show through transparent pixels.
        img.Over(s.image.Scaled(_scale), cells[i].x, cells[i].y);
        // Thin ticks between frames show where one frame ends.
        for (int f = 1; f < s.frames; ++f)
            for (int k = 0; k < 3; ++k) {
                // The frame width is divided out before scaling: a 48-pixel sprite with 3 frames
                // at scale 3 gets ticks 48 and 96 pixels in.
                const int fx = cells[i].x + f * (s.image.w / s.frames) * _scale;
                if (img.Inside(fx, cells[i].y + s.image.h * _scale + k))
                    img.At(fx, cells[i].y + s.image.h * _scale + k) = frame_line;
            }
        DrawLabel(img, cells[i].x, cells[i].y + s.image.h * _scale + 2, s.name, ink);
    }
    return img;
}

}  // namespace twd::art
