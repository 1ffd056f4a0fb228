/*
 * Checks what a HudView writes into the HUD's nodes for a given state of the match. Build finds
 * the nodes once by name and notes the missing ones; each Update then reads the Match and sets
 * sprites, texts, colours, scales and active flags. The tests change the match or a player
 * directly, call Update, and read the nodes back by path. The two helpers StockDigits and
 * LandBarScale are tested on their own, without a scene.
 */
#include "shell/hud_view.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/log.h"
#include "shell/cam.h"
#include "simulation/castle.h"
#include "simulation/match_online.h"
#include "simulation/player.h"
#include "simulation/scenario.h"
#include "support/recording_seams.h"
#include "world/map.h"

namespace twd {
namespace {

TEST(HudView, StockDigitsAndTheirColours) {
    struct Case {
        int value, cap, first, second;
        Colour colour;
    };
    // A second digit of -1 means that none is drawn. The value is held to the cap first, so 250
    // with cap 99 shows 9 and 9 in the max colour, and the max colour begins at the cap itself: 98
    // is still normal.
    const Colour zero = HudView::hud_color_zero_rgba, normal = HudView::hud_color_no_rgba,
                 max = HudView::hud_color_max_rgba;
    for (const Case& c : {Case{0, 99, 0, -1, zero}, Case{7, 99, 7, -1, normal}, Case{10, 99, 1, 0, normal},
                          Case{98, 99, 9, 8, normal}, Case{99, 99, 9, 9, max}, Case{250, 99, 9, 9, max},
                          // The land counter: one digit, capped at 9.
                          Case{0, 9, 0, -1, zero}, Case{8, 9, 8, -1, normal}, Case{9, 9, 9, -1, max},
                          Case{12, 9, 9, -1, max}}) {
        const HudView::Digits d = HudView::StockDigits(c.value, c.cap);
        EXPECT_EQ(d.first, c.first) << c.value << "/" << c.cap;
        EXPECT_EQ(d.second, c.second) << c.value << "/" << c.cap;
        EXPECT_EQ(d.colour, c.colour) << c.value << "/" << c.cap;
    }
}

TEST(HudView, LandBarScaleIsAtLeastOneAndAtMostTwenty) {
    struct Case {
        int points, scale;
    };
    // The expected values fit points / 5, rounded and held between 1 and 20: 12 gives 2.4 and so
    // 2, 13 gives 2.6 and so 3, while -4 is raised to 1.
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{3, 1}, Case{12, 2}, Case{13, 3}, Case{50, 10},
                          Case{100, 20}, Case{140, 20}, Case{-4, 1}})
        EXPECT_EQ(HudView::LandBarScale(c.points), c.scale) << c.points;
}

// A running scenario with the shipped HUD layout and a view over it.
struct Viewed {
    // Declared first and so destroyed last: hud and the nodes the view works on belong to this
    // scenario's scene.
    std::unique_ptr<test::RecordedScenario> s;
    Node* hud = nullptr;
    HudView view;
    Cam cam{nullptr, nullptr};

    explicit Viewed(ScenarioOptions _o = {}) {
        // Defaults fill in just what the caller left empty, so a test can pass its own picture and
        // players together.
        if (_o.picture.empty()) _o.picture = {"~~~~~~", "~.A.B~", "~....~", "~~~~~~"};
        if (_o.players.empty()) _o.players = {{0, 0, "player", 3, 12, 0, 99}, {1, 1}};
        s = std::make_unique<test::RecordedScenario>(_o);
        hud = s->scene.Instantiate(*s->scene.GetPrefab("hud"), nullptr, {0, 0, 0});
        view.Build(hud, nullptr);
    }
    // The time is passed in by the test, so displays that expire can be checked without waiting.
    void Update(double _now = 0) { view.Update(*s->match, {&cam, false, _now}); }
    Node* At(const std::string& _path) const { return hud->FindPath(_path); }
};

TEST(HudView, TheShippedLayoutHasEveryNode) {
    Viewed v;
    // The message after << is evaluated only when the check fails, and then missing() has a first
    // element to name.
    EXPECT_TRUE(v.view.missing().empty()) << v.view.missing().front();
}

