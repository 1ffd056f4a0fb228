// The cosmetic loadout: the preference keys, its upload to the service and its pictures.
#include "shell/loadout.h"

#include <nlohmann/json.hpp>

#include "platform/platform.h"
#include "shell/app.h"

namespace twd {

bool LoadoutSlots::CastleSlot(const std::string& _slot) {
    return CastleLevel(_slot) >= 0;
}

int LoadoutSlots::CastleLevel(const std::string& _slot) {
    for (size_t i = 0; i < castle_slots.size(); ++i)
        if (_slot == castle_slots[i]) return static_cast<int>(i);
    return -1;
}

std::string LoadoutSlots::Sheet(const std::string& _slot_type) {
    if (_slot_type == "castle") return "castles";
    if (_slot_type == "medal1") return "flags";
    if (_slot_type == "emote") return "emotes";
    return "medals";
}

std::string LoadoutJson(const std::array<std::string, 11>& _values) {
    // The text keeps the layout the service has always been sent ("key": "value" pairs
    // joined by a comma); only the values are now proper JSON strings. Bytes that are not
    // UTF-8 become U+FFFD rather than breaking the text.
    std::string out = "{";
    for (size_t i = 0; i < _values.size(); ++i) {
        if (i > 0) out += ",";
        out += "\"";
        out += LoadoutSlots::all[i];
        out += "\": ";
        out += nlohmann::json(_values[i]).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    return out + "}";
}

std::string App::LoadoutGet(const std::string& _slot) const {
    const std::string value = platform.prefs().GetString("loadout-" + _slot);
    if (value.empty() && LoadoutSlots::CastleSlot(_slot)) return LoadoutSlots::kClassic;
    return value;
}

void App::LoadoutSet(const std::string& _slot, const std::string& _value) {
    if (_value.empty())
        platform.prefs().DeleteKey("loadout-" + _slot);
    else
        platform.prefs().SetString("loadout-" + _slot, _value);
    platform.prefs().Save();
    loadout_time = platform.clock().real_time;
    loadout_changed = true;
}

std::string App::loadout_json() const {
    std::array<std::string, 11> values;
    for (size_t i = 0; i < values.size(); ++i) values[i] = LoadoutGet(LoadoutSlots::all[i]);
    return LoadoutJson(values);
}

std::string App::LoadoutSpriteGet(const std::string& _slot_type, const std::string& _name) const {
    if (!_name.empty() && ArtHas(LoadoutSlots::Sheet(_slot_type), _name)) return _name;
    Log("Asset name: " + _name + ", slot-type: " + _slot_type + ", not found.");
    return _slot_type == "castle" ? std::string(LoadoutSlots::kClassic) + "-" + _slot_type
                                  : LoadoutSlots::kDefaultMedal;
}

void App::LoadoutUploadCheck() {
    if (!loadout_changed || platform.clock().real_time - loadout_time < LoadoutSlots::kUploadDelay) return;
    loadout_changed = false;
    service->LoadoutUpload(loadout_json());
}

}  // namespace twd
