// The room client's handling of what a room tells, fed straight into its handlers over a
// small scenario match (no network).
#include "online/match_online_room.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ai/node.h"
#include "ai/pathfinder.h"
#include "persistence/document.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/player.h"
#include "simulation/scenario.h"
#include "simulation/team.h"
#include "world/map.h"

namespace twd {
namespace {

// What the room asked the application to show.
struct RecordingView : RoomView {
    // The lists keep the order of the calls, so a test can read the latest request with back() or
    // compare the whole sequence.
    std::vector<std::string> menus, overlays;
    bool reconnect = false, scoreboard_disconnected = false;
    bool unranked = false;
    // Starts at -1, a value no result in these tests reports, so an untouched view can be told
    // from one that was given a count.
    int placements = -1;
    std::string rank;
    int unloads = 0, loads = 0;
    void MenuSet(const std::string& _menu, bool) override { menus.push_back(_menu); }
    void Overlay(const std::string& _code, const std::string&) override { overlays.push_back(_code); }
    void ReconnectShow(bool _show) override { reconnect = _show; }
    // Answers from the flag that ReconnectShow last set, so the room sees the effect of its own
    // earlier request.
    bool ReconnectShown() const override { return reconnect; }
    void ScoreboardDisconnected() override { scoreboard_disconnected = true; }
    void MatchUnload() override { ++unloads; }
    void MatchLoad() override { ++loads; }
    void ScoreboardResult(bool _unranked, int _placements, const std::string& _rank, int, int, int,
                          int) override {
        unranked = _unranked;
        placements = _placements;
        rank = _rank;
    }
};

// Counting from zero, 'a' stands at column 2 of row 2, which is where the fixture looks for its
// knight, and column 4 of row 3 is the sea tile that a later test turns into land. Changing the
// picture means checking the coordinates in the tests too.
ScenarioOptions Island() {
    ScenarioOptions o;
    o.picture = {
        "~~~~~~~~~", "~.......~", "~.a...b.~", "~...~...~", "~~~~~~~~~",
    };
    ScenarioPlayer p0, p1;
    p0.id = 0;
    p0.team_id = 0;
    p1.id = 1;
    p1.team_id = 1;
    o.players = {p0, p1};
    return o;
}

// A scenario match played through a room client that is joined to nothing.
struct RoomFixture : ::testing::Test {
    Scenario s{Island()};
    // Borrowed: SetUp moves the ownership into the match, so this pointer is good for as long as
    // the match keeps that room.
    MatchOnlineRoom* room = nullptr;
    RecordingView view;
    void SetUp() override {
        auto r = std::make_unique<MatchOnlineRoom>();
        // Taken before the move below, which leaves r empty.
        room = r.get();
        room->SetView(&view);
        s.match->online = std::move(r);
        room->Join(*s.match, "127.0.0.1", 7, "token", false, {}, 0);
        room->Loaded();
    }
    // Asks for the knight at 2:2 on each call, so tests that make it walk keep the pointer from
    // their first call.
    Knight* knight() const { return s.knight(2, 2); }
};

TEST_F(RoomFixture, StateEventsWaitForTheLoadedMatch) {
    Player* p = s.player(1);
    room->loaded = false;
    room->WebData("pr-w", "1", "55");
    EXPECT_NE(p->resources.wood, 55);
    // Setting the flag directly skips Loaded() and its replay, so the values checked below come
    // from the events sent after this line.
    room->loaded = true;
    // The amounts all differ, so an event written to the wrong field would show. Note that "pr-l"
    // sets the land resource while "pr-p" sets the player's separate land points.
    for (auto [event, amount] : std::vector<std::pair<std::string, int>>{
             {"pr-w", 55}, {"pr-s", 7}, {"pr-c", 12}, {"pr-l", 3}, {"pr-p", 40}})
        room->WebData(event, "1", std::to_string(amount));
    EXPECT_EQ(p->resources.wood, 55);
    EXPECT_EQ(p->resources.stone, 7);
    EXPECT_EQ(p->resources.corn, 12);
    EXPECT_EQ(p->resources.land, 3);
    EXPECT_EQ(p->land_points, 40);
    // A player the match does not have changes nothing.
    room->WebData("pr-w", "9", "1");
}

TEST_F(RoomFixture, StateAfterTheMapWaitsForItsLoadAndThenApplies) {
    // A returning player's map is followed at once by what it cannot carry; the load
    // takes frames, so those events are kept rather than lost.
    Player* p = s.player(1);
    room->loaded = false;
    // Together with loaded being false, this is the state in which events are held: the map is
    // known but not ready yet.
    s.match->loading = true;
    room->WebData("pr-w", "1", "31");
    room->WebData("kg", std::to_string(knight()->id), "1");
    EXPECT_NE(p->resources.wood, 31);
    EXPECT_FALSE(knight()->guarding);
    s.match->loading = false;
    // Replays what was held and empties the list, so a later load cannot apply the same events a
    // second time.
    room->Loaded();
    EXPECT_EQ(p->resources.wood, 31);
    EXPECT_TRUE(knight()->guarding);
    EXPECT_TRUE(room->held.empty());
}

TEST_F(RoomFixture, TheClockIsWholeSecondsRoundedDown) {
    // Both values are milliseconds, runtime first and game time second. Integer division drops the
    // rest: 999 gives 0 and 61999 gives 61.
    room->WebData("time", "999", "61999");
    EXPECT_EQ(s.match->runtime, 0);
    EXPECT_EQ(s.match->gametime, 61);
    room->WebData("time", "1000", "0");
    EXPECT_EQ(s.match->runtime, 1);
}

TEST_F(RoomFixture, PositionDifferenceSetsTheWalkFactorOrSnaps) {
    Knight* k = knight();
    struct Case {
        float d;
        bool closer;
        float factor;
    };
    // The factors mirror each other around 1. A knight closer to its goal than the room has it
    // slows down (0.7, 0.8, 0.94), one that is behind speeds up by as much (1.3, 1.2, 1.06), and a
    // difference as small as 0.05 leaves the normal pace.
    for (const Case& c :
         {Case{0.45f, true, 0.7f}, Case{0.35f, true, 0.8f}, Case{0.35f, false, 1.2f}, Case{0.2f, true, 0.94f},
          Case{0.2f, false, 1.06f}, Case{0.05f, true, 1.0f}, Case{0.45f, false, 1.3f}}) {
        k->position_difference = c.d;
        k->OnlineDifference(c.closer);
        EXPECT_FLOAT_EQ(k->move_online, c.factor) << c.d << (c.closer ? " closer" : " behind");
    }
    // Far off: the knight stands where it was heading, and its walk factor stays.
    k->move_online = 1.2f;
    k->move_vector = {4, 2, k->z};
    // Beyond the walking range of the table above, so the knight is put on its move_vector
    // instead. The factor was set to 1.2 beforehand to show that this branch does not reset it to
    // 1.
    k->position_difference = 0.65f;
    k->OnlineDifference(true);
    EXPECT_FLOAT_EQ(k->node->position.x, 4);
    EXPECT_EQ(k->coord, Coord(4, 2));
    EXPECT_FLOAT_EQ(k->move_online, 1.2f);
}

TEST_F(RoomFixture, KnightOnTheRoomsSpotOnlyCorrectsSpeedAndTakesTheNextTile) {
    Knight* k = knight();
    k->move_online = 1.3f;
    // Emptied so that the path size checked below counts only tiles the room sent.
    k->pathfinder->path.clear();
    // The value is a comma list: the room's position for the knight, the tile it is walking to,
    // then the rest of its path. Here the first two equal the knight's own tile, so only 3:2 is
    // left to queue.
    room->WebData("km", std::to_string(k->id), "2:2,2:2,3:2");
    EXPECT_FLOAT_EQ(k->position_difference, 0);
    EXPECT_FLOAT_EQ(k->move_online, 1);
    EXPECT_EQ(k->coord, Coord(2, 2));
    ASSERT_EQ(k->pathfinder->path.size(), 1u);
    EXPECT_EQ(k->pathfinder->path.front()->text(), "3:2");
    // Told again, the tile already queued is not queued twice.
    room->WebData("km", std::to_string(k->id), "2:2,2:2,3:2");
    EXPECT_EQ(k->pathfinder->path.size(), 1u);
}

TEST_F(RoomFixture, KnightBehindTheRoomTakesTheRoomsTileAndPath) {
    Knight* k = knight();
    k->pathfinder->path.clear();
    // The room has it two tiles on, heading further.
    room->WebData("km", std::to_string(k->id), "4:2,4:2,5:2");
    // A gap of two tiles is too large to walk off, so the knight is on the room's tile at once,
    // without a simulation step.
    EXPECT_EQ(k->coord, Coord(4, 2));
    EXPECT_TRUE(k->moving);
    EXPECT_FLOAT_EQ(k->move_vector.x, 4);
    ASSERT_EQ(k->pathfinder->path.size(), 1u);
    EXPECT_EQ(k->pathfinder->path.front()->text(), "5:2");
    // An unknown knight is nothing to correct.
    room->WebData("km", "999", "4:2,4:2");
}

TEST_F(RoomFixture, WalkingCloserLowersTheDifferenceUntilTheFactorIsOne) {
    Knight* k = knight();
    k->pathfinder->path.clear();
    // The room is half a tile ahead: this knight walks faster while it makes up the gap.
    room->WebData("km", std::to_string(k->id), "2.5:2,3:2");
    // The gap is 2.5 - 2 = 0.5, which falls in the fastest step of the factor table.
    EXPECT_FLOAT_EQ(k->move_online, 1.3f);
    EXPECT_TRUE(k->moving);
    // Waits only for the first step down from 1.3. That happens once the gap is 0.4 or less, and
    // the factor is then still above 1 because some of the gap remains.
    ASSERT_TRUE(s.StepUntil([&] { return k->move_online < 1.3f; }, 300));
    EXPECT_LE(k->position_difference, 0.4f);
    EXPECT_GT(k->move_online, 1);
}

TEST_F(RoomFixture, CastlesKnightsAndTilesFollowTheRoom) {
    Player* p0 = s.player(0);
    Player* p1 = s.player(1);
    CastleExport r;
    r.id = 40;
    r.player_id = 0;
    r.x = 3;
    r.y = 1;
    r.health = 2;
    // The castle arrives as JSON and keeps the room's id, 40, which the events below use to
    // address it.
    room->WebData("c", Document::ToJson(r).dump(), "");
    Castle* c = s.match->CastleGet(40);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->player, p0);
    EXPECT_EQ(c->level, 0);
    EXPECT_FLOAT_EQ(c->knight_progress, 25);
    // The first value is the castle's id and the new knight's id, the second the tile it appears
    // on. The knight takes the castle's owner, so this has to come before "co" hands the castle to
    // the other player.
    room->WebData("cs", "40:77", "3:3");
    Knight* spawned = s.match->KnightGet(77);
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->player, p0);
    room->WebData("ckp", "40", "12.5");
    EXPECT_FLOAT_EQ(c->knight_progress, 12.5f);
    room->WebData("cl", "40", "2");
    EXPECT_EQ(c->level, 2);
    room->WebData("co", "40", "1");
    EXPECT_EQ(c->player, p1);
    room->WebData("ch", "40", "3");
    EXPECT_EQ(c->health, 3);
    room->WebData("kh", "77", "3");
    EXPECT_EQ(spawned->health, 3);
    room->WebData("kg", "77", "true");
    EXPECT_TRUE(spawned->guarding);
    room->WebData("kg", "77", "False");
    EXPECT_FALSE(spawned->guarding);
    // The room sends the bare resource name; the handler stores it with the "loose-" prefix.
    room->WebData("kc", "77", "wood");
    EXPECT_EQ(spawned->treasure.back(), "loose-wood");
    // Comes after this knight's other events because it marks the knight as terminating.
    room->WebData("kt", "77", "0");
    EXPECT_TRUE(spawned->terminating);

