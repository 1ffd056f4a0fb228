/*
 * Turns the JSON descriptions of sprite sheets and fonts into lookup tables, and text into placed
 * glyphs. Each Parse first checks the document as a whole, then every entry on its own, so a bad
 * entry costs only itself. FitTo is a second pass for when the image's size is known, and removes
 * entries the image cannot hold. Text goes through DecodeUtf8 and then LayoutText, which asks its
 * caller for advances and so needs no FontIndex.
 */
#include "platform/headless/art_index.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

namespace twd {

namespace {

// With every field at most 16384, x + w stays within 32768 and w * frames within 2^28, so sums of
// accepted values fit an int.
constexpr int kMaxPixels = 1 << 14;

void Note(std::string* _problems, const std::string& _what) {
    if (!_problems) return;
    if (!_problems->empty()) *_problems += "; ";
    *_problems += _what;
}

// A whole number in 0 … kMaxPixels, or nothing.
std::optional<int> Pixels(const nlohmann::json& _obj, const char* _key,
                          std::optional<int> _default = std::nullopt) {
    auto it = _obj.find(_key);
    // The default stands in only for a missing key; a key that is present with a bad value gives
    // nothing even when there is a default.
    if (it == _obj.end()) return _default;
    if (!it->is_number()) return std::nullopt;
    double v = it->get<double>();
    // The range is tested before the cast, since casting a double too big for an int is undefined.
    // Reading as double lets 16.0 pass as 16 while 16.5 is refused.
    if (!(v >= 0 && v <= kMaxPixels) || v != static_cast<int>(v)) return std::nullopt;
    return static_cast<int>(v);
}

}  // namespace

std::optional<SheetIndex> SheetIndex::Parse(const std::string& _json, std::string* _problems) {
    // The last argument turns exceptions off: malformed text comes back as a discarded value
    // instead.
    auto j = nlohmann::json::parse(_json, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Note(_problems, "not a JSON object");
        return std::nullopt;
    }
    SheetIndex out;
    // A missing tile size means 16, but one that is present and wrong rejects the whole sheet.
    auto tile = Pixels(j, "tile", 16);
    if (!tile || *tile <= 0) {
        Note(_problems, "bad \"tile\"");
        return std::nullopt;
    }
    out.tile = *tile;
    auto sprites = j.find("sprites");
    if (sprites == j.end() || !sprites->is_object()) {
        Note(_problems, "no \"sprites\" object");
        return std::nullopt;
    }
    for (auto& [name, s] : sprites->items()) {
        if (!s.is_object() || name.empty()) {
            Note(_problems, "sprite \"" + name + "\" is not an object");
            continue;
        }
        // These four have no default, so a missing one drops the sprite just as a malformed one
        // does.
        auto x = Pixels(s, "x"), y = Pixels(s, "y"), w = Pixels(s, "w"), h = Pixels(s, "h");
        auto frames = Pixels(s, "frames", 1);
        if (!x || !y || !w || !h || !frames || *w == 0 || *h == 0 || *frames == 0) {
            Note(_problems, "sprite \"" + name + "\" has a bad rectangle or frame count");
            continue;
        }
        SpriteInfo info{*x, *y, *w, *h, *frames, 0.0f, 0.0f};
        if (auto p = s.find("pivot"); p != s.end()) {
            if (p->is_array() && p->size() == 2 && (*p)[0].is_number() && (*p)[1].is_number()) {
                info.pivot_x = (*p)[0].get<float>();
                info.pivot_y = (*p)[1].get<float>();
            } else {
                Note(_problems, "sprite \"" + name + "\" has a bad pivot; using its corner");
            }
        }
        out.sprites[name] = info;
    }
    return out;
}

int SheetIndex::FitTo(int _image_w, int _image_h, std::string* _problems) {
    int dropped = 0;
    for (auto it = sprites.begin(); it != sprites.end();) {
        const SpriteInfo& s = it->second;
        // Frames lie side by side, so the strip ends at x + w * frames: x 96, w 16 and 3 frames
        // end at 144, which fits an image 144 wide but not one 143 wide.
        long right = s.x + static_cast<long>(s.w) * s.frames;
        if (right > _image_w || s.y + s.h > _image_h) {
            Note(_problems, "sprite \"" + it->first + "\" reaches outside the sheet");
            // The name is noted before this, because erasing destroys the entry that both s and
            // the iterator refer to.
            it = sprites.erase(it);
            ++dropped;
        } else {
            ++it;
        }
    }
    return dropped;
}

std::optional<FontIndex> FontIndex::Parse(const std::string& _json, std::string* _problems) {
    auto j = nlohmann::json::parse(_json, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Note(_problems, "not a JSON object");
        return std::nullopt;
    }
    FontIndex out;
    auto height = Pixels(j, "height");
    auto glyphs = j.find("glyphs");
    if (!height || *height == 0 || glyphs == j.end() || !glyphs->is_object()) {
        Note(_problems, "needs \"height\" and \"glyphs\"");
        return std::nullopt;
    }
    out.height = *height;
    for (auto& [key, g] : glyphs->items()) {
        unsigned long code = 0;
        // Parsing stops at the first character that is not a digit, so the end must be compared
        // too: "65" gives 65, "65a" stops early and is refused, and an empty key sets the error
        // code.
        auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), code);
        if (ec != std::errc() || end != key.data() + key.size() || code > 0x10FFFF || !g.is_object()) {
            Note(_problems, "glyph \"" + key + "\" is not a code point");
            continue;
        }
        auto x = Pixels(g, "x"), y = Pixels(g, "y"), w = Pixels(g, "w"), h = Pixels(g, "h");
        // Without an advance the pen moves by the glyph's width. Zero widths and heights are
        // accepted here, unlike for sprites, so a blank glyph can consist of an advance alone.
        auto advance = Pixels(g, "advance", w);
        if (!x || !y || !w || !h || !advance) {
            Note(_problems, "glyph " + key + " has a bad rectangle");
            continue;
        }
        out.glyphs[static_cast<char32_t>(code)] = GlyphInfo{*x, *y, *w, *h, *advance};
    }
    return out;
}

