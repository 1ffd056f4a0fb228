/*
 * Checks how a mask of neighbouring tiles becomes an overlay: a piece with a turn, an empty result
 * or a keep result. One helper works out which corners a mask should leave clear, another turns a
 * piece's own clear corners, and the first test compares the two for every eight-bit mask. The
 * tables then pin exact pieces and turns, and show where the rule for undiscovered tiles departs
 * from the rule for fog.
 */
#include "fog/fog_pieces.h"

#include <gtest/gtest.h>

using namespace twd;
using namespace twd::draw;
using twd::fog::Overlay;

namespace {

Overlay S(int _piece, int _turn) {
    return {Overlay::kSet, {_piece, _turn}};
}
const Overlay kEmpty{Overlay::kEmpty, {}};
const Overlay kKeep{Overlay::kKeep, {}};

// Corners of each piece that are clear, as drawn.
const unsigned kClear[] = {0, kTopLeft, kTopRight | kBottomRight | kBottomLeft, kBottomLeft | kBottomRight,
                           kTopRight | kBottomLeft};

// Carries clear corners clockwise, one step per 90 degrees. Piece 3 clears the two bottom corners;
// turned 90 it clears the two left ones, which is the S(3, 90) expected for kLeft.
unsigned TurnCorners(unsigned _c, int _turn) {
    for (int q = 0; q < _turn / 90; ++q) {
        // The turned mask is gathered apart from _c, since a bit set in _c itself could be moved
        // again by the next test.
        unsigned r = 0;
        if (_c & kTopLeft) r |= kTopRight;
        if (_c & kTopRight) r |= kBottomRight;
        if (_c & kBottomRight) r |= kBottomLeft;
        if (_c & kBottomLeft) r |= kTopLeft;
        _c = r;
    }
    return _c;
}

// A corner is clear when any of the three tiles that share it is.
unsigned ClearCorners(unsigned _m) {
    unsigned c = 0;
    // A side neighbour touches two corners, a diagonal one touches one. So kLeft | kTopRight
    // clears three and leaves bottom-right covered, which is piece 2 at 180.
    if (_m & (kTop | kLeft | kTopLeft)) c |= kTopLeft;
    if (_m & (kTop | kRight | kTopRight)) c |= kTopRight;
    if (_m & (kBottom | kRight | kBottomRight)) c |= kBottomRight;
    if (_m & (kBottom | kLeft | kBottomLeft)) c |= kBottomLeft;
    return c;
}

}  // namespace

TEST(FogPiece, ClearsExactlyTheCornersNextToTilesInView) {
    for (unsigned m = 0; m < 256; ++m) {
        const Overlay o = fog::FogPiece(m);
        const unsigned want = ClearCorners(m);
        // No piece in kClear has all four corners clear, so this mask must give the empty overlay
        // instead.
        if (want == (kTopLeft | kTopRight | kBottomRight | kBottomLeft)) {
            EXPECT_EQ(o.kind, Overlay::kEmpty) << m;
        } else {
            // The kind must be settled first, because the next line uses the piece number as an
            // index into kClear.
            ASSERT_EQ(o.kind, Overlay::kSet) << m;
            EXPECT_EQ(TurnCorners(kClear[o.piece.piece], o.piece.turn), want) << m;
        }
    }
}

// Pins the turn where the corner check cannot: piece 4 clears the same two corners at 0 and at
// 180, and only 0 is accepted here.
TEST(FogPiece, Table) {
    struct Case {
        unsigned in_view;
        Overlay want;
    } cases[] = {
        {0, S(0, 0)},
        {kTopRight, S(1, 90)},
        {kBottomRight, S(1, 180)},
        {kBottomLeft, S(1, 270)},
        {kTopLeft, S(1, 0)},
        {kTopRight | kBottomLeft, S(4, 0)},
        {kTopLeft | kBottomRight, S(4, 90)},
        {kTopLeft | kTopRight, S(3, 180)},
        {kTopRight | kBottomRight, S(3, 270)},
        {kTopRight | kBottomRight | kBottomLeft, S(2, 0)},
        {kTopLeft | kBottomRight | kBottomLeft, S(2, 90)},
        {kTopLeft | kTopRight | kBottomLeft, S(2, 180)},
        {kTopLeft | kTopRight | kBottomRight, S(2, 270)},
        {kTopLeft | kTopRight | kBottomRight | kBottomLeft, kEmpty},
        {kLeft, S(3, 90)},
        {kLeft | kTopRight, S(2, 180)},
        {kLeft | kBottomRight, S(2, 90)},
        {kLeft | kTopRight | kBottomRight, kEmpty},
        {kBottom, S(3, 0)},
        {kBottom | kTopLeft, S(2, 90)},
        {kTop | kBottomLeft, S(2, 180)},
        {kRight, S(3, 270)},
        {kRight | kTopLeft, S(2, 270)},
        {kRight | kBottom, S(2, 0)},
        {kRight | kBottom | kTopLeft, kEmpty},
        {kLeft | kRight, kEmpty},
        {kTop | kLeft | kRight, kEmpty},
    };
    for (const Case& c : cases) EXPECT_EQ(fog::FogPiece(c.in_view), c.want) << c.in_view;
}

// Unlike FogPiece, a mask of 0 or of three or more diagonals alone gives kKeep, and a side with
// both far diagonals still gives a piece rather than kEmpty.
TEST(HiddenPiece, Table) {
    struct Case {
        unsigned discovered;
        Overlay want;
    } cases[] = {
        {kRight | kBottom, S(2, 0)},
        {kBottom | kLeft, S(2, 90)},
        {kLeft | kTop, S(2, 180)},
        {kTop | kRight, S(2, 270)},
        {kRight | kBottom | kTopLeft, kEmpty},
        {kTop | kBottom, kEmpty},
        {kLeft, S(3, 90)},
        {kLeft | kTopRight, S(2, 180)},
        // Written so: the upper diagonal wins even when both far diagonals are discovered.
        {kLeft | kTopRight | kBottomRight, S(2, 180)},
        {kLeft | kBottomRight, S(2, 90)},
        {kTop, S(3, 180)},
        {kTop | kBottomRight, S(2, 270)},
        {kTop | kBottomLeft, S(2, 180)},
        {kRight, S(3, 270)},
        {kRight | kBottomLeft, S(2, 0)},
        {kRight | kTopLeft, S(2, 270)},
        {kBottom, S(3, 0)},
        {kBottom | kTopRight, S(2, 0)},
        {kBottom | kTopLeft, S(2, 90)},
        {kTopRight | kBottomLeft, S(4, 0)},
        {kTopLeft | kBottomRight, S(4, 90)},
        {kTopLeft | kTopRight, S(3, 180)},
        {kTopLeft | kBottomLeft, S(3, 90)},
        {kBottomLeft | kBottomRight, S(3, 0)},
        {kTopRight | kBottomRight, S(3, 270)},
        {kTopRight, S(1, 90)},
        {kBottomRight, S(1, 180)},
        {kBottomLeft, S(1, 270)},
        {kTopLeft, S(1, 0)},
        {0, kKeep},
        {kTopLeft | kTopRight | kBottomLeft, kKeep},
        {kTopLeft | kTopRight | kBottomRight | kBottomLeft, kKeep},
        {kTop | kLeft | kRight, kEmpty},
        {kOrthogonal, kEmpty},
    };
    for (const Case& c : cases) EXPECT_EQ(fog::HiddenPiece(c.discovered), c.want) << c.discovered;
}
