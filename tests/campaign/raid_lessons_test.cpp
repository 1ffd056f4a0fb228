// The raids' lessons: the first crossing (raid 1), the guarded landing (raid 2), and the
// arrow of a lesson when the knight it points at is gone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "campaign/tutorial.h"
#include "campaign/tutorial_view.h"
#include "platform/files.h"
#include "platform/headless/headless_platform.h"
#include "shell/app.h"
#include "shell/game_text.h"
#include "shell/script_runner.h"
#include "shell/text_fit.h"
#include "simulation/helpers.h"
#include "simulation/knight.h"
#include "simulation/match.h"
#include "simulation/player.h"
#include "support/lesson_scenario.h"
#include "support/recording_seams.h"
#include "world/game_tile.h"
#include "world/palette.h"

namespace twd {
namespace {

using test::Picture;

// A raid's lesson on a small picture, against a view nobody sees.
struct RaidLesson : test::LessonScenario {
    RaidLesson(int _mission, ScenarioOptions _o) : LessonScenario(_mission, std::move(_o)) {}
    Player& me() { return *m().PlayerGet(0); }
    void Ok() {
        view.Set(false, "", false);
        script.Ok(m());
    }
    int step() { return static_cast<int>(m().tutorial_step); }
};

// A knight on an islet's east shore, the sea beyond, an enemy castle far off.
ScenarioOptions Crossing() {
    ScenarioPlayer me{0, 0};
    me.wood = 10;
    return Picture({"~~~~~~~~~~~~", "~.a~~~~~~.B~", "~..~~~~~~..~", "~~~~~~~~~~~~"}, {me, {1, 1, "cpu"}});
}

TEST(RaidLesson, TheFirstCrossingGoesFromChoosingTheKnightToTheSpies) {
    RaidLesson l(25, Crossing());
    Player& enemy = *l.m().PlayerGet(1);
    enemy.can_attack = enemy.can_build = enemy.can_land = false;
    enemy.limit_knights = 0;
    Knight* k = l.me().knights.front();
    l.s->StepSeconds(1.5);
    ASSERT_EQ(l.step(), 1);
    EXPECT_EQ(l.view.code, "raid_001");
    EXPECT_TRUE(l.view.arrows[0].shown);
    EXPECT_EQ(l.view.arrows[0].on, ArrowOn::kObject);
    EXPECT_FLOAT_EQ(l.view.arrows[0].at.x, 1.6f);
    // OK here only closes the box: choosing the knight moves the lesson on.
    l.Ok();
    l.s->StepSeconds(1);
    EXPECT_EQ(l.step(), 1);
    l.s->ui.FocusSet(k);
    l.s->StepSeconds(1);
    EXPECT_EQ(l.step(), 3);
    EXPECT_EQ(l.view.code, "raid_002");
    EXPECT_FALSE(l.view.arrows[0].shown);
    // Nothing moves on while the knight is ashore.
    l.s->StepSeconds(2);
    EXPECT_EQ(l.step(), 3);
    ASSERT_TRUE(k->Embark());
    ASSERT_TRUE(k->SetTarget(Coord(3, 2)));
    ASSERT_TRUE(l.s->StepUntil([&] { return l.step() == 5; }, 600));
    EXPECT_EQ(l.view.code, "raid_003");
    l.s->StepSeconds(2);
    EXPECT_EQ(l.step(), 5);
    l.Ok();
    l.s->StepSeconds(1);
    EXPECT_EQ(l.step(), 7);
    EXPECT_EQ(l.view.code, "raid_004");
    EXPECT_FLOAT_EQ(l.view.camera.x, 14.5f);
    EXPECT_FLOAT_EQ(l.view.camera.y, 16.2f);
    EXPECT_TRUE(l.view.target_shown);
    EXPECT_FLOAT_EQ(l.view.target.x, 14.5f);
    EXPECT_EQ(l.view.arrows[0].on, ArrowOn::kMap);
    EXPECT_FLOAT_EQ(l.view.arrows[0].at.y, 16.6f);
    // Landing ends the crossing; the spies report soon after.
    ASSERT_TRUE(k->SetTarget(Coord(9, 2)));
    ASSERT_TRUE(l.s->StepUntil([&] { return l.step() == 8; }, 900));
    EXPECT_FALSE(l.view.target_shown);
    EXPECT_FALSE(l.view.arrows[0].shown);
    const auto& done = l.me().tech_complete;
    EXPECT_EQ(std::count(done.begin(), done.end(), "spying-1"), 0);
    l.s->StepSeconds(2);
    EXPECT_EQ(l.step(), 9);
    EXPECT_EQ(l.view.code, "raid_005");
    EXPECT_EQ(std::count(done.begin(), done.end(), "spying-1"), 1);
    EXPECT_FLOAT_EQ(l.view.camera.x, 25);
    EXPECT_FLOAT_EQ(l.view.camera.y, 14);
}

// Raid 2: the opponent keeps to one knight, and the player wins every exchange, for the
// first two minutes of game time only; a limit the map set otherwise is left alone.
TEST(RaidLesson, TheGuardedLandingLiftsItsRulesAtTwoMinutes) {
    for (int limit : {1, 2}) {
        RaidLesson l(26, Picture({"~~~~~~~~", "~.a..B.~", "~......~", "~~~~~~~~"}, {{0, 0}, {1, 1, "cpu"}}));
        Player& enemy = *l.m().PlayerGet(1);
        enemy.limit_knights = limit;
        enemy.can_attack = enemy.can_build = enemy.can_land = false;
        l.s->StepSeconds(2);
        EXPECT_EQ(l.m().tutorial_override, 1) << limit;
        EXPECT_EQ(l.view.code, "raid_101");
        l.s->StepUntil([&] { return l.m().gametime >= 119; }, 60 * 130);
        EXPECT_EQ(enemy.limit_knights, limit);
        EXPECT_EQ(l.m().tutorial_override, 1);
        l.s->StepUntil([&] { return l.m().gametime >= 120.1; }, 60 * 5);
        EXPECT_EQ(enemy.limit_knights, limit == 1 ? 3 : limit) << limit;
        EXPECT_EQ(l.m().tutorial_override, limit == 1 ? -1 : 1) << limit;
    }
}

// Raid 2: the lesson waits while the opponent's knight holds 6:15 and goes on once it is
// gone, ending the player's sure wins.
TEST(RaidLesson, TheGuardedLandingWaitsForTheBeachToClear) {
    std::vector<std::string> rows(18, std::string(10, '~'));
    rows[18 - 1 - 15][6] = 'b';
    rows[18 - 1 - 15][5] = '.';
    rows[18 - 1 - 15][7] = '.';
    rows[18 - 1 - 16][6] = '.';
    rows[18 - 1 - 10][3] = 'A';
    rows[18 - 1 - 10][4] = 'a';
    RaidLesson l(26, Picture(rows, {{0, 0}, {1, 1, "cpu"}}));
    Player& enemy = *l.m().PlayerGet(1);
    enemy.can_attack = enemy.can_build = enemy.can_land = false;
    ASSERT_FALSE(enemy.knights.empty());
    enemy.knights.front()->GuardSet(true);
    l.s->StepSeconds(2);
    l.Ok();
    l.s->StepSeconds(2);
    ASSERT_EQ(l.step(), 4);
    EXPECT_EQ(l.view.code, "raid_102");
    EXPECT_EQ(l.view.arrows[0].on, ArrowOn::kObject);
    l.s->StepSeconds(2);
    EXPECT_EQ(l.step(), 4);
    enemy.knights.front()->Terminate(0);
    l.s->StepSeconds(1);
    EXPECT_EQ(l.step(), 5);
    EXPECT_EQ(l.view.code, "raid_103");
    EXPECT_FALSE(l.view.arrows[0].shown);
    EXPECT_EQ(l.m().tutorial_override, -1);
}

// The whole game on the headless backend, on raid 1.
struct RaidOnScreen : ::testing::Test {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tidewold-raid-" + std::to_string(::getpid()));
    std::string saved_data_dir;
    std::unique_ptr<HeadlessPlatform> platform;
    std::unique_ptr<App> app;
    std::unique_ptr<ScriptRunner> runner;

