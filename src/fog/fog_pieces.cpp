/*
 * Turns a mask of the eight neighbours into the overlay piece for one tile and its turn in
 * degrees. Both public functions count the marked sides first, use the corners to refine a single
 * side, and let the corners alone decide when no side is marked. The result depends on nothing but
 * the mask.
 */
#include "fog/fog_pieces.h"

namespace twd::fog {

using namespace draw;

namespace {
Overlay Set(int _piece, int _turn) {
    return {Overlay::kSet, {_piece, _turn}};
}
Overlay Empty() {
    return {Overlay::kEmpty, {}};
}
// Only HiddenPiece answers with this; FogPiece always sets or empties the cell.
Overlay Keep() {
    return {Overlay::kKeep, {}};
}

// Two diagonals, shared by both overlays.
Overlay TwoDiagonals(bool _tl, bool _tr, bool _br, bool _bl) {
    // Opposite corners take piece 4, two corners along one side take piece 3.
    if (_tr && _bl) return Set(4, 0);
    if (_tl && _br) return Set(4, 90);
    if (_tl && _tr) return Set(3, 180);
    if (_tl && _bl) return Set(3, 90);
    if (_bl && _br) return Set(3, 0);
    // Callers pass exactly two corners, so top right with bottom right is the pair left over.
    return Set(3, 270);
}

Overlay OneDiagonal(bool _tr, bool _br, bool _bl) {
    if (_tr) return Set(1, 90);
    if (_br) return Set(1, 180);
    if (_bl) return Set(1, 270);
    // With exactly one corner set, only the top left remains.
    return Set(1, 0);
}

// Two adjacent sides; the diagonal across from them must not be clear as well.
Overlay TwoSides(bool _t, bool _r, bool _b, bool _l, bool _tl, bool _tr, bool _br, bool _bl) {
    if (_r && _b && !_tl) return Set(2, 0);
    if (_b && _l && !_tr) return Set(2, 90);
    if (_l && _t && !_br) return Set(2, 180);
    if (_t && _r && !_bl) return Set(2, 270);
    // Opposite sides, such as top and bottom, match no pair above and end here too.
    return Empty();
}
}  // namespace

Overlay HiddenPiece(unsigned _m) {
    const bool t = _m & kTop, r = _m & kRight, b = _m & kBottom, l = _m & kLeft;
    const bool tl = _m & kTopLeft, tr = _m & kTopRight, br = _m & kBottomRight, bl = _m & kBottomLeft;
    // Each flag adds 0 or 1, so these are the numbers of marked sides and corners.
    const int d = t + r + b + l, dd = tl + tr + br + bl;
    if (d >= 3) return Empty();
    if (d == 2) return TwoSides(t, r, b, l, tl, tr, br, bl);
    if (d == 1) {
        // A far corner acts like the side next to it: left with top right gives the same piece as
        // left with top. If both far corners are set, the one tested first wins.
        if (l) return tr ? Set(2, 180) : br ? Set(2, 90) : Set(3, 90);
        if (t) return br ? Set(2, 270) : bl ? Set(2, 180) : Set(3, 180);
        if (r) return bl ? Set(2, 0) : tl ? Set(2, 270) : Set(3, 270);
        return tr ? Set(2, 0) : !tl ? Set(3, 0) : Set(2, 90);
    }
    if (dd == 2) return TwoDiagonals(tl, tr, br, bl);
    if (dd == 1) return OneDiagonal(tr, br, bl);
    // A new undiscovered tile already carries the full piece.
    return Keep();
}

Overlay FogPiece(unsigned _m) {
    const bool t = _m & kTop, r = _m & kRight, b = _m & kBottom, l = _m & kLeft;
    const bool tl = _m & kTopLeft, tr = _m & kTopRight, br = _m & kBottomRight, bl = _m & kBottomLeft;
    const int v = t + r + b + l, vd = tl + tr + br + bl;
    if (v >= 3) return Empty();
    if (v == 2) return TwoSides(t, r, b, l, tl, tr, br, bl);
    if (v == 1) {
        // Each side's own corners are clear already; its two far diagonals decide.
        auto far = [](bool _a, bool _b, Overlay _only_a, Overlay _only_b, Overlay _neither) {
            // Here both far corners empty the cell, where HiddenPiece would still choose a piece.
            if (_a && _b) return Empty();
            if (_a) return _only_a;
            if (_b) return _only_b;
            return _neither;
        };
        if (l) return far(tr, br, Set(2, 180), Set(2, 90), Set(3, 90));
        if (b) return far(tr, tl, Set(2, 0), Set(2, 90), Set(3, 0));
        if (t) return far(br, bl, Set(2, 270), Set(2, 180), Set(3, 180));
        return far(tl, bl, Set(2, 270), Set(2, 0), Set(3, 270));
    }
    switch (vd) {
        case 0:
            // The full cover; FogUpdate takes piece 0 as the sign that no part of the tile is
            // open.
            return Set(0, 0);
        case 1:
            return OneDiagonal(tr, br, bl);
        case 2:
            return TwoDiagonals(tl, tr, br, bl);
        case 3:
            // Three corners are drawn like two sides, named by the missing corner: without top
            // left it is the piece for right and bottom.
            if (!tl) return Set(2, 0);
            if (!tr) return Set(2, 90);
            if (!br) return Set(2, 180);
            return Set(2, 270);
        default:
            return Empty();
    }
}

}  // namespace twd::fog
