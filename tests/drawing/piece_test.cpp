/*
 * Checks which sheet piece, turn and mirroring are chosen for a tile from a mask of its
 * neighbours, one bit for each side and corner. For joined shapes the choice is replayed: the
 * picture of the chosen piece is taken from a table, transformed as a cell would be, and compared
 * with the mask that was asked for. Fixed tables then pin exact answers for joined, deep water,
 * road and tide pieces. The last test covers the change from clockwise degrees to
 * counter-clockwise quarter turns.
 */
#include "drawing/piece.h"

#include <gtest/gtest.h>

#include <vector>

using namespace twd;
using namespace twd::draw;

namespace {

// What each joined piece shows, as drawn: the neighbours of its own kind.
const std::vector<unsigned> kJoined = {
    kBottom | kRight | kBottomRight,
    kBottom | kRight,
    kTop | kRight | kBottom | kTopRight | kBottomRight,
    kTop | kRight | kBottom | kTopRight,
    kTop | kRight | kBottom,
    kOrthogonal | kTopLeft | kTopRight | kBottomRight | kBottomLeft,
    kOrthogonal | kTopRight | kBottomRight | kBottomLeft,
    kOrthogonal | kBottomLeft | kBottomRight,
    kOrthogonal | kTopRight | kBottomLeft,
    kOrthogonal | kBottomLeft,
    kOrthogonal,
    0,
    kTop | kBottom,
    kBottom,
};

// Exchanges two bits of a mask and leaves the rest alone. Both are read before either is cleared;
// kTop swapped with kBottom gives kBottom, and a mask with both or neither is unchanged.
unsigned Swap(unsigned _m, unsigned _a, unsigned _b) {
    const bool a = _m & _a, b = _m & _b;
    _m &= ~(_a | _b);
    return _m | (a ? _b : 0) | (b ? _a : 0);
}

// Mirrors first, then clockwise quarter turns, as the renderer applies a cell's transform.
unsigned Transform(unsigned _m, const Piece& _p) {
    // A mirror moves corners along with sides, so each one needs three swaps.
    if (_p.mirror_x) _m = Swap(Swap(Swap(_m, kLeft, kRight), kTopLeft, kTopRight), kBottomLeft, kBottomRight);
    if (_p.mirror_y) _m = Swap(Swap(Swap(_m, kTop, kBottom), kTopLeft, kBottomLeft), kTopRight, kBottomRight);
    for (int q = 0; q < (_p.turn / 90) % 4; ++q) {
        // The turned mask is built apart from the old one; moving bits in place could carry the
        // same bit round twice.
        unsigned r = 0;
        const unsigned from[] = {kTop,     kRight,    kBottom,      kLeft,
                                 kTopLeft, kTopRight, kBottomRight, kBottomLeft};
        const unsigned to[] = {kRight, kBottom, kLeft, kTop, kTopRight, kBottomRight, kBottomLeft, kTopLeft};
        for (int i = 0; i < 8; ++i)
            if (_m & from[i]) r |= to[i];
        _m = r;
    }
    return _m;
}

// A diagonal shows only where both sides beside it are of the own kind.
unsigned Relevant(unsigned _m) {
    // Several masks share one piece because a lone corner isn't drawn: kTop with kTopLeft reduces
    // to kTop. Both sides of a comparison go through here, or such masks would fail.
    unsigned r = _m & kOrthogonal;
    if ((_m & kTop) && (_m & kLeft)) r |= _m & kTopLeft;
    if ((_m & kTop) && (_m & kRight)) r |= _m & kTopRight;
    if ((_m & kBottom) && (_m & kRight)) r |= _m & kBottomRight;
    if ((_m & kBottom) && (_m & kLeft)) r |= _m & kBottomLeft;
    return r;
}

}  // namespace

TEST(JoinedPiece, EveryArrangementShowsItsNeighbours) {
    // Eight neighbour bits give 256 masks, so this covers each possible input.
    for (unsigned m = 0; m < 256; ++m) {
        const Piece p = JoinedPiece(m);
        // Stops the test before a negative piece can index kJoined.
        ASSERT_GE(p.piece, 0) << m;
        EXPECT_EQ(Relevant(Transform(kJoined[p.piece], p)), Relevant(m))
            << "mask " << m << " piece " << p.piece;
        // The sea piece of the complementary arrangement shows the same coast from the water.
        const Piece s = JoinedPiece(~m & 255u);
        EXPECT_EQ(Relevant(Transform(kJoined[s.piece], s)), Relevant(~m & 255u)) << m;
    }
}

