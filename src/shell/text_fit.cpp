/*
 * Estimates how large a text will be drawn and shrinks or wraps a node's label until it fits its
 * box, without needing a renderer. TextFitBox finds the box from the node's values or a nearby
 * collider, and TextFit then tries ever smaller sizes, wrapping with Wrap and measuring with the
 * shared TextMeasure. The original words and size are kept in the node's own values, so a label
 * can be fitted again and again without shrinking a little more each time.
 */
#include "shell/text_fit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/files.h"
#include "platform/headless/art_index.h"
#include "shell/game_text.h"

namespace twd {

namespace {

// Values are written with a point whatever the locale says.
float ReadFloat(const std::string& _text, float _default) {
    // Only a number at the very start is read and whatever follows it is ignored; empty, malformed
    // or out-of-range text gives the default.
    float v = _default;
    auto r = std::from_chars(_text.data(), _text.data() + _text.size(), v);
    return r.ec == std::errc() ? v : _default;
}

// The half-width range lies above 0x2E80, so it has to be ruled out before the general test:
// U+30A2 is wide, U+FF71 is not.
bool Wide(char32_t _c) {
    // Full-width forms and the CJK blocks take a whole cell; half-width katakana half of one.
    if (_c >= 0xFF61 && _c <= 0xFF9F) return false;
    return _c >= 0x2E80;
}

// Writes UTF-8, the reverse of DecodeUtf8, with the lead byte giving the length and six bits in
// each byte after it. U+00E9 becomes C3 A9, and U+65E5 becomes E6 97 A5.
std::string Encode(const std::u32string& _s) {
    std::string out;
    for (char32_t c : _s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Greedy wrap by measured width: words (Latin) or characters (Japanese) joined while they fit.
std::u32string Wrap(const std::u32string& _text, const TextMeasure& _m, bool _japanese, float _max_px) {
    std::u32string out, line;
    float line_w = 0;
    auto flush = [&] {
        if (!out.empty()) out += U'\n';
        out += line;
        line.clear();
        line_w = 0;
    };
    std::u32string paragraph;
    auto lay = [&](const std::u32string& _para) {
        std::vector<std::u32string> pieces;
        if (_japanese) {
            for (char32_t c : _para) pieces.push_back(std::u32string(1, c));
        } else {
            std::u32string word;
            for (char32_t c : _para) {
                if (c == U' ') {
                    pieces.push_back(word);
                    word.clear();
                } else {
                    // Two blanks in a row push an empty word between them, so the joining below
                    // puts both blanks back.
                    word += c;
                }
            }
            pieces.push_back(word);
        }
        const std::u32string sep = _japanese ? U"" : U" ";
        for (auto& p : pieces) {
            float w = 0;
            for (char32_t c : p) w += _m.Advance(c, _japanese);
            float sep_w = line.empty() ? 0 : (_japanese ? 0 : _m.Advance(U' ', false));
            // A piece wider than the limit still gets a line of its own, uncut, because an empty
            // line is never flushed here. With 6-pixel glyphs and a limit of 40, "big castle"
            // needs 18 + 6 + 36 = 60 and breaks after "big".
            if (!line.empty() && line_w + sep_w + w > _max_px) flush();
            if (!line.empty()) {
                line += sep;
                line_w += sep_w;
            }
            line += p;
            line_w += w;
        }
        flush();
    };
    for (char32_t c : _text) {
        if (c == U'\n') {
            lay(paragraph);
            paragraph.clear();
        } else {
            paragraph += c;
        }
    }
    lay(paragraph);
    return out;
}

}  // namespace

TextMeasure::TextMeasure() {
    if (auto text = Files::ReadText(Files::GeneratedPath("fonts/pixel.json"))) {
        if (auto font = FontIndex::Parse(*text)) {
            pixel_height_ = font->height > 0 ? font->height : 12;
            for (auto& [code, g] : font->glyphs) advances_.push_back({code, g.advance});
        }
    }
    // Advance searches this list by halves, so it must be sorted. Without a readable font index
    // the list stays empty and the height stays 12.
    std::sort(advances_.begin(), advances_.end());
}

const TextMeasure& TextMeasure::Shared() {
    static const TextMeasure m;
    return m;
}

float TextMeasure::Advance(char32_t _c, bool _japanese) const {
    if (_japanese) return Wide(_c) ? 16.0f : 8.0f;
    // Pairs compare by code point first, so pairing the code with 0 lands on the glyph's entry
    // whatever its advance, as long as that is not negative.
    auto it = std::lower_bound(advances_.begin(), advances_.end(), std::make_pair(_c, 0));
    if (it != advances_.end() && it->first == _c) return static_cast<float>(it->second);
    // Not in the pixel font: the renderer draws it from the Japanese font.
    if (!advances_.empty()) return Wide(_c) ? 16.0f : 8.0f;
    return 6.0f;
}

Vec2 TextMeasure::Size(const std::string& _text, float _size, bool _japanese, float _line_spacing) const {
    float width = 0, height = 0;
    LayoutText(
        DecodeUtf8(_text), [&](char32_t _c) { return Advance(_c, _japanese); },
        LineHeight(_japanese) * _line_spacing, 0, &width, &height);
    // Font pixels become units here: 48 pixels at size 0.5 are 48 × 0.5 / 16 = 1.5 units.
    float k = _size / 16.0f;
    return {width * k, height * k};
}

bool TextFit(Node& _node, float _width, float _height, float _min_size) {
    if (!_node.has_text || _node.text.value.empty() || _width <= 0 || _height <= 0) return true;
    const TextMeasure& m = TextMeasure::Shared();
    const bool japanese = _node.text.font == GameText::kFontJapanese;
    // Lines broken by an earlier fit are joined again; breaks written in the text stay.
    // A text fitted before and not changed since starts again from its own words and size.
    std::string design = _node.text.value;
    float size = _node.text.size;
    if (auto shown = _node.values.find("fit_shown"); shown != _node.values.end() && shown->second == design) {
        design = _node.values["fit_text"];
        size = ReadFloat(_node.values["fit_size"], size);
    }
    const float design_size = size;
    std::u32string text = DecodeUtf8(design);
    // The lower bound keeps a node scaled to zero from causing a division by zero below.
    float sx = std::max(1e-4f, std::abs(_node.scale.x)), sy = std::max(1e-4f, std::abs(_node.scale.y));
    bool fits = false;
    std::string shown = design;
    for (; size >= _min_size; size *= 0.92f) {
        float k = size / 16.0f;
        // The limit in font pixels grows as the size falls, so each try wraps afresh. A width of 4
        // at scale 1 and size 0.8 gives 80 pixels, and the next size, 0.736, gives about 87.
        float max_px = _width / sx / k;
        // Wrap only where the text is too wide; one line is always preferred.
        shown = Encode(Wrap(text, m, japanese, max_px));
        Vec2 s = m.Size(shown, size, japanese, _node.text.line_spacing);
        if (s.x * sx <= _width + 1e-4f && s.y * sy <= _height + 1e-4f) {
            fits = true;
            break;
        }
    }
    // The loop ends one step below the minimum, so the last step is undone: 0.25, 0.23, 0.2116,
    // then 0.1947 fails the 0.2 limit and 0.2116 is kept, which matches the wrapping in `shown`.
    if (!fits) size = std::max(size / 0.92f, _min_size);
    _node.text.size = size;
    _node.text.value = shown;
    _node.values["fit_text"] = design;
    _node.values["fit_shown"] = shown;
    char buf[32];
    // to_chars writes the shortest text that reads back as the same float, so repeated fits start
    // from exactly the same size.
    auto end = std::to_chars(buf, buf + sizeof buf, design_size).ptr;
    _node.values["fit_size"] = std::string(buf, end);
    return fits;
}

bool TextFitBox(const Node& _node, float* _width, float* _height) {
    auto w = _node.values.find("fit_width"), h = _node.values.find("fit_height");
    if (w != _node.values.end() && h != _node.values.end()) {
        *_width = ReadFloat(w->second, 0);
        *_height = ReadFloat(h->second, 0);
        return true;
    }
    const Node* n = &_node;
    // Looks at the node itself, its parent and its grandparent. The first enabled collider
    // decides, even when the margins leave no room and the answer is false.
    for (int up = 0; n && up <= 2; ++up, n = n->parent()) {
        if (!n->collider.enabled) continue;
        // Room inside the button's edge; the label sits at the collider's centre.
        *_width = std::abs(n->collider.width * n->scale.x) - 0.4f;
        *_height = std::abs(n->collider.height * n->scale.y) - 0.2f;
        // A width the layout gives wins over the button's.
        if (w != _node.values.end()) *_width = ReadFloat(w->second, *_width);
        return *_width > 0 && *_height > 0;
    }
    // A width alone: room for one line at the label's designed size, in either font.
    if (w != _node.values.end()) {
        // The designed size is used because text.size may already be shrunk, and a height taken
        // from that would get smaller with each fit. Size 0.8 gives 1.28, enough for a 24-pixel
        // Japanese line (1.2) at line spacing 1.
        auto designed = _node.values.find("fit_size");
        const float size =
            designed != _node.values.end() ? ReadFloat(designed->second, _node.text.size) : _node.text.size;
        *_width = ReadFloat(w->second, 0);
        *_height = size * 1.6f;
        return *_width > 0;
    }
    return false;
}

}  // namespace twd
