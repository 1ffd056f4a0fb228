/*
 * Edits RGBA pictures in memory and stores them as PNG files, with zlib doing the compression.
 * Drawing onto an image skips pixels that fall outside it, while cropping, scaling and turning
 * return a new image and leave the source alone. WritePng puts a filter byte before each row,
 * compresses the rows and wraps them in checksummed chunks. ReadPng gathers the chunks, unpacks
 * them and undoes the row filters, accepting only the pixel format that WritePng produces. Both
 * return false on failure.
 */
#include "image.h"

#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace twd::art {

// Replaces target pixels, alpha included, so transparent source pixels erase what was there; Over
// blends instead.
void Image::Blit(const Image& _src, int _x, int _y) {
    for (int y = 0; y < _src.h; ++y)
        for (int x = 0; x < _src.w; ++x)
            if (Inside(_x + x, _y + y)) At(_x + x, _y + y) = _src.At(x, y);
}

void Image::Over(const Image& _src, int _x, int _y) {
    for (int y = 0; y < _src.h; ++y) {
        for (int x = 0; x < _src.w; ++x) {
            if (!Inside(_x + x, _y + y)) continue;
            const Rgba s = _src.At(x, y);
            if (s.a == 0) continue;
            Rgba& d = At(_x + x, _y + y);
            // An opaque source or an empty target needs no mixing, so the source goes in exactly,
            // without rounding.
            if (s.a == 255 || d.a == 0) {
                d = s;
                continue;
            }
            // Colours are not premultiplied, so each is weighted by its alpha and the sum divided
            // by the resulting alpha oa. That is above zero, because sources with alpha 0 were
            // skipped. Red 200 at alpha 128 over an opaque 100 gives 150.
            const float sa = s.a / 255.f, da = d.a / 255.f;
            const float oa = sa + da * (1 - sa);
            auto mix = [&](uint8_t _s, uint8_t _d) {
                return static_cast<uint8_t>((_s * sa + _d * da * (1 - sa)) / oa + 0.5f);
            };
            d = {mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b), static_cast<uint8_t>(oa * 255 + 0.5f)};
        }
    }
}

Image Image::Crop(int _x, int _y, int _w, int _h) const {
    Image out(_w, _h);
    // The result keeps the requested size even where the rectangle leaves the picture; those
    // pixels stay as the new image was created.
    for (int y = 0; y < _h; ++y)
        for (int x = 0; x < _w; ++x)
            if (Inside(_x + x, _y + y)) out.At(x, y) = At(_x + x, _y + y);
    return out;
}

Image Image::Scaled(int _factor) const {
    Image out(w * _factor, h * _factor);
    // Integer division repeats each pixel as a block: with factor 3, output columns 0 to 2 read
    // source column 0.
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) out.At(x, y) = At(x / _factor, y / _factor);
    return out;
}

// Mirroring comes before turning, and the order matters: mirroring in x and then turning once
// equals turning first and then mirroring in y.
Image Image::Transformed(int _quarter_turns_cw, bool _mirror_x, bool _mirror_y) const {
    Image cur = *this;
    if (_mirror_x || _mirror_y) {
        Image m(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) m.At(_mirror_x ? w - 1 - x : x, _mirror_y ? h - 1 - y : y) = At(x, y);
        cur = m;
    }
    // Brings any count, negative ones included, into 0 to 3: -1 becomes three clockwise turns.
    const int turns = ((_quarter_turns_cw % 4) + 4) % 4;
    for (int t = 0; t < turns; ++t) {
        Image r(cur.h, cur.w);
        // Clockwise on screen: the left column becomes the top row.
        for (int y = 0; y < cur.h; ++y)
            for (int x = 0; x < cur.w; ++x) r.At(cur.h - 1 - y, x) = cur.At(x, y);
        cur = r;
    }
    return cur;
}

namespace {

// PNG stores its numbers with the highest byte first, whatever the machine's own order.
void PutU32(std::vector<uint8_t>& _out, uint32_t _v) {
    for (int s = 24; s >= 0; s -= 8) _out.push_back(static_cast<uint8_t>(_v >> s));
}

uint32_t GetU32(const uint8_t* _p) {
    // The bytes are widened to unsigned before shifting, since a plain int could overflow at 24
    // bits.
    return (uint32_t{_p[0]} << 24) | (uint32_t{_p[1]} << 16) | (uint32_t{_p[2]} << 8) | _p[3];
}

// The length counts only the data, while the checksum covers type and data, so start is taken
// after the length has been written. _type must hold at least four characters.
void Chunk(std::vector<uint8_t>& _out, const char* _type, const std::vector<uint8_t>& _data) {
    PutU32(_out, static_cast<uint32_t>(_data.size()));
    const size_t start = _out.size();
    _out.insert(_out.end(), _type, _type + 4);
    _out.insert(_out.end(), _data.begin(), _data.end());
    const uLong crc = crc32(0L, _out.data() + start, static_cast<uInt>(_out.size() - start));
    PutU32(_out, static_cast<uint32_t>(crc));
}

const std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

}  // namespace