int FontIndex::FitTo(int _image_w, int _image_h) {
    int dropped = 0;
    for (auto it = glyphs.begin(); it != glyphs.end();) {
        if (it->second.x + it->second.w > _image_w || it->second.y + it->second.h > _image_h) {
            it = glyphs.erase(it);
            ++dropped;
        } else {
            ++it;
        }
    }
    return dropped;
}

std::u32string DecodeUtf8(const std::string& _text) {
    std::u32string out;
    size_t i = 0, n = _text.size();
    while (i < n) {
        auto b = static_cast<unsigned char>(_text[i]);
        // The high bits of the lead byte give the sequence length. A stray continuation byte, or
        // 0xF8 and above, gives 0.
        int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > n) {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload bits: for C3 A9 it is 0x1F, leaving 3, and the
        // loop then makes 3 << 6 | 0x29 = 0xE9.
        char32_t cp = len == 1 ? b : b & (0x7F >> len);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            auto c = static_cast<unsigned char>(_text[i + k]);
            if ((c & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        // Smallest code point each length may encode, indexed by length. C0 80 decodes to 0, below
        // 0x80, so this overlong form is refused.
        static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!ok || cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out += U'\uFFFD';
            // Only one byte is skipped, so a valid character inside the broken sequence survives:
            // E2 28 A1 gives U+FFFD, "(", U+FFFD.
            ++i;
            continue;
        }
        out += cp;
        i += len;
    }
    return out;
}

// Works in two passes, because a line's start depends on the widest line. The advance function is
// called in both, so it must give the same answer for the same character.
std::vector<PlacedGlyph> LayoutText(const std::u32string& _text,
                                    const std::function<float(char32_t)>& _advance, float _line_height,
                                    int _align, float* _width, float* _height) {
    // One line exists from the start, so empty text still has the height of one line, and a
    // trailing newline adds an empty one.
    std::vector<std::u32string> lines(1);
    for (char32_t c : _text) {
        if (c == U'\n') {
            lines.emplace_back();
        } else if (c != U'\r') {
            lines.back() += c;
        }
    }
    std::vector<float> widths;
    float widest = 0;
    for (auto& line : lines) {
        float w = 0;
        for (char32_t c : line) w += _advance(c);
        widths.push_back(w);
        widest = std::max(widest, w);
    }
    float total_h = _line_height * static_cast<float>(lines.size());
    std::vector<PlacedGlyph> out;
    for (size_t l = 0; l < lines.size(); ++l) {
        // With a widest line of 100, a line of 60 starts at -50 when left, -30 when centred and
        // -10 when right.
        float x = _align < 0 ? -widest * 0.5f : _align > 0 ? widest * 0.5f - widths[l] : -widths[l] * 0.5f;
        float y = -total_h * 0.5f + _line_height * static_cast<float>(l);
        for (char32_t c : lines[l]) {
            out.push_back({c, x, y});
            x += _advance(c);
        }
    }
    if (_width) *_width = widest;
    if (_height) *_height = total_h;
    return out;
}

}  // namespace twd
