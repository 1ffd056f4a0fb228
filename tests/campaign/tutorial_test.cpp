#include "campaign/tutorial.h"

#include <gtest/gtest.h>

#include "campaign/tutorial_view.h"
#include "simulation/helpers.h"
#include "simulation/match.h"
#include "simulation/player.h"
#include "support/recording_seams.h"

namespace twd {
namespace {

using test::Picture;

// A scenario whose match runs the lesson script against a view nobody sees.
struct Lesson {
    NullTutorialView view;
    twd::Tutorial script{view};
    struct Shell : test::RecordingShell {
        twd::Tutorial* script = nullptr;
        void Tutorial(Match& _m) override { script->Run(_m); }
    } shell;
    std::unique_ptr<test::RecordedScenario> s;

    explicit Lesson(int _mission) {
        ScenarioOptions o =
            Picture({"~~~~~~~~", "~.a..B.~", "~......~", "~~~~~~~~"}, {{0, 0}, {1, 1, "cpu"}});
        o.tutorial_no = _mission;
        s = std::make_unique<test::RecordedScenario>(o);
        shell.script = &script;
        s->match->ctx.shell = &shell;
    }
    Match& m() { return *s->match; }
    // The player taps OK: the view hides the box, then the script hears of it.
    void Ok() {
        view.Set(false, "", false);
        script.Ok(m());
    }
};

TEST(Lesson, OkOnASingleMessageClosesItAndKeepsTheStep) {
    for (int mission : {5, 6, 9}) {
        Lesson l(mission);
        l.s->StepSeconds(1.5);
        EXPECT_TRUE(l.view.shown) << mission;
        EXPECT_TRUE(l.view.ok);
        EXPECT_EQ(l.m().tutorial_step, 1);
        l.Ok();
        l.s->StepSeconds(1);
        EXPECT_FALSE(l.view.shown);
        EXPECT_EQ(l.m().tutorial_step, 1);
    }
    Lesson l(5);
    l.s->StepSeconds(1.5);
    EXPECT_EQ(l.view.code, "quest_401");
}

TEST(Lesson, NothingRunsWhileTheTimerIsAhead) {
    Lesson l(1);
    l.m().tutorial_timer = 30;
    l.s->StepSeconds(5);
    EXPECT_EQ(l.m().tutorial_step, 0);
    EXPECT_FALSE(l.view.shown);
    EXPECT_EQ(l.m().tutorial_override, -1);
    l.s->StepSeconds(30);
    EXPECT_EQ(l.m().tutorial_step, 1);
    EXPECT_EQ(l.view.code, "quest_001");
    // The first lesson loses every exchange until the player's second attack.
    EXPECT_EQ(l.m().tutorial_override, 0);
}

TEST(Lesson, OkAdvancesOnlyTheStepsThatWaitForIt) {
    Lesson l(1);
    l.s->StepSeconds(2);
    ASSERT_EQ(l.m().tutorial_step, 1);
    l.Ok();
    EXPECT_EQ(l.m().tutorial_step, 2);
    EXPECT_NEAR(l.m().tutorial_timer, l.m().runtime + 0.75, 1e-6);
    // Step 3 waits for the knight to be chosen: OK there only closes the box.
    l.s->StepSeconds(1);
    ASSERT_EQ(l.m().tutorial_step, 3);
    EXPECT_EQ(l.view.code, "quest_002");
    EXPECT_TRUE(l.view.arrows[0].shown);
    l.Ok();
    EXPECT_EQ(l.m().tutorial_step, 3);
}

}  // namespace
}  // namespace twd