    void SetUp() override {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        saved_data_dir = Files::DataDir();
        Files::SetDataDir(dir.string());
        platform = std::make_unique<HeadlessPlatform>(Prefs((dir / "prefs.json").string()));
        platform->fake_device().screen_width = 1920;
        platform->fake_device().screen_height = 1080;
        app = std::make_unique<App>(*platform);
        std::string error;
        ASSERT_TRUE(app->Startup(&error)) << error;
        app->FirstFrame();
        app->LoadMenuMap();
        runner = std::make_unique<ScriptRunner>(*app, *platform, [this] {
            if (!platform->BeginFrame()) return false;
            app->Update();
            platform->EndFrame();
            return !app->ui.quit_requested;
        });
    }
    void TearDown() override {
        runner.reset();
        app.reset();
        Files::SetDataDir(saved_data_dir);
        std::filesystem::remove_all(dir);
        Palette::SetCurrent(Palette::kMain);
    }
    void Run(const std::string& _script) {
        std::string error;
        ASSERT_EQ(runner->Run(_script, &error), 0) << error;
    }
};

TEST_F(RaidOnScreen, TheArrowGoesWithTheKnightItPointsAt) {
    Run("wait-page main\ntap Button Quests\ntap three-b\ntap Raid-01\nwait-page match 30\ntap Ready\nseconds "
        "2");
    ASSERT_EQ(app->match.tutorial_step, 1);
    UITutorial& lesson = app->ui.tutorial;
    ASSERT_TRUE(lesson.indicator_shown(false));
    ASSERT_EQ(lesson.indicator_on(false), ArrowOn::kObject);
    Player* me = app->match.local_player;
    ASSERT_TRUE(me && !me->knights.empty());
    me->knights.front()->Terminate(0);
    Run("seconds 1");
    EXPECT_FALSE(lesson.indicator_shown(false));
    // A later arrow is not held back by the one that went.
    lesson.SetIndicator(true, false, 14.5f, 16.6f, 90, ArrowOn::kMap, nullptr, -2);
    Run("frames 2");
    EXPECT_TRUE(lesson.indicator_shown(false));
}

// Every raid text fits the lesson's dialogue, readably, in all eight languages.
TEST_F(RaidOnScreen, EveryRaidTextFitsTheDialogueInEveryLanguage) {
    Run("wait-page main\ntap Button Quests\ntap three-b\ntap Raid-01\nwait-page match 30\ntap Ready\nseconds "
        "2");
    UITutorial& lesson = app->ui.tutorial;
    ASSERT_NE(lesson.text, nullptr);
    const TextMeasure& m = TextMeasure::Shared();
    for (auto& [language, code] : app->texts.languages) {
        app->LanguageSet(language);
        for (const char* c :
             {"raid_001", "raid_002", "raid_003", "raid_004", "raid_005", "raid_101", "raid_102", "raid_103",
              "raid_201", "raid_202", "raid_301", "raid_601", "raid_701"}) {
            lesson.Set(true, c, true);
            const Node& t = *lesson.text;
            float w = 0, h = 0;
            ASSERT_TRUE(TextFitBox(t, &w, &h));
            const bool japanese = t.text.font == GameText::kFontJapanese;
            const Vec2 size = m.Size(t.text.value, t.text.size, japanese, t.text.line_spacing);
            EXPECT_LE(size.x, w + 1e-3f) << c << " in " << language;
            EXPECT_LE(size.y, h + 1e-3f) << c << " in " << language;
            EXPECT_GE(m.LineHeight(japanese) * t.text.size / 16.0f, 0.33f)
                << c << " shrank too far in " << language;
        }
    }
}

}  // namespace
}  // namespace twd