    GameTile* sea = s.tile(4, 3);
    room->WebData("gl", "4:3", "true");
    EXPECT_TRUE(sea->land);
    room->WebData("gr", "1:3", "");
    EXPECT_TRUE(s.tile(1, 3)->road);
    room->WebData("rdy", "1", "");
    EXPECT_TRUE(p1->ready);
    room->WebData("sp", "1.5", "2");
    EXPECT_FLOAT_EQ(s.match->speed, 1.5f);
    EXPECT_EQ(s.match->fast_player_count, 2);
}

TEST_F(RoomFixture, StatsAndResearchReachOnlyTheirPlayers) {
    // The array holds the statistic's name, the player's id and the new value. Id 9 below belongs
    // to nobody in the match and must be passed over without touching the other two.
    room->RoomEvent("stat", nlohmann::ordered_json::array({"trained", 1, 6}));
    room->RoomEvent("stat", nlohmann::ordered_json::array({"captured", 0, 2}));
    room->RoomEvent("stat", nlohmann::ordered_json::array({"trained", 9, 6}));
    EXPECT_EQ(s.player(1)->stat_knights_trained, 6);
    EXPECT_EQ(s.player(0)->stat_castles_captured, 2);
    const std::string tech = s.data.tech.empty() ? "" : s.data.tech.front().name;
    if (!tech.empty()) {
        // This event carries no player id. It goes to player 0 alone, which is why player 1's list
        // must stay empty.
        room->WebData("pt", tech, "");
        EXPECT_EQ(s.player(0)->tech_complete.back(), tech);
        EXPECT_TRUE(s.player(1)->tech_complete.empty());
    }
}

