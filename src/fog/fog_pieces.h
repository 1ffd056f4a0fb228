#pragma once
#include "world/tile_piece.h"

namespace twd::fog {

// What an overlay cell becomes: a piece, nothing, or left as it is.
struct Overlay {
    enum Kind { kSet, kEmpty, kKeep } kind = kKeep;
    draw::Piece piece;
    bool operator==(const Overlay&) const = default;
};

// The undiscovered overlay of a tile that is undiscovered, fogged and has no neighbour in
// view, from which neighbours are discovered.
Overlay HiddenPiece(unsigned _discovered_mask);
// The fog overlay of a fogged tile, from which neighbours are in view.
Overlay FogPiece(unsigned _visible_mask);

}  // namespace twd::fog
