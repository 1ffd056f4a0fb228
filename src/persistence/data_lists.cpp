/*
 * Writes and reads short text elements whose fields are separated by colons: tiles, items, techs,
 * players, castles and knights. `Split` cuts an element into views of the caller's text, and each
 * parser converts them by position. The strict parsers answer nullopt and give a reason at the
 * first bad required field, while `ParseLegacyPlayer` puts a default in place of a number it
 * cannot use. No state is kept between calls.
 */
#include "persistence/data_lists.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "persistence/document.h"

namespace twd::DataLists {

namespace {

// Searched in both directions, so features and codes must each stay unique. A changed code would
// no longer be recognized in elements written before.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kFeatureCodes{{
    {"wood", "w"},
    {"stone", "s"},
    {"grass", "g"},
    {"long-grass", "l"},
    {"rock", "r"},
    {"farm", "f"},
    {"village", "v"},
    {"stronghold", "sh"},
}};

// Plain decimal integer with an optional "-", nothing else around it.
std::optional<int> Int(std::string_view _field) {
    if (_field.empty() || _field.front() == '+') return std::nullopt;
    int value = 0;
    auto [end, ec] = std::from_chars(_field.data(), _field.data() + _field.size(), value);
    // `from_chars` stops at the first character it cannot use, so the end is compared too: "12a"
    // would otherwise pass as 12. A number too large for an int sets `ec`.
    if (ec != std::errc() || end != _field.data() + _field.size()) return std::nullopt;
    return value;
}

// Invariant real: optional "-", "." decimal point, optional exponent; finite only.
std::optional<float> Float(std::string_view _field) {
    if (_field.empty() || _field.front() == '+') return std::nullopt;
    float value = 0;
    auto [end, ec] = std::from_chars(_field.data(), _field.data() + _field.size(), value);
    // `from_chars` also reads "inf" and "nan", hence the finite check.
    if (ec != std::errc() || end != _field.data() + _field.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Returns false in all cases, so a caller can give the reason and fail in one statement. `_error`
// may be null.
bool Fail(std::string* _error, std::string _why) {
    if (_error) *_error = std::move(_why);
    return false;
}

struct Range {
    int lo, hi;
};
// The same bounds the document reader holds its record fields to.
constexpr Range kInt{-Document::kIntLimit, Document::kIntLimit};
constexpr Range kCoord{-Document::kCoordLimit, Document::kCoordLimit};
constexpr Range kHealth{0, Document::kMaxHealth};

// Reads field `_index` strictly into `_out`, naming the field and the element on failure.
bool Strict(const std::vector<std::string_view>& _fields, size_t _index, const char* _what,
            std::string_view _element, int& _out, std::string* _error, Range _range = kInt) {
    // `_index` is not checked, so the caller must have made sure that the field exists. `_out` is
    // written only on success.
    auto v = Int(_fields[_index]);
    if (!v)
        return Fail(_error, std::string(_what) + " is not an integer in \"" + std::string(_element) + "\"");
    if (*v < _range.lo || *v > _range.hi)
        return Fail(_error, std::string(_what) + " is out of range (" + std::to_string(_range.lo) + " to " +
                                std::to_string(_range.hi) + ") in \"" + std::string(_element) + "\"");
    _out = *v;
    return true;
}

// True means failure here, the opposite of `Strict`, and the reason is already set.
bool TooFew(const std::vector<std::string_view>& _fields, size_t _needed, std::string_view _element,
            std::string* _error) {
    if (_fields.size() >= _needed) return false;
    Fail(_error, "too few fields in \"" + std::string(_element) + "\"");
    return true;
}

// A missing, unreadable or out-of-range field gives the default.
int LenientInt(const std::vector<std::string_view>& _fields, size_t _index, int _default) {
    if (_index >= _fields.size()) return _default;
    const int v = Int(_fields[_index]).value_or(_default);
    return v < kInt.lo || v > kInt.hi ? _default : v;
}

float LenientFloat(const std::vector<std::string_view>& _fields, size_t _index, float _default) {
    if (_index >= _fields.size()) return _default;
    return Float(_fields[_index]).value_or(_default);
}

}  // namespace

// The result has one field more than there are separators, empty ones included: "a::b" gives
// three, and an empty text gives one empty field. The views are valid only as long as the text
// behind `_text`.
std::vector<std::string_view> Split(std::string_view _text, char _separator) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        size_t at = _text.find(_separator, start);
        if (at == std::string_view::npos) {
            fields.push_back(_text.substr(start));
            return fields;
        }
        fields.push_back(_text.substr(start, at - start));
        start = at + 1;
    }
}

