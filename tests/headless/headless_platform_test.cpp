/*
 * Runs the headless platform without a window or real time and checks its clock, scripted input
 * and recorded audio. A frame is a BeginFrame and EndFrame pair: beginning one steps the clock and
 * hands over the gestures scripted for it. Input and HeadlessAudio are also tested by themselves.
 */
#include "platform/headless/headless_platform.h"

#include <gtest/gtest.h>

namespace twd {
namespace {

TEST(HeadlessPlatform, ClockStepsByTheFrameTimeOfTheTargetRate) {
    HeadlessPlatform p;
    p.RunFrames(60);
    EXPECT_EQ(p.clock().frame_count, 60);
    // 60 frames at the default 1/60 s make one second. The 30 slower frames add another, and time
    // already passed is not rescaled.
    EXPECT_NEAR(p.clock().real_time, 1.0, 1e-9);
    p.SetTargetFrameRate(30);
    p.RunFrames(30);
    EXPECT_NEAR(p.clock().real_time, 2.0, 1e-9);
    EXPECT_NEAR(p.clock().frame_time, 1.0 / 30, 1e-12);
}

TEST(HeadlessPlatform, ChargedTimeIsSettledAtTheNextFrame) {
    HeadlessPlatform p;
    p.BeginFrame();
    p.clock().Charge(0.5);
    // A charge shows in Now() at once, on top of the 1/60 s at which the first frame stands.
    EXPECT_NEAR(p.clock().Now(), 1.0 / 60 + 0.5, 1e-9);
    p.EndFrame();
    p.BeginFrame();
    // The second frame stands at 2/60 s, as if nothing had been charged.
    EXPECT_NEAR(p.clock().Now(), 2.0 / 60, 1e-9);
}

TEST(HeadlessPlatform, ScriptedGesturesArriveOnTheirFrame) {
    HeadlessPlatform p;
    // A count of two, on frame 3 counted from zero. The pinch names no frame and arrives on the
    // first one.
    p.script().Tap({10, 20}, 2, 3);
    p.script().Pinch({5, 5}, 1.5f);
    std::vector<size_t> seen;
    for (int f = 0; f < 6; ++f) {
        p.BeginFrame();
        seen.push_back(p.input().events().size());
        if (f == 3) {
            ASSERT_EQ(p.input().events().size(), 2u);
            EXPECT_EQ(p.input().events()[0].kind, InputKind::Tap);
            EXPECT_EQ(p.input().events()[0].tap_count, 2);
            EXPECT_EQ(p.input().events()[0].position, (Vec2{10, 20}));
        }
        p.EndFrame();
    }
    EXPECT_EQ(seen, (std::vector<size_t>{1, 0, 0, 2, 0, 0}));
}

TEST(HeadlessPlatform, ScriptedDragSpreadsOverFramesAndAddsUp) {
    HeadlessPlatform p;
    p.script().Drag({0, 0}, {40, -20}, 4, true);
    Vec2 total;
    std::vector<InputKind> kinds;
    // Eight frames are more than the four steps need, so a stray late event would be caught.
    for (int f = 0; f < 8; ++f) {
        p.BeginFrame();
        for (auto& e : p.input().events()) {
            kinds.push_back(e.kind);
            EXPECT_TRUE(e.control);
            // Deltas of all kinds are summed, so movement reported by the start, end or lift would
            // count too.
            total.x += e.delta.x;
            total.y += e.delta.y;
        }
        p.EndFrame();
    }
    EXPECT_EQ(kinds,
              (std::vector<InputKind>{InputKind::DragStart, InputKind::Drag, InputKind::Drag, InputKind::Drag,
                                      InputKind::Drag, InputKind::DragEnd, InputKind::TouchUp}));
    EXPECT_FLOAT_EQ(total.x, 40.0f);
    EXPECT_FLOAT_EQ(total.y, -20.0f);
}

TEST(Input, ButtonPressLastsOneFrameWhileHoldLasts) {
    Input in;
    in.SetButton("Select", true);
    in.BeginFrame();
    EXPECT_TRUE(in.ButtonPressed("Select"));
    EXPECT_TRUE(in.Button("Select"));
    in.SetButton("Select", true);  // still held: no new press
    in.BeginFrame();
    EXPECT_FALSE(in.ButtonPressed("Select"));
    EXPECT_TRUE(in.Button("Select"));
    // An axis that was never set reads as zero.
    EXPECT_EQ(in.Axis("Horizontal"), 0.0f);
}

TEST(HeadlessAudio, RecordsCallsAndKeepsVolumesInRange) {
    HeadlessAudio a;
    a.Play("click");
    a.SetVolume("click", 3.0f);
    a.MusicPlay(1, 2.0f);
    a.MusicPlay(9);
    EXPECT_TRUE(a.Playing("click"));
    // A volume above 1 is cut to 1.
    EXPECT_EQ(a.volumes["click"], 1.0f);
    EXPECT_TRUE(a.Called("music 1 fade 2"));
    // Track 1, started just before, does not count as still playing.
    EXPECT_FALSE(a.MusicPlaying());  // no ninth track
}

}  // namespace
}  // namespace twd
