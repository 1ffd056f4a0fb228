#pragma once

namespace twd::layers {

// Names of the tile-map layers the scene holds for a match.
inline constexpr const char* kLand = "land";
inline constexpr const char* kSea = "sea";
inline constexpr const char* kTide = "tide";
inline constexpr const char* kTideRocks = "tide-rocks";
inline constexpr const char* kDeep = "deep";
inline constexpr int kDeepAnimated = 16;  // "deep-0" … "deep-15"
inline constexpr const char* kDeepAnimatedPrefix = "deep-";
inline constexpr const char* kRoads = "roads";
inline constexpr const char* kFeatures = "features";
inline constexpr const char* kClaims = "claims";
inline constexpr const char* kClaimsAll = "claims-all";
inline constexpr const char* kFog = "fog";
inline constexpr const char* kHidden = "hidden";

}  // namespace twd::layers
