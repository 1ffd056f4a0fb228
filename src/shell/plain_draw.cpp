/*
 * Draws a map tile by tile into named tilemap layers and sets the depth of those layers.
 * UpdateSprite paints the ground pieces, while ItemShow and ItemHide keep the feature layer; all
 * three do nothing without a scene or a tile.
 */
#include "shell/plain_draw.h"

#include "world/game_tile.h"
#include "world/layers.h"

namespace twd {

void MapLayersOrder(Scene& _scene) {
    struct Order {
        const char* name;
        float z;
    } order[] = {{layers::kSea, 20},   {layers::kDeep, 19},     {layers::kTide, 18},  {layers::kTideRocks, 17},
                 {layers::kLand, 16},  {layers::kRoads, 15},    {layers::kFeatures, 14}, {layers::kClaimsAll, 13},
                 {layers::kClaims, 12}, {layers::kFog, 2},      {layers::kHidden, 1}};
    for (auto& o : order) _scene.Layer(o.name).z = o.z;
}

void PlainDraw::UpdateSprite(GameTile* _tile) {
    if (!scene_ || !_tile) return;
    int x = _tile->coord.x, y = _tile->coord.y;
    // Sea goes under land tiles too; the land piece covers it because its layer has the smaller z.
    scene_->Layer(layers::kSea).Set(x, y, "sea", 5);
    if (_tile->land) scene_->Layer(layers::kLand).Set(x, y, "land", 5); else scene_->Layer(layers::kLand).Clear(x, y);
    // Land wins when a tile has both flags, and the clearing branch removes a deep piece left from
    // an earlier state.
    if (_tile->deep && !_tile->land) scene_->Layer(layers::kDeep).Set(x, y, "deep", 13);
    else scene_->Layer(layers::kDeep).Clear(x, y);
}

int PlainDraw::FeatureArtCount(const std::string& _feature) const {
    // Variants drawn per feature (grass and long grass are always two).
    if (_feature == "wood") return 3;
    if (_feature == "stronghold") return 1;
    return 2;
}

void PlainDraw::ItemShow(GameTile* _tile, bool) {
    if (!scene_ || !_tile) return;
    Tilemap& features = scene_->Layer(layers::kFeatures);
    if (_tile->feature.empty()) {
        features.Clear(_tile->coord.x, _tile->coord.y);
        return;
    }
    const std::string list = _tile->feature == "rock" ? "sea-rock" : _tile->feature;
    // A negative feature_no has no variant of its own and shows picture 0.
    features.Set(_tile->coord.x, _tile->coord.y, list, _tile->feature_no < 0 ? 0 : _tile->feature_no);
}

void PlainDraw::ItemHide(GameTile* _tile, bool) {
    if (scene_ && _tile) scene_->Layer(layers::kFeatures).Clear(_tile->coord.x, _tile->coord.y);
}

}  // namespace twd
