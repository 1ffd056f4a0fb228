/*
 * Turns text palettes and sprite grids into RGBA images. LoadPalette and LoadSprites fill the
 * caller's containers one file at a time, ResolveDerived then gives recoloured and mirrored
 * entries the rows of a drawn sprite, and RenderSprite maps palette characters to colours. Derived
 * entries join the list without rows; what they need waits in g_recipes, a file-level map that
 * LoadSprites writes and ResolveDerived reads. So ResolveDerived has to run after the last
 * LoadSprites call and before a derived sprite is rendered. Failures return false and leave the
 * reason in _error.
 */
#include "sprite_source.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace twd::art {

namespace {

std::string Where(const std::string& _file, int _line) {
    return _file + ":" + std::to_string(_line) + ": ";
}

// Stripping '\r' as well lets files with Windows line endings parse the same way. A line of
// nothing but blanks comes back empty.
std::string Trim(const std::string& _s) {
    const size_t a = _s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    const size_t b = _s.find_last_not_of(" \t\r");
    return _s.substr(a, b - a + 1);
}

// Alpha stays 255 when only six digits are given: "ff8000" becomes 255, 128, 0, 255. The digit
// check comes before std::stoul, which would otherwise throw on letters outside the hex range or
// accept a sign. _out is written only on success.
bool ParseHex(const std::string& _hex, Rgba& _out) {
    if (_hex.size() != 6 && _hex.size() != 8) return false;
    unsigned v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < _hex.size() / 2; ++i) {
        const std::string part = _hex.substr(i * 2, 2);
        if (part.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
        v[i] = static_cast<unsigned>(std::stoul(part, nullptr, 16));
    }
    _out = {static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]), static_cast<uint8_t>(v[2]),
            static_cast<uint8_t>(v[3])};
    return true;
}

// "key=value" options after the name; unknown keys are errors so that typos surface.
bool ParseOptions(std::istringstream& _in, TextSprite& _s, std::map<std::string, std::string>& _extra,
                  std::string& _error) {
    std::string word;
    while (_in >> word) {
        const size_t eq = word.find('=');
        if (eq == std::string::npos) {
            // A word without '=' has to be the size, so "16x24" sets w to 16 and h to 24. atoi
            // yields 0 where there are no digits, and the range check after the loop refuses that.
            const size_t x = word.find('x');
            if (x == std::string::npos) {
                _error = "expected WxH or key=value, got '" + word + "'";
                return false;
            }
            _s.w = std::atoi(word.substr(0, x).c_str());
            _s.h = std::atoi(word.substr(x + 1).c_str());
            continue;
        }
        const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
        if (key == "frames") {
            _s.frames = std::atoi(value.c_str());
        } else if (key == "pivot") {
            const size_t comma = value.find(',');
            if (comma == std::string::npos) {
                _error = "pivot needs x,y";
                return false;
            }
            _s.pivot_x = std::atoi(value.substr(0, comma).c_str());
            _s.pivot_y = std::atoi(value.substr(comma + 1).c_str());
            _s.has_pivot = true;
        } else if (key == "from" || key == "map" || key == "frames_from") {
            // These values are only collected here; LoadSprites decides which of them its
            // directive needs.
            _extra[key] = value;
        } else {
            _error = "unknown option '" + key + "'";
            return false;
        }
    }
    // Runs after the last word, so it also covers values left at their defaults of 16x16 and one
    // frame. The upper limits keep a row within 256 * 64 = 16384 characters.
    if (_s.w <= 0 || _s.h <= 0 || _s.frames <= 0 || _s.w > 256 || _s.h > 256 || _s.frames > 64) {
        _error = "bad size or frame count";
        return false;
    }
    return true;
}

// Derived entries keep their recipe until every file has been read.
struct Recipe {
    // kind is the directive word, "recolour" or "mirror", and from names the base sprite. map is
    // used by recolours and may be empty for a mirror.
    std::string kind, from, map;
};
// Keyed by sprite name and kept across LoadSprites calls; a later derived entry with the same name
// replaces the earlier recipe.
std::map<std::string, Recipe> g_recipes;

}  // namespace

