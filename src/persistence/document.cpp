/*
 * Turns match and map records into indented JSON text and back. Each record has one Fields list,
 * which Writer walks to build a Json tree and Reader walks to fill the record from one. The Value
 * and Take overloads handle single values and recurse into nested records and lists. Writing runs
 * Value and then Dump; reading runs Parse and then ReadRecord, and a refused document gives false
 * plus a reason with the path to the bad value. Keys that no list names are ignored, and no state
 * outlives a call.
 */
#include "persistence/document.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <type_traits>

namespace twd::Document {

namespace {

// The integers a field may hold; the reader refuses others, the writer ignores it.
struct Range {
    // Both ends are inclusive. hi must not be negative, because the int Take casts it to an
    // unsigned 64-bit value for its first test, where -1 would become the largest value and let
    // any unsigned number past.
    int lo, hi;
};
constexpr Range kAnyInt{std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
constexpr Range kInt{-kIntLimit, kIntLimit};
constexpr Range kHealth{0, kMaxHealth};
constexpr Range kCoord{-kCoordLimit, kCoordLimit};

// One field list per record drives both the writer and the reader, so the two can never
// disagree about names or order. The writer visits through const_cast but only reads.
template <class V>
void Fields(V& _v, PlayerResources& _r) {
    // The string is the key in the JSON text. After a key is renamed here, documents with the old
    // key still load, but the field silently keeps its default. A call without a range gets the
    // visitor's default, kInt.
    _v("corn", _r.corn);
    _v("land", _r.land);
    _v("stone", _r.stone);
    _v("wood", _r.wood);
}

template <class V>
void Fields(V& _v, PlayerLoadout& _r) {
    _v("castles", _r.castles);
    _v("medals", _r.medals);
}

template <class V>
void Fields(V& _v, PlayerExport& _r) {
    _v("can_attack", _r.can_attack);
    _v("can_build", _r.can_build);
    _v("can_land", _r.can_land);
    _v("can_upgrade", _r.can_upgrade);
    _v("colour_id", _r.colour_id);
    _v("cpu_attack_hitpoints", _r.cpu_attack_hitpoints);
    _v("cpu_attack_timer", _r.cpu_attack_timer);
    _v("cpu_gap", _r.cpu_gap);
    _v("cpu_next", _r.cpu_next);
    _v("id", _r.id);
    _v("land_points", _r.land_points);
    _v("limit_castles", _r.limit_castles);
    _v("limit_knights", _r.limit_knights);
    // A nested record goes through the same Value and Take overloads, so a bad value inside it is
    // reported as "loadout.medals".
    _v("loadout", _r.loadout);
    _v("modifier", _r.modifier);
    _v("name", _r.name);
    _v("online_id", _r.online_id, kAnyInt);
    _v("rank_name", _r.rank_name);
    _v("ready", _r.ready);
    _v("resources", _r.resources);
    _v("stat_castles_built", _r.stat_castles_built);
    _v("stat_castles_captured", _r.stat_castles_captured);
    _v("stat_castles_max", _r.stat_castles_max);
    _v("stat_knights_defeated", _r.stat_knights_defeated);
    _v("stat_knights_max", _r.stat_knights_max);
    _v("stat_knights_trained", _r.stat_knights_trained);
    _v("team_id", _r.team_id);
    _v("type", _r.type);
}

template <class V>
void Fields(V& _v, CastleExport& _r) {
    // Ranges are enforced while reading, so a castle with a negative health refuses the whole
    // document rather than being clamped.
    _v("health", _r.health, kHealth);
    _v("health_progress", _r.health_progress);
    _v("id", _r.id);
    _v("knight_progress", _r.knight_progress);
    _v("land_progress", _r.land_progress);
    _v("level", _r.level);
    _v("player_id", _r.player_id);
    _v("style", _r.style);
    _v("upgrade_progress", _r.upgrade_progress);
    _v("upgrading", _r.upgrading);
    _v("x", _r.x, kCoord);
    _v("y", _r.y, kCoord);
}

template <class V>
void Fields(V& _v, KnightExport& _r) {
    _v("id", _r.id);
    _v("x", _r.x, kCoord);
    _v("y", _r.y, kCoord);
    _v("target_x", _r.target_x, kCoord);
    _v("target_y", _r.target_y, kCoord);
    _v("health", _r.health, kHealth);
    _v("player_id", _r.player_id);
    _v("stat_wins", _r.stat_wins);
    _v("castles", _r.castles);
    _v("road", _r.road);
    _v("health_bonus", _r.health_bonus);
}

template <class V>
void Fields(V& _v, MapExport& _r) {
    _v("boats", _r.boats);
    _v("cam_start_x", _r.cam_start_x);
    _v("cam_start_y", _r.cam_start_y);
    _v("custom", _r.custom);
    _v("date", _r.date);
    _v("fog", _r.fog);
    _v("gametime", _r.gametime);
    _v("height", _r.height);
    _v("name", _r.name);
    _v("ranked", _r.ranked);
    _v("runtime", _r.runtime);
    _v("tech_disabled", _r.tech_disabled);
    _v("tutorial_no", _r.tutorial_no);
    _v("version", _r.version);
    _v("width", _r.width);
    // Only the JSON types of the data lists are checked here. The text inside an element, such as
    // "x:y", is not parsed, so a document can be read successfully and still hold a malformed
    // element.
    _v("data_deep", _r.data_deep);
    _v("data_discovered", _r.data_discovered);
    _v("data_items", _r.data_items);
    _v("data_land", _r.data_land);
    _v("data_players_tech", _r.data_players_tech);
    _v("data_roads", _r.data_roads);
    _v("data_players", _r.data_players);
    _v("data_castles", _r.data_castles);
    _v("data_knights", _r.data_knights);
    _v("obj_players", _r.obj_players);
    _v("obj_castles", _r.obj_castles);
    _v("obj_knights", _r.obj_knights);
}

// These keys share one JSON object with those of MapExport. They must stay distinct from the keys
// in that list, since Write merges the extras over the map and an equal key would replace the
// map's value.
template <class V>
void Fields(V& _v, MapExtras& _r) {
    _v("tile_surround_count", _r.tile_surround_count);
    _v("loaded", _r.loaded);
    _v("size_small", _r.size_small);
    _v("size_medium", _r.size_medium);
    _v("size_large", _r.size_large);
    _v("tutorial_step", _r.tutorial_step);
}

template <class V>
void Fields(V& _v, MatchSave& _r) {
    _v("name", _r.name);
    _v("date", _r.date);
    _v("version", _r.version);
    _v("tutorial_no", _r.tutorial_no);
    _v("width", _r.width);
    _v("height", _r.height);
    _v("fog", _r.fog);
    _v("boats", _r.boats);
    _v("tech_disabled", _r.tech_disabled);
    _v("cam_start_x", _r.cam_start_x);
    _v("cam_start_y", _r.cam_start_y);
    _v("runtime", _r.runtime);
    _v("gametime", _r.gametime);
    _v("data_discovered", _r.data_discovered);
    _v("data_players_tech", _r.data_players_tech);
    _v("data_land", _r.data_land);
    _v("data_deep", _r.data_deep);
    _v("data_roads", _r.data_roads);
    _v("data_items", _r.data_items);
    _v("obj_players", _r.obj_players);
    _v("obj_castles", _r.obj_castles);
    _v("obj_knights", _r.obj_knights);
}

// Matches the listed types exactly, not types derived from them. A new record needs both a Fields
// overload and an entry here before Value and Take accept it.
template <class T>
concept Record = std::is_same_v<T, PlayerResources> || std::is_same_v<T, PlayerLoadout> ||
    std::is_same_v<T, PlayerExport> || std::is_same_v<T, CastleExport> || std::is_same_v<T, KnightExport> ||
    std::is_same_v<T, MapExport> || std::is_same_v<T, MapExtras> || std::is_same_v<T, MatchSave>;

// ---- writing -------------------------------------------------------------------------

Json Value(bool _v) {
    return Json(_v);
}
Json Value(int _v) {
    return Json(_v);
}
Json Value(float _v) {
    // JSON has no infinity or NaN; writing null would make the whole save unreadable.
    if (std::isnan(_v)) return Json(0.0);
    // "-0" reads back as the integer 0: write every zero alike so a save reads as it wrote.
    if (_v == 0) return Json(0.0);
    // The largest float is written as 3.4028235e+38, which the float Take accepts at its upper
    // edge, so a clamped infinity can be read back.
    if (std::isinf(_v))
        return Json(static_cast<double>(_v > 0 ? std::numeric_limits<float>::max()
                                               : std::numeric_limits<float>::lowest()));
    // Widening a float to double is exact, which lets DumpNumber recognise the value as a float
    // again and write its short text.
    return Json(static_cast<double>(_v));
}
Json Value(const std::string& _v) {
    return Json(_v);
}
// Declared ahead of the list overload, which calls Value on record elements. Argument-dependent
// lookup searches the record's own namespace and not this one, so a later declaration would not be
// found.
template <Record R>
Json Value(const R& _r);
template <class T>
Json Value(const std::vector<T>& _list) {
    // Made an array explicitly because a default Json is null. An empty list would otherwise be
    // written as null, which the list Take refuses.
    Json a = Json::array();
    for (const T& e : _list) a.push_back(Value(e));
    return a;
}

// The writing visitor. It takes a Range only so that calls such as _v("x", _r.x, kCoord) compile
// for both visitors.
struct Writer {
    Json out = Json::object();
    template <class T>
    void operator()(const char* _key, const T& _value, Range = kInt) {
        out[_key] = Value(_value);
    }
};

template <Record R>
Json Value(const R& _r) {
    Writer w;
    Fields(w, const_cast<R&>(_r));
    // A member of a local is not moved automatically on return; without std::move the whole tree
    // would be copied.
    return std::move(w.out);
}

// ---- reading -------------------------------------------------------------------------

// The failure, with the path to the offending value collected while unwinding.
struct Failure {
    std::string message;
    std::vector<std::string> path;  // innermost first

    // Walks the path backwards, from the outermost key, and puts a dot before keys but not before
    // indexes. The path {"x", "[2]", "obj_castles"} gives "obj_castles[2].x: " and the message. A
    // failure at the top level has no path and gives the message alone.
    std::string Text() const {
        std::string where;
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            if (!where.empty() && (*it)[0] != '[') where += '.';
            where += *it;
        }
        return where.empty() ? message : where + ": " + message;
    }
};

// Strict: 0 and 1 are not taken for flags. In the returns of the Take overloads the comma operator
// stores the message first and then yields false.
bool Take(const Json& _j, bool& _out, Failure& _f, Range = kInt) {
    if (!_j.is_boolean()) return _f.message = "expected true or false", false;
    _out = _j.get<bool>();
    return true;
}

bool Take(const Json& _j, int& _out, Failure& _f, Range _range) {
    auto out_of_range = [&] {
        _f.message =
            "integer out of range (" + std::to_string(_range.lo) + " to " + std::to_string(_range.hi) + ")";
        return false;
    };
    long long v = 0;
    // Must be tested before is_number_integer, which is also true for unsigned numbers.
    if (_j.is_number_unsigned()) {
        auto u = _j.get<std::uint64_t>();
        // Compared while still unsigned. Cast first, 18446744073709551615 would become -1 and
        // could pass the range test below.
        if (u > static_cast<std::uint64_t>(_range.hi)) return out_of_range();
        v = static_cast<long long>(u);
    } else if (_j.is_number_integer()) {
        v = _j.get<std::int64_t>();
    } else if (_j.is_number_float()) {
        // A whole number written with a fraction part ("2.0") is taken as it loses nothing.
        double d = _j.get<double>();
        if (!std::isfinite(d) || d != std::trunc(d)) return _f.message = "expected an integer", false;
        // The range test comes before the cast because converting a double such as 1e300 to long
        // long is undefined.
        if (d < _range.lo || d > _range.hi) return out_of_range();
        v = static_cast<long long>(d);
    } else {
        return _f.message = "expected an integer", false;
    }
    if (v < _range.lo || v > _range.hi) return out_of_range();
    _out = static_cast<int>(v);
    return true;
}

bool Take(const Json& _j, float& _out, Failure& _f, Range = kInt) {
    if (!_j.is_number()) return _f.message = "expected a number", false;
    double d = _j.get<double>();
    // Up to half a step above the largest float still rounds to it (its shortest text
    // 3.4028235e+38 lies there); narrowing is done by hand at that edge.
    constexpr double kLimit = 0x1.ffffffp127;
    constexpr double kMax = std::numeric_limits<float>::max();
    // kLimit lies halfway between the largest float and 2^128. The limit itself is refused, as a
    // tie rounds to even and would give infinity. 3.4028235e+38 lies just above kMax and below
    // kLimit, so it is accepted and becomes kMax.
    if (!std::isfinite(d) || std::fabs(d) >= kLimit) return _f.message = "number out of range", false;
    _out = std::fabs(d) > kMax ? static_cast<float>(std::copysign(kMax, d)) : static_cast<float>(d);
    return true;
}

bool Take(const Json& _j, std::string& _out, Failure& _f, Range = kInt) {
    if (!_j.is_string()) return _f.message = "expected a string", false;
    _out = _j.get<std::string>();
    return true;
}

// The default for Range stands only here, since a default argument may not be repeated on the
// definition. The list overload below needs this declaration to read record elements.
template <Record R>
bool Take(const Json& _j, R& _out, Failure& _f, Range = kInt);

// The range applies to each element. The list is built aside and moved in at the end, so a bad
// element leaves _out as it was.
template <class T>
bool Take(const Json& _j, std::vector<T>& _out, Failure& _f, Range _range = kInt) {
    if (!_j.is_array()) return _f.message = "expected a list", false;
    std::vector<T> list;
    list.reserve(_j.size());
    for (size_t i = 0; i < _j.size(); ++i) {
        T element{};
        if (!Take(_j[i], element, _f, _range)) {
            // Added after the element has recorded its own keys, which keeps the path innermost
            // first.
            _f.path.push_back("[" + std::to_string(i) + "]");
            return false;
        }
        list.push_back(std::move(element));
    }
    _out = std::move(list);
    return true;
}

struct Reader {
    const Json& in;
    Failure& failure;
    bool ok = true;

