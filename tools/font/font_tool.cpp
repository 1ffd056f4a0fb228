// Builds the pixel font sheet from its text source:
//   font_tool GLYPHS PREVIEW_TEXT OUT_DIR [PREVIEW_SCALE]
// writes OUT_DIR/pixel.png, OUT_DIR/pixel.json and OUT_DIR/pixel-preview.png.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One byte per pixel, 0 or 1. on must hold w * h entries, since At checks only the coordinates
// against w and h.
struct Bitmap {
    int w = 0, h = 0;
    std::vector<uint8_t> on;  // w * h, row-major
    // Anything outside the bitmap reads as off.
    bool At(int _x, int _y) const { return _x >= 0 && _y >= 0 && _x < w && _y < h && on[_y * w + _x]; }
};

// advance is how far the pen moves after the glyph, in pixels. It is stored apart from the
// bitmap's width because the source may set it freely.
struct Glyph {
    Bitmap bits;
    int advance = 0;
};

// spacing is what gets added to a glyph's width when no advance is given. The map is sorted by
// code point, which fixes the order of glyphs on the sheet and in the JSON.
struct Font {
    int height = 0, baseline = 0, spacing = 1;
    std::map<uint32_t, Glyph> glyphs;
};

// Splits UTF-8 into code points. The lead byte gives the length n and 0x7F >> n masks off its
// marker bits: for the bytes C3 A9, n is 2, C3 & 1F is 3, and (3 << 6) | 29 is E9.
std::vector<uint32_t> Decode(const std::string& _s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < _s.size();) {
        unsigned char c = static_cast<unsigned char>(_s[i]);
        // A byte that fits no lead pattern counts as a character of its own, so the loop moves
        // forward on bad input too.
        int n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        uint32_t cp = n == 1 ? c : c & (0x7F >> n);
        // The size test keeps a sequence cut off at the end of the string from being read past it.
        for (int k = 1; k < n && i + k < _s.size(); ++k) cp = (cp << 6) | (_s[i + k] & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

// Reads the glyph source line by line into font. Marks are kept apart under their own names and
// reach the font only through Compose. After a failure error holds the message and font whatever
// was defined before it.
struct Parser {
    Font font;
    std::map<std::string, Bitmap> marks;
    std::string error;
    int line_no = 0;

    // Returns false so that a caller can report and leave in one statement.
    bool Fail(const std::string& _what) {
        error = "line " + std::to_string(line_no) + ": " + _what;
        return false;
    }

    // "A", "é" or "U+00E9".
    bool Char(const std::string& _token, uint32_t* _cp) {
        // The length test leaves a plain "U" to be read as the letter itself.
        if (_token.size() > 2 && _token.compare(0, 2, "U+") == 0) {
            *_cp = static_cast<uint32_t>(std::stoul(_token.substr(2), nullptr, 16));
            return true;
        }
        // An empty token decodes to no characters and fails too, which is how a missing operand of
        // "copy" or a glyph without a name is noticed.
        auto cps = Decode(_token);
        if (cps.size() != 1) return Fail("expected one character, got '" + _token + "'");
        *_cp = cps[0];
        return true;
    }

    // A block of rows ends at the first line holding anything but '#' and '.', trailing blanks
    // included.
    static bool IsRow(const std::string& _line) {
        return !_line.empty() && _line.find_first_not_of("#.") == std::string::npos;
    }

    // Reads the rows that follow a header into a bitmap of the font's height, first row at `_at`.
    bool Rows(const std::vector<std::string>& _rows, int _at, int _height, Bitmap* _out) {
        // The first row sets the width for the block. No rows at all give a bitmap of width 0.
        int w = _rows.empty() ? 0 : static_cast<int>(_rows[0].size());
        for (auto& r : _rows)
            if (static_cast<int>(r.size()) != w) return Fail("rows of one block differ in length");
        // With a height of 12, seven rows at 3 fill rows 3 to 9, while at 6 they would need 13 and
        // are refused.
        if (_at < 0 || _at + static_cast<int>(_rows.size()) > _height)
            return Fail("block does not fit the cell");
        _out->w = w;
        _out->h = _height;
        // Clears the full cell first, so rows above and below the block stay off.
        _out->on.assign(static_cast<size_t>(w) * _height, 0);
        for (size_t y = 0; y < _rows.size(); ++y)
            for (int x = 0; x < w; ++x) _out->on[(_at + y) * w + x] = _rows[y][x] == '#';
        return true;
    }

    // Builds a glyph from an existing base and a mark laid over it, with the mark's first row at
    // _at. The base and the mark must stand earlier in the source. The font is changed only at the
    // end, so a failure leaves no half-made glyph.
    bool Compose(uint32_t _cp, uint32_t _base, const std::string& _mark, int _at) {
        auto base = font.glyphs.find(_base);
        auto mark = marks.find(_mark);
        if (base == font.glyphs.end()) return Fail("compose: no base glyph");
        if (mark == marks.end()) return Fail("compose: no mark '" + _mark + "'");
        if (font.glyphs.count(_cp)) return Fail("compose: glyph defined twice");
        const Bitmap& b = base->second.bits;
        const Bitmap& m = mark->second;
        // Column where the mark starts over the base. The + 1 sends an odd leftover column to the
        // left: a mark 3 wide on a base 4 wide starts at column 1.
        int mx = (b.w - m.w + 1) / 2;
        int bx = 0;
        // A negative offset moves the base right instead, so no column falls below 0. Base 2 wide
        // and mark 5 wide give -1, hence bx 1, mx 0 and a glyph 5 wide.
        if (mx < 0) bx = -mx, mx = 0;
        Glyph g;
        g.bits.w = std::max(bx + b.w, mx + m.w);
        g.bits.h = font.height;
        g.bits.on.assign(static_cast<size_t>(g.bits.w) * g.bits.h, 0);
        for (int y = 0; y < b.h; ++y)
            for (int x = 0; x < b.w; ++x)
                if (b.At(x, y)) g.bits.on[y * g.bits.w + bx + x] = 1;
        for (int y = 0; y < m.h; ++y)
            for (int x = 0; x < m.w; ++x)
                if (m.At(x, y)) {
                    // Only pixels that are on are tested; empty rows of a mark may hang over the
                    // bottom of the cell.
                    if (_at + y >= font.height) return Fail("compose: mark below the cell");
                    g.bits.on[(_at + y) * g.bits.w + mx + x] = 1;
                }
        // Computed from the new width; an advance set by hand on the base is not carried over.
        g.advance = g.bits.w + font.spacing;
        font.glyphs[_cp] = std::move(g);
        return true;
    }

    // Reads the whole input first, because a glyph or mark header has to look ahead for its rows.
    // Definitions take effect in order, so "compose" and "copy" can refer only to what stands
    // above them.
    bool Parse(std::istream& _in) {
        std::vector<std::string> lines;
        for (std::string l; std::getline(_in, l);) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            lines.push_back(l);
        }
        for (size_t i = 0; i < lines.size(); ++i) {
            line_no = static_cast<int>(i) + 1;
            const std::string& line = lines[i];
            if (line.empty() || line[0] == ';') continue;
            std::istringstream words(line);
            std::string kind;
            words >> kind;
            if (kind == "height" || kind == "baseline" || kind == "spacing") {
                // A missing number leaves v at -1, so it is refused together with negative ones.
                int v = -1;
                words >> v;
                if (v < 0) return Fail("bad number");
                (kind == "height" ? font.height : kind == "baseline" ? font.baseline : font.spacing) = v;
                continue;
            }
            // Glyph cells are allocated with the font's height, so it has to be known before the
            // first of them. A height of 0 is stopped here as well.
            if (font.height <= 0) return Fail("height must come first");
            if (kind == "compose") {
                std::string c, base, mark, at;
                int row = -1;
                // Reads the line in one go; if a word is missing, row keeps its -1 and the check
                // below reports the expected form.
                words >> c >> base >> mark >> at >> row;
                uint32_t cp, bcp;
                if (at != "at" || row < 0) return Fail("compose C BASE MARK at ROW");
                if (!Char(c, &cp) || !Char(base, &bcp) || !Compose(cp, bcp, mark, row)) return false;
                continue;
            }
            if (kind == "copy") {
                std::string c, base;
                words >> c >> base;
                uint32_t cp, bcp;
                if (!Char(c, &cp) || !Char(base, &bcp)) return false;
                auto b = font.glyphs.find(bcp);
                if (b == font.glyphs.end()) return Fail("copy: no glyph '" + base + "'");
                if (font.glyphs.count(cp)) return Fail("glyph '" + c + "' defined twice");
                // Copies the bitmap and the advance, so the two characters are independent
                // afterwards.
                font.glyphs[cp] = b->second;
                continue;
            }
            if (kind != "glyph" && kind != "mark") return Fail("unknown line '" + line + "'");
            std::string name;
            words >> name;
            // -1 means "not given", which lets an explicit advance of 0 count. width matters only
            // for a glyph without rows; drawn ones take it from their rows.
            int at = 0, width = -1, advance = -1;
            for (std::string key; words >> key;) {
                int v = -1;
                words >> v;
                if (v < 0) return Fail("bad value for '" + key + "'");
                if (key == "at")
                    at = v;
                else if (key == "width")
                    width = v;
                else if (key == "advance")
                    advance = v;
                else
                    return Fail("unknown key '" + key + "'");
            }
            // Taking rows moves i on, so the outer loop resumes after the block. line_no stays on
            // the header, and that is the line an error in the rows names.
            std::vector<std::string> rows;
            while (i + 1 < lines.size() && IsRow(lines[i + 1])) rows.push_back(lines[++i]);
            Bitmap bits;
            if (kind == "mark") {
                // A mark is only as tall as its own rows; its place in the cell is decided later
                // by Compose.
                if (!Rows(rows, 0, static_cast<int>(rows.size()), &bits)) return false;
                // A mark may be defined again, and the later one counts for the lines after it.
                // Glyphs refuse a second definition.
                marks[name] = std::move(bits);
                continue;
            }
            uint32_t cp;
            if (!Char(name, &cp)) return false;
            if (font.glyphs.count(cp)) return Fail("glyph '" + name + "' defined twice");
            if (rows.empty()) {
                // Meant for characters without ink. The space itself has to be written as U+0020,
                // as names are split at blanks; with width 3 and spacing 1 it advances by 4.
                if (width < 0) return Fail("a blank glyph needs a width");
                bits.w = width;
                bits.h = font.height;
                bits.on.assign(static_cast<size_t>(width) * font.height, 0);
            } else if (!Rows(rows, at, font.height, &bits)) {
                return false;
            }
            Glyph g;
            g.advance = advance >= 0 ? advance : bits.w + font.spacing;
            g.bits = std::move(bits);
            font.glyphs[cp] = std::move(g);
        }
        return true;
    }
};

// Four bytes per pixel. Colours are passed as 0xRRGGBBAA, and the shift 24 - 8 * k picks red first
// and alpha last.
struct Image {
    int w, h;
    std::vector<uint8_t> rgba;
    Image(int _w, int _h, uint32_t _fill) : w(_w), h(_h), rgba(static_cast<size_t>(_w) * _h * 4) {
        for (size_t i = 0; i < rgba.size(); i += 4)
            for (int k = 0; k < 4; ++k) rgba[i + k] = (_fill >> (24 - 8 * k)) & 0xFF;
    }
    void Set(int _x, int _y, uint32_t _c) {
        // Pixels outside the image are dropped without an error.
        if (_x < 0 || _y < 0 || _x >= w || _y >= h) return;
        for (int k = 0; k < 4; ++k)
            rgba[(static_cast<size_t>(_y) * w + _x) * 4 + k] = (_c >> (24 - 8 * k)) & 0xFF;
    }
};

// Appends one PNG chunk: length, type, data, checksum. The length counts the data alone, whereas
// the checksum covers the type as well, which is why the two are joined in body first.
void Chunk(std::string& _out, const char* _type, const std::string& _data) {
    auto be32 = [&](uint32_t _v) {
        for (int k = 3; k >= 0; --k) _out.push_back(static_cast<char>((_v >> (8 * k)) & 0xFF));
    };
    be32(static_cast<uint32_t>(_data.size()));
    std::string body = std::string(_type, 4) + _data;
    _out += body;
    be32(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

bool WritePng(const std::string& _path, const Image& _img) {
    std::string raw;
    for (int y = 0; y < _img.h; ++y) {
        // Each row starts with its filter byte, so raw holds h * (w * 4 + 1) bytes.
        raw.push_back(0);  // no filter
        raw.append(reinterpret_cast<const char*>(&_img.rgba[static_cast<size_t>(y) * _img.w * 4]),
                   static_cast<size_t>(_img.w) * 4);
    }
    // An upper bound for the buffer. compress2 replaces size with the length really used, and the
    // resize cuts off the rest, which must not end up in IDAT.
    uLongf size = compressBound(raw.size());
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                  raw.size(), 9) != Z_OK)
        return false;
    packed.resize(size);
    std::string ihdr;
    for (uint32_t v : {static_cast<uint32_t>(_img.w), static_cast<uint32_t>(_img.h)})
        for (int k = 3; k >= 0; --k) ihdr.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
    // The length is given because the literal contains zero bytes and would otherwise end at the
    // first one.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA
    std::string png = "\x89PNG\r\n\x1a\n";
    Chunk(png, "IHDR", ihdr);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", "");
    std::ofstream out(_path, std::ios::binary);
    out << png;
    return static_cast<bool>(out);
}

constexpr int kSheetWidth = 256;

// Places glyphs left to right in rows, then draws them. Two passes are needed because the image
// height is known only once the last glyph has its place. _dir must exist, as opening a file does
// not create it.
bool WriteSheet(const Font& _font, const std::string& _dir) {
    struct Place {
        int x, y;
    };
    std::map<uint32_t, Place> places;
    // Starting at 1 and stepping by width + 1 leaves an empty pixel around each glyph, so
    // neighbours never touch.
    int x = 1, y = 1;
    for (const auto& [cp, g] : _font.glyphs) {
        // At 8 wide, a glyph at x 247 still fits, ending with column 255 clear; at x 248 the sum
        // is 257 and it moves to the next row.
        if (x + g.bits.w + 1 > kSheetWidth) x = 1, y += _font.height + 1;
        places[cp] = {x, y};
        x += g.bits.w + 1;
    }
    int h = y + _font.height + 1;
    // Rounds the height up to a power of two. Three rows at font height 12 put y at 27 and h at
    // 40, so the sheet becomes 64 high.
    int sheet_h = 1;
    while (sheet_h < h) sheet_h *= 2;
    Image sheet(kSheetWidth, sheet_h, 0x00000000);
    nlohmann::ordered_json glyphs = nlohmann::ordered_json::object();
    for (const auto& [cp, g] : _font.glyphs) {
        const Place& p = places[cp];
        for (int gy = 0; gy < g.bits.h; ++gy)
            for (int gx = 0; gx < g.bits.w; ++gx)
                if (g.bits.At(gx, gy)) sheet.Set(p.x + gx, p.y + gy, 0xFFFFFFFF);
        // JSON keys are strings, so the code point is written in decimal: U+00E9 is found under
        // "233".
        glyphs[std::to_string(cp)] = {
            {"x", p.x}, {"y", p.y}, {"w", g.bits.w}, {"h", g.bits.h}, {"advance", g.advance}};
    }
    nlohmann::ordered_json doc = {{"height", _font.height}, {"baseline", _font.baseline}, {"glyphs", glyphs}};
    std::ofstream json(_dir + "/pixel.json");
    json << doc.dump(1) << "\n";
    return json && WritePng(_dir + "/pixel.png", sheet);
}

// A few lines of sample text, drawn large, so the letters can be judged by eye.
bool WritePreview(const Font& _font, const std::vector<std::string>& _lines, const std::string& _dir,
                  int _scale) {
    const int kScale = _scale;
    constexpr int kPad = 6;
    // Three pixels of air between lines, before scaling.
    const int line_h = _font.height + 3;
    int width = 0;
    std::vector<std::vector<uint32_t>> text;
    for (const auto& l : _lines) {
        text.push_back(Decode(l));
        int w = 0;
        for (uint32_t cp : text.back()) {
            auto g = _font.glyphs.find(cp);
            // The 6 for an unknown character must match the pen step in the drawing loop, or the
            // image width no longer fits the text.
            w += g != _font.glyphs.end() ? g->second.advance : 6;
        }
        width = std::max(width, w);
    }
    // The padding is counted on both sides, so even an empty text gives an image of 12 by 12
    // unscaled pixels.
    Image img((width + 2 * kPad) * kScale, (static_cast<int>(text.size()) * line_h + 2 * kPad) * kScale,
              0x1C313AFF);
    int missing = 0;
    for (size_t row = 0; row < text.size(); ++row) {
        int pen = kPad, top = kPad + static_cast<int>(row) * line_h;
        for (uint32_t cp : text[row]) {
            auto g = _font.glyphs.find(cp);
            if (g == _font.glyphs.end()) {
                // A filled box of 5 by 7 stands in for a missing glyph, so the gap is visible in
                // the picture. One loop over s covers a scaled pixel: at scale 2, s from 0 to 3
                // gives the offsets (0,0), (1,0), (0,1), (1,1).
                for (int yy = 3; yy < 10; ++yy)
                    for (int xx = 0; xx < 5; ++xx)
                        for (int s = 0; s < kScale * kScale; ++s)
                            img.Set((pen + xx) * kScale + s % kScale, (top + yy) * kScale + s / kScale,
                                    0xE0443CFF);
                std::fprintf(stderr, "font_tool: preview character U+%04X has no glyph\n", cp);
                ++missing;
                pen += 6;
                continue;
            }
            const Bitmap& b = g->second.bits;
            for (int yy = 0; yy < b.h; ++yy)
                for (int xx = 0; xx < b.w; ++xx)
                    if (b.At(xx, yy))
                        for (int s = 0; s < kScale * kScale; ++s)
                            img.Set((pen + xx) * kScale + s % kScale, (top + yy) * kScale + s / kScale,
                                    0xF4EBD0FF);
            pen += g->second.advance;
        }
    }
    // The image is written before missing is looked at, so the boxes can be inspected even though
    // the call reports failure.
    return WritePng(_dir + "/pixel-preview.png", img) && missing == 0;
}

}  // namespace

