/*
 * Replays short scripts of pointer actions through a GestureDetector and compares the gestures
 * that come out. Feed runs the steps and returns the events, Kinds turns them into one line of
 * words, and the table pairs scripts with expected lines. The tests after the table look at what
 * the words leave out: positions, deltas, scale and finger index. Times are passed in with the
 * steps, so no test waits for a real clock.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/input.h"

namespace twd {
namespace {

// One raw pointer action: 'd'own, 'm'ove, 'u'p, 't'ick (Update), 'w'heel, 'c'ancel.
struct Step {
    // The letter decides which other fields count: 't' and 'c' use only the time, 'w' takes its
    // notches from x, and mouse and control matter only for 'd'.
    char what;
    int64_t id;
    float x, y;
    double time;
    bool mouse = false;
    bool control = false;
};

std::string Describe(const InputEvent& _e) {
    switch (_e.kind) {
        case InputKind::Tap:
            return "tap" + std::to_string(_e.tap_count);
        case InputKind::LongTap:
            return "long";
        case InputKind::DragStart:
            // The std::string is needed because two C strings cannot be joined with +. Control is
            // shown only here, so a test of it has to look at the start of a drag.
            return std::string(_e.control ? "ctrl-" : "") + "start";
        case InputKind::Drag:
            return "drag";
        case InputKind::DragEnd:
            return "end";
        case InputKind::Pinch:
            return "pinch";
        case InputKind::TouchUp:
            return "up";
        default:
            // A kind without a word of its own still shows up, so an unexpected event breaks the
            // comparison instead of vanishing.
            return "?";
    }
}

std::vector<InputEvent> Feed(const std::vector<Step>& _steps) {
    // A new Input and detector for every call keep taps and fingers of one script from affecting
    // the next.
    Input input;
    GestureDetector g(input);
    for (auto& s : _steps) {
        switch (s.what) {
            case 'd':
                g.Down(s.id, {s.x, s.y}, s.time, s.mouse, s.control);
                break;
            case 'm':
                g.Move(s.id, {s.x, s.y}, s.time);
                break;
            case 'u':
                g.Up(s.id, {s.x, s.y}, s.time);
                break;
            case 't':
                g.Update(s.time);
                break;
            case 'w':
                g.Wheel(s.x, {0, 0});
                break;
            case 'c':
                g.Cancel(s.time);
                break;
        }
    }
    // Events become readable only once a frame begins. One call at the end puts the whole script
    // into a single frame, whatever times the steps carry.
    input.BeginFrame();
    return input.events();
}

std::string Kinds(const std::vector<InputEvent>& _events) {
    std::string out;
    for (auto& e : _events) out += (out.empty() ? "" : " ") + Describe(e);
    return out;
}

struct Case {
    const char* name;
    std::vector<Step> steps;
    const char* expected;
};

// GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const Case& _c, std::ostream* _os) {
    *_os << _c.name;
}

class GestureCases : public ::testing::TestWithParam<Case> {};

TEST_P(GestureCases, ProduceTheseGestures) {
    EXPECT_EQ(Kinds(Feed(GetParam().steps)), GetParam().expected);
}

// A tap 0.1 s after the last and 5 units away counts as the second; a gap of 0.5 s or 300 units
// starts again at one. A finger that moves 8 units still taps, while a mouse drags after 6. The
// move that crosses the threshold gives both a start and a drag, and a running drag ends before a
// pinch begins. The case names become part of the test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Touch, GestureCases,
    ::testing::Values(
        Case{"quick_tap", {{'d', 1, 100, 100, 0.0}, {'u', 1, 101, 100, 0.1}}, "tap1 up"},
        Case{"double_tap",
             {{'d', 1, 100, 100, 0.0},
              {'u', 1, 100, 100, 0.1},
              {'d', 2, 105, 100, 0.2},
              {'u', 2, 105, 100, 0.3}},
             "tap1 up tap2 up"},
        Case{"taps_far_apart_count_alone",
             {{'d', 1, 100, 100, 0.0},
              {'u', 1, 100, 100, 0.1},
              {'d', 2, 400, 100, 0.2},
              {'u', 2, 400, 100, 0.3}},
             "tap1 up tap1 up"},
        Case{"slow_second_tap_counts_alone",
             {{'d', 1, 100, 100, 0.0},
              {'u', 1, 100, 100, 0.1},
              {'d', 2, 100, 100, 0.6},
              {'u', 2, 100, 100, 0.7}},
             "tap1 up tap1 up"},
        Case{"held_still_is_a_long_tap",
             {{'d', 1, 50, 50, 0.0}, {'t', 0, 0, 0, 0.6}, {'u', 1, 50, 50, 0.9}},
             "long up"},
        Case{"long_tap_without_frames_fires_on_release",
             {{'d', 1, 50, 50, 0.0}, {'u', 1, 50, 50, 0.9}},
             "long up"},
        Case{"long_tap_then_drag",
             {{'d', 1, 50, 50, 0.0}, {'t', 0, 0, 0, 0.6}, {'m', 1, 90, 50, 0.7}, {'u', 1, 90, 50, 0.8}},
             "long start drag end up"},
        Case{"wander_inside_slop_still_taps",
             {{'d', 1, 50, 50, 0.0}, {'m', 1, 58, 50, 0.05}, {'u', 1, 50, 50, 0.1}},
             "tap1 up"},
        Case{"drag",
             {{'d', 1, 50, 50, 0.0}, {'m', 1, 80, 50, 0.1}, {'m', 1, 90, 60, 0.2}, {'u', 1, 90, 60, 0.3}},
             "start drag drag end up"},
        Case{"mouse_moves_less_before_dragging",
             {{'d', -1, 50, 50, 0.0, true, true}, {'m', -1, 56, 50, 0.1}, {'u', -1, 56, 50, 0.2}},
             "ctrl-start drag end up"},
        Case{"second_finger_ends_the_drag_and_pinches",
             {{'d', 1, 100, 100, 0.0},
              {'m', 1, 130, 100, 0.1},
              {'d', 2, 230, 100, 0.2},
              {'m', 2, 330, 100, 0.3},
              {'u', 1, 130, 100, 0.4},
              {'u', 2, 330, 100, 0.5}},
             "start drag end pinch up up"},
        Case{"wheel_zooms", {{'w', 0, 2, 0, 0.0}}, "pinch"},
        Case{"cancel_ends_a_running_drag",
             {{'d', 1, 0, 0, 0.0}, {'m', 1, 50, 0, 0.1}, {'c', 0, 0, 0, 0.2}},
             "start drag end up"}),
    [](const auto& _info) { return std::string(_info.param.name); });

TEST(GestureDetector, DragCarriesTheWholeMovement) {
    auto events =
        Feed({{'d', 1, 50, 50, 0.0}, {'m', 1, 80, 50, 0.1}, {'m', 1, 90, 60, 0.2}, {'u', 1, 90, 60, 0.3}});
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].position, (Vec2{50, 50}));  // starts where the finger went down
    // The distance covered before the drag was recognised is not lost: 30 from the first move and
    // 10 from the second make 40.
    float dx = events[1].delta.x + events[2].delta.x, dy = events[1].delta.y + events[2].delta.y;
    EXPECT_EQ(dx, 40.0f);
    EXPECT_EQ(dy, 10.0f);
    EXPECT_EQ(events[3].position, (Vec2{90, 60}));
}

TEST(GestureDetector, PinchReportsSpreadRatioAndMidpoint) {
    auto events = Feed({{'d', 1, 100, 100, 0.0}, {'d', 2, 200, 100, 0.0}, {'m', 2, 300, 100, 0.1}});
    // Both fingers stay down, so the move is the only thing that gives an event.
    ASSERT_EQ(events.size(), 1u);
    // The distance between the fingers grows from 100 to 200, a ratio of 2, and the midpoint of
    // 100 and 300 is 200.
    EXPECT_FLOAT_EQ(events[0].scale_delta, 2.0f);
    EXPECT_EQ(events[0].centre, (Vec2{200, 100}));
}

TEST(GestureDetector, WheelNotchesCompound) {
    auto events = Feed({{'w', 0, -2, 0, 0.0}});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].mouse);
    // Each notch is a factor of 1.1 and negative notches divide: two of them give 1 / 1.21, about
    // 0.83.
    EXPECT_FLOAT_EQ(events[0].scale_delta, 1.0f / (1.1f * 1.1f));
}

TEST(GestureDetector, FingersGetTheLowestFreeIndex) {
    Input input;
    GestureDetector g(input);
    // Pointer ids can be any number, while events carry a small index. 7002 stays down throughout,
    // so its index remains taken when 7003 arrives.
    g.Down(7001, {0, 0}, 0, false);
    g.Down(7002, {300, 0}, 0, false);
    g.Up(7001, {0, 0}, 0.1);
    g.Down(7003, {600, 0}, 0.2, false);
    g.Up(7003, {600, 0}, 0.3);
    input.BeginFrame();
    ASSERT_FALSE(input.events().empty());
    EXPECT_EQ(input.events().back().finger, 0);  // 7001's index was free again
}

}  // namespace
}  // namespace twd