    template <class T>
    void operator()(const char* _key, T& _value, Range _range = kInt) {
        // Fields cannot be stopped part way, so after a failure the remaining calls do nothing.
        // Otherwise a second failure would overwrite the message and mix its key into the path.
        if (!ok) return;
        auto it = in.find(_key);
        // Only an absent key keeps the default. A key present with null goes to Take and is
        // refused.
        if (it == in.end()) return;
        if (!Take(*it, _value, failure, _range)) {
            failure.path.emplace_back(_key);
            ok = false;
        }
    }
};

// Fills _out field by field, so a failure can leave it half changed. Callers therefore pass a
// fresh object or a member of one, never the caller's own record.
template <Record R>
bool Take(const Json& _j, R& _out, Failure& _f, Range) {
    if (!_j.is_object()) return _f.message = "expected an object", false;
    Reader r{_j, _f};
    Fields(r, _out);
    return r.ok;
}

bool Parse(std::string_view _text, Json& _out, std::string* _error) {
    static constexpr std::string_view kBom = "\xEF\xBB\xBF";
    // substr shortens its count to what is there, so a text of fewer than three bytes is handled
    // too.
    if (_text.substr(0, kBom.size()) == kBom) _text.remove_prefix(kBom.size());
    // The JSON parser would quietly skip a second mark; one is all a saved file can have.
    if (_text.substr(0, kBom.size()) == kBom) {
        if (_error) *_error = "not a JSON document: more than one byte-order mark";
        return false;
    }
    try {
        // The parser throws on malformed text, empty text included, and the catch turns that into
        // a false return with the parser's own reason.
        _out = Json::parse(_text.begin(), _text.end());
    } catch (const std::exception& _e) {
        if (_error) *_error = std::string("not a JSON document: ") + _e.what();
        return false;
    }
    if (!_out.is_object()) {
        if (_error) *_error = "not a JSON object";
        return false;
    }
    return true;
}

// Starts from a freshly created record, so absent keys keep the creation defaults, and
// replaces the caller's record only once everything was read.
template <Record R>
bool ReadRecord(const Json& _j, R& _out, std::string* _error) {
    Failure f;
    R fresh{};
    if (!Take(_j, fresh, f)) {
        if (_error) *_error = f.Text();
        return false;
    }
    _out = std::move(fresh);
    return true;
}

template <Record R>
bool ReadDocument(std::string_view _text, R& _out, std::string* _error) {
    try {
        Json j;
        return Parse(_text, j, _error) && ReadRecord(j, _out, _error);
    } catch (const std::exception& _e) {
        // Only running out of memory gets here; the document is refused like any other.
        if (_error) *_error = std::string("cannot read document: ") + _e.what();
        return false;
    }
}

// Lets the library do the quoting and escaping. The replace handler writes U+FFFD for invalid
// UTF-8, where the default handler would throw and the whole write would fail.
void DumpString(const std::string& _s, std::string& _out) {
    _out += Json(_s).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The reader takes numbers as doubles and narrows them, so a float's shortest text is
// used only when it survives that path. It does for every finite float but ±7.038531e-26,
// whose text lands on the neighbour float through the double; those get the double form.
void DumpNumber(double _d, std::string& _out) {
    // Value(float) has already replaced such numbers, so this matters for a Json tree that was
    // built elsewhere and handed to Dump.
    if (!std::isfinite(_d)) return void(_out += "null");
    // The shortest text of a double takes at most 24 characters, so to_chars cannot run out of
    // room and its error code is not checked.
    char buf[64];
    auto f = static_cast<float>(_d);
    // True for a double that came from a float: 0.1f is held as 0.10000000149011612 and is written
    // as "0.1". A whole value such as 1.0f becomes "1" and parses as an integer, which works
    // because the float Take accepts any JSON number.
    if (static_cast<double>(f) == _d) {
        auto r = std::to_chars(buf, buf + sizeof buf, f);
        double back = 0;
        std::from_chars(buf, r.ptr, back);
        if (static_cast<float>(back) == f) return void(_out.append(buf, r.ptr));
    }
    auto r = std::to_chars(buf, buf + sizeof buf, _d);
    _out.append(buf, r.ptr);
}

// Walks the tree by hand so that floats go through DumpNumber; the library's own dump would print
// 0.1f with all the digits of its double. _indent is the depth of the value itself: children go
// one level deeper and the closing bracket returns to it.
void DumpValue(const Json& _j, std::string& _out, int _indent) {
    auto newline = [&](int _depth) {
        _out += '\n';
        _out.append(static_cast<size_t>(_depth) * 2, ' ');
    };
    switch (_j.type()) {
        case Json::value_t::object: {
            if (_j.empty()) return void(_out += "{}");
            _out += '{';
            bool first = true;
            for (const auto& [key, value] : _j.items()) {
                if (!first) _out += ',';
                first = false;
                newline(_indent + 1);
                DumpString(key, _out);
                _out += ": ";
                DumpValue(value, _out, _indent + 1);
            }
            newline(_indent);
            _out += '}';
            return;
        }
        case Json::value_t::array: {
            if (_j.empty()) return void(_out += "[]");
            _out += '[';
            for (size_t i = 0; i < _j.size(); ++i) {
                if (i) _out += ',';
                newline(_indent + 1);
                DumpValue(_j[i], _out, _indent + 1);
            }
            newline(_indent);
            _out += ']';
            return;
        }
        case Json::value_t::string:
            return DumpString(_j.get_ref<const std::string&>(), _out);
        case Json::value_t::number_float:
            return DumpNumber(_j.get<double>(), _out);
        case Json::value_t::boolean:
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            _out += _j.dump();
            return;
        default:
            _out += "null";
            return;
    }
}

}  // namespace

// Unlike DumpNumber, this does not check the way back through a double, and it gives "inf" or
// "nan" for values that JSON cannot hold.
std::string FloatText(float _value) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, _value);
    return std::string(buf, r.ptr);
}

