/*
 * Percent-encodes text and decodes it again, byte by byte, so a multi-byte UTF-8 letter becomes
 * several %XX groups. A space is written as %20 but read from either %20 or "+".
 */
#include "online/url_encode.h"

namespace twd {

std::string UrlEncode(std::string_view _text) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that bytes from 128 up still give table indexes 0 to 15 below.
    for (unsigned char c : _text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

namespace {

int Hex(char _c) {
    if (_c >= '0' && _c <= '9') return _c - '0';
    if (_c >= 'a' && _c <= 'f') return _c - 'a' + 10;
    if (_c >= 'A' && _c <= 'F') return _c - 'A' + 10;
    return -1;
}

}  // namespace

std::string UrlDecode(std::string_view _text) {
    std::string out;
    out.reserve(_text.size());
    for (std::size_t i = 0; i < _text.size(); ++i) {
        const char c = _text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < _text.size() && Hex(_text[i + 1]) >= 0 && Hex(_text[i + 2]) >= 0) {
            // %41 gives 4 * 16 + 1 = 65, an "A"; the loop's own step passes the third character.
            out += static_cast<char>(Hex(_text[i + 1]) * 16 + Hex(_text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace twd
