/*
 * Loads a flat JSON object into a map of ints and strings and writes that map back on request.
 * Setters and deletions touch only the map; Save then rewrites the whole file from it, so entries
 * the constructor skipped are gone after the next successful Save.
 */
#include "platform/prefs.h"

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/log.h"

namespace twd {

Prefs::Prefs(std::string _path) : path_(std::move(_path)) {
    auto text = Files::ReadText(path_);
    if (!text) return;
    // With exceptions off, a syntax error yields a discarded value; the check below also refuses
    // valid JSON that is no object, such as [1].
    auto j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Log::Dev("preferences in " + path_ + " are damaged; starting from defaults");
        return;
    }
    for (auto& [k, v] : j.items()) {
        if (v.is_number_unsigned()) {
            // Read as unsigned first: a huge value would wrap into a small signed one.
            auto n = v.get<unsigned long long>();
            if (n <= static_cast<unsigned long long>(INT32_MAX)) values_[k] = static_cast<int>(n);
        } else if (v.is_number_integer()) {
            auto n = v.get<long long>();
            if (n >= INT32_MIN && n <= INT32_MAX) values_[k] = static_cast<int>(n);
        } else if (v.is_string()) {
            values_[k] = v.get<std::string>();
        } else {
            Log::Dev("preference " + k + " has an unexpected value; ignored");
        }
    }
}

int Prefs::GetInt(const std::string& _key, int _default) const {
    auto it = values_.find(_key);
    if (it == values_.end()) return _default;
    // A key that holds a string counts as missing here; nothing is converted.
    if (auto p = std::get_if<int>(&it->second)) return *p;
    return _default;
}

std::string Prefs::GetString(const std::string& _key, const std::string& _default) const {
    auto it = values_.find(_key);
    if (it == values_.end()) return _default;
    if (auto p = std::get_if<std::string>(&it->second)) return *p;
    return _default;
}

bool Prefs::Save() const {
    if (path_.empty()) return false;
    nlohmann::json j = nlohmann::json::object();
    for (auto& [k, v] : values_) {
        if (auto p = std::get_if<int>(&v))
            j[k] = *p;
        else
            j[k] = std::get<std::string>(v);
    }
    std::string err;
    // The replace handler turns invalid UTF-8 into U+FFFD, where the default one would throw out
    // of Save.
    if (!Files::WriteTextAtomic(path_, j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n",
                                &err)) {
        Log::Dev("preferences not saved: " + err);
        return false;
    }
    return true;
}

}  // namespace twd