std::string TileElement(int _x, int _y) {
    return std::to_string(_x) + ":" + std::to_string(_y);
}

std::optional<Tile> ParseTile(std::string_view _element, std::string* _error) {
    auto f = Split(_element, ':');
    if (f.size() != 2) {
        Fail(_error, "not a tile key: \"" + std::string(_element) + "\"");
        return std::nullopt;
    }
    Tile t;
    // x is read first and a failure stops the chain, so the reason given is that of the first bad
    // field.
    if (!Strict(f, 0, "x", _element, t.x, _error) || !Strict(f, 1, "y", _element, t.y, _error))
        return std::nullopt;
    return t;
}

std::string_view ItemCodeOfFeature(std::string_view _feature) {
    for (const auto& [feature, code] : kFeatureCodes)
        if (feature == _feature) return code;
    return {};
}

std::string_view FeatureOfItemCode(std::string_view _code) {
    for (const auto& [feature, code] : kFeatureCodes)
        if (code == _code) return feature;
    return {};
}

// Any name other than "Chest" and "wood" is written as stone. The dash keeps pickups apart from
// features, as "s" is the feature and "s-" the pickup.
std::string_view ItemCodeOfPickup(std::string_view _pickup_name) {
    if (_pickup_name == "Chest") return "c-";
    if (_pickup_name == "wood") return "w-";
    return "s-";
}

std::string_view PickupOfItemCode(std::string_view _code) {
    if (_code == "c-") return "Chest";
    if (_code == "w-") return "wood";
    if (_code == "s-") return "stone";
    return {};
}

std::string ProgressText(float _progress) {
    // Rounds to two decimals: 0.126 becomes 12.6, then 13, then 0.13. In the default rounding mode
    // an exact half goes to the even neighbour, so 0.125 gives 0.12.
    float scaled = _progress * 100.0f;
    float rounded = std::nearbyint(scaled) / 100.0f;
    // Only a progress near the float limit overflows here; keep it readable then.
    if (!std::isfinite(rounded)) rounded = std::isfinite(_progress) ? _progress : 0.0f;
    return Document::FloatText(rounded);
}

// A feature wins over a pickup, and with neither there is no element. "wood" at 3, 4 gives
// "w:3:4", with the progress as a fourth field only when it is above zero.
std::optional<std::string> ItemElement(int _x, int _y, std::string_view _feature, float _resource_progress,
                                       const std::string* _pickup_name) {
    std::string tail = ":" + TileElement(_x, _y);
    if (!_feature.empty()) {
        std::string element = std::string(ItemCodeOfFeature(_feature)) + tail;
        if (_resource_progress > 0) element += ":" + ProgressText(_resource_progress);
        return element;
    }
    if (_pickup_name) return std::string(ItemCodeOfPickup(*_pickup_name)) + tail;
    return std::nullopt;
}

std::optional<Item> ParseItem(std::string_view _element, std::string* _error) {
    auto f = Split(_element, ':');
    if (TooFew(f, 3, _element, _error)) return std::nullopt;
    Item item;
    item.code = std::string(f[0]);
    item.field_count = f.size();
    if (!Strict(f, 1, "x", _element, item.x, _error) || !Strict(f, 2, "y", _element, item.y, _error))
        return std::nullopt;
    // Progress is read only when there are exactly four fields, and an unreadable one does not
    // fail the item. The code is not checked against the known ones either.
    if (f.size() == 4) item.progress = Float(f[3]);
    return item;
}

// Player 2 with techs a and b gives "2:a,b"; with none, "2:".
std::string TechElement(int _player_id, const std::vector<std::string>& _techs) {
    std::string element = std::to_string(_player_id) + ":";
    for (size_t i = 0; i < _techs.size(); ++i) {
        if (i) element += ',';
        element += _techs[i];
    }
    return element;
}

