#pragma once
#include <cstdint>

namespace twd {

struct Colour {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    bool operator==(const Colour&) const = default;
};

namespace MyExtensions {
// The colour with its alpha byte replaced; callers pass a fraction × 255.
inline Colour Alpha(Colour _colour, float _alpha) {
    if (!(_alpha >= 0)) _alpha = 0;  // also NaN, which no cast may see
    if (_alpha > 255) _alpha = 255;
    _colour.a = static_cast<uint8_t>(_alpha);
    return _colour;
}
}  // namespace MyExtensions

}  // namespace twd