std::string Dump(const Json& _json) {
    std::string out;
    DumpValue(_json, out, 0);
    out += '\n';
    return out;
}

std::string Write(const MatchSave& _save) {
    Json j = Value(_save);
    // A mission's lesson step follows the record, as the map's own step does; a save of any
    // other match leaves it out.
    if (_save.tutorial_step != 0) j["tutorial_step"] = _save.tutorial_step;
    return Dump(j);
}
// Writes no extras. Reading such a text with the overload that takes MapExtras still succeeds and
// gives those fields their defaults.
std::string Write(const MapExport& _map) {
    return Dump(Value(_map));
}

std::string Write(const MapExport& _map, const MapExtras& _extras) {
    Json j = Value(_map);
    Json extras = Value(_extras);
    for (auto& [key, value] : extras.items()) j[key] = value;
    return Dump(j);
}

// Filled by position, so the order must follow the declaration of MapExtras; two swapped members
// of the same type would still compile. A new extra has to be added here, in ApplyExtras and in
// its Fields list.
MapExtras ExtrasOf(const Map& _map) {
    return {_map.tile_surround_count, _map.loaded,     _map.size_small,
            _map.size_medium,         _map.size_large, _map.tutorial_step};
}

void ApplyExtras(const MapExtras& _extras, Map& _map) {
    _map.tile_surround_count = _extras.tile_surround_count;
    _map.loaded = _extras.loaded;
    _map.size_small = _extras.size_small;
    _map.size_medium = _extras.size_medium;
    _map.size_large = _extras.size_large;
    _map.tutorial_step = _extras.tutorial_step;
}

