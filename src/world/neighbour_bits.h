#pragma once

namespace twd::draw {

// Which of a tile's eight neighbours are of the kind being drawn (land, sea, deep water,
// territory, road, in view, discovered). The art tool draws each joined piece for a mask
// and the game picks pieces by the same mask, so both use this one layout.
enum NeighbourBit : unsigned {
    kTop = 1,
    kRight = 2,
    kBottom = 4,
    kLeft = 8,
    kTopLeft = 16,
    kTopRight = 32,
    kBottomRight = 64,
    kBottomLeft = 128,
};
inline constexpr unsigned kOrthogonal = kTop | kRight | kBottom | kLeft;

}  // namespace twd::draw
