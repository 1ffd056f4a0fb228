#pragma once
// The pieces of the tile-map layers and how a cell takes one, shared by the map drawing
// and the fog overlays.
#include <string>

#include "world/neighbour_bits.h"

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
