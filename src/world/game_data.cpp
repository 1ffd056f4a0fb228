/*
 * Turns a JSON document into the balance table and reports the first fault with the path of its
 * key. Parse fills a local table through Reader, with Sub for nested objects and List for arrays
 * of objects, and hands it over only when everything passed. All readers of one document write to
 * the same error text, and after a fault the remaining sections are skipped. LoadFile adds the
 * file's path to whatever message comes back.
 */
#include "world/game_data.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "platform/files.h"

namespace twd {

namespace {

using nlohmann::json;

// Reads one object's known keys; the first shape fault stops the whole table.
class Reader {
public:
    // Keeps references to the object and the error text, so both must outlive the reader. An empty
    // `_where` means the top of the document.
    Reader(const json& _object, std::string _where, std::string& _error)
        : object_(_object), where_(std::move(_where)), error_(_error) {}

    // An absent key counts as success and leaves `_out` unchanged. A number written as 1.0 is
    // refused, since the JSON library stores it as a float.
    bool Int(const char* _key, int& _out) {
        const json* v = Find(_key);
        if (!v) return ok_;
        if (!v->is_number_integer()) return Fail(_key, "must be a whole number");
        // The library stores non-negative and negative whole numbers differently. Large unsigned
        // values are compared as unsigned, because converting them to signed first could make them
        // look negative and pass the upper limit. So 3000000000 is refused rather than cut down to
        // an int.
        if (v->is_number_unsigned() ? v->get<unsigned long long>() > std::numeric_limits<int>::max()
                                    : (v->get<long long>() > std::numeric_limits<int>::max() ||
                                       v->get<long long>() < std::numeric_limits<int>::min()))
            return Fail(_key, "is out of range");
        _out = v->get<int>();
        return ok_;
    }
    // Whole numbers are accepted too, so 5 reads as 5.0.
    bool Float(const char* _key, float& _out) {
        const json* v = Find(_key);
        if (!v) return ok_;
        if (!v->is_number()) return Fail(_key, "must be a number");
        _out = v->get<float>();
        return ok_;
    }
    bool String(const char* _key, std::string& _out) {
        const json* v = Find(_key);
        if (!v) return ok_;
        if (!v->is_string()) return Fail(_key, "must be a text");
        _out = v->get<std::string>();
        return ok_;
    }
    // The object under `_key`, or null when absent (or after a fault).
    const json* Object(const char* _key) {
        const json* v = Find(_key);
        if (v && !v->is_object()) {
            Fail(_key, "must be an object");
            return nullptr;
        }
        // Null means either absent or faulty; callers tell the two apart with ok().
        return v;
    }
    const json* Array(const char* _key) {
        const json* v = Find(_key);
        if (v && !v->is_array()) {
            Fail(_key, "must be an array");
            return nullptr;
        }
        return v;
    }
    bool ok() const { return ok_; }
    // Joins the place and the key for messages: "castle[2]" and "name" give "castle[2].name",
    // while a top-level key stands alone.
    std::string Path(const char* _key) const { return where_.empty() ? _key : where_ + "." + _key; }

private:
    // After a fault nothing is found any more, so later reads change nothing. This lets callers
    // make a run of reads and check ok() once at the end.
    const json* Find(const char* _key) const {
        if (!ok_) return nullptr;
        auto it = object_.find(_key);
        return it == object_.end() ? nullptr : &*it;
    }
    bool Fail(const char* _key, const char* _what) {
        // Only the first fault is written, so later ones cannot hide it.
        if (ok_) error_ = Path(_key) + " " + _what;
        ok_ = false;
        return false;
    }

