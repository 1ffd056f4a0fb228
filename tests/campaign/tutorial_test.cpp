#include "campaign/tutorial.h"

#include <gtest/gtest.h>

#include <tuple>

#include "campaign/tutorial_view.h"
#include "simulation/castle.h"
#include "simulation/helpers.h"
#include "simulation/knight.h"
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

TEST(Lesson, TwoMessageMissionsShowTheSecondAfterOk) {
    for (auto [mission, first, second] :
         {std::tuple{7, "quest_601", "quest_602"}, {8, "quest_701", "quest_702"}}) {
        Lesson l(mission);
        l.s->StepSeconds(1.5);
        EXPECT_EQ(l.view.code, first) << mission;
        EXPECT_EQ(l.m().tutorial_step, 1);
        l.Ok();
        l.s->StepSeconds(0.1);
        EXPECT_EQ(l.view.code, second) << mission;
        EXPECT_TRUE(l.view.ok);
        EXPECT_EQ(l.m().tutorial_step, 3);
        // The last OK only closes it.
        l.Ok();
        l.s->StepSeconds(1);
        EXPECT_FALSE(l.view.shown);
        EXPECT_EQ(l.m().tutorial_step, 3);
    }
}

// The battle-alert lesson: an enemy knight attacks the player's castle, out of sight or (on
// a screen that shows the whole island) in sight.
TEST(Lesson, TheAlertIsPointedAtFrozenUntilTappedAndTheCameraHeadsThere) {
    for (bool in_sight : {false, true}) {
        SCOPED_TRACE(in_sight ? "in sight" : "out of sight");
        Lesson l(4);
        if (!in_sight) l.s->cam.view_x1 = -1;
        // Past the alert's quiet time after the start.
        l.s->StepSeconds(16);
        EXPECT_EQ(l.view.code, "quest_301");
        EXPECT_EQ(l.m().tutorial_step, 1);
        Castle* home = l.s->CastleAdd(0, 1, 1);
        Knight* raider = l.s->KnightAdd(1, 3, 1);
        ASSERT_TRUE(home && raider);
        // The castle holds, so the match goes on.
        l.m().tutorial_override = 1;
        raider->BattleStart(home);
        l.s->StepSeconds(0.1);
        EXPECT_EQ(l.m().battle_alert_position.x, 1);
        EXPECT_EQ(l.m().battle_alert_position.y, 1);
        EXPECT_EQ(l.s->sound.Count("battle_alert"), 1);
        EXPECT_EQ(l.m().tutorial_step, 2);
        l.s->StepSeconds(1);
        EXPECT_EQ(l.m().tutorial_step, 3);
        EXPECT_EQ(l.view.code, "quest_302");
        EXPECT_EQ(l.view.alert_speed, 0);
        EXPECT_EQ(l.view.arrows[0].on, ArrowOn::kBattleAlert);
        EXPECT_TRUE(l.view.arrows[0].shown);
        l.Ok();
        l.s->StepSeconds(1);
        EXPECT_EQ(l.view.code, "quest_303");
        EXPECT_EQ(l.m().tutorial_step, 5);
        // The camera over there without a tap on the alert is not the lesson done.
        l.view.CameraGlide(1, 1);
        l.s->StepSeconds(1);
        EXPECT_EQ(l.m().tutorial_step, 5);
        l.view.alert_taps = 1;
        l.view.CameraGlide(5, 5);
        l.s->StepSeconds(1);
        EXPECT_EQ(l.m().tutorial_step, 5);
        l.view.CameraGlide(1, 1);
        l.s->StepSeconds(0.1);
        EXPECT_EQ(l.m().tutorial_step, 6);
        EXPECT_FALSE(l.view.shown);
        EXPECT_FALSE(l.view.arrows[0].shown);
        EXPECT_EQ(l.view.alert_speed, 1);
    }
}

TEST(Lesson, AnAlertLessonLoadedWithoutItsAlertWaitsForTheNextAttack) {
    for (int step : {2, 3, 4, 5}) {
        Lesson l(4);
        l.m().tutorial_step = step;
        l.view.Set(true, "quest_302", true);
        l.view.alert_speed = 0;
        l.view.arrows[0].shown = true;
        l.s->StepSeconds(1.5);
        EXPECT_EQ(l.m().tutorial_step, 1) << step;
        EXPECT_FALSE(l.view.shown);
        EXPECT_FALSE(l.view.arrows[0].shown);
        EXPECT_EQ(l.view.alert_speed, 1);
    }
}

}  // namespace
}  // namespace twd
