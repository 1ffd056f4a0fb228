/*
 * Turns the web service's JSON replies into the record types of the header. A `ReadApi` call
 * parses the text, and a `Reader` is then passed to the record's own `Fields`, which calls it once
 * per field with the JSON key and the variable to fill. The variable's type picks the `Take`
 * overload, and nested records and lists come back through `ReadRecord`, so one path serves every
 * depth.
 */
#include "online/api_records.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <type_traits>

namespace twd {

namespace {

using Json = nlohmann::json;

// Declared ahead of `Reader` because its `Take` overloads for lists and nested records call back
// into it.
template <class R>
void ReadRecord(const Json& _j, R& _out);

// Sets each field the object holds with the field's own type; leaves the others alone.
class Reader {
public:
    explicit Reader(const Json& _j) : j_(_j) {}

    template <class T>
    bool operator()(const char* _name, T& _field) {
        const auto it = j_.find(_name);
        if (it == j_.end()) return false;
        // The result tells whether the field was set; `APIResponse` uses it to fill `has_user`.
        return Take(*it, _field);
    }

private:
    static bool Take(const Json& _v, bool& _out) {
        if (!_v.is_boolean()) return false;
        _out = _v.get<bool>();
        return true;
    }
    static bool Take(const Json& _v, std::string& _out) {
        if (!_v.is_string()) return false;
        _out = _v.get<std::string>();
        return true;
    }
    // Whole numbers are accepted too, so a version sent as 1000 still fills a double.
    static bool Take(const Json& _v, double& _out) {
        if (!_v.is_number()) return false;
        _out = _v.get<double>();
        return true;
    }
    template <class I>
    requires std::is_integral_v<I>
    static bool Take(const Json& _v, I& _out) {
        if (_v.is_number_integer()) {
            const auto n = _v.get<long long>();
            // A value outside the field's range is refused, not cut: 3000000000 for a 32-bit int
            // leaves the field as it was.
            if (n < std::numeric_limits<I>::min() || n > std::numeric_limits<I>::max()) return false;
            _out = static_cast<I>(n);
            return true;
        }
        if (_v.is_number_unsigned() &&
            _v.get<unsigned long long>() <= static_cast<unsigned long long>(std::numeric_limits<I>::max())) {
            _out = static_cast<I>(_v.get<unsigned long long>());
            return true;
        }
        return false;
    }
    template <class R>
    static bool Take(const Json& _v, std::vector<R>& _out) {
        if (!_v.is_array()) return false;
        _out.clear();
        for (const Json& e : _v) {
            // An element that is not an object is skipped, so the list can end up shorter than the
            // array.
            if (!e.is_object()) continue;
            R r;
            ReadRecord(e, r);
            _out.push_back(std::move(r));
        }
        return true;
    }
    template <class R>
    requires requires(R r, Reader& v) { r.Fields(v); }
    static bool Take(const Json& _v, R& _out) {
        if (!_v.is_object()) return false;
        // Starting from a new record means keys missing inside the nested object give defaults,
        // not earlier values.
        _out = R();
        ReadRecord(_v, _out);
        return true;
    }

    const Json& j_;
};

template <class R>
void ReadRecord(const Json& _j, R& _out) {
    Reader v(_j);
    _out.Fields(v);
}

template <class R>
bool Read(const std::string& _text, R& _out) {
    _out = R();
    // With exceptions switched off, malformed text gives a discarded value, which is tested below.
    const Json j = Json::parse(_text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return false;
    ReadRecord(j, _out);
    return true;
}

}  // namespace

bool ReadApi(const std::string& _text, OnlineServiceData& _out) {
    return Read(_text, _out);
}
bool ReadApi(const std::string& _text, APIResponse& _out) {
    return Read(_text, _out);
}
bool ReadApi(const std::string& _text, APIUserItems& _out) {
    return Read(_text, _out);
}
bool ReadApi(const std::string& _text, APIResponseStore& _out) {
    return Read(_text, _out);
}

// Ticks are 100 ns, hence ten per microsecond: an input of 0 gives "116444736000000000" and an
// input of 1 ends in 10 instead.
std::string CacheBreaker(std::int64_t _unix_micros) {
    // 11,644,473,600 s lie between 1601-01-01 and 1970-01-01.
    constexpr std::int64_t kEpochTicks = 11'644'473'600LL * 10'000'000LL;
    return std::to_string(kEpochTicks + _unix_micros * 10);
}

}  // namespace twd