// Pins the exact transform, which the test above leaves open: a strip from left to right looks the
// same at 90 and 270, yet 90 is expected. For kLeft, kRight, kBottom and kBottomLeft, piece 3
// shows top, right, bottom and top right; mirroring in x moves right to left, and three clockwise
// turns then give the mask. Turning before mirroring would give a different one.
TEST(JoinedPiece, RowsAsWritten) {
    struct Case {
        unsigned mask;
        Piece want;
    } cases[] = {
        {0, {11, 0}},
        {kTop, {13, 180}},
        {kLeft, {13, 90}},
        {kRight, {13, 270}},
        {kLeft | kRight, {12, 90}},
        {kTop | kRight | kTopRight, {0, 270}},
        {kTop | kLeft, {1, 180}},
        {kTop | kRight | kBottom | kBottomRight, {3, 0, false, true}},
        {kLeft | kRight | kBottom | kBottomLeft, {3, 270, true, false}},
        {kBottom | kLeft | kTop | kTopLeft | kBottomLeft, {2, 0, true, false}},
        {kBottom | kLeft | kTop | kBottomLeft, {3, 0, true, true}},
        {kLeft | kTop | kRight | kTopRight, {3, 90, true, false}},
        {kOrthogonal | kTopRight | kBottomRight | kBottomLeft, {6, 0}},
        {kOrthogonal | kTopLeft | kBottomRight, {8, 0, true, false}},
        {kOrthogonal | kTopRight | kBottomRight, {7, 270}},
        {kOrthogonal | kBottomRight, {9, 270}},
        {kOrthogonal, {10, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(JoinedPiece(c.mask), c.want) << c.mask;
}

// Deep water uses the joined numbering with 5 and 13 exchanged: a full mask is 5 for joined pieces
// but 13 here, and kBottom the reverse. Piece 4 stands for the others, which keep their number.
// Turns aren't compared.
TEST(DeepPiece, OpenWaterAndStripEndSwapPlaces) {
    EXPECT_EQ(DeepPiece(255).piece, 13);
    EXPECT_EQ(DeepPiece(kBottom).piece, 5);
    EXPECT_EQ(DeepPiece(kTop | kRight | kBottom).piece, 4);
}

// Sides fix the turn except where the piece fits any way round. With all four sides or none, the
// draw picks it: draw 0 gives 90, 1 gives 180, 2 gives 270 and 3 wraps to 0.
TEST(RoadPiece, SidesAndRandomTurns) {
    struct Case {
        unsigned sides;
        int draw;
        Piece want;
    } cases[] = {
        {kTop, 0, {2, 0}},
        {kRight, 0, {2, 90}},
        {kBottom, 0, {2, 180}},
        {kLeft, 0, {2, 270}},
        {kTop | kBottom, 0, {1, 0}},
        {kLeft | kRight, 0, {1, 90}},
        {kTop | kLeft, 0, {3, 0}},
        {kTop | kRight, 0, {3, 90}},
        {kRight | kBottom, 0, {3, 180}},
        {kBottom | kLeft, 0, {3, 270}},
        {kLeft | kTop | kRight, 0, {5, 0}},
        {kTop | kRight | kBottom, 0, {5, 90}},
        {kRight | kBottom | kLeft, 0, {5, 180}},
        {kBottom | kLeft | kTop, 0, {5, 270}},
        {kOrthogonal, 0, {0, 90}},
        {kOrthogonal, 1, {0, 180}},
        {kOrthogonal, 2, {0, 270}},
        {kOrthogonal, 3, {0, 0}},
        {0, 2, {4, 270}},
    };
    // The draw is printed too, since the four-sided rows differ only by it.
    for (const Case& c : cases) EXPECT_EQ(RoadPiece(c.sides, c.draw), c.want) << c.sides << "/" << c.draw;
}

// Land above decides first: kTop gives piece 0, or 1 with land on both left and right. Without it,
// top corners give 3 or 4, and a right corner mirrors piece 3 instead of turning it. Land only to
// the sides or below gives 2, and no land gives a default piece.
TEST(TidePiece, Table) {
    struct Case {
        unsigned land;
        Piece want;
    } cases[] = {
        {kTopLeft | kTopRight, {4, 0}},
        {kTopLeft, {3, 0}},
        {kTopRight, {3, 0, true, false}},
        {kTopRight | kLeft, {3, 0, true, false}},
        {kOrthogonal, {2, 0}},
        {kTop, {0, 0}},
        {kTop | kTopLeft | kTopRight, {0, 0}},
        {kTop | kLeft | kRight, {1, 0}},
        // Between two shores the curls give way to a ripple.
        {kLeft | kRight | kTopLeft, {2, 0}},
        {kBottom, {2, 0}},
        {kBottomLeft, {2, 0}},
        {0, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(TidePiece(c.land), c.want) << c.land;
}

// Pieces count clockwise degrees while cells count counter-clockwise quarters, so 90 becomes 3 and
// 270 becomes 1. No turn must stay 0, not 4.
TEST(Piece, ClockwiseTurnsBecomeCounterClockwiseQuarters) {
    EXPECT_EQ(QuarterTurnsCcw(0), 0);
    EXPECT_EQ(QuarterTurnsCcw(90), 3);
    EXPECT_EQ(QuarterTurnsCcw(180), 2);
    EXPECT_EQ(QuarterTurnsCcw(270), 1);
}
