/*
 * Converts Engine.IO packets to and from their wire forms, with the base64 and UTF-8 routines
 * those forms need. `DecodeText` and `EncodeText` handle one text frame, a type digit followed by
 * the data. The payload functions build on them for bodies of several packets and switch to base64
 * for packets of bytes. The decoders that can refuse input return false, and the packet decoders
 * among them also pass a reason out through `_error`.
 */
#include "online/engineio_packet.h"

#include <array>

namespace twd::EngineIo {

namespace {

// Returns false so that a caller can set the reason and refuse in one statement; a null `_error`
// just drops the reason.
bool Fail(std::string* _error, const char* _reason) {
    if (_error) *_error = _reason;
    return false;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverse of `kAlphabet`, built at compile time: 'A' gives 0, '/' gives 63, and a byte outside the
// alphabet gives -1. '=' is outside it as well, so `Base64Decode` has to test for padding before
// it looks here.
constexpr std::array<std::int8_t, 256> DecodeTable() {
    std::array<std::int8_t, 256> table{};
    for (auto& v : table) v = -1;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}
constexpr auto kDecode = DecodeTable();

}  // namespace

// "4hello" becomes a Message with the data "hello", and "2" alone a Ping with no data. `_out` is
// written only once both checks have passed.
bool DecodeText(std::string_view _frame, EngineIoPacket& _out, std::string* _error) {
    if (_frame.empty()) return Fail(_error, "empty packet");
    const char type = _frame[0];
    if (type < '0' || type > '6') return Fail(_error, "unknown packet type");
    _out.type = static_cast<EngineIoType>(type - '0');
    _out.binary = false;
    _out.data.assign(_frame.substr(1));
    return true;
}

EngineIoPacket DecodeBinary(std::string_view _frame) {
    return EngineIoPacket::Bytes(std::string(_frame));
}

std::string EncodeText(const EngineIoPacket& _packet) {
    std::string out;
    out.reserve(_packet.data.size() + 1);
    // The digit is the enum's numeric value, so the order of `EngineIoType` is part of the wire
    // format.
    out += static_cast<char>('0' + static_cast<int>(_packet.type));
    out += _packet.data;
    return out;
}

// The body is cut at each separator and the pieces are decoded in order. When a later piece is
// refused, `_out` still holds the packets before it, so callers must go by the result and not by
// the list.
bool DecodePayload(std::string_view _body, std::vector<EngineIoPacket>& _out, std::string* _error,
                   std::size_t _max_packets) {
    _out.clear();
    if (_body.empty()) return Fail(_error, "empty payload");
    if (!IsValidUtf8(_body)) return Fail(_error, "payload is not UTF-8 text");
    std::size_t start = 0;
    while (true) {
        // A leading, doubled or trailing separator leaves an empty piece, which `DecodeText`
        // refuses as an empty packet.
        const std::size_t end = _body.find(kRecordSeparator, start);
        const std::string_view piece =
            _body.substr(start, end == std::string_view::npos ? _body.npos : end - start);
        // Tested before the piece is decoded, so exactly `_max_packets` pieces pass and the next
        // one fails.
        if (_out.size() == _max_packets) return Fail(_error, "too many packets in one payload");
        EngineIoPacket packet;
        // The "b" form carries no type digit, as only messages hold bytes. A lone "b" is a message
        // of zero bytes.
        if (!piece.empty() && piece[0] == 'b') {
            packet.type = EngineIoType::Message;
            packet.binary = true;
            if (!Base64Decode(piece.substr(1), packet.data)) return Fail(_error, "invalid base64 in payload");
        } else if (!DecodeText(piece, packet, _error)) {
            return false;
        }
        _out.push_back(std::move(packet));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return true;
}

// No packets give an empty string, which `DecodePayload` would refuse, so callers need at least
// one.
std::string EncodePayload(std::span<const EngineIoPacket> _packets) {
    std::string out;
    for (std::size_t i = 0; i < _packets.size(); ++i) {
        if (i > 0) out += kRecordSeparator;
        if (_packets[i].binary) {
            out += 'b';
            out += Base64Encode(_packets[i].data);
        } else {
            out += EncodeText(_packets[i]);
        }
    }
    return out;
}

std::string Base64Encode(std::string_view _bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((_bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    auto byte = [&](std::size_t _k) { return static_cast<unsigned char>(_bytes[_k]); };
    for (; i + 3 <= _bytes.size(); i += 3) {
        // Three bytes form 24 bits, read back as four 6-bit indexes: "Man" gives 19, 22, 5 and 46,
        // hence "TWFu".
        const unsigned v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += kAlphabet[v & 63];
    }
    const std::size_t rest = _bytes.size() - i;
    // One or two bytes left over are padded with zero bits, and '=' fills the group to four
    // characters: "M" becomes "TQ==".
    if (rest == 1) {
        const unsigned v = byte(i) << 16;
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += "==";
    } else if (rest == 2) {
        const unsigned v = byte(i) << 16 | byte(i + 1) << 8;
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += '=';
    }
    return out;
}

// Empty text decodes to empty bytes and succeeds. After a refusal `_out` may hold the bytes of
// earlier groups.
bool Base64Decode(std::string_view _text, std::string& _out) {
    _out.clear();
    if (_text.size() % 4 != 0) return false;
    _out.reserve(_text.size() / 4 * 3);
    for (std::size_t i = 0; i < _text.size(); i += 4) {
        const bool last = i + 4 == _text.size();
        int pad = 0;
        unsigned v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = _text[i + k];
            if (c == '=') {
                // Padding only closes the last group, and only its last one or two places.
                if (!last || k < 2) return false;
                ++pad;
                // The shift keeps the group 24 bits wide, so the bytes sit at the same places with
                // or without padding.
                v <<= 6;
                continue;
            }
            // A character after '=' is refused, as in "TQ=A".
            if (pad > 0) return false;
            const int d = kDecode[static_cast<unsigned char>(c)];
            if (d < 0) return false;
            v = v << 6 | static_cast<unsigned>(d);
        }
        _out += static_cast<char>(v >> 16 & 0xff);
        // Each '=' takes one byte off the group: "TQ==" yields one byte and "TWE=" two.
        if (pad < 2) _out += static_cast<char>(v >> 8 & 0xff);
        if (pad < 1) _out += static_cast<char>(v & 0xff);
    }
    return true;
}

// The lead byte gives the sequence length and the top bits of the code point, and each following
// byte adds six bits. A stray continuation byte matches no lead pattern and is refused. Empty text
// is valid.
bool IsValidUtf8(std::string_view _text) {
    std::size_t i = 0;
    const std::size_t n = _text.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(_text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        std::uint32_t cp = 0;
        if ((c & 0xe0) == 0xc0) {
            len = 2;
            cp = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            len = 3;
            cp = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // Must come before the loop below, which would otherwise read past the end of a sequence
        // that is cut short.
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(_text[i + k]);
            if ((cc & 0xc0) != 0x80) return false;
            cp = cp << 6 | (cc & 0x3f);
        }
        // Overlong forms, surrogates and values past the last code point are not UTF-8.
        static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        // `kMin` is indexed by sequence length. The bytes C0 80 give 0, under the 0x80 that two
        // bytes require, and ED A0 80 gives the surrogate 0xD800.
        if (cp < kMin[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
        i += len;
    }
    return true;
}

}  // namespace twd::EngineIo
