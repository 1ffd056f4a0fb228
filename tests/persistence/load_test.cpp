/*
 * Tests how a map document or a generated map becomes a running match. Fixture tables cover what
 * is skipped and logged, where the camera starts, and how a broken field takes the match down.
 * Further tests cover time slicing, player records, item visibility, skirmish setup and the
 * finishing steps. Some tests go through the headless match's Load, while others put a map on the
 * match and call AppMatchLoad themselves to watch its outcome. A drawer passed to NewMatch is
 * declared before the match, because the match keeps a pointer to it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "generation/generator.h"
#include "load_support.h"
#include "persistence/match_load.h"
#include "shell/match_drawing.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/player.h"
#include "simulation/team.h"
#include "world/layers.h"

namespace twd {
namespace {

using load_test::LogLines;
using load_test::NewMatch;
using load_test::ReadFixture;

// Collects castle ids in the order of the knight's owner list, so that a test can compare plain
// numbers instead of pointers.
std::vector<int> OwnerIds(const Knight* _k) {
    std::vector<int> ids;
    for (const Castle* c : _k->owners) ids.push_back(c->id);
    return ids;
}

struct FixtureCase {
    const char* file;
    // The complete app log in order. An empty list therefore means that the load must log nothing
    // there.
    std::vector<std::string> log;
    std::function<void(const Match&, const CamSeam&)> check;
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by its file instead
// of printing the raw bytes of the struct.
void PrintTo(const FixtureCase& _c, std::ostream* _os) {
    *_os << _c.file;
}

class LoadFixture : public testing::TestWithParam<FixtureCase> {};

// Runs the checks that hold for each fixture and then hands the match and its camera to the check
// of the case. Skipped elements are not failures: Load must still return true, and the log is the
// evidence of what was left out.
TEST_P(LoadFixture, BuildsTheMatchAndLogsWhatItSkips) {
    const FixtureCase& c = GetParam();
    LogLines log;
    auto h = NewMatch();
    std::string why;
    ASSERT_TRUE(h->Load(ReadFixture(c.file), c.file, LoadOptions{}, &why)) << why;
    EXPECT_EQ(log.lines, c.log);
    const Match& m = *h->match;
    // Every tile and every item element is one unit, whatever became of it.
    EXPECT_EQ(m.load_total, static_cast<int>(m.map->data_items.size()) + m.map->width * m.map->height + 20);
    // The progress must reach the total exactly, so a skipped element has to be counted as well.
    // By the formula above, a 6 by 6 map with 4 items has 36 + 4 + 20 = 60 units.
    EXPECT_EQ(m.load_current, m.load_total);
    EXPECT_FALSE(m.paused);
    c.check(m, *h->view);
}

INSTANTIATE_TEST_SUITE_P(
    Branches, LoadFixture,
    testing::Values(
        FixtureCase{
            "legacy.map",
            {"Castle owner outside of range.. not sure why.", "Player (9 / 3) not in match, ignoring.."},
            [](const Match& _m, const CamSeam& _cam) {
                // A failed ASSERT returns from this lambda alone. It still protects the indexing
                // that follows, because players[2] is not reached unless there are three players.
                ASSERT_EQ(_m.players.size(), 3u);
                const Player& you = *_m.players[0];
                EXPECT_EQ(you.name, "You");
                EXPECT_EQ(_m.players[1]->name, "Enemy");
                EXPECT_EQ(_m.players[2]->name, "Enemy 2");
                EXPECT_EQ(you.colour_id, 2);
                EXPECT_EQ(you.resources.corn, 0);
                EXPECT_EQ(you.resources.wood, 2);
                // Missing fields take the legacy defaults; broken ones too.
                EXPECT_EQ(you.cpu_attack_timer, 120);
                EXPECT_EQ(you.cpu_attack_hitpoints, 2);
                const Player& enemy = *_m.players[1];
                EXPECT_EQ(enemy.limit_castles, 8);
                EXPECT_FLOAT_EQ(enemy.modifier, 0.5f);
                EXPECT_FALSE(enemy.can_attack);
                EXPECT_TRUE(enemy.can_build);
                EXPECT_FALSE(enemy.can_land);
                EXPECT_FLOAT_EQ(enemy.cpu_attack_timer, 90);
                EXPECT_EQ(enemy.cpu_attack_hitpoints, 3);
                EXPECT_EQ(_m.players[2]->colour_id, 0);
                // The castle of an absent owner is skipped without a word.
                ASSERT_EQ(_m.castles.size(), 2u);
                EXPECT_EQ(_m.castles[0]->level, 1);
                EXPECT_EQ(_m.castles[1]->health, 3);
                ASSERT_EQ(_m.knights.size(), 3u);
                // Owners are links to loaded castles, not bare numbers, so this also shows that
                // the castle was in place when the knight was linked.
                EXPECT_EQ(OwnerIds(_m.knights[0]), std::vector<int>{0});
                EXPECT_EQ(_m.knights[0]->move_target, Coord(4, 3));
                // A knight may be left without an owner and still stay in the match.
                EXPECT_TRUE(_m.knights[1]->owners.empty());
                EXPECT_EQ(_m.knights[1]->health, 1);
                // One health per owner index, then the seventh field wins.
                EXPECT_EQ(_m.knights[2]->health, 3);
                // The client's first knight sets the camera start.
                EXPECT_EQ(_cam.position().x, 4);
                EXPECT_EQ(_cam.position().y, 2);
            }},
        FixtureCase{"item_outside.map",
                    {"Match.Load: Map feature not within map limits: 20:20 (w)"},
                    [](const Match& _m, const CamSeam&) {
                        // The item at 20:20 is dropped alone; its neighbours in the list still
                        // load, including the half-grown progress of this one.
                        EXPECT_EQ(_m.map->TileGet(2, 2)->feature, "wood");
                        EXPECT_FLOAT_EQ(_m.map->TileGet(2, 2)->resource_progress, 0.5f);
                        ASSERT_EQ(_m.collectables.size(), 1u);
                        EXPECT_EQ(_m.collectables[0]->name, "Chest");
                        // The tile and the match's list must refer to the same object, or a change
                        // made through one would be missed by the other.
                        EXPECT_EQ(_m.map->TileGet(0, 3)->collectable, _m.collectables[0]);
                        EXPECT_TRUE(_m.map->TileGet(3, 3)->feature.empty());
                    }},
        FixtureCase{
            "castle_on_claim.map",
            {"Castle placement error, either conflict (Existing castle or claim) or outside map limits.",
             "Match.Load: Castle owner not found."},
            [](const Match& _m, const CamSeam&) {
                // The refused castle never enters the list, but the castles after it do and keep
                // the ids from the document.
                ASSERT_EQ(_m.castles.size(), 2u);
                EXPECT_EQ(_m.castles[1]->id, 2);
                ASSERT_EQ(_m.knights.size(), 3u);
                EXPECT_TRUE(_m.knights[0]->owners.empty());
                EXPECT_EQ(OwnerIds(_m.knights[1]), std::vector<int>{2});
                // The link is kept on both sides: the knight lists castle 2 as owner and castle 2
                // lists the knight. Both have to agree after a load.
                EXPECT_EQ(_m.castles[1]->knights, std::vector<Knight*>{_m.knights[1]});
                EXPECT_TRUE(_m.knights[2]->owners.empty());
                // Loaded ids are never drawn again.
                EXPECT_EQ(_m.object_count, 6);
            }},
        FixtureCase{"unknown_player.map",
                    {"Match.Load: Castles player not in match.",
                     "Player (7 / 2) not in match, or tile does not exist..ignoring..",
                     "Player (0 / 2) not in match, or tile does not exist..ignoring.."},
                    [](const Match& _m, const CamSeam&) {
                        // One bad castle and two bad knights give the three log lines, and none of
                        // them leaves a partly built object in the match.
                        EXPECT_EQ(_m.castles.size(), 1u);
                        EXPECT_TRUE(_m.knights.empty());
                    }},
        FixtureCase{"camera_castle.map",
                    {},
                    [](const Match& _m, const CamSeam& _cam) {
                        // The client's first castle, not the first castle of the match.
                        EXPECT_EQ(_m.local_player, _m.players[0].get());
                        EXPECT_EQ(_cam.position().x, 2.5f);
                        EXPECT_EQ(_cam.position().y, 3.5f);
                        // The target is checked along with the position, since a load has to set
                        // both.
                        EXPECT_EQ(_cam.target().x, 2.5f);
                    }},
        FixtureCase{"camera_quest.map",
                    {},
                    [](const Match&, const CamSeam& _cam) {
                        EXPECT_EQ(_cam.position().x, 4.5f);
                        EXPECT_EQ(_cam.position().y, 5.5f);
                    }},
        FixtureCase{"camera_knight.map",
                    {},
                    [](const Match&, const CamSeam& _cam) {
                        // Whole coordinates, unlike the halves expected for the castle and quest
                        // cases, so an offset of half a tile added here by mistake would show.
                        EXPECT_EQ(_cam.position().x, 4.0f);
                        EXPECT_EQ(_cam.position().y, 5.0f);
                    }},
        FixtureCase{"camera_none.map",
                    {},
                    [](const Match&, const CamSeam& _cam) {
                        EXPECT_EQ(_cam.position().x, 3.0f);
                        EXPECT_EQ(_cam.position().y, 3.0f);
                    }},
        FixtureCase{"camera_given.map",
                    {},
                    [](const Match&, const CamSeam& _cam) {
                        EXPECT_EQ(_cam.position().x, 4.5f);
                        EXPECT_EQ(_cam.position().y, 1.5f);
                        // Checks the depth too: a given start still has to leave the camera at z =
                        // -10.
                        EXPECT_EQ(_cam.position().z, -10.0f);
                    }},
        FixtureCase{
            "bom.map", {}, [](const Match& _m, const CamSeam&) { EXPECT_EQ(_m.castles.size(), 1u); }}));

// A field that does not parse takes the half-built match down and sends the player to a menu map.
struct FailureCase {
    const char* file;
    // Matched as a part of the error text, so the words around it may change without breaking the
    // test.
    const char* reason;
};
void PrintTo(const FailureCase& _c, std::ostream* _os) {
    *_os << _c.file;
}

class LoadFailure : public testing::TestWithParam<FailureCase> {};

// A failed load is reported three ways: the caller gets a reason, the player sees one overlay, and
// the shell is asked once to reload the menu. The map, castles and players must be gone
// afterwards. The 200 steps then give any routine left behind time to act, and the match still
// must not begin, unpause or show a layout.
TEST_P(LoadFailure, UnloadsTellsThePlayerAndNeverRuns) {
    LogLines log;
    auto h = NewMatch();
    std::string why;
    // The name matters as well as the content: under a menu name the same kind of failure does not
    // ask for a reload.
    EXPECT_FALSE(h->Load(ReadFixture(GetParam().file), "user-map", LoadOptions{}, &why));
    EXPECT_NE(why.find(GetParam().reason), std::string::npos) << why;
    EXPECT_TRUE(h->outcome.failed);
    EXPECT_FALSE(h->outcome.finished);
    EXPECT_EQ(h->ui.overlays, std::vector<std::string>{"error_map_load|ok"});
    EXPECT_EQ(h->shell.menu_reloads, 1);
    Match& m = *h->match;
    EXPECT_EQ(m.map, nullptr);
    EXPECT_TRUE(m.castles.empty());
    EXPECT_TRUE(m.players.empty());
    h->Step(200);
    EXPECT_TRUE(m.paused);
    EXPECT_TRUE(h->ui.layouts.empty());
    EXPECT_FALSE(m.begun);
}

INSTANTIATE_TEST_SUITE_P(Fields, LoadFailure,
                         testing::Values(FailureCase{"bad_item.map", "x is not an integer"},
                                         FailureCase{"bad_tech.map", "player id is not an integer"},
                                         FailureCase{"bad_legacy_castle.map", "player id is not an integer"},
                                         // A document may come from a room server: no side of 100000 tiles.
                                         FailureCase{"bad_size.map", "out of range"},
                                         // Legacy lists are read here: their health is bounded too.
                                         FailureCase{"../limits/legacy_castle_health_max.map",
                                                     "health is out of range (0 to 1000)"},
                                         FailureCase{"../limits/legacy_knight_health_max.map",
                                                     "health is out of range (0 to 1000)"}));

// Uses a document that also fails in the table above, but loads it under a menu name. The error is
// still shown, yet no menu reload is requested, because that could load the same broken map again
// without end.
TEST(Load, BrokenMenuMapDoesNotReloadItself) {
    auto h = NewMatch();
    EXPECT_FALSE(h->Load(ReadFixture("bad_item.map"), "menu-01", LoadOptions{}));
    EXPECT_EQ(h->ui.overlays.size(), 1u);
    EXPECT_EQ(h->shell.menu_reloads, 0);
}

// The 300 steps carry the loading bar to its end and beyond. A single layout entry shows that
// reaching the end starts the match once and not again on later frames.
TEST(Load, LoadingBarBeginsTheMatchOnce) {
    auto h = NewMatch();
    auto map = std::make_unique<Map>();
    MapGenerator(*map).Generate(20, 20, 2);
    ASSERT_TRUE(h->Load(std::move(map), "gen-20-20", LoadOptions{}));
    h->Step(300);
    EXPECT_EQ(h->ui.layouts, std::vector<std::string>{"match"});
    EXPECT_EQ(h->match->load_display, 1.0f);
}

// Work that takes real time spreads the load over frames; unloading in between is safe.
class SlowFog : public NullDraw {
public:
    Clock* clock = nullptr;
    // Charges a fixed cost to the match's clock for each tile update, so the test does not depend
    // on the speed of the machine. The clock pointer must be set before a load starts.
    void FogUpdate(GameTile*) override { clock->Charge(0.01); }
};

// Loads a generated map twice with the slow drawer. The first load runs to its end and its frames
// are counted; the second is unloaded while it waits for a frame and must end without reporting
// success.
TEST(Load, SlicesFollowTheMatchClock) {
    SlowFog draw;
    auto h = NewMatch(&draw);
    // The clock belongs to the headless match, which needs the drawer first, so the two are joined
    // here, before any load.
    draw.clock = &h->clock;
    h->ui.sub_menu_value = "skirmish";
    LoadOptions o;
    o.skirmish = SkirmishSetup{{{PaletteColour(0), 0, "Easy"}, {PaletteColour(1), 1, "Easy"}}, true, false};
    Match& m = *h->match;
    auto generated = [] {
        auto map = std::make_unique<Map>();
        MapGenerator(*map).Generate(20, 20, 2);
        return map;
    };
    m.map = generated();
    LoadOutcome outcome;
    AppMatchLoad(m, h->routines, o, &outcome);
    // The first slice already ran inside the call, but its budget was spent long before the last
    // tile.
    EXPECT_FALSE(outcome.finished);
    int frames = 0;
    // The cap of 100 frames turns a load that never finishes into a failed check instead of a
    // hanging test.
    while (!outcome.finished && frames < 100) {
        h->Step();
        ++frames;
    }
    // 400 tiles at 0.01 s each, about 0.166 s a slice.
    EXPECT_GE(frames, 22);
    // Seventeen tiles cost 0.17 s and pass the budget, so 400 tiles take about 400 / 17, or 24,
    // slices. The bounds leave room for the other steps of the load.
    EXPECT_LE(frames, 30);
    EXPECT_EQ(m.knights.size(), 2u);

    m.MatchUnload(false);
    m.map = generated();
    LoadOutcome dropped;
    AppMatchLoad(m, h->routines, o, &dropped);
    // Unloads while the routine is suspended. On its next turn it has to notice that its match is
    // gone.
    m.MatchUnload(false);
    h->Step(3);
    EXPECT_FALSE(dropped.finished);
    // The dropped routine must also end and leave the list, not wait there forever.
    EXPECT_EQ(h->routines.size(), 0u);
}

// A walk that charges each element's cost to the clock and notes the frame it ran in.
struct Walked {
    std::vector<int> frames;
    bool stopped = false;
};
// The costs are taken by value, because the coroutine outlives the temporary list in the call. The
// slice, clock, frame and result are references, so they must stay alive until the routine ends.
// The frame is read anew after each wait, which is how the caller's counter ends up in the result.
Routine Walk(MatchLoader::Slice& _slice, Clock& _clock, const int& _frame, std::vector<double> _costs,
             Walked& _out) {
    for (double cost : _costs) {
        _clock.Charge(cost);
        _out.frames.push_back(_frame);
        // A false result means the match being loaded is gone, so the walk stops before it charges
        // the next cost.
        if (!co_await _slice) {
            _out.stopped = true;
            co_return;
        }
    }
}

// The slice waits for a frame only once its budget is spent, then starts afresh; after the
// wait it tells whether the match it was loading is still there.
TEST(Load, SliceWaitsOncePastItsBudget) {
    auto h = NewMatch();
    Match& m = *h->match;
    m.map = std::make_unique<Map>();
    Routines routines;
    int frame = 0;
    {
        // The slice and the result live in this block, and the routine refers to both, so it has
        // to be over before the block ends.
        MatchLoader::Slice slice(m);
        Walked walked;
        // The first three costs run in frame 0: 0.125 and 0.15625 stay within the budget, and
        // 0.28125 passes it. After the wait the sum starts at zero, so 0.0625 still fits and
        // 0.3125 passes it in frame 1. The last, free element runs in frame 2.
        routines.Start(Walk(slice, h->clock, frame, {0.125, 0.03125, 0.125, 0.0625, 0.25, 0}, walked));
        for (frame = 1; frame <= 3; ++frame) routines.Tick();
        EXPECT_EQ(walked.frames, (std::vector<int>{0, 0, 0, 1, 1, 2}));
        EXPECT_FALSE(walked.stopped);
        EXPECT_EQ(routines.size(), 0u);
    }
    frame = 0;
    MatchLoader::Slice slice(m);
    Walked walked;
    // The cost of 0.25 passes the budget at once, so the routine is waiting when the match is
    // unloaded. It wakes on the next tick, is told to stop and never notes a second frame.
    routines.Start(Walk(slice, h->clock, frame, {0.25, 0}, walked));
    m.MatchUnload(false);
    routines.Tick();
    EXPECT_EQ(walked.frames, std::vector<int>{0});
    EXPECT_TRUE(walked.stopped);
    EXPECT_EQ(routines.size(), 0u);

    // Also when the match is unloaded and the next one's map sits where the old one did.
    m.map = std::make_unique<Map>();
    MatchLoader::Slice again(m);
    Walked walked_again;
    routines.Start(Walk(again, h->clock, frame, {0.25, 0}, walked_again));
    // Moving the map out keeps it alive at the same address across the unload. Once it is put
    // back, the match holds the same pointer as before, so comparing map addresses could not
    // reveal the unload.
    auto same_place = std::move(m.map);
    m.MatchUnload(false);
    m.map = std::move(same_place);
    routines.Tick();
    EXPECT_TRUE(walked_again.stopped);
}

// A saved player comes back with every field of its record.
TEST(Load, PlayerRecordsComeBackWhole) {
    const char* record = R"({"can_attack": false, "can_build": false, "can_land": false,
        "can_upgrade": false, "colour_id": 2, "cpu_attack_hitpoints": 4, "cpu_attack_timer": 100.5,
        "cpu_gap": 3.5, "cpu_next": 0.25, "id": 3, "land_points": 40, "limit_castles": 10,
        "limit_knights": 12, "loadout": {"castles": ["keep-red"], "medals": ["first-win"]},
        "modifier": 1.25, "name": "Enemy 3", "online_id": 77, "rank_name": "gold-2", "ready": true,
        "resources": {"corn": 6, "land": 9, "stone": 7, "wood": 8}, "stat_castles_built": 21,
        "stat_castles_captured": 22, "stat_castles_max": 23, "stat_knights_defeated": 24,
        "stat_knights_max": 25, "stat_knights_trained": 26, "team_id": 1, "type": "cpu"})";
    auto h = NewMatch();
    h->match->map =
        load_test::ReadText(std::string(R"({"width": 3, "height": 3, "obj_players": [)") + record + "]}");
    LoadOutcome outcome;
    AppMatchLoad(*h->match, h->routines, LoadOptions{}, &outcome);
    // The load is finished when the call returns, without a Step, because no drawer here charges
    // the clock and so no slice runs out.
    ASSERT_TRUE(outcome.finished);
    ASSERT_EQ(h->match->players.size(), 1u);
    // Viewed as a PlayerExport, so that the saved part of the player is what gets written.
    const PlayerExport& loaded = *h->match->players[0];
    // Both sides go through the same Dump, so the line breaks and spacing of the literal do not
    // count.
    EXPECT_EQ(Document::Dump(Document::ToJson(loaded)), Document::Dump(Document::Json::parse(record)));
}

struct ItemCall {
    std::string what;
    int x, y;
    // Holds the animate argument for a show and the full argument for a hide.
    bool flag;
    // Compares all four fields, which lets the test compare whole call lists, order included.
    bool operator==(const ItemCall&) const = default;
};
void PrintTo(const ItemCall& _c, std::ostream* _os) {
    *_os << _c.what << "(" << _c.x << ":" << _c.y << "," << _c.flag << ")";
}

// Records show and hide calls in the order they arrive and draws nothing.
class ItemDraw : public NullDraw {
public:
    std::vector<ItemCall> calls;
    void ItemShow(GameTile* _t, bool _animate) override {
        calls.push_back({"show", _t->coord.x, _t->coord.y, _animate});
    }
    void ItemHide(GameTile* _t, bool _full) override {
        calls.push_back({"hide", _t->coord.x, _t->coord.y, _full});
    }
};

// In the editor items on sea stay visible and only rocks are shown on sea; in a match they stay hidden.
TEST(Load, ItemVisibilityInAndOutOfTheEditor) {
    // Only 2:2 is land, so the items at 1:1, 1:2 and 1:3 lie on sea and the one at 2:2 does not.
    const char* doc = R"({"width": 6, "height": 6, "fog": false, "data_land": ["2:2"],
        "data_items": ["c-:1:1", "r:1:2", "w-:1:3", "s-:2:2"]})";
    struct Case {
        bool editor;
        std::vector<ItemCall> calls;
        bool wood_active;
    };
    const Case cases[] = {
        {false, {{"hide", 1, 1, true}, {"show", 1, 2, false}, {"show", 2, 2, false}}, false},
        {true,
         {{"hide", 1, 1, false},
          {"show", 1, 1, false},
          {"hide", 1, 1, false},
          {"show", 1, 2, false},
          {"show", 1, 3, false},
          {"hide", 1, 3, false},
          {"show", 2, 2, false}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.editor ? "editor" : "match");
        ItemDraw draw;
        auto h = NewMatch(&draw);
        h->match->map = load_test::ReadText(doc);
        // Set before the load starts, since the loader's choice between the two call lists depends
        // on it.
        h->match->editor = c.editor;
        LoadOutcome outcome;
        AppMatchLoad(*h->match, h->routines, LoadOptions{}, &outcome);
        ASSERT_TRUE(outcome.finished);
        EXPECT_EQ(draw.calls, c.calls);
        EXPECT_EQ(h->match->map->TileGet(1, 3)->collectable->active, c.wood_active);
        EXPECT_EQ(h->match->map->TileGet(2, 2)->collectable->sprite.name, "resource-1");
        // Four items give three collectables: the rock at 1:2 does not become one.
        EXPECT_EQ(h->match->collectables.size(), 3u);
    }
}

// Runs the same three rows on a generated and on a chosen map. Apart from the ids, the players
// must come out the same both times.
TEST(Load, SkirmishRowsMakeThePlayers) {
    const SkirmishRow rows[] = {
        {PaletteColour(3), 0, "Insane"}, {PaletteColour(1), 1, "Hard"}, {PaletteColour(5), -1, "Nonsense"}};
    for (bool generated : {true, false}) {
        SCOPED_TRACE(generated ? "generated" : "chosen map");
        auto h = NewMatch();
        h->ui.sub_menu_value = "skirmish";
        LoadOptions o;
        o.skirmish = SkirmishSetup{{rows[0], rows[1], rows[2]}, generated, false};
        ASSERT_TRUE(h->Load(ReadFixture("camera_none.map"), "skirmish", o));
        const auto& p = h->match->players;
        ASSERT_EQ(p.size(), 3u);
        // On a generated map the ids follow the row order: 0, 1, 2. On a chosen map they follow
        // the colours of the rows: 3, 1, 5. The middle row has colour 1 and gets id 1 either way.
        EXPECT_EQ(p[0]->id, generated ? 0 : 3);
        EXPECT_EQ(p[1]->id, generated ? 1 : 1);
        EXPECT_EQ(p[2]->id, generated ? 2 : 5);
        EXPECT_EQ(p[0]->colour_id, 3);
        EXPECT_EQ(p[0]->type, "player");
        // The first row is the human player, so its "Insane" setting must not bring in a computer
        // player's limits or modifier.
        EXPECT_EQ(p[0]->limit_castles, -1);
        EXPECT_FLOAT_EQ(p[0]->modifier, 1.0f);
        EXPECT_EQ(p[1]->type, "cpu");
        EXPECT_EQ(p[1]->team_id, 1);
        EXPECT_EQ(p[1]->limit_knights, 7);
        EXPECT_FLOAT_EQ(p[1]->cpu_gap, 3.6f);
        // A team of -1 in the row becomes team 0.
        EXPECT_EQ(p[2]->team_id, 0);
        // An unknown difficulty is not an error. It gives a castle limit of 6, the same as the
        // "Easy" row in the headless test below.
        EXPECT_EQ(p[2]->limit_castles, 6);
        EXPECT_FLOAT_EQ(p[2]->cpu_attack_timer, 180);
        EXPECT_EQ(p[1]->resources.corn, 5);
        EXPECT_EQ(p[1]->resources.wood, 9);
        EXPECT_EQ(h->match->local_player, p[0].get());
    }
}

TEST(Load, HeadlessSimulationHasOnlyComputerPlayers) {
    auto h = NewMatch();
    h->ui.sub_menu_value = "skirmish";
    LoadOptions o;
    o.skirmish = SkirmishSetup{{{PaletteColour(0), 0, "Easy"}, {PaletteColour(1), 1, "Medium"}}, true, true};
    // Without a client player the first row becomes a computer player too. It then takes the
    // limits of its difficulty, 6 castles here instead of the -1 of a human player, and the match
    // has no local player.
    o.client_player = false;
    ASSERT_TRUE(h->Load(ReadFixture("camera_none.map"), "gen-8-8", o));
    EXPECT_EQ(h->match->local_player, nullptr);
    EXPECT_EQ(h->match->players[0]->type, "cpu");
    EXPECT_EQ(h->match->players[0]->limit_castles, 6);
}

// The difficulty is the last part of the sprite name, and a name without that form gives an empty
// string.
TEST(Load, DifficultyComesFromTheRowSprite) {
    EXPECT_EQ(DifficultyFromSprite("difficulty-3-Insane"), "Insane");
    EXPECT_EQ(DifficultyFromSprite("short"), "");
}

// The document mixes good entries with ones to pass over: the road at 9:9 lies outside the 5 by 4
// map, the tech list of player 0 has an empty entry, and player 4 does not exist. The load must
// succeed and keep the good ones.
TEST(Load, FinishDrawsTheBorderAndRestoresClocksAndTechs) {
    const char* doc = R"({"width": 5, "height": 4, "fog": true, "runtime": 42.5, "gametime": 50,
        "tutorial_step": 7, "data_land": ["2:2"], "data_roads": ["2:2", "9:9"],
        "data_players_tech": ["0:farming-1,,combat-1", "4:farming-2"],
        "obj_players": [{"id": 0}]})";
    MatchDrawing drawing;
    auto h = NewMatch(&drawing);
    // The drawing is made first because NewMatch needs it, and attached afterwards because the
    // match exists only then.
    drawing.Attach(h->match.get());
    ASSERT_TRUE(h->Load(load_test::ReadText(doc), "x", LoadOptions{}));
    const Match& m = *h->match;
    EXPECT_FLOAT_EQ(m.autosave_time, 42.5f);
    EXPECT_FLOAT_EQ(m.tutorial_step, 7);
    // A lower bound, as the clock may already have moved on from the restored 50.
    EXPECT_GE(m.gametime, 50.0f);
    // The empty entry between the two commas is dropped, so two techs remain in their original
    // order.
    EXPECT_EQ(m.players[0]->tech_complete, (std::vector<std::string>{"farming-1", "combat-1"}));
    EXPECT_TRUE(m.map->TileGet(2, 2)->road);
    EXPECT_TRUE(m.ctx.scene->FindLayer(layers::kFog)->visible);

    Tilemap& f = h->scene.Layer(layers::kFeatures);
    struct Cell {
        int x, y, piece, turns_ccw;
    };
    // Corners use piece 0 and sides piece 1, each turned in quarter turns counter-clockwise. From
    // the corner at 0:0 with 0 turns the count goes to 4:0 with 1, 4:3 with 2 and 0:3 with 3. The
    // sides go the same way from the left edge: bottom 1, right 2, top 3.
    const Cell cells[] = {{2, 3, 1, 3}, {0, 3, 0, 3}, {4, 3, 0, 2}, {2, 0, 1, 1},
                          {0, 0, 0, 0}, {4, 0, 0, 1}, {0, 1, 1, 0}, {4, 2, 1, 2}};
    for (const Cell& c : cells) {
        SCOPED_TRACE(std::to_string(c.x) + ":" + std::to_string(c.y));
        const TileCell* cell = f.Get(c.x, c.y);
        // Stops before the cell is dereferenced if nothing was drawn there.
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(f.ListName(cell->list), "edge");
        EXPECT_EQ(cell->piece, c.piece);
        EXPECT_EQ(cell->rotation, c.turns_ccw);
    }
    // The border of a 5 by 4 map has 2 * 5 + 2 * 4 - 4 = 14 cells, counting each corner once, so
    // the inner tiles must have no cell on this layer.
    EXPECT_EQ(f.size(), 14u);
}

}  // namespace
}  // namespace twd