std::string WriteMap(const Map& _map) {
    return Write(_map, ExtrasOf(_map));
}

bool Read(std::string_view _text, MapExport& _out, std::string* _error) {
    return ReadDocument(_text, _out, _error);
}

bool Read(std::string_view _text, MatchSave& _out, std::string* _error) {
    return ReadDocument(_text, _out, _error);
}

bool Read(std::string_view _text, MapExport& _out, MapExtras& _extras, std::string* _error) {
    try {
        Json j;
        MapExport record;
        MapExtras extras;
        // Both records are read from the same tree, each passing over the other's keys. The
        // outputs are assigned only after both succeed, so a failure changes neither.
        if (!Parse(_text, j, _error) || !ReadRecord(j, record, _error) || !ReadRecord(j, extras, _error))
            return false;
        _out = std::move(record);
        _extras = extras;
        return true;
    } catch (const std::exception& _e) {
        if (_error) *_error = std::string("cannot read document: ") + _e.what();
        return false;
    }
}

bool ReadMap(std::string_view _text, Map& _out, std::string* _error) {
    MapExtras extras;
    // _out is passed as a MapExport, so only that part of the map is replaced. Members of Map
    // outside it and outside the extras keep their values, and a failed read changes nothing.
    if (!Read(_text, _out, extras, _error)) return false;
    ApplyExtras(extras, _out);
    return true;
}

