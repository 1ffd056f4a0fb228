/*
 * Checks the XP bar and rank bar animations by stepping them in slices of 0.0025 until they stop
 * running. Start takes the old and new points, and Step returns true when the bar crosses into
 * another level or rank. The tests count those crossings and compare where the bar, level or rank
 * ends.
 */
#include "shell/scoreboard_online.h"

#include <gtest/gtest.h>

namespace twd {
namespace {

int RunToEnd(XpAnimation& _a) {
    int flashes = 0;
    // The cap turns an animation that never ends into a failed check instead of a hang.
    for (int i = 0; i < 100000 && _a.running; ++i) flashes += _a.Step(0.0025f) ? 1 : 0;
    return flashes;
}

TEST(XpAnimation, FillsWithinALevelOrFlashesThroughTheNext) {
    XpAnimation a;
    a.Start(100, 300, 500);
    EXPECT_FLOAT_EQ(a.bar, 0.2f);
    EXPECT_FLOAT_EQ(a.target, 0.6f);
    EXPECT_EQ(RunToEnd(a), 0);
    EXPECT_FLOAT_EQ(a.bar, 0.6f);
    EXPECT_EQ(a.level, 0);

    // 450 → 1150 with 500 a level: to the top twice, then on to 0.3 of level 2.
    a.Start(450, 1150, 500);
    EXPECT_FLOAT_EQ(a.target, 1);
    EXPECT_EQ(RunToEnd(a), 2);
    EXPECT_EQ(a.level, 2);
    EXPECT_NEAR(a.bar, 0.3f, 1e-6);
}

// Highest first; each number is the lower bound of its band, so bronze-1 runs from 900 to 1200.
std::vector<RankData> Ranks() {
    return {{"gold-1", 1500}, {"silver-1", 1200}, {"bronze-1", 900}, {"iron-1", 0}};
}

TEST(RankAnimation, ARiseAcrossTheUpperBoundMovesUpAndContinues) {
    RankAnimation r;
    r.Start(Ranks(), 1150, 1260);
    EXPECT_EQ(r.name(), "bronze-1");
    EXPECT_NEAR(r.bar, 250.0f / 300.0f, 1e-5);
    EXPECT_TRUE(r.change);
    int changes = 0;
    for (int i = 0; i < 10000 && r.running; ++i) changes += r.Step(0.0025f) ? 1 : 0;
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(r.moved, 1);
    EXPECT_EQ(r.name(), "silver-1");
    // In the new band: 60 of its 300 points.
    EXPECT_NEAR(r.bar, 0.2f, 1e-5);
}

TEST(RankAnimation, AFallBelowTheBandMovesDownFromTheTop) {
    RankAnimation r;
    r.Start(Ranks(), 1210, 1150);
    for (int i = 0; i < 10000 && r.running; ++i) r.Step(0.0025f);
    EXPECT_EQ(r.moved, -1);
    EXPECT_EQ(r.name(), "bronze-1");
    EXPECT_NEAR(r.bar, 250.0f / 300.0f, 1e-5);
}

TEST(RankAnimation, TheTopRankHasAWideBand) {
    RankAnimation r;
    r.Start(Ranks(), 1800, 1900);
    // No rank above sets an upper bound, so the band is 3000 wide and 1900 ends at 400 / 3000.
    EXPECT_EQ(r.upper, 1500 + 3000);
    for (int i = 0; i < 10000 && r.running; ++i) r.Step(0.0025f);
    EXPECT_EQ(r.moved, 0);
    EXPECT_NEAR(r.bar, 400.0f / 3000.0f, 1e-5);
}

}  // namespace
}  // namespace twd
