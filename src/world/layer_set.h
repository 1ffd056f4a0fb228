#pragma once
#include <array>
#include <string>

#include "platform/scene.h"
#include "world/layers.h"

namespace twd::draw {

// The match's tile-map layers, looked up once: the scene keeps a layer for its whole life.
struct LayerSet {
    Tilemap* land = nullptr;
    Tilemap* tide = nullptr;
    Tilemap* deep = nullptr;
    std::array<Tilemap*, layers::kDeepAnimated> deep_ani{};
    Tilemap* roads = nullptr;
    Tilemap* features = nullptr;
    Tilemap* claims = nullptr;
    Tilemap* claims_all = nullptr;
    Tilemap* fog = nullptr;
    Tilemap* hidden = nullptr;

    void Find(Scene& _scene) {
        land = &_scene.Layer(layers::kLand);
        tide = &_scene.Layer(layers::kTide);
        deep = &_scene.Layer(layers::kDeep);
        for (int i = 0; i < layers::kDeepAnimated; ++i)
            deep_ani[i] = &_scene.Layer(layers::kDeepAnimatedPrefix + std::to_string(i));
        roads = &_scene.Layer(layers::kRoads);
        features = &_scene.Layer(layers::kFeatures);
        claims = &_scene.Layer(layers::kClaims);
        claims_all = &_scene.Layer(layers::kClaimsAll);
        fog = &_scene.Layer(layers::kFog);
        hidden = &_scene.Layer(layers::kHidden);
    }
    bool found() const { return land != nullptr; }
};

// Piece list names as the sheets spell the sprites ("<list>-<index>").
namespace lists {
inline const std::string kLand = "land", kSea = "sea", kTide = "tide", kDeep = "deep", kDeepAni = "deep-ani",
                         kRoad = "road", kClaim = "claim", kFog = "fog", kHidden = "hidden", kEdge = "edge";
}

}  // namespace twd::draw
