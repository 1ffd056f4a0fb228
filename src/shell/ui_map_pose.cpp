// Developer poses: a match brought into a known state for screenshots (`tidewold --pose`).
#include <algorithm>

#include "shell/app.h"
#include "shell/ui_map.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/match.h"
#include "simulation/player.h"
#include "world/game_tile.h"
#include "world/map.h"

namespace twd {

namespace {

// A free land tile of the player's territory with a free sea tile beside it.
GameTile* CoastTile(const Player& _p) {
    // Takes the first match in castle order. The tile must be empty and walkable, and one of its
    // four direct neighbours must be free sea that is neither on the edge nor rock. Null when no
    // claimed tile fits.
    for (const Castle* c : _p.castles)
        for (GameTile* t : c->claim_tiles) {
            if (!t->land || t->unit || t->castle || !t->feature.walkable()) continue;
            for (GameTile* n : {t->top_mid, t->right, t->bottom_mid, t->left})
                if (n && !n->land && !n->unit && !n->edge() && n->feature.kind() != Feature::kRock) return t;
        }
    return nullptr;
}

}  // namespace

// False asks for another try next frame, so early returns wait for the match, a castle or a
// standing knight. A name that matches no pose returns true and ends the waiting.
bool UIMap::DeveloperPose(const std::string& _pose) {
    Match& m = match();
    Player* cl = client();
    if (!m.begun || !cl || m.menu_map()) return false;
    // Returns before m.Ready(), so this pose keeps the start screen; the others leave it first.
    if (_pose == "start") return true;
    if (m.start_screen) m.Ready();
    if (_pose == "castle-info") {
        if (cl->castles.empty()) return false;
        Castle* c = cl->castles.front();
        FocusSet(c, nullptr);
        InfoToggle(c, true);
        return true;
    }
    if (_pose == "knight-embark") {
        if (cl->knights.empty()) return false;
        Knight* k = cl->knights.front();
        if (k->moving) return false;
        m.map->boats = true;
        // Raises the wood to at least 12 and leaves a larger stock alone.
        cl->resources.wood = std::max(cl->resources.wood, 12);
        GameTile* coast = CoastTile(*cl);
        if (!coast) return false;
        // Stand the knight on the coast so its boats can be shown.
        if (k->coord.tile && k->coord.tile->unit == k) k->coord.tile->unit = nullptr;
        // The knight is moved by hand, without walking: its coordinate, its node and its tile must
        // all name the same place before it is selected. The node keeps its own depth.
        k->coord = coast->coord;
        k->node->position = {static_cast<float>(coast->coord.x), static_cast<float>(coast->coord.y),
                             k->node->position.z};
        k->TileSet(coast);
        FocusSet(nullptr, k);
        app.cam.TargetSet({coast->coord.x + 0.5f, coast->coord.y + 0.5f, app.cam.z}, false);
        return true;
    }
    if (_pose == "tech") {
        cl->resources.corn = std::max(cl->resources.corn, 10);
        tech.Open();
        tech.TechFocus("tech-farming-1");
        return true;
    }
    if (_pose == "scores") {
        m.GameOver(cl->team, false);
        return true;
    }
    return true;
}

}  // namespace twd