TEST(HudView, AMatchShowsStockClockAndLandBar) {
    Viewed v;
    Player* p = v.s->player(0);
    p->can_land = true;
    p->land_points = 0;
    v.s->Step(66);
    v.Update();
    EXPECT_TRUE(v.At("Match")->active);
    EXPECT_EQ(v.At("Match/Clock")->text.value, "0:01");
    // Land 3, wood 12, stone 0, corn 99.
    EXPECT_EQ(v.At("Match/Counters/land/A")->sprite.name, "num-3");
    EXPECT_EQ(v.At("Match/Counters/wood/A")->sprite.name, "num-1");
    EXPECT_EQ(v.At("Match/Counters/wood/B")->sprite.name, "num-2");
    EXPECT_EQ(v.At("Match/Counters/stone/A")->colour, HudView::hud_color_zero_rgba);
    EXPECT_FALSE(v.At("Match/Counters/stone/B")->active);
    EXPECT_EQ(v.At("Match/Counters/corn/B")->colour, HudView::hud_color_max_rgba);
    EXPECT_TRUE(v.At("Match/Counters/corn/A")->animator.Fired("bump"));
    Node* fill = v.At("Match/Land Bar/Fill");
    const float one = fill->scale.x;  // land points 0 draw one step
    EXPECT_GT(one, 0);
    // The match does not step again here: the view picks up changed points and stock from the next
    // Update alone. 50 points give scale 10, ten times the single step measured above, and wood 5
    // no longer needs its second digit.
    p->land_points = 50;
    p->resources.wood = 5;
    v.Update();
    EXPECT_FLOAT_EQ(fill->scale.x, one * 10);
    EXPECT_GT(v.At("Match/Land Bar/Edge")->position.x, 0);
    EXPECT_FALSE(v.At("Match/Counters/wood/B")->active);
    // A player who may not place land has no land bar and shows no land.
    p->can_land = false;
    // The player still owns land 3, yet the counter reads 0, because can_land decides what is
    // shown.
    v.Update();
    EXPECT_FALSE(v.At("Match/Land Bar")->active);
    EXPECT_EQ(v.At("Match/Counters/land/A")->sprite.name, "num-0");
}

TEST(HudView, ButtonsAlertsAndThePowerBarFollowTheMatch) {
    Viewed v;
    Match& m = *v.s->match;
    m.SpeedSet(1.5f, -1);
    // The power bar's figures are worked out by the match and only shown by the view, so this has
    // to come before Update. With two players, Segment 2 stays hidden.
    m.PowerBarUpdate();
    v.Update();
    EXPECT_EQ(v.At("Match/Speed")->sprite.name, "speed-fast");
    EXPECT_FALSE(v.At("Match/Speed/Count")->active);
    EXPECT_EQ(v.At("Match/Power Bar/Edge 1/Label")->text.value, "2");
    EXPECT_FALSE(v.At("Match/Power Bar/Segment 2")->active);
    m.online = std::make_unique<MatchOnline>();
    // Online, the requested speed of 1.5 differs from the 1 in force, so the button shows the
    // asked sprite, with the 2 given to SpeedSet as its count.
    m.online->requested_speed = 1.5f;
    m.SpeedSet(1, 2);
    v.Update();
    EXPECT_EQ(v.At("Match/Speed")->sprite.name, "speed-asked");
    EXPECT_EQ(v.At("Match/Speed/Count")->text.value, "2");
    m.online.reset();
    // The autosave mark and the battle alert show for a while after they happen.
    ++m.autosave_count;
    m.battle_alert = 20;
    m.battle_alert_position = {3, 1, 0};
    // The view notices the autosave by the counter having changed since its previous Update, so
    // the earlier Updates matter here.
    v.Update(100);
    EXPECT_TRUE(v.At("Match/Autosave")->active);
    EXPECT_TRUE(v.At("Match/Autosave")->animator.Fired("save"));
    EXPECT_TRUE(v.At("Match/battle_alert")->active);
    // The match still holds battle_alert at 20; what hides both marks is the time passed to Update
    // moving on by 10.
    v.Update(110);
    EXPECT_FALSE(v.At("Match/Autosave")->active);
    EXPECT_FALSE(v.At("Match/battle_alert")->active);
}