bool WritePng(const std::string& _path, const Image& _image) {
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(_image.h) * (_image.w * 4 + 1));
    for (int y = 0; y < _image.h; ++y) {
        // Filter 0 stores the row unchanged.
        raw.push_back(0);
        for (int x = 0; x < _image.w; ++x) {
            const Rgba& p = _image.At(x, y);
            raw.insert(raw.end(), {p.r, p.g, p.b, p.a});
        }
    }
    // compressBound gives the worst case. compress2 then replaces packed_size with the size
    // actually used, and the buffer is cut to it.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
        return false;
    packed.resize(packed_size);

    std::vector<uint8_t> file(kSignature.begin(), kSignature.end());
    std::vector<uint8_t> header;
    PutU32(header, static_cast<uint32_t>(_image.w));
    PutU32(header, static_cast<uint32_t>(_image.h));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
    Chunk(file, "IHDR", header);
    Chunk(file, "IDAT", packed);
    Chunk(file, "IEND", {});
    std::ofstream out(_path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(out);
}

bool ReadPng(const std::string& _path, Image& _image) {
    std::ifstream in(_path, std::ios::binary);
    if (!in) return false;
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < 8 || !std::equal(kSignature.begin(), kSignature.end(), file.begin())) return false;
    size_t pos = 8;
    int w = 0, h = 0;
    std::vector<uint8_t> packed;
    // Twelve bytes are a chunk's length, type and checksum. This condition also keeps the
    // subtraction below from wrapping under zero.
    while (pos + 12 <= file.size()) {
        const uint32_t len = GetU32(&file[pos]);
        if (len > file.size() - pos - 12) return false;
        const std::string type(reinterpret_cast<const char*>(&file[pos + 4]), 4);
        const uint8_t* data = &file[pos + 8];
        if (type == "IHDR") {
            if (len < 13) return false;
            w = static_cast<int>(GetU32(data));
            h = static_cast<int>(GetU32(data + 4));
            if (data[8] != 8 || data[9] != 6 || data[12] != 0) return false;
            // The limit bounds the pixel buffer allocated later, to about 268 million bytes.
            if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return false;
        } else if (type == "IDAT") {
            // One compressed stream may be spread over several IDAT chunks, so the parts are
            // joined before unpacking.
            packed.insert(packed.end(), data, data + len);
        } else if (type == "IEND") {
            break;
        }
        pos += 12 + len;
    }
    // The width is still zero if no header chunk was met.
    if (w == 0) return false;
    const size_t stride = static_cast<size_t>(w) * 4;
    std::vector<uint8_t> raw((stride + 1) * h);
    uLongf raw_size = static_cast<uLongf>(raw.size());
    // The unpacked size must match exactly, or some rows would be missing.
    if (uncompress(raw.data(), &raw_size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
        raw_size != raw.size())
        return false;
    // Failures before this point leave _image untouched; an unknown filter byte further down
    // returns false with the new picture partly filled.
    _image = Image(w, h);
    // The row above the first one counts as zeros.
    std::vector<uint8_t> prev(stride, 0), cur(stride);
    for (int y = 0; y < h; ++y) {
        const uint8_t filter = raw[y * (stride + 1)];
        const uint8_t* line = &raw[y * (stride + 1) + 1];
        for (size_t i = 0; i < stride; ++i) {
            // Four bytes back is the same channel of the pixel to the left: a is left, b above and
            // c above left, with zero beyond the left edge.
            const int a = i >= 4 ? cur[i - 4] : 0, b = prev[i], c = i >= 4 ? prev[i - 4] : 0;
            int pred = 0;
            switch (filter) {
                case 0:
                    pred = 0;
                    break;
                case 1:
                    pred = a;
                    break;
                case 2:
                    pred = b;
                    break;
                case 3:
                    pred = (a + b) / 2;
                    break;
                case 4: {
                    // Picks whichever of the three is closest to a + b - c, with ties going to a,
                    // then b. For a = 10, b = 20, c = 12, p is 18 and the distances are 8, 2 and
                    // 6, so b is used.
                    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                    pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                    break;
                }
                default:
                    return false;
            }
            // The cast keeps the sum modulo 256, as PNG filters require: 200 + 100 gives 44.
            cur[i] = static_cast<uint8_t>(line[i] + pred);
        }
        for (int x = 0; x < w; ++x)
            _image.At(x, y) = {cur[x * 4], cur[x * 4 + 1], cur[x * 4 + 2], cur[x * 4 + 3]};
        // The finished row becomes the row above. The old bytes left in cur do no harm, as each is
        // written before it is read.
        prev.swap(cur);
    }
    return true;
}

}  // namespace twd::art
