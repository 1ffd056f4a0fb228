#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/scene.h"

namespace twd {

// How large a text is drawn, without a renderer: the pixel font's advances (read from the
// generated font index) for Latin scripts, the Japanese font's fixed cells otherwise. Sizes
// are in the units the text is placed in (a text of size 1 is 16 font pixels to the unit).
class TextMeasure {
public:
    // Reads generated/fonts/pixel.json once; without it every glyph counts as 6 pixels.
    static const TextMeasure& Shared();

    float Advance(char32_t _c, bool _japanese) const;
    float LineHeight(bool _japanese) const { return _japanese ? 24.0f : static_cast<float>(pixel_height_); }
    // Width and height of the whole text (lines broken at "\n").
    Vec2 Size(const std::string& _text, float _size, bool _japanese, float _line_spacing) const;

private:
    TextMeasure();
    int pixel_height_ = 12;
    std::vector<std::pair<char32_t, int>> advances_;  // sorted by code point
};

// Fits a node's text into a box `_width` × `_height` (its own units, before the node's scale):
// wraps at blanks (between any two characters in Japanese) and shrinks the size until it fits,
// but never below `_min_size`. Returns whether it fits.
bool TextFit(Node& _node, float _width, float _height, float _min_size = 0.2f);

// The box a text fits in: its values "fit_width"/"fit_height", else the collider of the
// nearest ancestor within two levels (a button) less a margin. False when it has none.
bool TextFitBox(const Node& _node, float* _width, float* _height);

}  // namespace twd
