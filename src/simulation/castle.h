#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "simulation/map_object.h"
#include "world/feature.h"
#include "world/records.h"

namespace twd {

class GameTile;

// What every castle of one player shares in one frame's step, worked out once.
struct CastleFrame {
    float gs = 0;                            // the frame's game seconds
    float land_step = 0;                     // gs × the owner's modifier (land and training)
    float build_step = 0;                    // gs × the owner's building modifier
    float farm_step = 0;                     // gs × the owner's farm modifier
    float other_step = 0;                    // gs × the owner's modifier for wood and stone
    const uint64_t* tile_changes = nullptr;  // the map's count of land and feature changes
    bool editor = false;
    bool online = false;

    static CastleFrame Of(const Match& _match, const Player& _owner, float _gs);
};

class Castle : public MapObject {
public:
    // What the frame's step reads comes first, in two cache lines after the object's own
    // header (the level, read only by an upgrade, sits at the end of the header's last).
    int level = 0;
    int health_max = 1;
    float health_rate = 0;
    int knight_max = 0;
    float knight_rate = 30;
    float land_rate = 0;
    float resource_rate = 0;
    int farms_max = 0;
    float health_progress = 0;
    float knight_progress = 0;
    float land_progress = 0;
    bool upgrading = false;
    float upgrade_progress = 0;
    int farms = 0;

private:
    // Per entry of resource_tiles, in the same order: what the step reads from the tile, so
    // the step does not visit the tiles. The progress is the tile's own; land and feature kind
    // are copies, read again whenever the map reports that any tile's land or feature changed.
    struct ResourceSlot {
        float* progress;  // the tile's own
        Feature::Kind kind;
        bool land;
    };
    std::vector<ResourceSlot> slots_;
    uint64_t slots_seen_ = 0;  // the map's change count the copies were read at
    // While the castle yields from a tile, the tile's progress lives here, one lane per tile in
    // slot order (a block of the map's), so that the step adds to four lanes at a time.
    static constexpr size_t kLanes = 16;
    float* lanes_ = nullptr;
    // Slot i is lane i, for every slot (no tile listed twice, at most kLanes of them): else
    // the step goes one slot at a time.
    bool lanes_ok_ = false;
    // Per lane: all ones where its slot is on land, and where it is a farm.
    alignas(16) int32_t land_lanes_[kLanes] = {};
    alignas(16) int32_t farm_lanes_[kLanes] = {};

public:
    std::vector<Knight*> knights;
    std::vector<GameTile*> resource_tiles;
    std::vector<GameTile*> claim_tiles;
    std::vector<GameTile*> spawns;
    std::string style;
    Node* flag_spr = nullptr;
    // The art chosen by the last level change.
    std::string sprite_name;

    Castle(Match& _app, Node* _node);

    void Setup(Player* _player, Coord _coord, int _level, int _health, bool _loading, int _id);
    bool Claim(GameTile* _tile);
    void ResourceAttach(GameTile* _tile);
    void ResourceRemove(GameTile* _tile);
    void SetLevel(int _level, bool _loading);
    bool UpgradeSet(bool _start, bool _loading = false);
    void Upgrade();
    void UpgradeEnd();
    Knight* SpawnKnight(GameTile* _spawn_start, GameTile* _spawn_target, int _id);
    void SwitchOwner(Player* _new_owner);
    GameTile* FarmCheck();
    void Terminate();
    void Run();
    // The frame's step of each of a player's castles in turn (`_f` the owner's frame), with the
    // step kept in line so that what the frame holds stays in registers from castle to castle.
    static void RunAll(const std::vector<Castle*>& _castles, const CastleFrame& _f);
    CastleExport Export() const;

private:
    void SlotsRead();
    // Gives each slot's tile its lane (after the slots changed) and marks the lanes.
    void LanesPlace();
    void LanesMark();
    // The slots one at a time from slot `_from` on: what four at a time hands over to when a
    // slot yields (or when the slots are not one per lane).
    void SlotsStep(size_t _from, float _other_step, float _farm_step, const uint64_t* _tile_changes);
    // `_knights_count`: the owner's knights_count() shared by the castles of one RunAll (−1
    // until someone needs it; a castle that trains a knight sets it back to −1).
    template <bool kPlain>
    void Step(CastleFrame _f, int& _knights_count);
    void StepUpgrade(float _build_step, bool _online);
    // Trains the knight that is due onto the first free spawn tile; false when none is free.
    bool Train();
    void Harvest(size_t _slot);
    // A castle marked in battle with no one to fight leaves the battle.
    void BattleCatch();
    void ProgressBarCreate();
    void ProgressBarRemove();
};

}  // namespace twd
