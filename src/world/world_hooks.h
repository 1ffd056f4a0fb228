#pragma once
#include <string>

namespace twd {

class GameTile;
class Castle;
class Knight;
class Player;

// What a tile needs from the layers above it (the match, drawing, fog, sound, the
// interface). The world never includes their headers; the match implements this.
// Every hook does nothing by default, which is what a bare map needs.
class WorldHooks {
public:
    virtual ~WorldHooks() = default;

    // Castles and knights, seen from a tile.
    virtual int CastleTeam(const Castle*) const { return -1; }
    // A claimed tile stopped being a farm: the castle's farms - 1 and ResourceRemove.
    virtual void CastleFarmLeft(Castle*, GameTile*) {}
    // A claimed tile became a farm: farms + 1 and ResourceAttach.
    virtual void CastleFarmJoined(Castle*, GameTile*) {}
    // Knight k is embarking, its player can pay the boat, or it already stands on sea.
    virtual bool KnightAffordsWater(const Knight*) const { return false; }

    // The match.
    virtual bool EditorOpen() const { return false; }
    // The menu background map keeps quiet during its first 2 seconds.
    virtual bool QuietLandSound() const { return false; }
    virtual void StrongholdAdded(GameTile*) {}
    virtual void VillageAdded(GameTile*) {}
    // Moves the village into `_player`'s list (out of every other) and colours its flag.
    virtual void VillageOwnerSet(GameTile*, Player*) {}
    virtual void VillageFlagDestroy(GameTile*) {}
    // The interface refreshes its focus panel when the focused knight stands in this castle's land.
    virtual void FarmSwitched(GameTile*) {}

    // Drawing.
    virtual void UpdateSprite(GameTile*) {}
    virtual void TileUpdateRoad(GameTile*, bool /*ripple*/) {}
    virtual void ItemShow(GameTile*, bool /*animate*/) {}
    virtual void ItemHide(GameTile*, bool /*full*/) {}
    virtual bool VisibleOnScreen(const GameTile*) const { return false; }
    virtual int FeatureArtCount(const std::string& /*feature*/) const { return 1; }
    // The constructor's fog and hidden layer cells.
    virtual void FogPaint(GameTile*) {}

    // Fog.
    virtual void FogCheck(GameTile*) {}
    virtual void FogUpdate(GameTile*) {}

    // Sound at a tile.
    virtual void PlaySound(const std::string& /*name*/, const GameTile*) {}

    // The hooks a bare map uses.
    static WorldHooks& None();
};

}  // namespace twd
