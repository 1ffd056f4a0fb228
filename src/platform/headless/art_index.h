#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace twd {

// Where one sprite sits on its sheet: frame 0 at (x, y), further frames to its right.
// Pixels, y down from the sheet's top left. The pivot is the point of the frame placed at the
// object's position, in pixels from the frame's bottom-left corner with y upwards; (0, 0)
// when not given. A tile cell places it at the cell's bottom-left corner, so a 16 × 16 piece
// with pivot (0, 0) fills its cell.
struct SpriteInfo {
    int x = 0, y = 0, w = 0, h = 0;
    int frames = 1;
    float pivot_x = 0, pivot_y = 0;
};

// The index a sheet's JSON gives: {"tile": 16, "sprites": {"name": {x, y, w, h, frames, pivot}}}.
struct SheetIndex {
    int tile = 16;
    std::map<std::string, SpriteInfo> sprites;

    // Reads the index; broken entries are skipped and described in `_problems`. Null when
    // the document itself is unusable.
    static std::optional<SheetIndex> Parse(const std::string& _json, std::string* _problems = nullptr);
    // Drops sprites whose frames reach outside an image of this size; returns how many.
    int FitTo(int _image_w, int _image_h, std::string* _problems = nullptr);
};

struct GlyphInfo {
    int x = 0, y = 0, w = 0, h = 0;
    int advance = 0;
};

// A bitmap font's index: {"height": H, "glyphs": {"<decimal codepoint>": {x, y, w, h, advance}}}.
struct FontIndex {
    int height = 0;
    std::map<char32_t, GlyphInfo> glyphs;

    static std::optional<FontIndex> Parse(const std::string& _json, std::string* _problems = nullptr);
    int FitTo(int _image_w, int _image_h);
};

// UTF-8 to code points; a malformed sequence becomes U+FFFD and decoding carries on.
std::u32string DecodeUtf8(const std::string& _text);

// A glyph placed by LayoutText: pen position of its left edge and its line's top, in the
// font's pixels, relative to the text block's centre (y down).
struct PlacedGlyph {
    char32_t code;
    float x, y;
};

// Lays text out in lines ("\n" breaks), each aligned left (-1), centred (0) or right (1)
// within the widest line; the whole block is centred vertically on the origin.
std::vector<PlacedGlyph> LayoutText(const std::u32string& _text,
                                    const std::function<float(char32_t)>& _advance, float _line_height,
                                    int _align, float* _width = nullptr, float* _height = nullptr);

}  // namespace twd
