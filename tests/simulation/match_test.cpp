/*
 * Drives a whole match through a scenario whose screen, sound and shell calls are recorded instead
 * of carried out. The tests step frames or call match methods directly, then compare the match's
 * own state with what reached the recorders, such as saves, overlays and menu reloads. They cover
 * the clocks and speed, the loading bar that starts play, the checks that end a match, the power
 * bar, object ids and unloading. Several rely on frame counts chosen to fall just before or after
 * a time limit, so changing a frame time means working those counts out again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "helpers.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/match_online.h"
#include "simulation/player.h"
#include "simulation/scenario.h"
#include "simulation/team.h"
#include "support/recording_seams.h"
#include "world/map.h"

namespace twd {
namespace {

using test::Picture;

// Two castles facing each other. Rows count up from the bottom, so the second of four rows is y =
// 2: 'A' is castle(2, 2) and 'B' is castle(4, 2).
const std::vector<std::string> kSmall = {"~~~~~~", "~.A.B~", "~....~", "~~~~~~"};

TEST(Match, ClockText) {
    struct Case {
        float runtime;
        const char* text;
    };
    // Seconds are cut, not rounded, so 59.9 stays at 0:59. The huge value shows a ceiling of
    // 100000000 seconds: 1666666 × 60 + 40. Negative and not-a-number inputs read as zero.
    for (Case c : {Case{0, "0:00"}, Case{7, "0:07"}, Case{59.9f, "0:59"}, Case{60, "1:00"}, Case{225, "3:45"},
                   Case{725, "12:05"},
                   // A document's clock may be anything; the text stays sane.
                   Case{-5, "0:00"}, Case{3.4028235e38f, "1666666:40"}, Case{std::nanf(""), "0:00"}})
        EXPECT_EQ(Match::ClockText(c.runtime), c.text) << c.runtime;
}

TEST(Match, RunMovesTheClocksAndShowsThem) {
    ScenarioOptions o = Picture(kSmall);
    o.frame_time = 0.05;
    test::RecordedScenario s(o);
    s.match->SpeedSet(1.5f, -1);
    // Twenty frames of 0.05 s make one second of runtime; at speed 1.5 the game clock gains 1.5 in
    // the same time.
    s.Step(20);
    EXPECT_NEAR(s.match->runtime, 1.0f, 1e-4);
    EXPECT_NEAR(s.match->gametime, 1.5f, 1e-4);
    // Game seconds of a frame: frame time × speed.
    EXPECT_NEAR(s.match->GameSeconds(), 0.075f, 1e-5);
    // The argument is scaled by the frame's game seconds over 0.01666: 0.05 × 0.075 / 0.01666 is
    // about 0.225.
    EXPECT_NEAR(s.match->DeltaModify(0.05f), 0.05f * 0.05f / (0.01666f / 1.5f), 1e-6);
}

// A 240 Hz display, or a run as fast as the machine goes: each step alone rounds away.
TEST(Match, LoadingBarFillsOnVeryShortFrames) {
    ScenarioOptions o = Picture(kSmall);
    o.begin = false;
    o.frame_time = 1.0 / 500.0;
    test::RecordedScenario s(o);
    Match& m = *s.match;
    m.loading = true;
    m.load_total = 10;
    m.load_display = 0.01f;
    m.LoadProgress(10);
    // A thousand frames of 0.002 s give the bar two seconds to fill; without progress on such
    // short frames the match would stay paused.
    EXPECT_TRUE(s.StepUntil([&] { return !m.paused; }, 1000));
    EXPECT_TRUE(m.begun);
}

TEST(Match, LoadingBarStartsTheMatchOnceWhenFull) {
    ScenarioOptions o = Picture(kSmall);
    o.begin = false;
    test::RecordedScenario s(o);
    Match& m = *s.match;
    m.loading = true;
    m.load_total = 120;
    m.load_display = 0.01f;
    m.LoadProgress(60);
    EXPECT_EQ(m.load_detail, "60 / 120");
    // The bar follows the loaded share and must stop there: 60 of 120 holds it at 0.5 however many
    // frames pass, and the match stays paused.
    s.Step(200);
    EXPECT_FLOAT_EQ(m.load_display, 0.5f);
    EXPECT_TRUE(m.paused);
    m.LoadProgress(60);
    s.Step(200);
    EXPECT_FLOAT_EQ(m.load_display, 1.0f);
    EXPECT_FALSE(m.paused);
    EXPECT_FALSE(m.loading);
    EXPECT_TRUE(m.begun);
    // Exactly one layout call shows that the start ran once, although frames went on after the bar
    // was full.
    EXPECT_EQ(s.ui.layouts, std::vector<std::string>{"match"});
    EXPECT_TRUE(m.research.Available("farming-1"));
    EXPECT_TRUE(m.research.Available("combat-1"));
    EXPECT_FALSE(m.research.Available("farming-2"));
    EXPECT_EQ(m.research.selected, s.data.tech.front().name);
    ASSERT_EQ(m.power_bar.size(), 2u);
    EXPECT_EQ(m.power_bar[1].team_label, 2);
}

TEST(Match, SpeedToggleOffline) {
    test::RecordedScenario s(Picture(kSmall));
    s.match->SpeedToggle();
    EXPECT_FLOAT_EQ(s.match->speed, 1.5f);
    s.match->SpeedToggle();
    EXPECT_FLOAT_EQ(s.match->speed, 1.0f);
    // From a speed that is neither 1 nor 1.5 the toggle goes back to 1, not on to 1.5.
    s.match->SpeedSet(3, -1);
    s.match->SpeedToggle();
    EXPECT_FLOAT_EQ(s.match->speed, 1.0f);
}

TEST(Match, SpeedToggleOnlineAsksTheRoom) {
    test::RecordedScenario s(Picture(kSmall));
    // Having an online object is what turns the toggle into a request; the local speed is left
    // alone.
    s.match->online = std::make_unique<MatchOnline>();
    s.match->SpeedToggle();
    EXPECT_FLOAT_EQ(s.match->online->requested_speed, 1.5f);
    EXPECT_FLOAT_EQ(s.match->speed, 1.0f);  // until the room agrees
    s.match->SpeedSet(1, 2);
    EXPECT_EQ(s.match->fast_player_count, 2);
    s.match->SpeedSet(1, -1);  // a local change keeps the room's count
    EXPECT_EQ(s.match->fast_player_count, 2);
}

TEST(Match, AutosaveEveryTwentySecondsOutsideTheFirstMissions) {
    struct Case {
        int tutorial_no;
        std::string name;
        bool saves;
    };
    // The second and third tutorial missions and menu maps make no autosave, while mission 4 does.
    for (Case c : {Case{0, "scenario", true}, Case{2, "quest-2", false}, Case{3, "quest-3", false},
                   Case{4, "quest-4", true}, Case{0, "menu-1", false}}) {
        ScenarioOptions o = Picture(kSmall);
        o.tutorial_no = c.tutorial_no;
        o.load_name = c.name;
        o.frame_time = 0.1;
        test::RecordedScenario s(o);
        // 205 frames of 0.1 s are 20.5 seconds: past the first save and well short of a second.
        s.Step(205);
        EXPECT_EQ(s.shell.saves.size(), c.saves ? 1u : 0u) << c.tutorial_no << " " << c.name;
        if (c.saves) {
            EXPECT_EQ(s.shell.saves[0], "load-auto");
        }
    }
}

TEST(Match, GameOverWhenOneTeamIsLeft) {
    test::RecordedScenario s(Picture(kSmall));
    Castle* theirs = s.castle(4, 2);
    // True means that play goes on; false means that this check has ended the match.
    EXPECT_TRUE(s.match->CheckState());
    // The castle was all that player 1 had, so the switch leaves one team.
    theirs->SwitchOwner(s.player(0));
    EXPECT_FALSE(s.match->CheckState());
    EXPECT_TRUE(s.match->finished());
    EXPECT_TRUE(s.match->paused);
    EXPECT_TRUE(s.player(0)->winner);
    EXPECT_TRUE(s.match->scoreboard);
    EXPECT_EQ(s.ui.scores_shown, std::vector<bool>{false});
    EXPECT_EQ(s.match->winner_team(), s.player(0)->team->id);
}

TEST(Match, TheTutorialMapWaitsForItsScript) {
    ScenarioOptions o = Picture(kSmall);
    o.tutorial_no = 1;
    test::RecordedScenario s(o);
    s.castle(4, 2)->SwitchOwner(s.player(0));
    // One team is left here too, but on tutorial map 1 the match goes on until the script reaches
    // step 50.
    EXPECT_TRUE(s.match->CheckState());
    s.match->tutorial_step = 50;
    EXPECT_FALSE(s.match->CheckState());
}

TEST(Match, TheLocalPlayerOutEndsTheMatchForTheFirstSurvivor) {
    test::RecordedScenario s(
        Picture({"~~~~~~~~", "~.A.B.C~", "~......~", "~~~~~~~~"}, {{0, 0}, {1, 1, "cpu"}, {2, 2, "cpu"}}));
    // Player 0 loses the only castle to player 2, while two rival teams remain. The win goes to
    // player 1, who comes first in player order, not to the one who took the castle.
    s.castle(2, 2)->SwitchOwner(s.player(2));
    EXPECT_FALSE(s.match->CheckState());
    EXPECT_TRUE(s.player(1)->winner);
    EXPECT_FALSE(s.player(2)->winner);
}

TEST(Match, NobodyLeftCancelsTheMatch) {
    test::RecordedScenario s(Picture(kSmall));
    // A null team means that there is no winner: the match is reported as cancelled and the menu
    // is loaded again.
    s.match->GameOver(nullptr, false);
    EXPECT_EQ(s.ui.sub_menu_value, "online");
    ASSERT_EQ(s.ui.overlays.size(), 1u);
    EXPECT_EQ(s.ui.overlays[0], "error_match_cancelled|ok");
    EXPECT_EQ(s.shell.menu_reloads, 1);
}

TEST(Match, FinishedMenuMapReloadsAfterTenSeconds) {
    ScenarioOptions o = Picture(kSmall);
    o.load_name = "menu-3";
    test::RecordedScenario s(o);
    s.match->GameOver(s.player(0)->team, false);
    // Ten seconds at 60 frames a second are 600 frames: 590 stop short of the limit and the next
    // 20 pass it.
    s.Step(590);
    EXPECT_EQ(s.shell.menu_reloads, 0);
    s.Step(20);
    // A lower bound, so that the request may repeat on the frames after the limit.
    EXPECT_GE(s.shell.menu_reloads, 1);
    EXPECT_TRUE(s.shell.menu_reset);
}

TEST(Match, PowerBarSplitsSixtyUnitsByStrength) {
    test::RecordedScenario s(Picture(kSmall));
    s.castle(2, 2)->HealthSet(3);
    s.KnightAdd(1, 3, 1, 2);  // player 1: castle 1 + knight 2
    // Strength is the health of castles and knights added up. With 3 against 1 + 2, each side gets
    // 60 × 3 / 6 = 30 units.
    s.match->PowerBarUpdate();
    EXPECT_EQ(s.player(0)->power, 3);
    EXPECT_EQ(s.player(1)->power, 3);
    ASSERT_EQ(s.match->power_bar.size(), 2u);
    EXPECT_FLOAT_EQ(s.match->power_bar[0].height, 30);
    EXPECT_FLOAT_EQ(s.match->power_bar[1].height, 30);
    EXPECT_FLOAT_EQ(s.match->power_bar[1].top, -60);
    EXPECT_FALSE(s.match->power_bar[1].edge_second);
    EXPECT_EQ(s.match->power_bar[1].colour, PaletteColour(s.player(1)->colour_id));
}

// A marker close under one drawn with the first picture takes the second, so their team
// labels sit side by side; that includes marker 1 under the top marker.
TEST(Match, PowerBarMarkersCloseUnderEachOtherAlternate) {
    test::RecordedScenario s(Picture({"~~~~~~~~", "~.B.C.D~", "~~~~~~~~"}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
    s.match->PowerBarUpdate();
    const auto& bar = s.match->power_bar;
    ASSERT_EQ(bar.size(), 4u);
    // The other three hold equal castles, so they take 20 units each, which keeps markers 2 and 3
    // far enough apart for the first picture.
    EXPECT_FLOAT_EQ(bar[0].height, 0);  // player 0 has nothing: markers 0 and 1 meet
    struct Case {
        bool second;
        float label_x;
    };
    const Case want[] = {{false, -0.457f}, {true, -0.163f}, {false, -0.457f}, {false, -0.457f}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(bar[i].edge_second, want[i].second) << i;
        EXPECT_FLOAT_EQ(bar[i].label_x, want[i].label_x) << i;
    }
}

TEST(Match, ReadyMarksStopAtFourPlayers) {
    test::RecordedScenario s(
        Picture({"~~~~~~~~", "~......~", "~~~~~~~~"}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}));
    s.player(0)->ready = true;
    // The capture has to exist before the call whose message it should catch. Index 4, the fifth
    // player, is the first without a mark.
    test::LogCapture log;
    s.match->ReadyUpdate();
    EXPECT_TRUE(log.Has("Twd: Too many players in Match.ReadyUpdate: i = 4"));
}

TEST(Match, ObjectIdsAreSharedAndNeverReused) {
    test::RecordedScenario s(Picture(kSmall));
    const int next = s.match->object_count;
    Knight* k = s.match->KnightCreate({1, 1, 0});
    // Setup can be given an id. One ahead of the counter pushes the counter past it, so after next
    // + 10 the following id is next + 11 and cannot clash.
    k->Setup(s.player(0), Coord(1, 1), nullptr, false, next + 10);
    EXPECT_EQ(k->id, next + 10);
    EXPECT_EQ(s.match->object_id(), next + 11);
    EXPECT_EQ(s.match->KnightGet(next + 10), k);
    // Lookups go by id and hand back the same object, not a copy.
    EXPECT_EQ(s.match->CastleGet(s.castle(2, 2)->id), s.castle(2, 2));
}

TEST(Match, UnloadEmptiesEverything) {
    test::RecordedScenario s(Picture(kSmall));
    s.Step(10);
    // Put something in the layer and change the speed first; otherwise the checks for an empty
    // layer and a speed of 1 would pass without any unloading.
    s.scene.Layer("land").Set(1, 1, "land", 0);
    s.match->SpeedSet(1.5f, -1);
    s.match->MatchUnload(false);
    Match& m = *s.match;
    EXPECT_EQ(m.map, nullptr);
    EXPECT_TRUE(m.players.empty());
    EXPECT_TRUE(m.teams.empty());
    EXPECT_TRUE(m.castles.empty());
    EXPECT_TRUE(m.knights.empty());
    EXPECT_EQ(m.local_player, nullptr);
    EXPECT_TRUE(m.paused);
    EXPECT_FLOAT_EQ(m.speed, 1);
    EXPECT_FLOAT_EQ(m.runtime, 0);
    EXPECT_FLOAT_EQ(m.tutorial_override, -1);
    EXPECT_EQ(s.scene.FindLayer("land")->size(), 0u);
    EXPECT_TRUE(m.Container("Items")->children().empty());
    EXPECT_FALSE(m.research.Available("farming-1"));
    EXPECT_FALSE(m.begun);
    EXPECT_EQ(s.ui.unloads, 1);
    s.Step(5);  // an empty match runs without a map
}

}  // namespace
}  // namespace twd
