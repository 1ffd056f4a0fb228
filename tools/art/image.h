#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace twd::art {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};

// Row 0 is the top row, as in the PNG file; the world has y upwards, so callers that think in
// world terms flip once at the edge.
struct Image {
    int w = 0, h = 0;
    std::vector<Rgba> px;

    Image() = default;
    Image(int _w, int _h, Rgba _fill = {}) : w(_w), h(_h), px(static_cast<size_t>(_w) * _h, _fill) {}
    Rgba& At(int _x, int _y) { return px[static_cast<size_t>(_y) * w + _x]; }
    const Rgba& At(int _x, int _y) const { return px[static_cast<size_t>(_y) * w + _x]; }
    bool Inside(int _x, int _y) const { return _x >= 0 && _y >= 0 && _x < w && _y < h; }

    void Blit(const Image& _src, int _x, int _y);
    // Source-over compositing, for layering details onto a base.
    void Over(const Image& _src, int _x, int _y);
    Image Crop(int _x, int _y, int _w, int _h) const;
    Image Scaled(int _factor) const;
    // Quarter turns clockwise as seen on screen, and mirrors; mirrors apply before the turn.
    Image Transformed(int _quarter_turns_cw, bool _mirror_x, bool _mirror_y) const;
};

bool WritePng(const std::string& _path, const Image& _image);
// Reads the 8-bit RGBA, non-interlaced files WritePng makes; false for anything else.
bool ReadPng(const std::string& _path, Image& _image);

}  // namespace twd::art
