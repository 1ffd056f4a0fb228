/*
 * Pure lookup tables from a mask of neighbours to a piece number with its rotation and mirroring.
 * JoinedPiece is the general table and DeepPiece adapts its result, while roads and tide have
 * rules of their own. No state is kept, so the same input gives the same piece. The numbers are
 * positions in the piece lists, and a change in a list's order has to be matched here.
 */
#include "drawing/piece.h"

namespace twd::draw {

// Counts the joined sides first, because a diagonal matters only when both sides next to it are
// joined. Top and right alone give piece 1 turned by 270; with the top-right diagonal as well it
// is piece 0 at the same turn. With one side, or two opposite ones, diagonals are ignored.
Piece JoinedPiece(unsigned _m) {
    const bool t = _m & kTop, r = _m & kRight, b = _m & kBottom, l = _m & kLeft;
    const bool tl = _m & kTopLeft, tr = _m & kTopRight, br = _m & kBottomRight, bl = _m & kBottomLeft;
    switch (t + r + b + l) {
        case 0:
            return {11, 0};
        case 1:
            if (t) return {13, 180};
            if (b) return {13, 0};
            if (l) return {13, 90};
            return {13, 270};
        case 2:
            if (l && r) return {12, 90};
            if (t && b) return {12, 0};
            if (t && r) return {tr ? 0 : 1, 270};
            if (t && l) return {tl ? 0 : 1, 180};
            if (b && r) return {br ? 0 : 1, 0};
            return {bl ? 0 : 1, 90};
        case 3:
            // With one side missing, only the two diagonals away from it count. Here, with no left
            // side, they are top-right and bottom-right.
            if (!l) {
                if (tr && br) return {2, 0};
                if (tr) return {3, 0};
                // The picture for top-right alone, turned upside down, serves for bottom-right
                // alone.
                if (br) return {3, 0, false, true};
                return {4, 0};
            }
            if (!t) {
                if (bl && br) return {2, 90};
                if (br) return {3, 90};
                if (bl) return {3, 270, true, false};
                return {4, 90};
            }
            if (!r) {
                if (tl && bl) return {2, 0, true, false};
                if (tl) return {3, 0, true, false};
                if (bl) return {3, 0, true, true};
                return {4, 0, true, false};
            }
            if (tl && tr) return {2, 270};
            if (tl) return {3, 270};
            if (tr) return {3, 90, true, false};
            return {4, 270};
        default:
            break;
    }
    // All four sides are joined from here on, so the diagonals alone decide: four give the plain
    // middle (5), none gives 10.
    switch (tl + tr + br + bl) {
        case 4:
            return {5, 0};
        case 3:
            if (!tl) return {6, 0};
            if (!tr) return {6, 90};
            if (!br) return {6, 180};
            return {6, 270};
        case 2:
            // Opposite diagonals look the same after a half turn, so one picture and its mirror
            // cover both cases.
            if (tr && bl) return {8, 0};
            if (tl && br) return {8, 0, true, false};
            if (bl && br) return {7, 0};
            if (tl && bl) return {7, 90};
            if (tl && tr) return {7, 180};
            return {7, 270};
        case 1:
            if (bl) return {9, 0};
            if (tl) return {9, 90};
            if (tr) return {9, 180};
            return {9, 270};
        default:
            return {10, 0};
    }
}

Piece DeepPiece(unsigned _m) {
    Piece p = JoinedPiece(_m);
    // The second test must be an else: two separate ifs would turn 5 into 13 and straight back
    // into 5.
    if (p.piece == 5)
        p.piece = 13;
    else if (p.piece == 13)
        p.piece = 5;
    return p;
}

Piece RoadPiece(unsigned _s, int _draw) {
    static const int kRandomTurn[] = {90, 180, 270, 0};
    // The double remainder keeps the index within 0 to 3 for negative draws too: -1 becomes 3.
    const int random_turn = kRandomTurn[((_draw % 4) + 4) % 4];
    const bool t = _s & kTop, r = _s & kRight, b = _s & kBottom, l = _s & kLeft;
    switch (t + r + b + l) {
        case 0:
            return {4, random_turn};
        case 1:
            return {2, t ? 0 : r ? 90 : b ? 180 : 270};
        case 2:
            if (t && b) return {1, 0};
            if (l && r) return {1, 90};
            if (t && l) return {3, 0};
            if (t && r) return {3, 90};
            if (r && b) return {3, 180};
            return {3, 270};
        case 3:
            if (!b) return {5, 0};
            if (!l) return {5, 90};
            if (!t) return {5, 180};
            return {5, 270};
        default:
            return {0, random_turn};
    }
}

Piece TidePiece(unsigned _m) {
    const bool t = _m & kTop, r = _m & kRight, b = _m & kBottom, l = _m & kLeft;
    const bool tl = _m & kTopLeft, tr = _m & kTopRight;
    if (t && r && b && l) return {2, 0};
    // Foam curls round the lower corners of land that juts out above the tile.
    if (!t && !(l && r)) {
        // No land lies directly above here, and at most one of left and right is land.
        if (tl && tr) return {4, 0};
        if (tl) return {3, 0};
        if (tr) return {3, 0, true, false};
    }
    // Foam lines the underside of the land above, and a cove's sides.
    if (t) return {l && r ? 1 : 0, 0};
    // Land that is not directly above and makes no curl, such as land only below, gets the same
    // piece as a tile shut in on four sides.
    if (_m) return {2, 0};
    return {};
}

}  // namespace twd::draw
