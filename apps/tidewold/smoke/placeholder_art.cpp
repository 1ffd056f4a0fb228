// Writes a tiny placeholder sheet ("sea-0", "land-0", "deep-0" and a "dot-0" marker with a
// see-through border) for the window smoke and render tests, so they can see something drawn before the real
// art is built. Test use only.
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Standard CRC-32 as PNG needs it. The table is built once, on the first call. Inverting on entry
// and on exit lets an earlier result be passed as _crc to carry on over more bytes.
uint32_t Crc(const uint8_t* _p, size_t _n, uint32_t _crc = 0) {
    static std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    _crc = ~_crc;
    for (size_t i = 0; i < _n; ++i) _crc = table[(_crc ^ _p[i]) & 0xFF] ^ (_crc >> 8);
    return ~_crc;
}

// Most significant byte first, as PNG wants its integers: 64 goes out as 00 00 00 40.
void Be32(std::vector<uint8_t>& _out, uint32_t _v) {
    for (int s = 24; s >= 0; s -= 8) _out.push_back(static_cast<uint8_t>(_v >> s));
}

// The length counts the data alone but the CRC covers type and data, so the two are joined in body
// first. _type must have at least four characters.
void Chunk(std::vector<uint8_t>& _png, const char* _type, const std::vector<uint8_t>& _data) {
    Be32(_png, static_cast<uint32_t>(_data.size()));
    std::vector<uint8_t> body(_type, _type + 4);
    body.insert(body.end(), _data.begin(), _data.end());
    _png.insert(_png.end(), body.begin(), body.end());
    Be32(_png, Crc(body.data(), body.size()));
}

