#include <gtest/gtest.h>

#include "campaign/tutorial.h"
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

// Quests 2 and 3 on a small island: the local knight beside an opponent's knight, one
// castle each, and the lesson run against a view nobody sees.
struct QuestLesson {
    NullTutorialView view;
    twd::Tutorial script{view};
    struct Shell : test::RecordingShell {
        twd::Tutorial* script = nullptr;
        void Tutorial(Match& _m) override { script->Run(_m); }
    } shell;
    std::unique_ptr<test::RecordedScenario> s;

    explicit QuestLesson(int _mission) {
        ScenarioOptions o =
            Picture({"~~~~~~~~~", "~A.ab..B~", "~.......~", "~~~~~~~~~"}, {{0, 0}, {1, 1, "cpu"}});
        o.tutorial_no = _mission;
        s = std::make_unique<test::RecordedScenario>(o);
        shell.script = &script;
        s->match->ctx.shell = &shell;
    }
    Match& m() { return *s->match; }
    Knight* mine() { return s->knight(3, 2); }
    Knight* theirs() { return s->knight(4, 2); }
};

// Points lost by the local player are counted on quest 2 (knights and castles alike); from
// the fourth on, the lesson lets it win every exchange.
TEST(QuestLessons, AfterFourPointsLostOnQuestTwoEveryExchangeIsWon) {
    QuestLesson l(2);
    Knight* a = l.mine();
    Knight* b = l.theirs();
    ASSERT_TRUE(a && b);
    a->health = 8;
    b->health = 8;
    l.m().tutorial_override = 0;  // the local player loses every roll for now
    a->BattleStart(b);
    for (int i = 0; i < 4; ++i) a->BattleDecide();
    EXPECT_EQ(a->health, 4);
    EXPECT_EQ(l.m().tutorial_losses, 4);
    l.script.Run(l.m());
    EXPECT_EQ(l.m().tutorial_override, 1);
    for (int i = 0; i < 3; ++i) b->BattleDecide();
    EXPECT_EQ(a->health, 4) << "the player's knight now wins as defender too";
    EXPECT_EQ(b->health, 5);
    a->BattleDecide();
    EXPECT_EQ(b->health, 4);
    EXPECT_EQ(l.m().tutorial_losses, 4);

    // Other missions count nothing.
    QuestLesson other(3);
    other.m().tutorial_override = 0;
    other.mine()->health = 3;
    other.mine()->BattleStart(other.theirs());
    other.mine()->BattleDecide();
    EXPECT_EQ(other.m().tutorial_losses, 0);
}

// With the lesson's timer ahead nothing of quest 2 runs, not even its every-run rules.
TEST(QuestLessons, NothingOfQuestTwoRunsWhileTheTimerIsAhead) {
    QuestLesson l(2);
    Player* cpu = l.s->player(1);
    cpu->can_attack = false;
    l.m().tutorial_losses = 4;
    l.m().tutorial_timer = 30;
    l.s->StepSeconds(5);
    EXPECT_FALSE(cpu->can_attack);
    EXPECT_EQ(l.m().tutorial_override, -1);
    EXPECT_EQ(l.m().tutorial_step, 0);
    EXPECT_FALSE(l.view.shown);
    l.s->StepSeconds(27);
    EXPECT_TRUE(cpu->can_attack) << "an opponent on its last castle may fight back";
    EXPECT_EQ(l.m().tutorial_override, 1);
    // This island has no chests: the lesson is past them and on to the walk.
    EXPECT_GE(l.m().tutorial_step, 2);
    EXPECT_EQ(l.view.code, "quest_015");
}

// Quest 3's research lesson: only a purchase moves on; closing the panel before buying goes
// back to the research button.
TEST(QuestLessons, QuestThreeResearchWaitsForAPurchase) {
    QuestLesson l(3);
    Match& m = l.m();
    m.tutorial_step = 10;
    l.view.tech_open = true;
    l.script.Run(m);
    EXPECT_EQ(m.tutorial_step, 11);
    EXPECT_EQ(l.view.arrows[0].on, ArrowOn::kTechResearch);
    // A locked entry hides the research control too: no purchase, no step.
    l.view.tech_research = false;
    l.script.Run(m);
    EXPECT_EQ(m.tutorial_step, 11);
    l.view.tech_open = false;
    l.script.Run(m);
    EXPECT_EQ(m.tutorial_step, 10);
    EXPECT_EQ(l.view.arrows[0].on, ArrowOn::kTechButton);
    l.view.tech_open = true;
    l.script.Run(m);
    l.s->player(0)->tech_complete.push_back("farming-1");
    l.script.Run(m);
    EXPECT_EQ(m.tutorial_step, 12);
    EXPECT_EQ(l.view.arrows[0].on, ArrowOn::kTechClose);
    l.view.tech_open = false;
    l.script.Run(m);
    EXPECT_EQ(m.tutorial_step, 13);
    EXPECT_EQ(l.view.code, "quest_208");
}

}  // namespace
}  // namespace twd