// Adds to the palette it is given, so several files can be merged and a character repeated between
// them is still caught. Entries read before an error stay in _palette.
bool LoadPalette(const std::string& _path, Palette& _palette, std::string& _error) {
    std::ifstream in(_path);
    if (!in) {
        _error = "cannot read " + _path;
        return false;
    }
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        const std::string t = Trim(line);
        // '#' starts a comment here, so it cannot be a palette character. LoadSprites treats a
        // leading '#' the same way.
        if (t.empty() || t[0] == '#') continue;
        std::istringstream words(t);
        std::string ch, hex, name;
        words >> ch >> hex >> name;
        Rgba c;
        // The character must be exactly one byte, because sprite rows are later looked up byte by
        // byte.
        if (ch.size() != 1 || !ParseHex(hex, c)) {
            _error = Where(_path, n) + "expected 'C RRGGBB[AA] name'";
            return false;
        }
        if (_palette.colours.count(ch[0])) {
            _error = Where(_path, n) + "character '" + ch + "' defined twice";
            return false;
        }
        _palette.colours[ch[0]] = c;
        _palette.names[ch[0]] = name;
    }
    return true;
}

// Walks the lines with one piece of state, the sprite that is currently collecting rows. The shape
// of the grid is not checked here; RenderSprite compares it with the declared size.
bool LoadSprites(const std::string& _path, std::vector<TextSprite>& _sprites, std::string& _error) {
    std::ifstream in(_path);
    if (!in) {
        _error = "cannot read " + _path;
        return false;
    }
    // Starts over for each file, so a "sheet" line never carries into the next one.
    std::string sheet = "misc";
    std::string line;
    int n = 0;
    // Points into _sprites, and push_back may move the elements. Both branches that push therefore
    // set it again straight afterwards.
    TextSprite* open = nullptr;
    while (std::getline(in, line)) {
        ++n;
        const std::string t = Trim(line);
        // While a sprite is open, a line without spaces is taken as pixels unless it starts a
        // comment or a new sprite or template. Other directives are recognised by the space before
        // their argument.
        if (open && !t.empty() && t[0] != '#' && t.find(' ') == std::string::npos &&
            t.rfind("sprite", 0) != 0 && t.rfind("template", 0) != 0) {
            open->rows.push_back(t);
            continue;
        }
        // A blank or comment line ends the grid, so the frames of one sprite must follow each
        // other without gaps.
        if (t.empty() || t[0] == '#') {
            open = nullptr;
            continue;
        }
        std::istringstream words(t);
        std::string directive;
        words >> directive;
        if (directive == "sheet") {
            words >> sheet;
            open = nullptr;
            continue;
        }
        if (directive != "sprite" && directive != "template" && directive != "recolour" &&
            directive != "mirror") {
            _error = Where(_path, n) + "unknown directive '" + directive + "'";
            return false;
        }
        TextSprite s;
        words >> s.name;
        s.sheet = sheet;
        s.file = _path;
        s.line = n;
        s.is_template = directive == "template";
        std::map<std::string, std::string> extra;
        if (s.name.empty() || !ParseOptions(words, s, extra, _error)) {
            _error = Where(_path, n) + (_error.empty() ? "missing name" : _error);
            return false;
        }
        if (directive == "recolour" || directive == "mirror") {
            // A missing map is not reported here: extra["map"] yields an empty string, which
            // ResolveDerived refuses for a recolour.
            if (!extra.count("from")) {
                _error = Where(_path, n) + directive + " needs from=NAME";
                return false;
            }
            g_recipes[s.name] = {directive, extra["from"], extra["map"]};
            _sprites.push_back(s);
            open = nullptr;
        } else {
            _sprites.push_back(s);
            open = &_sprites.back();
        }
    }
    return true;
}

