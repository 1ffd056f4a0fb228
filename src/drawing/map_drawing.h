#pragma once
#include <string>
#include <vector>

#include "simulation/match_context.h"
#include "world/coord.h"
#include "world/layer_set.h"

namespace twd {

class Map;
class Player;
class Routine;

// The match's drawing: ground, tide and deep-water pieces, roads, features and their
// appearance, harvest pop-ups, the map's frame and territory outlines. Paints the scene's
// tile-map layers; the fog and the visibility of map objects are FogOfWar's (the shell's
// MatchDrawing joins the two).
// The match needs it in its context when it is made, and it needs the match: make it first,
// hand it to the context, then Attach the match.
class MapDrawing : public MatchDraw {
public:
    // Seconds a feature takes to appear, and a harvest pop-up stays.
    static constexpr float kFeatureAppear = 0.3f;
    static constexpr float kHarvestStay = 2.0f;

    explicit MapDrawing(Match* _match = nullptr);
    // Binds to the match and gives every layer its place in the draw order.
    void Attach(Match* _match);

    void UpdateSprite(GameTile* _tile) override;
    void TileUpdateRoad(GameTile* _tile, bool _ripple) override;
    void ItemShow(GameTile* _tile, bool _animate) override;
    void ItemHide(GameTile* _tile, bool _full) override;
    int FeatureArtCount(const std::string& _feature) const override;
    void HarvestEffects(GameTile* _tile) override;
    bool territory_shown() const override { return territory_shown_; }
    void TerritoryRedraw() override { Territory(true); }
    void TerritoryHide() override;
    void ShowClaims(Castle* _castle) override;
    void FogLayersHide() override;
    float TideTime() const override;

    // The appearance of a feature; its piece is put in place when the animation ends.
    void MapFeatureAni(Coord _coord, const std::string& _feature, int _feature_no);
    // The map's frame, on the feature layer.
    void BorderDraw() override;
    // The territory view switch: toggles, or with `_redraw` refreshes a visible view.
    void Territory(bool _redraw);
    void TerritoryShow(Player* _player);

    // The feature layer's piece list for a feature name.
    static std::string FeatureList(const std::string& _feature);

private:
    bool Editor() const;
    int NextDeepAni();
    Match* match_ = nullptr;
    draw::LayerSet layers_;
    // A shuffled bag of animated deep-water pieces, drawn without repetition.
    std::vector<int> deep_bag_;
    bool territory_shown_ = false;
};

// Removes the first occurrence of the tile from the player's shallow-water claims.
void ClaimSeaRemove(Player& _player, GameTile* _tile);

}  // namespace twd
