#pragma once
#include <string>
#include <vector>

#include "world/coord.h"
#include "world/feature.h"

namespace twd {

class Map;
class Castle;
class Knight;
class Node;
class Player;

// A tile's resource progress, read and written like a float. Where it lives can move: while
// a castle yields from the tile it lives in that castle's block (see Castle), else in the
// map's dense store.
class TileProgress {
public:
    explicit TileProgress(float* _at) : at_(_at) {}
    TileProgress(const TileProgress&) = delete;
    operator float() const { return *at_; }
    TileProgress& operator=(float _value) {
        *at_ = _value;
        return *this;
    }
    // The value, not the place.
    TileProgress& operator=(const TileProgress& _other) { return *this = static_cast<float>(_other); }
    float* get() const { return at_; }
    // Moves the value to `_to` and lives there from now on.
    void MoveTo(float* _to) {
        if (_to == at_) return;
        *_to = *at_;
        at_ = _to;
    }
    // Lives at `_at`, where its value has been put already.
    void Bind(float* _at) { at_ = _at; }

private:
    float* at_;
};

// One square of the map.
class GameTile {
public:
    // What the path search reads for every tile it looks at (land, road, castle, feature)
    // comes first, so that one cache line holds it.
    bool land = false;
    bool deep = false;
    bool road = false;
    bool discovered = false;
    Castle* castle = nullptr;  // standing here
    // Lives in the map's dense store (or in the tile itself when there is no map), or in the
    // block of the castle that yields from the tile.
    TileProgress resource_progress;
    Feature feature;
    Coord coord;
    Map* map = nullptr;
    int feature_no = -1;
    bool fog = false;
    float road_progress = 0;
    float village_progress = 0;
    Castle* claim_castle = nullptr;  // whose territory this is
    Knight* unit = nullptr;          // occupying this tile
    Node* collectable = nullptr;     // "Chest", "wood" or "stone" pickup
    Node* village_flag = nullptr;
    Node* embark_icon = nullptr;

    GameTile* top_left = nullptr;
    GameTile* top_mid = nullptr;
    GameTile* top_right = nullptr;
    GameTile* left = nullptr;
    GameTile* right = nullptr;
    GameTile* bottom_left = nullptr;
    GameTile* bottom_mid = nullptr;
    GameTile* bottom_right = nullptr;
    std::vector<GameTile*> neighbours;  // existing ones: TL, TM, TR, L, R, BL, BM, BR

    int land_neighbour = 0, deep_neighbour = 0, visible_neighbour = 0, discovered_neighbour = 0,
        road_neighbour = 0;
    int land_diagonal = 0, deep_diagonal = 0, visible_diagonal = 0, discovered_diagonal = 0;
    int discovered_neighbour_far = 0;

    GameTile(Coord _coord, bool _land, bool _deep, bool _discovered, Map* _map);
    GameTile(const GameTile&) = delete;
    GameTile& operator=(const GameTile&) = delete;

    void GetNeighbours();
    void CheckNeighbours();

    static bool NeighbourLand(const GameTile* _n) { return _n && _n->land; }
    static bool NeighbourDeep(const GameTile* _n) { return _n && !_n->land && _n->deep; }
    static bool NeighbourFog(const GameTile* _n) { return !_n || _n->fog; }
    static bool NeighbourDiscovered(const GameTile* _n) { return _n && _n->discovered; }

    bool edge() const;
    bool farmable() const;
    // The tiles within Manhattan distance 2: itself, the 8 neighbours (none where missing),
    // then two left, right, up and down where inside the map's inner area.
    std::vector<GameTile*> claim_region() const;

    // Inline: the path search asks it for nearly every tile it looks at.
    bool Walkable(int _team, bool _ignore_water) const {
        if (!land && (!_ignore_water || deep)) return false;
        if (castle && CastleTeam() != _team) return false;
        return feature.walkable();
    }
    // The team of the castle standing here (only asked when there is one).
    int CastleTeam() const;
    bool Targetable() const;
    bool Sailable(const Knight* _k, bool _ignore_water) const;

    // Land and feature change only through these two (the map counts each change).
    bool LandSet(bool _land_state);
    // Road and castle change only through these, so the map's search facts stay in step.
    void RoadSet(bool _road);
    void CastleSet(Castle* _castle);
    void FeatureSet(const std::string& _feature, int _feature_number);
    void FarmSwitch();
    void VillageSwitch(Player* _player);
    void DeepRemove();

    // Where the progress lives when no castle holds it.
    float* progress_home() const { return progress_home_; }

private:
    float own_progress_ = -0.1f;
    float* progress_home_;
};

}  // namespace twd