    const json& object_;
    std::string where_;
    std::string& error_;
    bool ok_ = true;
};

// An absent object succeeds without calling `_fill`, which leaves the defaults in place. A fault
// inside the object does not mark the parent reader, so the returned false is the only sign of it
// and must be checked.
bool Sub(Reader& _parent, const char* _key, std::string& _error, const auto& _fill) {
    const json* o = _parent.Object(_key);
    if (!_parent.ok()) return false;
    if (!o) return true;
    Reader r(*o, _parent.Path(_key), _error);
    _fill(r);
    return r.ok();
}

// Appends one item per array element and stops at the first bad one, whose index appears in the
// message, as in "tech[3] must be an object". Items before it stay in `_out`, which is harmless to
// Parse because its local table is then dropped.
template <typename T>
bool List(Reader& _parent, const char* _key, std::vector<T>& _out, std::string& _error, const auto& _fill) {
    const json* a = _parent.Array(_key);
    if (!_parent.ok()) return false;
    if (!a) return true;
    for (size_t i = 0; i < a->size(); ++i) {
        std::string where = _parent.Path(_key) + "[" + std::to_string(i) + "]";
        const json& e = (*a)[i];
        if (!e.is_object()) {
            _error = where + " must be an object";
            return false;
        }
        Reader r(e, where, _error);
        T item;
        _fill(r, item);
        if (!r.ok()) return false;
        _out.push_back(std::move(item));
    }
    return true;
}

}  // namespace

// The pointer leads into the tech list and becomes invalid if that list is resized or replaced.
const TechData* GameData::TechGet(const std::string& _name) const {
    for (auto& t : tech)
        if (t.name == _name) return &t;
    return nullptr;
}

// Relies on ranks sorted from the highest threshold down. The comparison is strict: with
// thresholds 2000, 1000 and 0, a rating of 1001 gives 1, 1000 gives 2 and 0 gives -1.
int GameData::RankIndex(int _elo) const {
    for (size_t i = 0; i < rank.size(); ++i)
        if (rank[i].points < _elo) return static_cast<int>(i);
    return -1;
}

bool GameData::Parse(const std::string& _json, GameData& _out, std::string& _error) {
    // The last argument turns exceptions off, so unreadable text comes back as a discarded value.
    json doc = json::parse(_json, nullptr, false);
    if (doc.is_discarded()) {
        _error = "not a readable JSON document";
        return false;
    }
    if (!doc.is_object()) {
        _error = "the document must be a JSON object";
        return false;
    }
    // Everything is read into this local first, which is how a failure leaves `_out` untouched.
    GameData g;
    std::string err;
    Reader r(doc, "", err);
    r.Float("version", g.version);
    r.Int("xp_level", g.xp_level);
    bool ok = r.ok();
    // Each section runs only if the ones before it succeeded, so `err` still holds the first fault
    // when the chain ends.
    ok = ok && Sub(r, "ai", err, [&](Reader& _r) {
             _r.Int("settle_wood", g.ai.settle_wood);
             _r.Int("settle_stone", g.ai.settle_stone);
             _r.Int("settle_farm", g.ai.settle_farm);
         });
    ok = ok && List(r, "castle", g.castle, err, [](Reader& _r, CastleData& _c) {
             _r.String("name", _c.name);
             _r.Int("cost_wood", _c.cost_wood);
             _r.Int("cost_stone", _c.cost_stone);
             _r.Int("health_max", _c.health_max);
             _r.Int("knight_max", _c.knight_max);
             _r.Int("farms_max", _c.farms_max);
             _r.Float("health_rate", _c.health_rate);
             _r.Float("knight_rate", _c.knight_rate);
             _r.Float("resource_rate", _c.resource_rate);
             _r.Float("land_rate", _c.land_rate);
             _r.Float("build_time", _c.build_time);
         });
    ok = ok && Sub(r, "farm", err, [&](Reader& _r) {
             _r.Float("time", g.farm.time);
             _r.Int("cost_wood", g.farm.cost_wood);
         });
    ok = ok && Sub(r, "knight", err, [&](Reader& _r) {
             _r.Float("move_speed", g.knight.move_speed);
             _r.Int("embark_wood", g.knight.embark_wood);
             _r.Int("settle_wood_cost", g.knight.settle_wood_cost);
         });
    ok = ok && List(r, "tech", g.tech, err, [](Reader& _r, TechData& _t) {
             _r.String("name", _t.name);
             _r.Int("cost_corn", _t.cost_corn);
             _r.Float("bonus", _t.bonus);
         });
    ok = ok && List(r, "rank", g.rank, err, [](Reader& _r, RankData& _k) {
             _r.String("name", _k.name);
             _r.Int("points", _k.points);
         });
    ok =
        ok && Sub(r, "village", err, [&](Reader& _r) { _r.Float("resource_rate", g.village.resource_rate); });
    if (!ok) {
        _error = err;
        return false;
    }
    // Levels 0 to 4 are indexed by the match and offered by the interface.
    if (g.castle.size() < 5) {
        // A missing castle key ends up here as well, with 0 found, because List treats an absent
        // array as success.
        _error = "castle must list 5 levels, found " + std::to_string(g.castle.size());
        return false;
    }
    _out = std::move(g);
    return true;
}

bool GameData::LoadFile(const std::string& _path, GameData& _out, std::string& _error) {
    auto text = Files::ReadText(_path);
    if (!text) {
        _error = "game data " + _path + ": cannot be read";
        return false;
    }
    std::string err;
    // Puts the file in front of the fault, as in "game data <path>: castle[2].name must be a
    // text".
    if (!Parse(*text, _out, err)) {
        _error = "game data " + _path + ": " + err;
        return false;
    }
    return true;
}

}  // namespace twd
