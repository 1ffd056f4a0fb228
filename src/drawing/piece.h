#pragma once
#include <string>

#include "drawing/neighbour_bits.h"

namespace twd {

class GameTile;
class Tilemap;

namespace draw {

// A piece of a list with its cell transform. `turn` is in degrees, clockwise as seen on
// screen; the mirrors apply before the turn. piece -1: nothing fits.
struct Piece {
    int piece = -1;
    int turn = 0;
    bool mirror_x = false, mirror_y = false;
    bool operator==(const Piece&) const = default;
};

// The cell rotation (quarter turns counter-clockwise) for a clockwise turn in degrees.
int QuarterTurnsCcw(int _turn_cw);

// The mask of neighbours for which `_own` holds; a missing neighbour is passed as null.
template <typename Pred>
unsigned MaskOf(const GameTile& _t, Pred _own);

// The land table: the piece of a joined list for the arrangement of own-kind neighbours.
// Land, sea, claim outlines and (with two pieces swapped) deep water all use it.
Piece JoinedPiece(unsigned _mask);
// The deep list orders the same pictures with open water (13) and the strip end (5) swapped.
Piece DeepPiece(unsigned _deep_mask);
// `_draw` is a draw below 4, used for the crossing and the lone patch.
Piece RoadPiece(unsigned _road_sides, int _draw);
// Tide over a sea tile from its land neighbours; piece -1 empties the cell.
Piece TidePiece(unsigned _land_mask);

// Puts the piece in the cell with the whole transform and colour, so nothing of an earlier
// piece of that cell survives.
void Paint(Tilemap& _layer, int _x, int _y, const std::string& _list, const Piece& _piece);

}  // namespace draw
}  // namespace twd

#include "world/game_tile.h"

namespace twd::draw {

template <typename Pred>
unsigned MaskOf(const GameTile& _t, Pred _own) {
    unsigned m = 0;
    if (_own(_t.top_mid)) m |= kTop;
    if (_own(_t.right)) m |= kRight;
    if (_own(_t.bottom_mid)) m |= kBottom;
    if (_own(_t.left)) m |= kLeft;
    if (_own(_t.top_left)) m |= kTopLeft;
    if (_own(_t.top_right)) m |= kTopRight;
    if (_own(_t.bottom_right)) m |= kBottomRight;
    if (_own(_t.bottom_left)) m |= kBottomLeft;
    return m;
}

}  // namespace twd::draw