double MatchClock(float _stored) {
    // NaN needs the isfinite test, as it is not less than 0 and would pass through std::min.
    // Positive infinity also gives 0, not kMaxClock.
    if (!std::isfinite(_stored) || _stored < 0) return 0;
    return std::min(static_cast<double>(_stored), kMaxClock);
}

// Gives the highest valid player id plus one, not the number of players with castles: owners 0 and
// 2 give 3 seats if kMaxPlayers allows id 2. Ids out of range are skipped, and a map without
// castles gives 0.
int CastleSeats(const MapExport& _map) {
    int seats = 0;
    for (const CastleExport& c : _map.obj_castles)
        if (c.player_id >= 0 && c.player_id < kMaxPlayers) seats = std::max(seats, c.player_id + 1);
    return seats;
}

Json ToJson(const PlayerResources& _r) {
    return Value(_r);
}
Json ToJson(const PlayerLoadout& _r) {
    return Value(_r);
}
Json ToJson(const PlayerExport& _r) {
    return Value(_r);
}
Json ToJson(const CastleExport& _r) {
    return Value(_r);
}
Json ToJson(const KnightExport& _r) {
    return Value(_r);
}

// Paths in the reason start at this record, not at the document it was taken from. There is no
// catch here as in ReadDocument, so running out of memory reaches the caller as an exception.
bool FromJson(const Json& _json, PlayerResources& _out, std::string* _error) {
    return ReadRecord(_json, _out, _error);
}
bool FromJson(const Json& _json, PlayerLoadout& _out, std::string* _error) {
    return ReadRecord(_json, _out, _error);
}
bool FromJson(const Json& _json, PlayerExport& _out, std::string* _error) {
    return ReadRecord(_json, _out, _error);
}
bool FromJson(const Json& _json, CastleExport& _out, std::string* _error) {
    return ReadRecord(_json, _out, _error);
}
bool FromJson(const Json& _json, KnightExport& _out, std::string* _error) {
    return ReadRecord(_json, _out, _error);
}

}  // namespace twd::Document