TEST_F(RoomFixture, ASecondMapWhileLoadingIsIgnored) {
    const Map* before = s.match->map.get();
    s.match->loading = true;
    // The pointer comparison below proves that the map object was not replaced, and the load count
    // that no new load was asked for.
    room->RoomMap(R"({"width": 4, "height": 4})");
    EXPECT_EQ(s.match->map.get(), before);
    EXPECT_EQ(view.loads, 0);
}

TEST_F(RoomFixture, UnrankedResultFillsThePlacementsAndEndsTheMatch) {
    // The first element names the winner. The rank text "unranked-3" is read in two ways: its
    // prefix marks the result as unranked and its number becomes the placement count, while the
    // player keeps the whole text as rank name.
    room->RoomEvent("go", nlohmann::ordered_json::array({0, 100, 0, "unranked-3"}));
    EXPECT_TRUE(view.unranked);
    EXPECT_EQ(view.placements, 3);
    EXPECT_TRUE(room->disconnecting);
    EXPECT_TRUE(s.match->finished());
    EXPECT_TRUE(s.player(0)->winner);
    EXPECT_EQ(s.player(0)->rank_name, "unranked-3");

    RecordingView other;
    // This room has joined no match, so the result has to reach the view without one.
    MatchOnlineRoom ranked;
    ranked.SetView(&other);
    ranked.RoomGameOver(1, 50, -16, "gold-2");
    EXPECT_FALSE(other.unranked);
}

