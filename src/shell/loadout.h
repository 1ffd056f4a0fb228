#pragma once
#include <array>
#include <string>

namespace twd {

// The loadout's slots, in the order the service's record and its JSON text keep them: the
// flag ("medal1"), five medals, then the castle style of each castle level 0-4. A slot's
// value is stored under "loadout-" + slot: a picture's name for the flag and the medals,
// a style name ("sand") for a castle level.
struct LoadoutSlots {
    static constexpr std::array<const char*, 11> all{"medal1",  "medal2", "medal3",  "medal4",
                                                     "medal5",  "medal6", "camp",    "hut",
                                                     "outpost", "castle", "fortress"};
    static constexpr std::array<const char*, 5> castle_slots{"camp", "hut", "outpost", "castle", "fortress"};
    // The style an unset castle slot reads, and the medal picture an empty medal shows.
    static constexpr const char* kClassic = "classic";
    static constexpr const char* kDefaultMedal = "empty";
    // The loadout goes to the service this long (real seconds) after its last change.
    static constexpr double kUploadDelay = 3.0;

    static bool CastleSlot(const std::string& _slot);
    // The castle level of a castle slot (0-4), -1 for the flag and the medals.
    static int CastleLevel(const std::string& _slot);
    // The sheet whose pictures a slot type shows: "castle" the castles, "medal1" the flags,
    // "emote" the emotes, any other the medals.
    static std::string Sheet(const std::string& _slot_type);
};

// The loadout as the service's "/user/loadout" takes it: a JSON object of the eleven
// slots' values in the order of `LoadoutSlots::all`, each escaped as JSON text (a value is
// never pasted in raw, so a quote or a backslash in it cannot change the object).
std::string LoadoutJson(const std::array<std::string, 11>& _values);

}  // namespace twd
