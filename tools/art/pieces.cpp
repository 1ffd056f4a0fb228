#include "pieces.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace twd::art {

namespace {

constexpr int kTile = 16;
constexpr float kRound = 5.f;  // radius of rounded outer corners, in source pixels

Rgba Named(const Palette& _palette, const std::string& _name, int _alpha = -1) {
    for (const auto& [ch, name] : _palette.names)
        if (name == _name) {
            Rgba c = _palette.colours.at(ch);
            if (_alpha >= 0) c.a = static_cast<uint8_t>(_alpha);
            return c;
        }
    return {255, 0, 255, 255};  // loud magenta: a missing palette name shows at once
}

// A hash of the pixel folded onto one eighth of the tile, so that textures survive every
// turn and mirror the map applies and still meet at tile borders.
float SymmetricNoise(int _x, int _y, uint32_t _seed) {
    int fx = std::min(_x, kTile - 1 - _x), fy = std::min(_y, kTile - 1 - _y);
    if (fx > fy) std::swap(fx, fy);
    uint32_t h = (static_cast<uint32_t>(fx) * 73856093u) ^ (static_cast<uint32_t>(fy) * 19349663u) ^
                 (_seed * 83492791u);
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (h & 0xffff) / 65535.f;
}

float Noise(int _x, int _y, uint32_t _seed) {
    uint32_t h =
        static_cast<uint32_t>(_x) * 374761393u + static_cast<uint32_t>(_y) * 668265263u + _seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xffff) / 65535.f;
}

// Signed distance in source pixels from the edge of the piece's own kind: positive inside.
// Each quadrant looks only at its two orthogonal neighbours and, when both are of the same
// kind, the diagonal between them — exactly what the piece tables distinguish.
// `_round`: a corner with the other kind on both sides is rounded off. Land and territory
// round theirs; the sea must not, or where two islands touch only at a corner both kinds
// would give that corner away and leave a cross of sand and water there.
float BlobDistance(unsigned _mask, int _x, int _y, bool _round = true) {
    const float cx = _x + 0.5f, cy = _y + 0.5f;
    const bool left = cx < kTile / 2.f, top = cy < kTile / 2.f;
    const float u = left ? cx : kTile - cx, v = top ? cy : kTile - cy;
    const bool a = _mask & (left ? kLeft : kRight);
    const bool b = _mask & (top ? kTop : kBottom);
    const bool c = _mask & (top ? (left ? kTopLeft : kTopRight) : (left ? kBottomLeft : kBottomRight));
    if (a && b) return c ? 99.f : std::hypot(u, v);
    if (a) return v;
    if (b) return u;
    if (_round && u < kRound && v < kRound) return kRound - std::hypot(kRound - u, kRound - v);
    return std::min(u, v);
}

// One colour ramp for the whole coast, read from the land's side: land pieces pass the
// distance, sea pieces its negative, so sand and foam line up across every border.
// Fixed dots folded onto one eighth of the tile: a quiet, even texture that every turn and
// mirror of a piece leaves unchanged.
int TextureDot(int _x, int _y) {
    int fx = std::min(_x, kTile - 1 - _x), fy = std::min(_y, kTile - 1 - _y);
    if (fx > fy) std::swap(fx, fy);
    if (fx == 3 && fy == 3) return 1;
    if (fx == 7 && fy == 7) return 2;
    return 0;
}

Rgba CoastColour(const Palette& _p, float _s, int _x, int _y) {
    const int dot = TextureDot(_x, _y);
    if (_s >= 4.f) {
        if (dot == 1) return Named(_p, "grass-light");
        if (dot == 2) return Named(_p, "grass-dark");
        return Named(_p, "grass");
    }
    if (_s >= 3.f) return Named(_p, "grass-dark");
    if (_s >= 1.f) return Named(_p, "sand-light");
    if (_s >= 0.f) return Named(_p, "sand-wet");
    if (_s >= -1.f) return Named(_p, "foam");
    if (_s >= -3.f) return Named(_p, "shallow-light");
    return Named(_p, "shallow");
}

Image BlobPiece(unsigned _mask, const std::function<Rgba(float, int, int)>& _colour, bool _round = true) {
    Image img(kTile, kTile);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) img.At(x, y) = _colour(BlobDistance(_mask, x, y, _round), x, y);
    return img;
}

float Smooth(float _t) {
    return _t * _t * (3 - 2 * _t);
}

// Fog amount from the four corners (1 = fogged); along a border it depends only on that
// border's two corners, so neighbouring pieces agree.
float FogAmount(unsigned _clear, int _x, int _y) {
    const float tl = (_clear & kTopLeft) ? 0.f : 1.f, tr = (_clear & kTopRight) ? 0.f : 1.f;
    const float br = (_clear & kBottomRight) ? 0.f : 1.f, bl = (_clear & kBottomLeft) ? 0.f : 1.f;
    // Border pixels sit exactly on t = 0 or 1, so the far corners never reach them.
    const float u = Smooth(_x / (kTile - 1.f)), v = Smooth(_y / (kTile - 1.f));
    const float top = tl + (tr - tl) * u, bottom = bl + (br - bl) * u;
    return top + (bottom - top) * v;
}