TEST_F(RoomFixture, LosingTheRoomStopsStateAndShowsTheIndicator) {
    room->RoomDisconnected();
    EXPECT_FALSE(room->loaded);
    EXPECT_EQ(view.overlays, std::vector<std::string>{"error_match_disconnect"});
    EXPECT_TRUE(view.reconnect);
    EXPECT_TRUE(view.scoreboard_disconnected);
    // Back: the match unloads and the room's map is asked for afresh.
    room->ServerConnected();
    EXPECT_EQ(view.unloads, 1);
    EXPECT_FALSE(view.reconnect);
    EXPECT_EQ(view.menus.back(), "loading");

    // Refused: the main menu, and no more handling of losses.
    room->RoomEvent("r", nlohmann::ordered_json::array({"the join token is not valid or has expired"}));
    EXPECT_TRUE(room->disconnecting);
    EXPECT_EQ(view.menus.back(), "main-reload");
    // Emptied so that the last check sees only what the second loss adds. With disconnecting set,
    // that must be nothing.
    view.overlays.clear();
    room->RoomDisconnected();
    EXPECT_TRUE(view.overlays.empty());
}

TEST_F(RoomFixture, ABeginDuringTheLoadWaitsForIt) {
    room->loaded = false;
    s.match->paused = true;
    s.match->loading = true;
    room->RoomEvent("begin", nlohmann::ordered_json::array());
    // The begin is remembered in this flag while the match stays paused; Loaded() then acts on it
    // and lifts the pause.
    EXPECT_TRUE(room->begun);
    EXPECT_TRUE(s.match->paused);
    s.match->loading = false;
    room->Loaded();
    EXPECT_FALSE(s.match->paused);
}

TEST(MatchOnlineRoomText, ReadsTheProtocolsValues) {
    EXPECT_FALSE(MatchOnlineRoom::ParseBool("0"));
    EXPECT_FALSE(MatchOnlineRoom::ParseBool("FALSE"));
    EXPECT_TRUE(MatchOnlineRoom::ParseBool("True"));
    EXPECT_TRUE(MatchOnlineRoom::ParseBool("1"));
    EXPECT_EQ(MatchOnlineRoom::ParseInt("42"), 42);
    // Text that is not a number reads as 0 and raises no error.
    EXPECT_EQ(MatchOnlineRoom::ParseInt("x"), 0);
    EXPECT_FLOAT_EQ(MatchOnlineRoom::ParseFloat("2.25"), 2.25f);
    // A JSON number becomes its digits, so numeric arguments can go through handlers that take
    // strings.
    EXPECT_EQ(MatchOnlineRoom::Text(nlohmann::ordered_json(7)), "7");
    // The plain address keeps its defaults, which the first URL below shows to be http and port
    // 3000.
    MatchOnlineRoom::Address plain, tls;
    tls.tls = true;
    tls.port = 443;
    EXPECT_EQ(MatchOnlineRoom::RoomUrl("rooms.example", plain), "http://rooms.example:3000");
    EXPECT_EQ(MatchOnlineRoom::RoomUrl("rooms.example", tls), "https://rooms.example:443");
}

}  // namespace
}  // namespace twd
