#pragma once
#include <string>

#include "platform/scene.h"
#include "world/layer_set.h"

namespace twd {

class Castle;
class GameTile;
class Knight;
class Match;
class MapObject;
class Team;

// What the viewer's team has discovered and sees, the two fog overlays, and which map
// objects are shown. The viewer is the match's local player with its whole team.
class FogOfWar {
public:
    explicit FogOfWar(Match* _match = nullptr) : match_(_match) {}
    void Attach(Match* _match) {
        match_ = _match;
        layers_ = {};
    }

    // The view rule; applies its answer with FogSet.
    void FogCheck(GameTile* _tile);
    void FogSet(GameTile* _tile, bool _state);
    // Redraws the undiscovered and fog overlays of the tile.
    void FogUpdate(GameTile* _tile);
    // The cells a new tile starts with: full fog, and full undiscovered when not discovered.
    void FogPaint(GameTile* _tile);

    // Before the knight steps onto the adjacent `_next`; null when it is placed or removed.
    void KnightFogUpdate(Knight* _k, GameTile* _next);
    void CastleFogUpdate(Castle* _c);

    void VisibilityCheck(MapObject* _o);
    // "visible", "stealth" or "hidden": starts the knight's fade towards it.
    void SetVisibility(MapObject* _o, const std::string& _type);
    void VisibilityUpdate(MapObject* _o, bool _animate);

    // Whether a world position may be shown: on screen and, when asked, on a tile in view
    // or discovered (a map without fog shows everything on screen).
    bool CamVisible(Vec3 _pos, bool _check_fog, bool _check_discovered) const;

    // The viewer's team; null when nobody watches (a server, a bare scenario).
    Team* Viewer() const;

private:
    bool FogOn() const;
    // Finds the layers on first use: tiles paint their first cells before the match is drawn.
    bool Layers();
    Match* match_;
    draw::LayerSet layers_;
};

}  // namespace twd
