#pragma once
#include <array>
#include <map>
#include <string>
#include <vector>

namespace twd {

// The emotes, shared by the game (its menu and store) and the rooms (which check what a
// player may send).
struct EmoteCatalogue {
    // Every player has these.
    static constexpr std::array<const char*, 12> kDefault{
        "face-smile",     "face-sad", "text-gg",  "text-bye",          "text-hi",  "text-lol",
        "text-dotdotdot", "text-ok",  "text-pls", "text-questionmark", "text-yes", "text-no"};
    // The packs every player has besides the ones bought.
    static constexpr std::array<const char*, 2> kFreePacks{"0", "5"};
    // Pack key → its four emotes (the store sells them as "emote-" + key).
    static const std::map<std::string, std::array<const char*, 4>>& Packs();
    // Whether a player owning these items ("emote-1", …) may send the emote.
    static bool Allowed(const std::string& _name, const std::vector<std::string>& _items);
};

}  // namespace twd