// Goes through the list in order and fills entries in place. A derived sprite can itself be a base
// if it stands earlier, since it has rows by then; find ignores entries whose rows are still
// empty.
bool ResolveDerived(std::vector<TextSprite>& _sprites, std::string& _error) {
    auto find = [&](const std::string& _name) -> const TextSprite* {
        for (const TextSprite& s : _sprites)
            if (s.name == _name && !s.rows.empty()) return &s;
        return nullptr;
    };
    for (TextSprite& s : _sprites) {
        auto it = g_recipes.find(s.name);
        if (it == g_recipes.end() || !s.rows.empty()) continue;
        const Recipe& r = it->second;
        const TextSprite* base = find(r.from);
        if (!base) {
            _error = Where(s.file, s.line) + "no drawn sprite '" + r.from + "' to derive from";
            return false;
        }
        // The assignment from *base below overwrites the whole entry, so what belongs to the
        // derived sprite is saved first and put back after it. base is never s itself, because s
        // has no rows yet.
        const std::string keep_name = s.name, keep_sheet = s.sheet, keep_file = s.file;
        const int keep_line = s.line;
        const bool own_pivot = s.has_pivot;
        const int px = s.pivot_x, py = s.pivot_y;
        s = *base;
        s.name = keep_name;
        s.sheet = keep_sheet;
        s.file = keep_file;
        s.line = keep_line;
        // A sprite derived from a template is a real one and must not inherit the flag.
        s.is_template = false;
        if (own_pivot) {
            s.pivot_x = px;
            s.pivot_y = py;
        }
        if (r.kind == "recolour") {
            const size_t colon = r.map.find(':');
            // Both halves have equal length when the colon sits exactly in the middle: "ab:cd" has
            // it at 2, and 2 * 2 + 1 is the size 5.
            if (colon == std::string::npos || colon * 2 + 1 != r.map.size()) {
                _error = Where(s.file, s.line) + "map must be FROM:TO with equal lengths";
                return false;
            }
            const std::string from = r.map.substr(0, colon), to = r.map.substr(colon + 1);
            for (std::string& row : s.rows)
                for (char& c : row) {
                    // Each pixel is looked up once by its old character, so a swap such as "ab:ba"
                    // works without one change undoing the other.
                    const size_t k = from.find(c);
                    if (k != std::string::npos) c = to[k];
                }
        } else {
            // Mirror each frame on its own so the frame order stays.
            for (std::string& row : s.rows)
                for (int f = 0; f < s.frames && static_cast<int>(row.size()) >= (f + 1) * s.w; ++f)
                    std::reverse(row.begin() + f * s.w, row.begin() + (f + 1) * s.w);
            // The pivot flips with the frame: at width 16 a base pivot of 5 becomes 11. A pivot
            // written on the mirror entry itself is taken as it is.
            if (!own_pivot) s.pivot_x = s.w - base->pivot_x;
        }
    }
    return true;
}

bool RenderSprite(const TextSprite& _s, const Palette& _palette, Image& _out, std::string& _error) {
    const std::string where = Where(_s.file, _s.line) + _s.name + ": ";
    const int total_w = _s.w * _s.frames;
    // Works on a copy, because stacked frames are rearranged while _s stays as it was read.
    std::vector<std::string> rows = _s.rows;
    // Frames may also be drawn as blocks one under the other.
    if (_s.frames > 1 && static_cast<int>(rows.size()) == _s.h * _s.frames &&
        static_cast<int>(rows[0].size()) == _s.w) {
        // Joins row y of each block into one wide row. Two 16x16 frames drawn as 32 rows of 16
        // characters become 16 rows of 32.
        std::vector<std::string> side(_s.h);
        for (int f = 0; f < _s.frames; ++f)
            for (int y = 0; y < _s.h; ++y) side[y] += rows[f * _s.h + y];
        rows = side;
    }
    // Also stops a derived entry that was never resolved, as it still has zero rows.
    if (static_cast<int>(rows.size()) != _s.h) {
        _error = where + "has " + std::to_string(rows.size()) + " rows, expected " + std::to_string(_s.h);
        return false;
    }
    // _out is replaced before the rows are checked, so after a failure it holds a partly filled
    // image.
    _out = Image(total_w, _s.h);
    for (int y = 0; y < _s.h; ++y) {
        if (static_cast<int>(rows[y].size()) != total_w) {
            _error = where + "row " + std::to_string(y + 1) + " has " + std::to_string(rows[y].size()) +
                     " characters, expected " + std::to_string(total_w);
            return false;
        }
        for (int x = 0; x < total_w; ++x) {
            auto it = _palette.colours.find(rows[y][x]);
            if (it == _palette.colours.end()) {
                _error = where + "character '" + std::string(1, rows[y][x]) + "' is not in the palette";
                return false;
            }
            _out.At(x, y) = it->second;
        }
    }
    return true;
}

}  // namespace twd::art