// Exit code 2 means wrong usage and 1 a failure in reading, parsing or writing. The sheet is
// written before the preview, so its files are already in place when the preview makes the run
// fail.
int main(int _argc, char** _argv) {
    if (_argc != 4 && _argc != 5) {
        std::fprintf(stderr, "usage: font_tool GLYPHS PREVIEW_TEXT OUT_DIR [PREVIEW_SCALE]\n");
        return 2;
    }
    std::ifstream in(_argv[1]);
    if (!in) {
        std::fprintf(stderr, "font_tool: cannot read %s\n", _argv[1]);
        return 1;
    }
    Parser parser;
    if (!parser.Parse(in)) {
        std::fprintf(stderr, "font_tool: %s: %s\n", _argv[1], parser.error.c_str());
        return 1;
    }
    std::vector<std::string> lines;
    // An unreadable preview text is not an error; it just yields no lines. Empty lines in it are
    // skipped.
    std::ifstream preview(_argv[2]);
    for (std::string l; std::getline(preview, l);)
        if (!l.empty()) lines.push_back(l);
    const std::string dir = _argv[3];
    if (!WriteSheet(parser.font, dir)) {
        std::fprintf(stderr, "font_tool: cannot write the sheet into %s\n", dir.c_str());
        return 1;
    }
    // Text that is not a number becomes 0 in atoi and is then raised to 1. Without the argument
    // the scale is 2.
    const int scale = _argc == 5 ? std::clamp(std::atoi(_argv[4]), 1, 16) : 2;
    if (!WritePreview(parser.font, lines, dir, scale)) {
        std::fprintf(stderr, "font_tool: the preview could not be written or lacks glyphs\n");
        return 1;
    }
    return 0;
}
