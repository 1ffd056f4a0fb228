#include "online/url_encode.h"

namespace twd {

std::string UrlEncode(std::string_view _text) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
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

}  // namespace twd