TEST(HudView, StartScreenReadsPlayOfflineAndReadyOnline) {
    Viewed v;
    Match& m = *v.s->match;
    v.Update();
    EXPECT_FALSE(v.At("Start Screen")->active);
    m.start_screen = true;
    v.Update();
    EXPECT_TRUE(v.At("Start Screen")->active);
    // The label is checked by its text code, not by translated words. Offline, the rows show no
    // ready marks.
    EXPECT_EQ(v.At("Start Screen/Ready/Label")->text.code, "button_play");
    EXPECT_FALSE(v.At("Start Screen/Row 0/Ready")->active);
    EXPECT_FALSE(v.At("Start Screen/Row 2/Rank")->active);
    m.online = std::make_unique<MatchOnline>();
    // The online object alone switches the screen to its ready form. Once the local player is
    // ready, the button turns grey, while the row of the other player still shows not-ready.
    v.s->player(0)->ready = true;
    v.Update();
    EXPECT_EQ(v.At("Start Screen/Ready/Label")->text.code, "button_ready");
    EXPECT_EQ(v.At("Start Screen/Row 0/Ready")->sprite.name, "ready");
    EXPECT_EQ(v.At("Start Screen/Row 1/Ready")->sprite.name, "not-ready");
    EXPECT_EQ(v.At("Start Screen/Ready")->colour, (Colour{130, 130, 130, 255}));
    m.online.reset();
}

TEST(HudView, ScoreScreenRowsPerPlayer) {
    ScenarioOptions o;
    o.picture = {"~~~~~~~~", "~.A.B.C~", "~~~~~~~~"};
    o.players = {{0, 0}, {1, 1, "cpu"}, {2, 2, "cpu"}};
    Viewed v(o);
    v.s->player(1)->stat_knights_trained = 4;
    // Giving both rival castles to player 0 ends the match: CheckState then returns false, and the
    // score screen depends on that result. The two takeovers are also the 2 in castles-captured.
    v.s->castle(4, 1)->SwitchOwner(v.s->player(0));
    v.s->castle(6, 1)->SwitchOwner(v.s->player(0));
    ASSERT_FALSE(v.s->match->CheckState());
    v.Update();
    EXPECT_TRUE(v.At("Score Screen")->active);
    EXPECT_TRUE(v.At("Score Screen/Row 3")->active);
    EXPECT_FALSE(v.At("Score Screen/Row 4")->active);
    // Rows and their child names count from 1, so player 1 is in Row 2. Computer players have a
    // count of their own, which makes that player computer 1.
    EXPECT_EQ(v.At("Score Screen/Row 1/1: name")->text.value, "player_you");
    EXPECT_EQ(v.At("Score Screen/Row 2/2: name")->text.value, "player_computer 1");
    EXPECT_EQ(v.At("Score Screen/Row 3/3: name")->text.value, "player_computer 2");
    EXPECT_EQ(v.At("Score Screen/Row 2/2: knights-trained")->text.value, "4");
    EXPECT_EQ(v.At("Score Screen/Row 1/1: castles-captured")->text.value, "2");
}

TEST(HudView, AMissingNodeIsReportedAndNeverMade) {
    Scene scene;
    Node* hud = scene.root().AddChild("HUD");
    Node* match = hud->AddChild("Match");
    match->AddChild("Clock");
    std::vector<std::string> dev;
    // The sink gets a view of the message, so each one is copied into a string. The sink refers to
    // the local dev, so it is removed again right after Build.
    Log::SetDevSink([&](std::string_view _l) { dev.emplace_back(_l); });
    HudView view;
    view.Build(hud, nullptr);
    Log::SetDevSink(nullptr);
    EXPECT_FALSE(view.missing().empty());
    EXPECT_FALSE(dev.empty());
    EXPECT_EQ(hud->Find("Loading"), nullptr);
    EXPECT_EQ(match->Find("Counters"), nullptr);
    // The displays it has still work.
    ScenarioOptions o;
    o.picture = {"~~~~", "~AB~", "~~~~"};
    o.players = {{0, 0}, {1, 1}};
    test::RecordedScenario s(o);
    s.Step(66);
    // The options are left at their defaults, without a camera, and the clock is still written
    // although most of the layout is missing.
    view.Update(*s.match, {});
    EXPECT_EQ(match->Find("Clock")->text.value, "0:01");
}

}  // namespace
}  // namespace twd
