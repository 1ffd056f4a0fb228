// The siege lessons played on the maps the game ships: the coordinates of each lesson must
// be where its map puts land, guards and villages.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "campaign/tutorial.h"
#include "campaign/tutorial_view.h"
#include "persistence/document.h"
#include "persistence/headless_match.h"
#include "platform/files.h"
#include "platform/log.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/match.h"
#include "simulation/player.h"
#include "support/recording_seams.h"
#include "world/game_data.h"
#include "world/game_tile.h"
#include "world/map.h"

namespace twd {
namespace {

// Plays one shipped map with the lesson script hooked in through the shell: when the match calls
// the shell's Tutorial, the script runs and writes to the view that the tests read. The match is
// given raw pointers to the shell and the three recorders, so h is declared last and is therefore
// destroyed first, while they still exist.
struct SiegeLesson {
    NullTutorialView view;
    twd::Tutorial script{view};
    struct Shell : test::RecordingShell {
        // Stays null until the constructor sets it, which has to happen before the match can call
        // Tutorial, since the pointer is used unchecked.
        twd::Tutorial* script = nullptr;
        void Tutorial(Match& _m) override { script->Run(_m); }
    } shell;
    test::RecordingUI ui;
    test::RecordingSound sound;
    test::RecordingCam cam;
    std::unique_ptr<HeadlessMatch> h;