std::optional<Tech> ParseTech(std::string_view _element, std::string* _error) {
    auto f = Split(_element, ':');
    if (TooFew(f, 2, _element, _error)) return std::nullopt;
    Tech tech;
    if (!Strict(f, 0, "player id", _element, tech.player_id, _error)) return std::nullopt;
    // Splitting an empty list still yields one empty name, so skipping empty names is what makes
    // "2:" a player without techs.
    for (std::string_view name : Split(f[1], ','))
        if (!name.empty()) tech.techs.emplace_back(name);
    return tech;
}

PlayerExport ParseLegacyPlayer(std::string_view _element) {
    auto f = Split(_element, ':');
    // The eighth argument is a fixed 0 and not read from the element, so from there on the fields
    // run one behind the arguments: field 7 is the ninth argument.
    PlayerExport p(LenientInt(f, 0, 0), LenientInt(f, 1, 0), LenientInt(f, 2, 0),
                   f.size() > 3 ? std::string(f[3]) : std::string(), LenientInt(f, 4, 0), LenientInt(f, 5, 0),
                   LenientInt(f, 6, 0), 0, LenientInt(f, 7, -1), LenientInt(f, 8, -1));
    p.modifier = LenientFloat(f, 9, 1);
    // For these flags only 1 means yes. A missing or unreadable field counts as 1, while 0 or 2
    // means no.
    p.can_attack = LenientInt(f, 10, 1) == 1;
    p.can_build = LenientInt(f, 11, 1) == 1;
    p.can_land = LenientInt(f, 12, 1) == 1;
    p.can_upgrade = LenientInt(f, 13, 1) == 1;
    p.cpu_attack_timer = LenientFloat(f, 14, 120);
    p.cpu_attack_hitpoints = LenientInt(f, 15, 2);
    return p;
}

std::optional<LegacyCastle> ParseLegacyCastle(std::string_view _element, std::string* _error) {
    auto f = Split(_element, ':');
    if (TooFew(f, 4, _element, _error)) return std::nullopt;
    LegacyCastle c;
    if (!Strict(f, 0, "x", _element, c.x, _error, kCoord) ||
        !Strict(f, 1, "y", _element, c.y, _error, kCoord) ||
        !Strict(f, 2, "player id", _element, c.player_id, _error) ||
        !Strict(f, 3, "level", _element, c.level, _error))
        return std::nullopt;
    // Health may be left out, and `c.health` then keeps its initial value. A field that is present
    // but empty is refused.
    if (f.size() >= 5 && !Strict(f, 4, "health", _element, c.health, _error, kHealth)) return std::nullopt;
    return c;
}

std::optional<LegacyKnight> ParseLegacyKnight(std::string_view _element, std::string* _error) {
    auto f = Split(_element, ':');
    if (TooFew(f, 6, _element, _error)) return std::nullopt;
    LegacyKnight k;
    if (!Strict(f, 0, "x", _element, k.x, _error, kCoord) ||
        !Strict(f, 1, "y", _element, k.y, _error, kCoord) ||
        !Strict(f, 2, "target x", _element, k.target_x, _error, kCoord) ||
        !Strict(f, 3, "target y", _element, k.target_y, _error, kCoord) ||
        !Strict(f, 4, "player id", _element, k.player_id, _error))
        return std::nullopt;
    // An empty field means no owners; it has to be caught here because `Split` would return one
    // empty entry, which `Strict` refuses. "5,6" gives owners 5 and 6, while "5,,6" fails the
    // whole knight.
    if (!f[5].empty()) {
        auto owners = Split(f[5], ',');
        for (size_t i = 0; i < owners.size(); ++i) {
            int index = 0;
            if (!Strict(owners, i, "owner index", _element, index, _error)) return std::nullopt;
            k.owner_indexes.push_back(index);
        }
    }
    // Without a seventh field `k.health` keeps its initial value; a bad one fails the knight.
    if (f.size() >= 7) {
        int health = 0;
        if (!Strict(f, 6, "health", _element, health, _error, kHealth)) return std::nullopt;
        k.health = health;
    }
    return k;
}

}  // namespace twd::DataLists