void Add(std::vector<SheetSprite>& _out, const std::string& _name, Image _img) {
    SheetSprite s;
    s.name = _name;
    s.sheet = "tiles";
    s.image = std::move(_img);
    _out.push_back(std::move(s));
}

}  // namespace

const std::vector<unsigned>& BlobMasks() {
    constexpr unsigned kAll = kTop | kRight | kBottom | kLeft;
    static const std::vector<unsigned> masks = {
        kBottom | kRight | kBottomRight,                           // 0 outer corner, filled
        kBottom | kRight,                                          // 1 outer corner of a thin bend
        kTop | kRight | kBottom | kTopRight | kBottomRight,        // 2 side open to the left
        kTop | kRight | kBottom | kTopRight,                       // 3 side, one inner notch below
        kTop | kRight | kBottom,                                   // 4 side, two notches
        kAll | kTopLeft | kTopRight | kBottomRight | kBottomLeft,  // 5 inside
        kAll | kTopRight | kBottomRight | kBottomLeft,             // 6 one inner corner (top left)
        kAll | kBottomLeft | kBottomRight,                         // 7 two inner corners on top
        kAll | kTopRight | kBottomLeft,                            // 8 two opposite inner corners
        kAll | kBottomLeft,                                        // 9 three inner corners
        kAll,                                                      // 10 four inner corners
        0,                                                         // 11 alone
        kTop | kBottom,                                            // 12 straight strip
        kBottom,                                                   // 13 end of a strip
    };
    return masks;
}

const std::vector<unsigned>& DeepMasks() {
    static const std::vector<unsigned> masks = [] {
        std::vector<unsigned> m = BlobMasks();
        std::swap(m[5], m[13]);
        return m;
    }();
    return masks;
}

const std::vector<unsigned>& FogCorners() {
    static const std::vector<unsigned> corners = {
        0,                                       // 0 full
        kTopLeft,                                // 1 one corner clear
        kTopRight | kBottomRight | kBottomLeft,  // 2 only the top-left corner fogged
        kBottomLeft | kBottomRight,              // 3 the lower side clear
        kTopRight | kBottomLeft,                 // 4 two opposite corners clear
    };
    return corners;
}

const std::vector<unsigned>& RoadSides() {
    static const std::vector<unsigned> sides = {
        kTop | kRight | kBottom | kLeft,  // 0 crossing
        kTop | kBottom,                   // 1 straight
        kTop,                             // 2 end
        kTop | kLeft,                     // 3 bend
        0,                                // 4 alone
        kLeft | kTop | kRight,            // 5 junction
    };
    return sides;
}

unsigned TransformMask(unsigned _m, int _turns, bool _mirror_x, bool _mirror_y) {
    auto swap_bits = [](unsigned _v, unsigned _a, unsigned _b) {
        const bool a = _v & _a, b = _v & _b;
        _v &= ~(_a | _b);
        return _v | (a ? _b : 0) | (b ? _a : 0);
    };
    if (_mirror_x) {
        _m = swap_bits(_m, kLeft, kRight);
        _m = swap_bits(_m, kTopLeft, kTopRight);
        _m = swap_bits(_m, kBottomLeft, kBottomRight);
    }
    if (_mirror_y) {
        _m = swap_bits(_m, kTop, kBottom);
        _m = swap_bits(_m, kTopLeft, kBottomLeft);
        _m = swap_bits(_m, kTopRight, kBottomRight);
    }
    for (int t = 0; t < ((_turns % 4) + 4) % 4; ++t) {
        unsigned r = 0;
        if (_m & kTop) r |= kRight;
        if (_m & kRight) r |= kBottom;
        if (_m & kBottom) r |= kLeft;
        if (_m & kLeft) r |= kTop;
        if (_m & kTopLeft) r |= kTopRight;
        if (_m & kTopRight) r |= kBottomRight;
        if (_m & kBottomRight) r |= kBottomLeft;
        if (_m & kBottomLeft) r |= kTopLeft;
        _m = r;
    }
    return _m;
}

unsigned RelevantBits(unsigned _m) {
    unsigned r = _m & (kTop | kRight | kBottom | kLeft);
    if ((_m & kTop) && (_m & kLeft)) r |= _m & kTopLeft;
    if ((_m & kTop) && (_m & kRight)) r |= _m & kTopRight;
    if ((_m & kBottom) && (_m & kRight)) r |= _m & kBottomRight;
    if ((_m & kBottom) && (_m & kLeft)) r |= _m & kBottomLeft;
    return r;
}