    // Loads the package data, then the match, then the map. Failures are recorded with EXPECT
    // because the ASSERT macros return from the function and cannot be used in a constructor.
    explicit SiegeLesson(const std::string& _name) {
        GameData data;
        std::string error;
        EXPECT_TRUE(HeadlessMatch::PackageData(data, &error)) << error;
        shell.script = &script;
        // Until and the tests count 60 steps to the game second, which relies on this step length.
        h = std::make_unique<HeadlessMatch>(data, 1.0 / 60.0, nullptr,
                                            MatchSeams{&shell, &ui, &sound, &cam, nullptr});
        h->autosave = false;
        auto text = Files::ReadText(Files::AssetPath("maps/" + _name + ".map"));
        EXPECT_TRUE(text) << _name;
        auto map = std::make_unique<Map>();
        if (text) {
            EXPECT_TRUE(Document::ReadMap(*text, *map, &error)) << error;
        }
        EXPECT_TRUE(h->Load(std::move(map), _name, LoadOptions{}, &error)) << error;
    }
    Match& m() { return *h->match; }
    int step() { return static_cast<int>(m().tutorial_step); }
    Player* me() { return m().local_player; }
    Player* foe() { return m().PlayerGet(1); }
    // Knights are numbered from 1, so 0 must not be passed. The number is a place in the player's
    // current list, not an identity; past the end the result is null.
    Knight* knight(Player* _p, size_t _no) {
        return _p->knights.size() >= _no ? _p->knights[_no - 1] : nullptr;
    }
    // Runs until the condition holds; false when the game seconds ran out first.
    bool Until(const std::function<bool()>& _done, double _seconds) {
        // The condition is tested before each step, so one that already holds costs no game time;
        // 3 seconds allow 180 steps. The check after the loop covers the last step taken.
        for (int f = 0; f < static_cast<int>(_seconds * 60); ++f) {
            if (_done()) return true;
            h->Step();
        }
        return _done();
    }
    void Ok() {
        // The box is hidden before the script hears of the tap, so that a message opened in answer
        // to it is not closed again.
        view.Set(false, "", false);
        script.Ok(m());
    }
    // A missing knight counts as not being there, which lets Until go on waiting for one.
    static bool On(const Knight* _k, int _x, int _y) { return _k && _k->coord.x == _x && _k->coord.y == _y; }
};

TEST(SiegeLessons, FrontLineArrowWaitsForTheKnightEvenAfterAQuickOk) {
    SiegeLesson l("siege-01");
    ASSERT_TRUE(l.Until([&] { return l.step() == 1; }, 3));
    EXPECT_EQ(l.view.code, "siege_001");
    EXPECT_FALSE(l.view.arrows[0].shown);
    // The player taps OK before the knight has reached the bridge.
    l.Ok();
    // Ok has just hidden the box, so seeing it shown again means that the next message is up. The
    // waits after the later taps work the same way.
    ASSERT_TRUE(l.Until([&] { return l.step() == 2 && l.view.shown; }, 2));
    EXPECT_EQ(l.view.code, "siege_002");
    ASSERT_TRUE(l.Until([&] { return SiegeLesson::On(l.knight(l.me(), 1), 9, 5); }, 10));
    ASSERT_TRUE(l.Until([&] { return l.view.arrows[0].shown; }, 1));
    EXPECT_FLOAT_EQ(l.view.arrows[0].at.x, 8.6f);
    EXPECT_FLOAT_EQ(l.view.arrows[0].at.y, 5.5f);
    l.Ok();
    ASSERT_TRUE(l.Until([&] { return l.view.shown; }, 2));
    EXPECT_EQ(l.view.code, "siege_003");
    l.Ok();
    ASSERT_TRUE(l.Until([&] { return l.view.shown; }, 2));
    EXPECT_EQ(l.view.code, "siege_004");
    EXPECT_FALSE(l.view.arrows[0].shown);
    l.Ok();
    // 120 steps are two game seconds, time enough for a further message to show itself if the last
    // OK had led to one.
    l.h->Step(120);
    EXPECT_EQ(l.step(), 5);
    EXPECT_FALSE(l.view.shown);
}

// Stops at steps 1, 3, 5, 7, 8 and 9 in turn. The opponent's knight 1 sets the pace: it goes to
// 9:8, then into the village at 9:13, then back out to 9:10.
TEST(SiegeLessons, GuardsWalkTheirRoundsAndTheVillageOpensTheAttack) {
    SiegeLesson l("siege-02");
    Player* foe = l.foe();
    ASSERT_TRUE(foe);
    l.h->Step(2);
    ASSERT_EQ(l.step(), 1);
    for (size_t no = 1; no <= 3; ++no) EXPECT_TRUE(l.knight(foe, no)->guarding) << no;
    EXPECT_FALSE(l.me()->can_attack || l.me()->can_build) << "the player waits while the guards walk";
    l.Ok();
    ASSERT_TRUE(l.Until([&] { return l.step() == 3; }, 20)) << "knight 1 never reached 9:8";
    EXPECT_EQ(l.view.code, "siege_102");
    // Looks at the order given to knight 3, not at its arrival.
    EXPECT_EQ(l.knight(foe, 3)->move_target, Coord(6, 6));
    l.Ok();
    ASSERT_TRUE(l.Until([&] { return l.step() == 5; }, 20)) << "knight 1 never reached 9:13";
    GameTile* village = l.m().map->TileGet(9, 13);
    ASSERT_TRUE(village && village->feature.kind() == Feature::kVillage);
    EXPECT_EQ(foe->villages.size(), 1u);
    ASSERT_TRUE(l.Until([&] { return l.step() == 7; }, 5));
    EXPECT_EQ(l.view.code, "siege_103");
    EXPECT_TRUE(l.me()->can_attack && l.me()->can_build);
    // Castle 1 by the bridge trains a knight at once; the player sends it to the village.
    ASSERT_TRUE(l.Until([&] { return !l.me()->knights.empty(); }, 5));
    // With knight 1 standing on 9:10 it has left the village, so the player's knight can be sent
    // there.
    ASSERT_TRUE(l.Until([&] { return SiegeLesson::On(l.knight(foe, 1), 9, 10); }, 10));
    ASSERT_TRUE(l.knight(l.me(), 1)->SetTarget(Coord(9, 13)));
    ASSERT_TRUE(l.Until([&] { return l.step() == 8; }, 20)) << "the player never owned the village";
    EXPECT_EQ(l.me()->villages.size(), 1u);
    // The village must be less than 3 short of its full rate: with a rate of 20, progress would
    // have to be above 17.
    EXPECT_GT(village->village_progress, l.m().gamedata().village.resource_rate - 3);
    ASSERT_TRUE(l.Until([&] { return l.view.shown; }, 2));
    EXPECT_EQ(l.view.code, "siege_004");
    // Until OK the castles are held just short of training, each a little further back.
    l.h->Step(120);
    Castle* c2 = l.me()->castles[1];
    // Two seconds have gone by and the second castle must still be 5.5 short: with a rate of 30
    // its progress would read 24.5, give or take 0.1.
    EXPECT_NEAR(c2->knight_progress, c2->knight_rate - 5.5f, 0.1f);
    l.Ok();
    // No match step lies between the tap and this check, so Ok itself moves the lesson from 8 to
    // 9.
    EXPECT_EQ(l.step(), 9);
    // Guards hold and the opponent waits until it loses a castle.
    l.h->Step(60);
    EXPECT_FALSE(foe->can_attack);
    EXPECT_TRUE(l.knight(foe, 2)->guarding);
    // Hands a castle over without a battle, which is the loss the lesson is waiting for.
    foe->castles.back()->SwitchOwner(l.me());
    l.h->Step(60);
    EXPECT_TRUE(foe->can_attack && foe->can_upgrade && foe->can_land);
    for (Knight* k : foe->knights) EXPECT_FALSE(k->guarding);
}

TEST(SiegeLessons, CrossingBringsUpTheReserve) {
    SiegeLesson l("siege-03");
    Player* foe = l.foe();
    ASSERT_TRUE(foe && foe->knights.size() >= 5);
    ASSERT_TRUE(l.Until([&] { return l.step() == 2; }, 6));
    EXPECT_EQ(l.view.code, "siege_004");
    for (size_t no = 1; no <= 4; ++no) EXPECT_TRUE(l.knight(foe, no)->guarding) << no;
    // The id is kept so that the unit found on 16:16 later can be matched with this knight
    // whatever its place in the list.
    const int reserve = l.knight(foe, 5)->id;
    EXPECT_FALSE(l.knight(foe, 5)->guarding);
    // The player's knight sets off the chain: its arrival on 16:14 brings step 3, which sends the
    // reserve to 16:16.
    ASSERT_TRUE(l.knight(l.me(), 1)->SetTarget(Coord(16, 14)));
    ASSERT_TRUE(l.Until([&] { return l.step() == 3; }, 20)) << "nobody reached 16:14";
    EXPECT_EQ(l.knight(foe, 5)->move_target, Coord(16, 16));
    ASSERT_TRUE(l.Until([&] { return l.step() == 4; }, 20)) << "nobody reached 16:16";
    const Knight* at_end = l.m().map->TileGet(16, 16)->unit;
    ASSERT_TRUE(at_end);
    EXPECT_EQ(at_end->id, reserve);
    EXPECT_TRUE(at_end->guarding);
}

// The opponent of siege 3 is let loose once, at step 4, while it is still held back and has
// lost one of its four castles.
TEST(SiegeLessons, CrossingReleaseNeedsStepFourAHeldOpponentAndALostCastle) {
    // The step and the two flags set up the situation; released is the outcome expected from it.
    struct Case {
        const char* name;
        int step;
        bool lose_castle;
        bool already_attacking;
        bool released;
    };
    // The second row alone meets all three conditions. Each of the others breaks exactly one, so a
    // failing row names the condition that was ignored.
    const Case cases[] = {
        {"four castles kept", 4, false, false, false},
        {"one castle lost", 4, true, false, true},
        {"lost before the crossing", 3, true, false, false},
        {"already attacking", 4, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SiegeLesson l("siege-03");
        Player* foe = l.foe();
        // Lets the lesson post its guards before the step is forced, so that their release can be
        // seen.
        ASSERT_TRUE(l.Until([&] { return l.step() == 2; }, 6));
        std::vector<std::string> lines;
        Log::SetDebugLog(true);
        // The sink writes into a vector local to this pass, so it has to be taken away before the
        // pass ends. No ASSERT may stand in between, as it would return with the sink still set.
        Log::SetAppSink([&](std::string_view _line) { lines.emplace_back(_line); });
        l.m().tutorial_step = static_cast<float>(c.step);
        if (c.lose_castle) foe->castles.front()->SwitchOwner(l.me());
        foe->can_attack = c.already_attacking;
        l.h->Step(30);
        Log::SetAppSink(nullptr);
        Log::SetDebugLog(false);
        // The script gets 30 steps, so a count of exactly 1 also shows that the release does not
        // repeat.
        const int attack_now = static_cast<int>(std::count(lines.begin(), lines.end(), "Twd: attack now"));
        EXPECT_EQ(attack_now, c.released ? 1 : 0);
        EXPECT_EQ(l.knight(foe, 1)->guarding, !c.released);
        if (c.released) {
            EXPECT_TRUE(foe->can_attack && foe->can_upgrade && foe->can_land && foe->can_build);
        }
        // Where the test itself switched attacking on, the flag says nothing about a release, so
        // that row is left out.
        if (!c.already_attacking) {
            EXPECT_EQ(foe->can_attack, c.released);
        }
    }
}

}  // namespace
}  // namespace twd
