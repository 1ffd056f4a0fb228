#pragma once
#include <map>
#include <string>
#include <variant>

namespace twd {

// The key-value preference store: integers and strings, kept as a small JSON file.
class Prefs {
public:
    // Reads the file; a damaged one is logged and replaced by defaults.
    explicit Prefs(std::string _path);
    Prefs() = default;

    int GetInt(const std::string& _key, int _default = 0) const;
    std::string GetString(const std::string& _key, const std::string& _default = "") const;
    void SetInt(const std::string& _key, int _value) { values_[_key] = _value; }
    void SetString(const std::string& _key, const std::string& _value) { values_[_key] = _value; }
    bool HasKey(const std::string& _key) const { return values_.count(_key) > 0; }
    void DeleteKey(const std::string& _key) { values_.erase(_key); }
    void DeleteAll() { values_.clear(); }
    // Atomic: the previous file survives a failed write. Returns false on failure.
    bool Save() const;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::map<std::string, std::variant<int, std::string>> values_;
};

}  // namespace twd
