#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace twd {

// What stands on a tile, by name ("wood", "farm", …; empty for nothing). The name is what
// documents and the art use; the kind beside it is worked out once per change so the path
// search and the castles' harvest, which ask millions of times a match, need not compare text.
class Feature {
public:
    enum Kind : uint8_t {
        kNone,
        kGrass,
        kLongGrass,
        kFarm,
        kStronghold,
        kVillage,
        kWood,
        kStone,
        kRock,
        kOther,
    };

    Feature() = default;
    Feature(std::string _name) : kind_(KindOf(_name)), name_(std::move(_name)) {}
    Feature(const char* _name) : Feature(std::string(_name)) {}
    Feature& operator=(std::string _name) {
        name_ = std::move(_name);
        kind_ = KindOf(name_);
        return *this;
    }
    Feature& operator=(const char* _name) { return *this = std::string(_name); }

    const std::string& str() const { return name_; }
    operator const std::string&() const { return name_; }
    operator std::string_view() const { return name_; }
    bool empty() const { return name_.empty(); }
    Kind kind() const { return kind_; }
    // Nothing, grass, long grass, a farm, a stronghold or a village: a knight may stand here.
    bool walkable() const { return kind_ <= kVillage; }

    friend bool operator==(const Feature& _a, std::string_view _b) {
        return std::string_view(_a.name_) == _b;
    }
    friend bool operator==(const Feature& _a, const char* _b) { return std::string_view(_a.name_) == _b; }
    friend bool operator==(const Feature& _a, const std::string& _b) { return _a.name_ == _b; }
    friend bool operator==(const Feature& _a, const Feature& _b) { return _a.name_ == _b.name_; }

    static Kind KindOf(std::string_view _name) {
        if (_name.empty()) return kNone;
        if (_name == "grass") return kGrass;
        if (_name == "long-grass") return kLongGrass;
        if (_name == "farm") return kFarm;
        if (_name == "stronghold") return kStronghold;
        if (_name == "village") return kVillage;
        if (_name == "wood") return kWood;
        if (_name == "stone") return kStone;
        if (_name == "rock") return kRock;
        return kOther;
    }

private:
    // The kind first: it is what the hot loops read, and it then sits beside the tile's flags.
    Kind kind_ = kNone;
    std::string name_;
};

}  // namespace twd
