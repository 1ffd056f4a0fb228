/*
 * Turns the text fields of a record into numbers and strings. Split cuts the text, then the
 * loaders pick a field by index and hand numbers to the strict parsers, falling back to the
 * caller's default. Nothing here throws for a malformed number or keeps state between calls.
 */
#include "world/record_reader.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace twd {

namespace {

// Strips spaces and tabs only; a trailing carriage return stays and makes a number fail.
std::string_view Trim(std::string_view _s) {
    while (!_s.empty() && (_s.front() == ' ' || _s.front() == '\t')) _s.remove_prefix(1);
    while (!_s.empty() && (_s.back() == ' ' || _s.back() == '\t')) _s.remove_suffix(1);
    return _s;
}

// from_chars takes no "+"; a leading one is accepted as the legacy writers may emit it.
std::string_view SkipPlus(std::string_view _s) {
    // "+5" becomes "5", while "+-5", "++5" and a lone "+" keep their plus and are refused by
    // from_chars.
    if (_s.size() > 1 && _s.front() == '+' && _s[1] != '-' && _s[1] != '+') _s.remove_prefix(1);
    return _s;
}

}  // namespace

namespace RecordReader {

bool ParseInt(std::string_view _text, int& _out) {
    std::string_view s = SkipPlus(Trim(_text));
    if (s.empty()) return false;
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 10);
    // Stopping early counts as failure, so "12a" is not read as 12; a value too large for int sets
    // the error code.
    if (ec != std::errc() || end != s.data() + s.size()) return false;
    _out = v;
    return true;
}

bool ParseFloat(std::string_view _text, float& _out) {
    std::string_view s = SkipPlus(Trim(_text));
    if (s.empty()) return false;
    float v = 0;
    // from_chars ignores the locale: "." is the decimal point everywhere.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // from_chars also reads "inf" and "nan", which are refused here.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return false;
    _out = v;
    return true;
}

int LoadDataInt(const std::vector<std::string>& _fields, size_t _index, int _default) {
    int v = _default;
    if (_index >= _fields.size() || !ParseInt(_fields[_index], v)) return _default;
    return v;
}

float LoadDataFloat(const std::vector<std::string>& _fields, size_t _index, float _default) {
    float v = _default;
    if (_index >= _fields.size() || !ParseFloat(_fields[_index], v)) return _default;
    return v;
}

std::string LoadDataString(const std::vector<std::string>& _fields, size_t _index) {
    return _index < _fields.size() ? _fields[_index] : std::string();
}

// Empty fields are kept so that later indexes do not shift: "a,,b" gives three fields and "a,"
// gives two.
std::vector<std::string> Split(std::string_view _text, char _separator) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t at = _text.find(_separator, start);
        if (at == std::string_view::npos) {
            out.emplace_back(_text.substr(start));
            return out;
        }
        out.emplace_back(_text.substr(start, at - start));
        start = at + 1;
    }
}

}  // namespace RecordReader

}  // namespace twd
