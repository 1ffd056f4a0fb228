// SDL events as the game sees them: gestures in drawing pixels, keys and typed text.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/sdl/sdl_input.h"

namespace twd {
namespace {

// Puts hand-made SDL events through SdlInput and checks which game events come out. The small
// builders zero an SDL_Event and fill in the fields its kind uses; Feed passes a list of them to a
// new SdlInput, begins a frame and returns what was gathered, so no state carries over between
// calls. Feed's scale of 2 makes each expected mouse position twice the one put in.
SDL_Event Mouse(Uint32 _type, int _x, int _y, Uint8 _button = SDL_BUTTON_LEFT, Uint32 _which = 0) {
    SDL_Event e{};
    e.type = _type;
    if (_type == SDL_MOUSEMOTION) {
        e.motion.x = _x, e.motion.y = _y, e.motion.which = _which;
    } else {
        e.button.x = _x, e.button.y = _y, e.button.button = _button, e.button.which = _which;
    }
    return e;
}

// Finger positions are fractions of the window, not points as the mouse's are: 0.5, 0.25 comes out
// as 400, 100 in the 800 × 400 drawing.
SDL_Event Finger(Uint32 _type, SDL_FingerID _id, float _x, float _y) {
    SDL_Event e{};
    e.type = _type;
    e.tfinger.fingerId = _id, e.tfinger.x = _x, e.tfinger.y = _y;
    return e;
}

SDL_Event KeyDown(SDL_Keycode _key, Uint16 _mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = _key, e.key.keysym.mod = _mod;
    return e;
}

// A window of 400 × 200 points drawn with 800 × 400 pixels (a high-density screen).
std::vector<InputEvent> Feed(const std::vector<SDL_Event>& _events) {
    SdlInput input;
    double t = 0;
    // Time moves on by 0.01 s with each event, so a press and the release right after it are that
    // far apart.
    for (auto& e : _events) input.Handle(e, 2.0f, 2.0f, 800, 400, t += 0.01);
    // The frame begins after the events were handled, and events() is read only then.
    input.BeginFrame();
    return input.events();
}

TEST(SdlInput, MouseTapsInDrawingPixels) {
    auto events = Feed({Mouse(SDL_MOUSEBUTTONDOWN, 10, 20), Mouse(SDL_MOUSEBUTTONUP, 10, 20)});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, InputKind::Tap);
    EXPECT_TRUE(events[0].mouse);
    EXPECT_EQ(events[0].position, (Vec2{20, 40}));
    EXPECT_EQ(events[1].kind, InputKind::TouchUp);
}

TEST(SdlInput, FingersTapAndMouseCopiesOfTouchesAreIgnored) {
    auto events =
        Feed({Finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f),
              Mouse(SDL_MOUSEBUTTONDOWN, 200, 50, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
              Mouse(SDL_MOUSEBUTTONUP, 200, 50, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
              Mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT),
              Mouse(SDL_MOUSEBUTTONUP, 5, 5, SDL_BUTTON_RIGHT), Finger(SDL_FINGERUP, 77, 0.5f, 0.25f)});
    // The right button is a click of its own (it clears the selection), never a tap.
    ASSERT_EQ(events.size(), 3u);
    // The right click comes out first although the finger went down before it: the finger's tap is
    // reported only once it lifts. The two mouse events marked SDL_TOUCH_MOUSEID add nothing to
    // the three.
    EXPECT_EQ(events[0].kind, InputKind::Key);
    EXPECT_EQ(events[0].key, Key::MouseRight);
    EXPECT_EQ(events[0].position, (Vec2{10, 10}));
    EXPECT_EQ(events[1].kind, InputKind::Tap);
    EXPECT_FALSE(events[1].mouse);
    EXPECT_EQ(events[1].position, (Vec2{400, 100}));
}

TEST(SdlInput, MouseDragMovesInDrawingPixels) {
    auto events = Feed({Mouse(SDL_MOUSEBUTTONDOWN, 10, 10), Mouse(SDL_MOUSEMOTION, 30, 10),
                        Mouse(SDL_MOUSEBUTTONUP, 30, 10)});
    // Moving 20 points to the right gives a delta of 40 pixels. The release accounts for more than
    // DragEnd, which is why there are four events and not three.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, InputKind::DragStart);
    EXPECT_EQ(events[1].delta, (Vec2{40, 0}));
    EXPECT_EQ(events[2].kind, InputKind::DragEnd);
}

TEST(SdlInput, WheelZoomsAroundThePointer) {
    SDL_Event up{}, flipped{};
    up.type = flipped.type = SDL_MOUSEWHEEL;
    up.wheel.preciseY = flipped.wheel.preciseY = 1.0f;
    flipped.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    // The wheel events have no position filled in, so the centre has to come from the motion
    // before them. Motion without a button held gives no event of its own, which leaves two.
    auto events = Feed({Mouse(SDL_MOUSEMOTION, 50, 60), up, flipped});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_FLOAT_EQ(events[0].scale_delta, 1.1f);
    EXPECT_EQ(events[0].centre, (Vec2{100, 120}));
    // The flipped wheel reports the same 1.0 but counts the other way, so its factor is the
    // inverse and the two steps cancel out.
    EXPECT_FLOAT_EQ(events[1].scale_delta, 1.0f / 1.1f);
}

TEST(SdlInput, KeysAndText) {
    // Return appears twice because Alt changes its meaning. A key without a meaning of its own
    // must still arrive, as Other.
    const std::pair<SDL_Event, Key> cases[] = {
        {KeyDown(SDLK_F11), Key::Fullscreen}, {KeyDown(SDLK_RETURN, KMOD_LALT), Key::Fullscreen},
        {KeyDown(SDLK_RETURN), Key::Enter},   {KeyDown(SDLK_ESCAPE), Key::Escape},
        {KeyDown(SDLK_AC_BACK), Key::Back},   {KeyDown(SDLK_BACKSPACE), Key::Backspace},
        {KeyDown(SDLK_a), Key::Other},
    };
    for (auto& [event, key] : cases) {
        auto events = Feed({event});
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, InputKind::Key);
        EXPECT_EQ(events[0].key, key) << events[0].text;
    }
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    // A character of two UTF-8 bytes has to arrive whole in one Text event, not byte by byte.
    SDL_strlcpy(typed.text.text, "\xc3\xa9", sizeof(typed.text.text));
    auto events = Feed({typed});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, InputKind::Text);
    EXPECT_EQ(events[0].text, "\xc3\xa9");
}

}  // namespace
}  // namespace twd