// RGBA pixels to a PNG with stored (uncompressed) deflate blocks: small images only.
std::vector<uint8_t> Png(int _w, int _h, const std::vector<uint8_t>& _rgba) {
    std::vector<uint8_t> raw;
    for (int y = 0; y < _h; ++y) {
        // Each row starts with its filter type; 0 means the bytes follow unchanged. A 64 × 16
        // sheet gives 16 × 257 = 4112 raw bytes.
        raw.push_back(0);
        raw.insert(raw.end(), _rgba.begin() + y * _w * 4, _rgba.begin() + (y + 1) * _w * 4);
    }
    std::vector<uint8_t> z{0x78, 0x01};
    // The off == 0 test lets empty input still emit one final block; the break on n == 0 then ends
    // a loop that off could not.
    for (size_t off = 0; off < raw.size() || off == 0;) {
        // A stored block holds its length in 16 bits, hence the cap; longer input runs over
        // several blocks.
        size_t n = std::min<size_t>(65535, raw.size() - off);
        z.push_back(off + n == raw.size() ? 1 : 0);
        // Length, then its complement, both low byte first, unlike Be32: 4112 is 0x1010 and gives
        // 10 10 EF EF.
        z.push_back(n & 0xFF), z.push_back(n >> 8), z.push_back(~n & 0xFF), z.push_back((~n >> 8) & 0xFF);
        z.insert(z.end(), raw.begin() + off, raw.begin() + off + n);
        off += n;
        if (n == 0) break;
    }
    uint32_t a = 1, b = 0;
    // Adler-32 runs over the raw bytes, not the deflate blocks, and b must add the a just updated.
    for (uint8_t c : raw) a = (a + c) % 65521, b = (b + a) % 65521;
    Be32(z, (b << 16) | a);
    std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    Be32(ihdr, _w), Be32(ihdr, _h);
    // Eight bits per channel, colour type 6 (RGBA), then default compression and filtering, no
    // interlacing.
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    Chunk(png, "IHDR", ihdr);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    return png;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: placeholder-art GENERATED_DIR\n", stderr);
        return 2;
    }
    namespace fs = std::filesystem;
    fs::path dir = fs::path(argv[1]) / "sheets";
    std::error_code ec;
    fs::create_directories(dir, ec);
    const int w = 64, h = 16;
    // Starts all zero, so whatever the loops leave unpainted in the fourth cell stays see-through.
    std::vector<uint8_t> px(w * h * 4);
    struct Look {
        uint8_t base[3], mark[3];
    } looks[3] = {
        {{96, 190, 235}, {170, 230, 255}}, {{150, 200, 90}, {90, 150, 60}}, {{40, 110, 170}, {30, 80, 140}}};
    for (int t = 0; t < 3; ++t) {
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                bool edge = x == 0 || y == 0;
                // With the marked left and top edges, the unequal factors 7 and 3 make a turned or
                // mirrored tile differ from the plain one, which the transform test needs. In
                // land-0, x = 1, y = 1 gives 11, so it is marked.
                bool dot = (x * 7 + y * 3 + t) % 11 == 0;
                const uint8_t* c = (edge || dot) ? looks[t].mark : looks[t].base;
                uint8_t* p = &px[(y * w + t * 16 + x) * 4];
                p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
            }
        }
    }
    // Columns and rows 6 to 9 surround the pivot (8, 8), reaching from 2 before it to 1 past it.
    for (int y = 6; y < 10; ++y) {
        for (int x = 6; x < 10; ++x) {
            uint8_t* p = &px[(y * w + 48 + x) * 4];
            p[0] = 220, p[1] = 40, p[2] = 40, p[3] = 255;
        }
    }
    auto png = Png(w, h, px);
    std::ofstream(dir / "placeholder.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), png.size());
    // These rectangles repeat the offsets painted above (t * 16, and 48 for the dot), so change
    // both together.
    std::ofstream(dir / "placeholder.json")
        << R"({"tile": 16, "sprites": {)"
        << R"("sea-0": {"x": 0, "y": 0, "w": 16, "h": 16, "frames": 1, "pivot": [0, 0]},)"
        << R"("land-0": {"x": 16, "y": 0, "w": 16, "h": 16, "frames": 1, "pivot": [0, 0]},)"
        << R"("deep-0": {"x": 32, "y": 0, "w": 16, "h": 16, "frames": 1, "pivot": [0, 0]},)"
        << R"("dot-0": {"x": 48, "y": 0, "w": 16, "h": 16, "pivot": [8, 8]}}})"
        << "\n";
    // A two-glyph pixel font: "A" a solid 5 × 12 block, "?" a hollow one.
    fs::path fonts = fs::path(argv[1]) / "fonts";
    fs::create_directories(fonts, ec);
    const int fw = 12, fh = 12;
    std::vector<uint8_t> fpx(fw * fh * 4, 0);
    for (int y = 0; y < fh; ++y) {
        // Five columns out of each six are drawn; the sixth stays clear between glyphs.
        for (int x = 0; x < 5; ++x) {
            fpx[(y * fw + x) * 4 + 0] = fpx[(y * fw + x) * 4 + 1] = fpx[(y * fw + x) * 4 + 2] = 255;
            fpx[(y * fw + x) * 4 + 3] = 255;
            bool rim = x == 0 || x == 4 || y == 0 || y == fh - 1;
            if (rim) fpx[(y * fw + 6 + x) * 4 + 0] = fpx[(y * fw + 6 + x) * 4 + 3] = 255;
        }
    }
    auto font_png = Png(fw, fh, fpx);
    std::ofstream(fonts / "pixel.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(font_png.data()), font_png.size());
    // Keys are character codes, 65 for "A" and 63 for "?". An advance of 6 is the 5-pixel glyph
    // plus a 1-pixel gap.
    std::ofstream(fonts / "pixel.json") << R"({"height": 12, "glyphs": {)"
                                        << R"("65": {"x": 0, "y": 0, "w": 5, "h": 12, "advance": 6},)"
                                        << R"("63": {"x": 6, "y": 0, "w": 5, "h": 12, "advance": 6}}})"
                                        << "\n";
    return fs::exists(dir / "placeholder.png") && fs::exists(fonts / "pixel.png") ? 0 : 1;
}
