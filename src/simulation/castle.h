#pragma once
#include <string>
#include <vector>

#include "simulation/map_object.h"
#include "world/records.h"

namespace twd {

class GameTile;

class Castle : public MapObject {
public:
    int level = 0;
    std::string style;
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
    std::vector<GameTile*> claim_tiles;
    std::vector<GameTile*> resource_tiles;
    std::vector<GameTile*> spawns;
    std::vector<Knight*> knights;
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
    // The frame's step for a player running all its castles: `_gs` is the frame's game
    // seconds, and `_knights_count` the owner's knights_count() shared by those castles
    // (−1 until someone needs it; a castle that trains a knight sets it back to −1).
    void Run(float _gs, int& _knights_count);
    CastleExport Export() const;

private:
    void ProgressBarCreate();
    void ProgressBarRemove();
};

}  // namespace twd
