/*
 * Answers questions that need text alone: the version set at build time, the language behind a
 * locale, and whether a string is a web address.
 */
#include "platform/device.h"

#include <cctype>

namespace twd {

std::string Device::AppVersion() const {
#ifdef TIDEWOLD_VERSION
    return TIDEWOLD_VERSION;
#else
    return "0";
#endif
}

std::string Device::LanguageName(std::string_view _locale) {
    std::string code;
    for (char ch : _locale) {
        // Region and encoding are cut off, so "pt_BR" is looked up as "pt".
        if (ch == '-' || ch == '_' || ch == '.' || ch == '@') break;
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    // Bokmål and Nynorsk are both written Norwegian for the game.
    if (code == "nb" || code == "nn") code = "no";
    for (auto& [name, lang_code] : kLanguages)
        if (code == lang_code) return std::string(name);
    return "English";
}

bool Device::IsWebAddress(std::string_view _url) {
    auto starts = [&](std::string_view _prefix) {
        if (_url.size() < _prefix.size()) return false;
        // Only the address is lowered, so the prefix must be given in lower case.
        for (size_t i = 0; i < _prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(_url[i])) != _prefix[i]) return false;
        return true;
    };
    size_t rest;
    if (starts("https://")) {
        rest = 8;
    } else if (starts("http://")) {
        rest = 7;
    } else {
        return false;
    }
    for (char ch : _url) {
        auto u = static_cast<unsigned char>(ch);
        // Spaces, control bytes and everything from 0x7f up are refused, so a non-ASCII address
        // passes only in encoded form.
        if (u <= 0x20 || u >= 0x7f || ch == '"' || ch == '\\' || ch == '`' || ch == '<' || ch == '>')
            return false;
    }
    size_t host_end = _url.find_first_of("/?#", rest);
    std::string_view host =
        _url.substr(rest, host_end == std::string_view::npos ? std::string_view::npos : host_end - rest);
    if (host.empty()) return false;
    for (char ch : host) {
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '.' && ch != '-' && ch != ':' &&
            ch != '[' && ch != ']' && ch != '_')
            return false;
    }
    return true;
}

}  // namespace twd
