#pragma once
#include "world/tile_piece.h"

namespace twd::draw {

// The land table: the piece of a joined list for the arrangement of own-kind neighbours.
// Land, sea, claim outlines and (with two pieces swapped) deep water all use it.
Piece JoinedPiece(unsigned _mask);
// The deep list orders the same pictures with open water (13) and the strip end (5) swapped.
Piece DeepPiece(unsigned _deep_mask);
// `_draw` is a draw below 4, used for the crossing and the lone patch.
Piece RoadPiece(unsigned _road_sides, int _draw);
// Tide over a sea tile from its land neighbours; piece -1 empties the cell.
Piece TidePiece(unsigned _land_mask);

}  // namespace twd::draw
