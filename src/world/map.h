#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "world/coord.h"
#include "world/game_tile.h"
#include "world/records.h"
#include "world/world_hooks.h"

namespace twd {

class Scene;
class KnightAI_SettleTarget;

// The persistent map record: settings plus the lists a match is rebuilt from.
struct MapExport {
    bool boats = false;
    float cam_start_x = -1;
    float cam_start_y = -1;
    bool custom = false;
    std::string date;
    bool fog = true;
    float gametime = 0;
    int height = 0;
    std::string name;
    bool ranked = false;
    float runtime = 0;
    bool tech_disabled = false;
    int tutorial_no = 0;
    float version = 2.1f;
    int width = 0;
    std::vector<std::string> data_deep;
    std::vector<std::string> data_discovered;
    std::vector<std::string> data_items;
    std::vector<std::string> data_land;
    std::vector<std::string> data_players_tech;
    std::vector<std::string> data_roads;
    std::vector<std::string> data_players;  // legacy, read only
    std::vector<std::string> data_castles;  // legacy, read only
    std::vector<std::string> data_knights;  // legacy, read only
    std::vector<PlayerExport> obj_players;
    std::vector<CastleExport> obj_castles;
    std::vector<KnightExport> obj_knights;
};

// The tiles of one match, keyed by "x:y", and the map's settings.
class Map : public MapExport {
public:
    // The tiles' resource progress, one after another in the order they were made (x
    // outer, y inner), so that the castles' walk every frame over them stays in a few cache lines
    // rather than one per tile. Grows only; declared before the tiles that point into it.
    std::deque<float> resource_progress_store;
    // A castle's block of resource progress (see Castle): 16 floats in one cache line, the
    // map's to keep (never given back, so a tile left in one keeps its value).
    float* ProgressBlock() { return progress_blocks_.emplace_back().v; }
    // Add through TileAdd; an entry is never replaced or removed while the map lives
    // (tiles hold pointers to each other, and the lookup index holds them too).
    std::unordered_map<std::string, std::unique_ptr<GameTile>> tiles;
    int tile_surround_count = 0;
    // Counts the changes of any tile's land or feature, so those who keep copies of them
    // (a castle's resource list) know when to read the tiles again.
    uint64_t tile_changes = 0;
    // What a path search asks of a tile, one byte per place of the rectangle (x * height + y),
    // so that a search reads a few kilobytes rather than a cache line of every tile it looks at.
    // The edge ring counts as no tile: no search enters it. Kept in step by every change of a
    // tile's land, road, castle or feature (GameTile::LandSet, FeatureSet, RoadSet, CastleSet).
    enum TileFact : uint8_t {
        kFactPlainLand = 1,  // land without a castle
        kFactWalkable = 2,   // the feature may be stood on
        kFactRoad = 4,
        kFactWater = 8,
        kFactNone = 16,  // no tile, or the edge ring
    };
    // Null when the rectangle is too large for the index.
    const uint8_t* TileFacts() const;
    void TileFactsUpdate(const GameTile* _t);
    uint8_t TileFactsOf(const GameTile* _t) const;
    // Whoever adds or removes a settle target calls SettleTargetsChanged (a change of their
    // number is noticed anyway).
    std::unordered_map<std::string, std::shared_ptr<KnightAI_SettleTarget>> settle_targets;
    int size_small = 20, size_medium = 30, size_large = 40;
    bool loaded = false;
    int tutorial_step = 0;

    // Never null: a bare map uses the do-nothing hooks.
    WorldHooks* hooks = &WorldHooks::None();
    // The scene whose layers the tiles paint; null when nothing draws.
    Scene* scene = nullptr;

    Map() = default;
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;

    GameTile* TileGet(const Coord& _coord) const { return TileGet(_coord.x, _coord.y); }
    GameTile* TileGet(int _x, int _y) const;
    GameTile* TileGet(const std::string& _key) const;
    bool TileExists(const Coord& _coord) const { return TileGet(_coord) != nullptr; }

    // Creates the tile under its key; returns the existing one when the key is taken.
    GameTile* TileAdd(Coord _coord, bool _land, bool _deep, bool _discovered);
    // Links every tile's neighbours (the loader's second pass).
    void LinkAll();

    std::string size_letter() const;
    std::vector<std::string> FindNeighbours(Coord _pos, bool _diagonals,
                                            const std::vector<std::string>* _from_list = nullptr) const;

    // Tiles in the fixed walk order: x from 0 to width-1, for each x y from 0 to height-1.
    std::vector<GameTile*> TilesInOrder() const;

    // The settle targets in site order (x, then y) with their coordinates, in one array that
    // a settler walks without visiting the dictionary's nodes or the sites.
    struct SettleSite {
        int x, y;
        std::shared_ptr<KnightAI_SettleTarget> site;
    };
    const std::vector<SettleSite>& SettleSites() const;
    void SettleTargetsChanged() { ++settle_changes_; }
    // Removes the settle target on the tile, if any, from the dictionary and the array.
    void SettleTargetErase(Coord _coord);

private:
    struct alignas(64) Block {
        float v[16] = {};
    };
    std::deque<Block> progress_blocks_;
    mutable std::vector<SettleSite> settle_sites_;
    uint64_t settle_changes_ = 0;
    mutable uint64_t settle_seen_ = ~uint64_t{0};
    mutable size_t settle_seen_size_ = 0;  // settle_targets.size() when settle_sites_ was made
    // Dense index over the rectangle for fast lookups; the dictionary stays the owner.
    // Rebuilt lazily when the size or the tile count changes behind our back.
    mutable std::vector<GameTile*> grid_;
    mutable int grid_w_ = 0, grid_h_ = 0;
    mutable size_t grid_seen_ = 0;     // tiles.size() when the index was last in step
    mutable size_t grid_outside_ = 0;  // tiles whose key lies outside the rectangle
    void GridEnsure() const;
    mutable std::vector<uint8_t> facts_;
    mutable int facts_w_ = 0, facts_h_ = 0;
    mutable size_t facts_seen_ = 0;  // tiles.size() when facts_ was made
    bool FactsInStep() const {
        return facts_w_ == width && facts_h_ == height && facts_seen_ == tiles.size() && !facts_.empty();
    }
    bool GridUsable() const { return !grid_.empty(); }
};

// "l" gives 40, "m" 30, anything else 20.
int MapSize(const std::string& _letter);

}  // namespace twd
