/*
 * Decides whether a player may send an emote, looking first at the default names and then at the
 * packs that are free or owned.
 */
#include "world/emotes.h"

#include <algorithm>

namespace twd {

const std::map<std::string, std::array<const char*, 4>>& EmoteCatalogue::Packs() {
    // Built on the first call and kept, so the returned reference stays valid afterwards.
    static const std::map<std::string, std::array<const char*, 4>> packs{
        {"0", {"face-grin", "shape-heart", "face-sunglasses", "shape-skull"}},
        {"1", {"face-angry", "shape-tick", "face-neutral", "text-ty"}},
        {"2", {"face-dead", "shape-whiteflag", "face-smirk", "text-wow"}},
        {"3", {"face-shock", "shape-2x", "face-unsure", "text-wp"}},
        {"4", {"face-cry", "shape-cross", "face-wink", "text-ha"}},
        {"5", {"face-annoyed", "shape-trophy", "face-blush", "text-oh"}},
    };
    return packs;
}

bool EmoteCatalogue::Allowed(const std::string& _name, const std::vector<std::string>& _items) {
    for (const char* e : kDefault)
        if (_name == e) return true;
    for (const auto& [pack, names] : Packs()) {
        // Owning "emote-2" opens pack 2 and so allows "face-dead"; pack 0 needs no item. A name
        // found in no open pack is refused.
        const bool owned = std::find(kFreePacks.begin(), kFreePacks.end(), pack) != kFreePacks.end() ||
                           std::find(_items.begin(), _items.end(), "emote-" + pack) != _items.end();
        if (owned && std::find(names.begin(), names.end(), _name) != names.end()) return true;
    }
    return false;
}

}  // namespace twd
