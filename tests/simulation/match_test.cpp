#include <gtest/gtest.h>

#include <cmath>

#include "helpers.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/match_online.h"
#include "simulation/player.h"
#include "simulation/scenario.h"
#include "simulation/team.h"
#include "world/map.h"

namespace twd {
namespace {

using test::Picture;

const std::vector<std::string> kSmall = {"~~~~~~", "~.A.B~", "~....~", "~~~~~~"};

TEST(Match, ClockText) {
    struct Case {
        float runtime;
        const char* text;
    };
    for (Case c : {Case{0, "0:00"}, Case{7, "0:07"}, Case{59.9f, "0:59"}, Case{60, "1:00"}, Case{225, "3:45"},
                   Case{725, "12:05"},
                   // A document's clock may be anything; the text stays sane.
                   Case{-5, "0:00"}, Case{3.4028235e38f, "1666666:40"}, Case{std::nanf(""), "0:00"}})
        EXPECT_EQ(Match::ClockText(c.runtime), c.text) << c.runtime;
}

TEST(Match, RunMovesTheClocksAndShowsThem) {
    ScenarioOptions o = Picture(kSmall);
    o.frame_time = 0.05;
    Scenario s(o);
    s.match->SpeedSet(1.5f, -1);
    s.Step(20);
    EXPECT_NEAR(s.match->runtime, 1.0f, 1e-4);
    EXPECT_NEAR(s.match->gametime, 1.5f, 1e-4);
    EXPECT_EQ(s.match->hud.Get("Clock")->text.value, "0:01");
    // Game seconds of a frame: frame time × speed.
    EXPECT_NEAR(s.match->GameSeconds(), 0.075f, 1e-5);
    EXPECT_NEAR(s.match->DeltaModify(0.05f), 0.05f * 0.05f / (0.01666f / 1.5f), 1e-6);
}

TEST(Match, LoadingBarStartsTheMatchOnceWhenFull) {
    ScenarioOptions o = Picture(kSmall);
    o.begin = false;
    Scenario s(o);
    Match& m = *s.match;
    m.loading = true;
    m.load_total = 120;
    m.load_display = 0.01f;
    m.LoadProgress(60);
    EXPECT_EQ(m.hud.Get("Loading/Detail")->text.value, "60 / 120");
    s.Step(200);
    EXPECT_FLOAT_EQ(m.load_display, 0.5f);
    EXPECT_TRUE(m.paused);
    m.LoadProgress(60);
    s.Step(200);
    EXPECT_FLOAT_EQ(m.load_display, 1.0f);
    EXPECT_FALSE(m.paused);
    EXPECT_FALSE(m.loading);
    const auto& fired = m.hud.Interface()->animator.fired;
    EXPECT_EQ(std::count(fired.begin(), fired.end(), "match"), 1);
    EXPECT_TRUE(m.hud.TechAvailable("farming-1"));
    EXPECT_TRUE(m.hud.TechAvailable("combat-1"));
    EXPECT_FALSE(m.hud.TechAvailable("farming-2"));
    EXPECT_EQ(m.hud.Get("Counters/wood")->text.value, "0");
    EXPECT_EQ(m.hud.Get("Power Bar/Edge 1/Label")->text.value, "2");
}

TEST(Match, SpeedToggleOffline) {
    Scenario s(Picture(kSmall));
    s.match->SpeedToggle();
    EXPECT_FLOAT_EQ(s.match->speed, 1.5f);
    EXPECT_EQ(s.match->hud.Get("Speed Button")->sprite.name, "speed-fast");
    s.match->SpeedToggle();
    EXPECT_FLOAT_EQ(s.match->speed, 1.0f);
    s.match->SpeedSet(3, -1);
    s.match->SpeedToggle();
    EXPECT_FLOAT_EQ(s.match->speed, 1.0f);
    EXPECT_EQ(s.match->hud.Get("Speed Button")->sprite.name, "speed-normal");
}

TEST(Match, SpeedToggleOnlineAsksTheRoom) {
    Scenario s(Picture(kSmall));
    s.match->online = std::make_unique<MatchOnline>();
    s.match->SpeedToggle();
    EXPECT_FLOAT_EQ(s.match->online->requested_speed, 1.5f);
    EXPECT_FLOAT_EQ(s.match->speed, 1.0f);  // until the room agrees
    s.match->SpeedSet(1, 2);
    EXPECT_EQ(s.match->hud.Get("Speed Button")->sprite.name, "speed-asked");
    EXPECT_TRUE(s.match->hud.Get("Speed Button/Count")->active);
}

TEST(Match, AutosaveEveryTwentySecondsOutsideTheFirstMissions) {
    struct Case {
        int tutorial_no;
        std::string name;
        bool saves;
    };
    for (Case c : {Case{0, "scenario", true}, Case{2, "quest-2", false}, Case{3, "quest-3", false},
                   Case{4, "quest-4", true}, Case{0, "menu-1", false}}) {
        ScenarioOptions o = Picture(kSmall);
        o.tutorial_no = c.tutorial_no;
        o.load_name = c.name;
        o.frame_time = 0.1;
        Scenario s(o);
        s.Step(205);
        EXPECT_EQ(s.shell.saves.size(), c.saves ? 1u : 0u) << c.tutorial_no << " " << c.name;
        if (c.saves) {
            EXPECT_EQ(s.shell.saves[0], "load-auto");
        }
    }
}

TEST(Match, GameOverWhenOneTeamIsLeft) {
    Scenario s(Picture(kSmall));
    Castle* theirs = s.castle(4, 2);
    EXPECT_TRUE(s.match->CheckState());
    theirs->SwitchOwner(s.player(0));
    EXPECT_FALSE(s.match->CheckState());
    EXPECT_TRUE(s.match->finished());
    EXPECT_TRUE(s.match->paused);
    EXPECT_TRUE(s.player(0)->winner);
    EXPECT_TRUE(s.match->hud.Get("Score Screen")->active);
}

TEST(Match, TheTutorialMapWaitsForItsScript) {
    ScenarioOptions o = Picture(kSmall);
    o.tutorial_no = 1;
    Scenario s(o);
    s.castle(4, 2)->SwitchOwner(s.player(0));
    EXPECT_TRUE(s.match->CheckState());
    s.match->tutorial_step = 50;
    EXPECT_FALSE(s.match->CheckState());
}

TEST(Match, TheLocalPlayerOutEndsTheMatchForTheFirstSurvivor) {
    Scenario s(
        Picture({"~~~~~~~~", "~.A.B.C~", "~......~", "~~~~~~~~"}, {{0, 0}, {1, 1, "cpu"}, {2, 2, "cpu"}}));
    s.castle(2, 2)->SwitchOwner(s.player(2));
    EXPECT_FALSE(s.match->CheckState());
    EXPECT_TRUE(s.player(1)->winner);
    EXPECT_FALSE(s.player(2)->winner);
}

TEST(Match, NobodyLeftCancelsTheMatch) {
    Scenario s(Picture(kSmall));
    s.match->GameOver(nullptr, false);
    EXPECT_EQ(s.ui.sub_menu, "online");
    ASSERT_EQ(s.ui.overlays.size(), 1u);
    EXPECT_EQ(s.ui.overlays[0], "error_match_cancelled|ok");
    EXPECT_EQ(s.shell.menu_reloads, 1);
}

TEST(Match, FinishedMenuMapReloadsAfterTenSeconds) {
    ScenarioOptions o = Picture(kSmall);
    o.load_name = "menu-3";
    Scenario s(o);
    s.match->GameOver(s.player(0)->team, false);
    s.Step(590);
    EXPECT_EQ(s.shell.menu_reloads, 0);
    s.Step(20);
    EXPECT_GE(s.shell.menu_reloads, 1);
    EXPECT_TRUE(s.shell.menu_reset);
}

TEST(Match, PowerBarSplitsSixtyUnitsByStrength) {
    Scenario s(Picture(kSmall));
    s.castle(2, 2)->HealthSet(3);
    s.KnightAdd(1, 3, 1, 2);  // player 1: castle 1 + knight 2
    s.match->PowerBarUpdate();
    EXPECT_EQ(s.player(0)->power, 3);
    EXPECT_EQ(s.player(1)->power, 3);
    EXPECT_FLOAT_EQ(s.match->hud.Get("Power Bar/Segment 0")->scale.y, 30);
    EXPECT_FLOAT_EQ(s.match->hud.Get("Power Bar/Segment 1")->scale.y, 30);
    EXPECT_FLOAT_EQ(s.match->hud.Get("Power Bar/Segment 1")->position.y, -60);
    EXPECT_EQ(s.match->hud.Get("Power Bar/Edge 1")->sprite.name, "power-edge-1");
}

TEST(Match, ReadyMarksStopAtFourPlayers) {
    Scenario s(Picture({"~~~~~~~~", "~......~", "~~~~~~~~"}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}));
    s.player(0)->ready = true;
    test::LogCapture log;
    s.match->ReadyUpdate();
    EXPECT_EQ(s.match->hud.Get("Start Screen/Ready 0")->sprite.name, "ready");
    EXPECT_EQ(s.match->hud.Get("Start Screen/Ready 1")->sprite.name, "not-ready");
    EXPECT_EQ(s.match->hud.Get("Start Screen/Start")->colour, (Colour{130, 130, 130, 255}));
    EXPECT_TRUE(log.Has("Twd: Too many players in Match.ReadyUpdate: i = 4"));
}

TEST(Match, ObjectIdsAreSharedAndNeverReused) {
    Scenario s(Picture(kSmall));
    const int next = s.match->object_count;
    Knight* k = s.match->KnightCreate({1, 1, 0});
    k->Setup(s.player(0), Coord(1, 1), nullptr, false, next + 10);
    EXPECT_EQ(k->id, next + 10);
    EXPECT_EQ(s.match->object_id(), next + 11);
    EXPECT_EQ(s.match->KnightGet(next + 10), k);
    EXPECT_EQ(s.match->CastleGet(s.castle(2, 2)->id), s.castle(2, 2));
}

TEST(Match, UnloadEmptiesEverything) {
    Scenario s(Picture(kSmall));
    s.Step(10);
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
    EXPECT_EQ(m.hud.Get("Score Button")->text.code, "scores");
    EXPECT_FALSE(m.hud.TechAvailable("farming-1"));
    s.Step(5);  // an empty match runs without a map
}

}  // namespace
}  // namespace twd