Choice ChooseBlob(const std::vector<unsigned>& _masks, unsigned _mask) {
    const unsigned want = RelevantBits(_mask);
    for (int p = 0; p < static_cast<int>(_masks.size()); ++p)
        for (int mirror = 0; mirror < 2; ++mirror)
            for (int t = 0; t < 4; ++t)
                if (RelevantBits(TransformMask(_masks[p], t, mirror, false)) == want)
                    return {p, t, mirror == 1, false};
    return {};
}

void MakePieces(const Palette& _p, std::vector<SheetSprite>& _out) {
    const auto& blob = BlobMasks();
    for (size_t i = 0; i < blob.size(); ++i)
        Add(_out, "land-" + std::to_string(i),
            BlobPiece(blob[i], [&](float _d, int _x, int _y) { return CoastColour(_p, _d, _x, _y); }));
    for (size_t i = 0; i < blob.size(); ++i)
        Add(_out, "sea-" + std::to_string(i),
            BlobPiece(
                blob[i], [&](float _d, int _x, int _y) { return CoastColour(_p, -_d, _x, _y); }, false));

    // Deep water darkens the sea beneath it and fades out a few pixels before shallow water.
    const auto& deep = DeepMasks();
    for (size_t i = 0; i < deep.size(); ++i)
        Add(_out, "deep-" + std::to_string(i), BlobPiece(deep[i], [&](float _d, int _x, int _y) {
                if (_d < 1.f) return Rgba{};
                if (_d < 2.5f) return Named(_p, "sea-mid", 150);
                if (_d < 4.f) return Named(_p, "deep", 220);
                return Named(_p, TextureDot(_x, _y) == 2 ? "deep-dark" : "deep");
            }));

    // Glints for the animated deep layers: each piece a short crest somewhere inside the tile.
    for (int i = 0; i < 16; ++i) {
        Image img(kTile, kTile);
        const int len = 3 + static_cast<int>(Noise(i, 1, 11) * 3);
        const int x0 = 2 + static_cast<int>(Noise(i, 2, 11) * (kTile - 4 - len));
        const int y0 = 3 + static_cast<int>(Noise(i, 3, 11) * (kTile - 6));
        for (int k = 0; k < len; ++k) {
            const bool end = k == 0 || k == len - 1;
            img.At(x0 + k, y0 + (end ? 1 : 0)) =
                Named(_p, end ? "shallow" : "shallow-light", end ? 120 : 170);
        }
        if (i % 3 == 0) img.At(x0 + len / 2, y0 - 1) = Named(_p, "foam", 110);
        Add(_out, "deep-ani-" + std::to_string(i), img);
    }

    // Tide: a light ripple for sea near the coast, foam curls under land diagonals, rock rings.
    {
        const Rgba foam = Named(_p, "foam", 170), ripple = Named(_p, "shallow-light", 120);
        Image top(kTile, kTile), ring(kTile, kTile), gentle(kTile, kTile), curl(kTile, kTile),
            both(kTile, kTile);
        for (int x = 0; x < kTile; ++x) top.At(x, 1 + (x % 5 == 2 ? 1 : 0)) = foam;
        Image sides = top;
        for (int y = 0; y < kTile; ++y) {
            sides.At(1 + (y % 5 == 2 ? 1 : 0), y) = foam;
            sides.At(kTile - 2 - (y % 5 == 2 ? 1 : 0), y) = foam;
        }
        for (int x : {3, 4, 5, 10, 11, 12}) gentle.At(x, x < 8 ? 6 : 6) = ripple;
        for (int x : {6, 7, 8, 9}) gentle.At(x, 11) = ripple;
        // The curl turns the foam under a shore (rows 1-2, entering on the left) up into a
        // cove's side line (columns 1-2, leaving at the top), so the lines run on unbroken.
        curl = gentle;
        for (int y = 0; y < kTile; ++y)
            for (int x = 0; x < kTile; ++x) {
                const float r = std::hypot(x + 0.5f, y + 0.5f);
                if (r > 1.f && r < 2.3f) curl.At(x, y) = foam;
            }
        both = curl;
        for (int y = 0; y < kTile; ++y)
            for (int x = 0; x < kTile / 2; ++x)
                both.At(kTile - 1 - x, y) = curl.At(x, y).a ? curl.At(x, y) : both.At(kTile - 1 - x, y);
        Add(_out, "tide-0", top);
        Add(_out, "tide-1", sides);
        Add(_out, "tide-2", gentle);
        Add(_out, "tide-3", curl);
        Add(_out, "tide-4", both);
        for (int variant = 0; variant < 2; ++variant) {
            ring = Image(kTile, kTile);
            for (int y = 0; y < kTile; ++y)
                for (int x = 0; x < kTile; ++x) {
                    const float r = std::hypot(x + 0.5f - 8.f, (y + 0.5f - 8.5f) * 1.25f);
                    const float ang = std::atan2(y - 8.f, x - 8.f);
                    const bool gap = std::sin(ang * (3 + variant) + variant) > 0.55f;
                    if (r > 6.f && r < 7.2f && !gap)
                        ring.At(x, y) = foam;
                    else if (r >= 7.2f && r < 8.f && !gap)
                        ring.At(x, y) = ripple;
                }
            Add(_out, "tide-" + std::to_string(5 + variant), ring);
        }
    }

    // Fog is a veil over what was seen; the undiscovered is solid, in the camera's fog colour.
    const auto& corners = FogCorners();
    for (size_t i = 0; i < corners.size(); ++i) {
        Image fog(kTile, kTile), hidden(kTile, kTile);
        for (int y = 0; y < kTile; ++y)
            for (int x = 0; x < kTile; ++x) {
                const float f = FogAmount(corners[i], x, y);
                const int step = static_cast<int>(std::floor(f * 4.f + 0.001f));  // 0 … 4
                static const int fog_alpha[] = {0, 50, 100, 140, 165};
                static const int hidden_alpha[] = {0, 90, 170, 230, 255};
                fog.At(x, y) = Named(_p, "fog-dark", fog_alpha[step]);
                hidden.At(x, y) = Named(_p, "fog", hidden_alpha[step]);
            }
        Add(_out, "fog-" + std::to_string(i), fog);
        Add(_out, "hidden-" + std::to_string(i), hidden);
    }

    // Territory outlines: a light line on the inner side of the border, meant to be tinted.
    for (size_t i = 0; i < blob.size(); ++i)
        Add(_out, "claim-" + std::to_string(i), BlobPiece(blob[i], [&](float _d, int, int) {
                if (_d < 0.f) return Rgba{};
                if (_d < 1.5f) return Named(_p, "tint-white");
                if (_d < 2.5f) return Named(_p, "tint-white", 120);
                return Named(_p, "tint-white", 36);
            }));

    // Roads: a dirt track six pixels wide through the middle of each joined side.
    const auto& sides = RoadSides();
    for (size_t i = 0; i < sides.size(); ++i) {
        auto on_road = [&](int _x, int _y) {
            if (_x < 0 || _y < 0 || _x >= kTile || _y >= kTile) {
                // Beyond the tile the road goes on only through a joined side.
                const unsigned side = _y < 0 ? kTop : _y >= kTile ? kBottom : _x < 0 ? kLeft : kRight;
                return (sides[i] & side) != 0;
            }
            const bool mid_x = _x >= 5 && _x <= 10, mid_y = _y >= 5 && _y <= 10;
            if (sides[i] == 0) return std::hypot(_x + 0.5f - 8.f, _y + 0.5f - 8.f) < 4.6f;
            if (mid_x && mid_y) return true;
            if (mid_x && _y < 8 && (sides[i] & kTop)) return true;
            if (mid_x && _y >= 8 && (sides[i] & kBottom)) return true;
            if (mid_y && _x < 8 && (sides[i] & kLeft)) return true;
            if (mid_y && _x >= 8 && (sides[i] & kRight)) return true;
            return false;
        };
        Image img(kTile, kTile);
        for (int y = 0; y < kTile; ++y)
            for (int x = 0; x < kTile; ++x) {
                if (!on_road(x, y)) continue;
                const bool rim =
                    !on_road(x - 1, y) || !on_road(x + 1, y) || !on_road(x, y - 1) || !on_road(x, y + 1);
                const float n = SymmetricNoise(x, y, 5);
                img.At(x, y) = Named(_p, rim ? "wood" : (n < 0.1f ? "sand-wet" : "sand"));
            }
        Add(_out, "road-" + std::to_string(i), img);
    }

    // The map's frame: a dark band on the outer side (left for the straight piece, left and
    // bottom for the corner), with a thin light line where the playing field begins.
    auto band = [&](int _d) -> Rgba {
        if (_d < 3) return Named(_p, "fog-dark", 235);
        if (_d == 3) return Named(_p, "foam", 110);
        if (_d < 7) return Named(_p, "fog-dark", 70 - (_d - 4) * 20);
        return {};
    };
    Image straight(kTile, kTile), corner(kTile, kTile);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            straight.At(x, y) = band(x);
            const int from_bottom = kTile - 1 - y;
            const Rgba a = band(x), b = band(from_bottom);
            corner.At(x, y) = std::min(x, from_bottom) < 3 ? band(0) : (a.a >= b.a ? a : b);
            if (std::min(x, from_bottom) == 3) corner.At(x, y) = band(3);
        }
    Add(_out, "edge-0", corner);
    Add(_out, "edge-1", straight);
}

}  // namespace twd::art
