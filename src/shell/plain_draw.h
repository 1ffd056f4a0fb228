#pragma once
#include "simulation/match_context.h"

namespace twd {

// The simplest honest picture of a map: open land, sea and deep water pieces and the
// features, without coasts, fog or territory. The window uses it while no finer map
// drawing is installed.
class PlainDraw : public MatchDraw {
public:
    explicit PlainDraw(Scene* _scene) : scene_(_scene) {}
    void UpdateSprite(GameTile* _tile) override;
    void ItemShow(GameTile* _tile, bool _animate) override;
    void ItemHide(GameTile* _tile, bool _full) override;
    int FeatureArtCount(const std::string& _feature) const override;

private:
    Scene* scene_;
};

// Draw order of the map layers (smaller z on top; units stand at z below 0).
void MapLayersOrder(Scene& _scene);

}  // namespace twd
