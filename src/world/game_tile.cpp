/*
 * Keeps one map tile's state: its terrain, feature, road, castle and fog, and what it knows of the
 * tiles around it. Linking finds the neighbours and counts their properties; those counts are
 * stored, so a terrain change has to recount them on the tiles around. Changes also refresh the
 * facts the map holds about the tile. Drawing, sound, castles, villages and the editor are reached
 * through the map's hooks, so the order of hook calls around a change matters.
 */
#include "world/game_tile.h"

#include <string>

#include "platform/random.h"
#include "platform/scene.h"
#include "world/layers.h"
#include "world/map.h"

namespace twd {

namespace {
// Falls back to the shared empty hooks, so callers need no null check even for a tile without a
// map.
WorldHooks& HooksOf(const Map* _map) {
    return _map && _map->hooks ? *_map->hooks : WorldHooks::None();
}
}  // namespace

// Land wins over deep when both are asked for. Resource progress lives in the map's store, or in
// the tile itself without a map; the tile keeps a pointer to it, so stored values must not change
// address.
GameTile::GameTile(Coord _coord, bool _land, bool _deep, bool _discovered, Map* _map)
    : land(_land),
      deep(_deep && !_land),
      discovered(_discovered),
      resource_progress(_map ? &_map->resource_progress_store.emplace_back(-0.1f) : &own_progress_),
      coord(_coord),
      map(_map),
      progress_home_(resource_progress.get()) {
    // The coordinate points back at its own tile, so a tile must stay at the address where it was
    // built.
    coord.tile = this;
    fog = map ? map->fog : true;
    HooksOf(map).FogPaint(this);
}

void GameTile::GetNeighbours() {
    if (!map) return;
    const int x = coord.x, y = coord.y;
    // Keeps lookups inside the map. The bottom left corner (0, 0) ends up with three neighbours:
    // above, above right and right.
    const bool up = y<map->height - 1, down = y> 0, west = x > 0, east = x < map->width - 1;
    top_left = up && west ? map->TileGet(x - 1, y + 1) : nullptr;
    top_mid = up ? map->TileGet(x, y + 1) : nullptr;
    top_right = up && east ? map->TileGet(x + 1, y + 1) : nullptr;
    left = west ? map->TileGet(x - 1, y) : nullptr;
    right = east ? map->TileGet(x + 1, y) : nullptr;
    bottom_left = down && west ? map->TileGet(x - 1, y - 1) : nullptr;
    bottom_mid = down ? map->TileGet(x, y - 1) : nullptr;
    bottom_right = down && east ? map->TileGet(x + 1, y - 1) : nullptr;
    // Relinking (the editor) must not list a neighbour twice.
    neighbours.clear();
    for (GameTile* n : {top_left, top_mid, top_right, left, right, bottom_left, bottom_mid, bottom_right})
        if (n) neighbours.push_back(n);
    CheckNeighbours();
    ++map->tile_surround_count;
    // The tile that completes the count triggers one sprite update for the whole map, when every
    // tile has its links; on a 4 by 3 map that is the twelfth call. The sizes are widened before
    // multiplying so that the product cannot overflow an int.
    if (static_cast<long long>(map->tile_surround_count) ==
        static_cast<long long>(map->width) * map->height) {
        WorldHooks& hooks = HooksOf(map);
        for (GameTile* t : map->TilesInOrder()) hooks.UpdateSprite(t);
    }
}

// Recounts from zero, so it can be repeated freely. Shallow sea adds to neither the land nor the
// deep count, and places beyond the map add to none.
void GameTile::CheckNeighbours() {
    land_neighbour = deep_neighbour = visible_neighbour = discovered_neighbour = road_neighbour = 0;
    land_diagonal = deep_diagonal = visible_diagonal = discovered_diagonal = 0;
    for (const GameTile* n : {top_left, top_right, bottom_left, bottom_right}) {
        if (!n) continue;
        if (n->discovered) ++discovered_diagonal;
        if (n->land)
            ++land_diagonal;
        else if (n->deep)
            ++deep_diagonal;
        if (!n->fog) ++visible_diagonal;
    }
    const bool editor = HooksOf(map).EditorOpen();
    for (const GameTile* n : {top_mid, left, right, bottom_mid}) {
        if (!n) continue;
        if (n->discovered) ++discovered_neighbour;
        if (n->land)
            ++land_neighbour;
        else if (n->deep)
            ++deep_neighbour;
        if (!n->fog) ++visible_neighbour;
        // A road on water counts only while the editor is open.
        if (n->road && (n->land || editor)) ++road_neighbour;
    }
}

// On a map 5 wide, columns 0 and 4 are edges. A tile without a map always counts as edge, because
// its width and height are taken as 0.
bool GameTile::edge() const {
    const int w = map ? map->width : 0, h = map ? map->height : 0;
    return coord.x <= 0 || coord.x >= w - 1 || coord.y <= 0 || coord.y >= h - 1;
}

// A tile that already has a farm still qualifies, so this also answers whether a farm may remain.
// The land must be claimed by a castle but not have one standing on it.
bool GameTile::farmable() const {
    if (map && map->tech_disabled) return false;
    return land && !road && (feature.empty() || feature.kind() == Feature::kFarm) && !castle && claim_castle;
}

// Lists this tile first, then its eight neighbours, then tiles two steps away in straight lines.
// Neighbours beyond the map stay in the list as null, so callers must check each entry.
std::vector<GameTile*> GameTile::claim_region() const {
    std::vector<GameTile*> out{const_cast<GameTile*>(this),
                               top_left,
                               top_mid,
                               top_right,
                               left,
                               right,
                               bottom_left,
                               bottom_mid,
                               bottom_right};
    if (!map) return out;
    const int x = coord.x, y = coord.y;
    if (x - 2 >= 1) out.push_back(map->TileGet(x - 2, y));
    if (x + 2 <= map->width - 1) out.push_back(map->TileGet(x + 2, y));
    if (y + 2 <= map->height - 1) out.push_back(map->TileGet(x, y + 2));
    if (y - 2 >= 1) out.push_back(map->TileGet(x, y - 2));
    return out;
}

int GameTile::CastleTeam() const {
    return HooksOf(map).CastleTeam(castle);
}

bool GameTile::Targetable() const {
    return land && feature.walkable();
}

// `_ignore_water` skips only the question of whether the knight can afford the crossing; land,
// rocks and a map without boats still refuse.
bool GameTile::Sailable(const Knight* _k, bool _ignore_water) const {
    if (!map || !map->boats || land) return false;
    if (!_ignore_water && !HooksOf(map).KnightAffordsWater(_k)) return false;
    return feature.kind() != Feature::kRock;
}

// Refuses before anything has changed, so false means the tile is as it was.
bool GameTile::LandSet(bool _land_state) {
    if (edge() || feature.kind() == Feature::kRock || deep || castle) return false;
    WorldHooks& hooks = HooksOf(map);
    land = _land_state;
    if (map) {
        ++map->tile_changes;
        // Must follow the assignment to `land`, so that the map works from the new state.
        map->TileFactsUpdate(this);
    }
    hooks.UpdateSprite(this);
    hooks.TileUpdateRoad(this, false);
    for (GameTile* n : {top_left, top_mid, top_right, left, right, bottom_left, bottom_mid, bottom_right}) {
        if (!n) continue;
        // Neighbours hold stored counts of the land around them, so each is recounted before its
        // sprite is updated.
        n->CheckNeighbours();
        hooks.UpdateSprite(n);
    }
    hooks.ItemShow(this, land && hooks.VisibleOnScreen(this));
    // In the editor the item follows the terrain alone, overriding the on-screen test above.
    if (hooks.EditorOpen()) {
        if (land)
            hooks.ItemShow(this, false);
        else
            hooks.ItemHide(this, false);
    }
    if (!hooks.QuietLandSound()) hooks.PlaySound("woosh", this);
    return true;
}

// Hooks for what is leaving run while the old feature is still in place, and those for a new
// stronghold or village run after the change. Passing -1 as the number asks for one to be picked.
void GameTile::FeatureSet(const std::string& _feature, int _feature_number) {
    WorldHooks& hooks = HooksOf(map);
    const Feature::Kind old = feature.kind(), now = Feature::KindOf(_feature);
    if (old == Feature::kVillage && now != Feature::kVillage) hooks.VillageFlagDestroy(this);
    // Putting a farm over a farm calls neither hook, so the castle does not count it twice.
    if (claim_castle) {
        if (old == Feature::kFarm && now != Feature::kFarm) hooks.CastleFarmLeft(claim_castle, this);
        if (old != Feature::kFarm && now == Feature::kFarm) hooks.CastleFarmJoined(claim_castle, this);
    }
    Scene* scene = map ? map->scene : nullptr;
    if (old == Feature::kRock && now != Feature::kRock && scene)
        if (Tilemap* rocks = scene->FindLayer(layers::kTideRocks)) rocks->Clear(coord.x, coord.y);
    feature = _feature;
    if (map) {
        ++map->tile_changes;
        map->TileFactsUpdate(this);
    }
    if (feature.kind() == Feature::kStronghold) hooks.StrongholdAdded(this);
    if (feature.kind() == Feature::kVillage) hooks.VillageAdded(this);
    // A given number is used as it is, with no random draw. With -1, an empty tile keeps -1, grass
    // picks between two variants and other features ask the hooks how many there are. Each pick
    // advances the shared generator and so shifts later random results.
    if (_feature_number != -1) {
        feature_no = _feature_number;
    } else if (feature.empty()) {
        feature_no = -1;
    } else {
        int count = feature.kind() == Feature::kGrass || feature.kind() == Feature::kLongGrass
                        ? 2
                        : hooks.FeatureArtCount(feature);
        feature_no = Random::Shared().Below(count);
    }
    // Comes after the number is settled, because the rock's picture depends on it: number 0 draws
    // index 5.
    if (feature.kind() == Feature::kRock && scene)
        scene->Layer(layers::kTideRocks).Set(coord.x, coord.y, "tide", feature_no + 5);
}

// Turns a farm into an empty tile and anything else into a farm. It does not consult farmable(),
// so the caller decides whether the switch is allowed.
void GameTile::FarmSwitch() {
    WorldHooks& hooks = HooksOf(map);
    if (feature.kind() == Feature::kFarm) {
        FeatureSet("", -1);
        hooks.ItemHide(this, true);
    } else {
        FeatureSet("farm", -1);
        hooks.ItemShow(this, true);
    }
    if (claim_castle) hooks.FarmSwitched(this);
}

// The new owner is set first, so the fog checks on this tile and its neighbours already see it.
// Progress restarts at 0.
void GameTile::VillageSwitch(Player* _player) {
    WorldHooks& hooks = HooksOf(map);
    hooks.VillageOwnerSet(this, _player);
    village_progress = 0;
    hooks.FogCheck(this);
    for (GameTile* n : neighbours) hooks.FogUpdate(n);
}

// Setting the road here rather than directly keeps the map's facts about the tile up to date.
void GameTile::RoadSet(bool _road) {
    road = _road;
    if (map) map->TileFactsUpdate(this);
}

// Null takes the castle off the tile; the map's facts are refreshed either way.
void GameTile::CastleSet(Castle* _castle) {
    castle = _castle;
    if (map) map->TileFactsUpdate(this);
}

// Clears only the deep-sea pictures, in the still layer and each animated one; the `deep` flag
// keeps its value. Layers the scene does not have are skipped.
void GameTile::DeepRemove() {
    Scene* scene = map ? map->scene : nullptr;
    if (!scene) return;
    if (Tilemap* l = scene->FindLayer(layers::kDeep)) l->Clear(coord.x, coord.y);
    for (int i = 0; i < layers::kDeepAnimated; ++i)
        if (Tilemap* l = scene->FindLayer(layers::kDeepAnimatedPrefix + std::to_string(i)))
            l->Clear(coord.x, coord.y);
}

}  // namespace twd
