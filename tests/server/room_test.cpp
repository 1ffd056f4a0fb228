#include "server/room.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ai/pathfinder.h"
#include "persistence/headless_match.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/match.h"
#include "simulation/player.h"
#include "simulation/team.h"
#include "world/game_tile.h"
#include "world/map.h"

namespace twd {
namespace {

using Json = nlohmann::ordered_json;

// What the room said, member by member, in order.
class RecordingSink : public RoomSink {
public:
    struct Said {
        int member;
        std::string event;
        Json args;
    };
    void Emit(int _member, std::string_view _event, Json _args) override {
        said.push_back({_member, std::string(_event), std::move(_args)});
    }
    void Drop(int _member) override { dropped.push_back(_member); }
    std::vector<Json> Of(int _member, const std::string& _event) const {
        std::vector<Json> out;
        for (const auto& s : said)
            if (s.member == _member && s.event == _event) out.push_back(s.args);
        return out;
    }
    std::vector<Said> said;
    std::vector<int> dropped;
};

std::string Fixture(const std::string& _name) {
    std::ifstream in(std::string(TIDEWOLD_FIXTURES) + "/" + _name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class RoomTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(HeadlessMatch::PackageData(data, &error)) << error;
        dir = std::filesystem::temp_directory_path() /
              ("tidewold-room-" + std::to_string(getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        store = OpenSqliteStore((dir / "rooms.sqlite3").string(), &error);
        ASSERT_TRUE(store) << error;
        for (const char* name : {"anna", "bert"}) {
            const auto id = store->CreateLocalUser(name, "hash", 0, 1);
            ASSERT_TRUE(id);
            store->SetUsername(*id, name);
            users.push_back(*id);
        }
        settings.countdown_seconds = 1;
        settings.grace_seconds = 5;
    }
    void TearDown() override {
        room.reset();
        store.reset();
        std::filesystem::remove_all(dir);
    }
    // A room of the two users, both joined (members 1 and 2) and playing: on the duel map,
    // or with `_generated` on the map the room makes itself, as quick matches do.
    void Playing(const std::string& _kind, bool _generated = false) {
        RoomOpening opening{
            _kind, {RoomSeat{users[0], "anna", 1000, 0, ""}, RoomSeat{users[1], "bert", 1000, 0, ""}}};
        const auto id = MatchStoreOf(*store)->OpenMatch(_kind, 1);
        ASSERT_TRUE(id);
        room = std::make_unique<Room>(*id, opening, data, settings, sink, store.get(), nullptr, nullptr, now);
        std::string error;
        if (!_generated) {
            ASSERT_TRUE(room->UseDocument(Fixture("rooms/duel.map"), &error)) << error;
        }
        ASSERT_FALSE(room->Join(1, users[0], now));
        ASSERT_FALSE(room->Join(2, users[1], now));
        for (int m : {1, 2}) {
            room->Command(m, "map", Json::array(), now);
            room->Command(m, "rdy", Json::array(), now);
        }
        for (int i = 0; i < 3 && room->phase() != Room::Phase::Running; ++i) Tick(0.6);
        ASSERT_EQ(room->phase(), Room::Phase::Running);
    }
    void Tick(double _seconds) {
        now += _seconds;
        room->Tick(now);
    }
    Match& match() { return *room->headless()->match; }

    GameData data;
    std::filesystem::path dir;
    std::unique_ptr<Store> store;
    std::vector<std::int64_t> users;
    RoomSettings settings;
    RecordingSink sink;
    std::unique_ptr<Room> room;
    double now = 100;
};

TEST(RoomRules, RankNamesFollowTheTableAfterThePlacements) {
    GameData data;
    std::string error;
    ASSERT_TRUE(HeadlessMatch::PackageData(data, &error)) << error;
    struct Case {
        std::int64_t elo;
        int played;
        const char* rank;
    } cases[] = {
        {1000, 0, "unranked-0"}, {1500, 4, "unranked-4"}, {1000, 5, "silver-2"}, {1001, 5, "silver-3"},
        {3300, 9, "top500"},     {0, 9, "iron-1"},        {-50, 9, "iron-1"},
    };
    for (const auto& c : cases) EXPECT_EQ(Room::RankName(data, c.elo, c.played, 5), c.rank) << c.elo;
}

TEST(RoomRules, EloGivesAndTakesTheSame) {
    EXPECT_EQ(Room::EloChange(1000, 1000, true, 32), 16);
    EXPECT_EQ(Room::EloChange(1000, 1000, false, 32), -16);
    // The favourite wins little and loses much.
    EXPECT_EQ(Room::EloChange(1400, 1000, true, 32), 3);
    EXPECT_EQ(Room::EloChange(1400, 1000, false, 32), -29);
    EXPECT_EQ(Room::EloChange(1000, 1400, true, 32), 29);
}

TEST_F(RoomTest, TheMapGoesOutOnceAllSeatsJoinedAndPlayStartsWhenAllAreReady) {
    RoomOpening opening{"quick",
                        {RoomSeat{users[0], "anna", 1000, 0, ""}, RoomSeat{users[1], "bert", 1000, 0, ""}}};
    room = std::make_unique<Room>(7, opening, data, settings, sink, store.get(), nullptr, nullptr, now);
    ASSERT_FALSE(room->Join(1, users[0], now));
    room->Command(1, "map", Json::array(), now);
    EXPECT_TRUE(sink.Of(1, "map").empty());
    EXPECT_EQ(room->Join(3, 999, now), "no seat in this match");
    ASSERT_FALSE(room->Join(2, users[1], now));
    ASSERT_EQ(sink.Of(1, "map").size(), 1u);
    room->Command(2, "map", Json::array(), now);
    ASSERT_EQ(sink.Of(2, "map").size(), 1u);
    // The map names the players by their accounts.
    const Json doc = Json::parse(sink.Of(2, "map")[0][0].get<std::string>());
    ASSERT_EQ(doc["obj_players"].size(), 2u);
    EXPECT_EQ(doc["obj_players"][0]["online_id"], users[0]);
    EXPECT_EQ(doc["obj_players"][1]["name"], "bert");
    EXPECT_EQ(sink.Of(1, "player-connection").size(), 1u);

    room->Command(1, "rdy", Json::array(), now);
    Tick(0.1);
    EXPECT_EQ(room->phase(), Room::Phase::Loaded);
    room->Command(2, "rdy", Json::array(), now);
    Tick(0.1);
    Tick(1.0);
    EXPECT_EQ(room->phase(), Room::Phase::Running);
    EXPECT_EQ(sink.Of(2, "begin").size(), 1u);
    EXPECT_FALSE(sink.Of(1, "countdown").empty());
}

TEST_F(RoomTest, OrdersThatAreNotTheSendersOrNotLegalAreDroppedAndCounted) {
    Playing("quick");
    const auto before = room->Dump();
    struct Case {
        int member;
        const char* event;
        Json args;
        const char* reason;
    } cases[] = {
        {2, "km", Json::array({2, "4:2"}), "not-own"},        // anna's knight, ordered by bert
        {2, "cu", Json::array({0}), "not-own"},               // anna's castle
        {1, "km", Json::array({"2", "4:2"}), "arguments"},    // the id as text
        {1, "km", Json::array({2}), "arguments"},             // no target
        {1, "km", Json::array({2, "0:0"}), "illegal"},        // deep sea
        {1, "km", Json::array({2, 42}), "arguments"},         // a number for a tile
        {1, "kg", Json::array({2, 1}), "arguments"},          // guard takes a bool
        {1, "sp", Json::array({3}), "value"},                 // only 1 and 1.5
        {1, "pt", Json::array({"combat-2"}), "tech-locked"},  // level 1 first
        {1, "pt", Json::array({"no-such"}), "tech"},
        {1, "e", Json::array({"face-grin-not"}), "emote"},
        {1, "e", Json::array({"shape-tick"}), "emote"},  // a pack anna does not own
        {1, "zz", Json::array(), "unknown-event"},
        {1, "km", Json::object(), "arguments"},
    };
    for (const auto& c : cases) {
        const int was = room->refused().count(c.reason) ? room->refused().at(c.reason) : 0;
        room->Command(c.member, c.event, c.args, now);
        EXPECT_EQ(room->refused().count(c.reason) ? room->refused().at(c.reason) : 0, was + 1)
            << c.event << " " << c.args.dump();
    }
    // Nothing moved, nothing was paid.
    EXPECT_EQ(room->Dump()["knights"], before["knights"]);
    EXPECT_EQ(room->Dump()["players"], before["players"]);
    // A legal order goes through; a flood past the rate is dropped.
    room->Command(1, "km", Json::array({2, "6:3"}), now);
    EXPECT_EQ(match().KnightGet(2)->move_target.text(), "6:3");
    for (int i = 0; i < 100; ++i) room->Command(2, "e", Json::array({"text-gg"}), now);
    EXPECT_GT(room->refused().at("rate"), 50);
}

TEST_F(RoomTest, EveryChangeIsToldAndARankedWinSettlesRatingsInTheStore) {
    Playing("ranked");
    // The map tells the game the match is ranked, and leaves each camera at its own castle.
    const Json doc = Json::parse(sink.Of(1, "map")[0][0].get<std::string>());
    EXPECT_EQ(doc["ranked"], true);
    EXPECT_EQ(doc["cam_start_x"], -1);
    std::size_t events = 0;
    // Anna's knights walk into bert's only castle until it falls.
    for (int frame = 0; frame < 60 * 600 && room->phase() == Room::Phase::Running; ++frame) {
        if (frame % 60 == 0)
            for (Knight* k : match().knights)
                if (k->player && k->player->id == 0 && !k->battle)
                    room->Command(1, "km", Json::array({k->id, "7:3"}), now);
        Tick(1.0 / 60);
    }
    ASSERT_NE(room->phase(), Room::Phase::Running);
    for (const auto& s : sink.said) events += s.event == "m" ? 1 : 0;
    EXPECT_GT(events, 10u);
    const auto go = sink.Of(1, "go");
    ASSERT_EQ(go.size(), 1u);
    EXPECT_EQ(go[0][0], 0);  // anna's team
    EXPECT_EQ(go[0][2], 16);
    EXPECT_EQ(go[0][3], "unranked-1");
    EXPECT_EQ(sink.Of(2, "go")[0][2], -16);
    const auto anna = store->User(users[0]);
    const auto bert = store->User(users[1]);
    EXPECT_EQ(anna->elo, 1016);
    EXPECT_EQ(bert->elo, 984);
    EXPECT_EQ(anna->xp, settings.xp_played + settings.xp_won);
    EXPECT_EQ(bert->xp, settings.xp_played);
    EXPECT_EQ(anna->rank_name, "unranked-1");
    EXPECT_EQ(MatchStoreOf(*store)->RankedPlayed(users[1]), 1);
    // A result is never counted twice.
    EXPECT_FALSE(MatchStoreOf(*store)->SettleMatch(*room->result()));
    EXPECT_EQ(store->User(users[0])->elo, 1016);
}

TEST_F(RoomTest, SuccessiveMoveOrdersWalkAKnightOnAQuickMapAndEveryoneIsTold) {
    Playing("quick", true);
    // The first knights walk out of their castles.
    for (int i = 0; i < 120; ++i) Tick(1.0 / 60);
    Knight* k = nullptr;
    for (Knight* o : match().knights)
        if (o->player && o->player->id == 0 && !o->terminating) k = o;
    ASSERT_NE(k, nullptr);
    const int team = k->player->team->id;
    const Map& map = *match().map;
    const Coord sides[] = {Coord(1, 0), Coord(-1, 0), Coord(0, 1), Coord(0, -1)};
    // The tiles the knight can walk to: a step at a time across a side, off the map's rim.
    auto reachable = [&] {
        std::vector<const GameTile*> island, todo = {k->coord.tile};
        while (!todo.empty()) {
            const GameTile* t = todo.back();
            todo.pop_back();
            if (std::find(island.begin(), island.end(), t) != island.end()) continue;
            island.push_back(t);
            for (const Coord d : sides) {
                const GameTile* n = map.TileGet(Coord(t->coord.x + d.x, t->coord.y + d.y));
                if (n && !n->edge() && n->Walkable(team, false)) todo.push_back(n);
            }
        }
        std::erase_if(island, [&](const GameTile* _t) { return _t->castle || (_t->unit && _t->unit != k); });
        return island;
    };
    // Generated islands are small: anna makes land beside hers, as a player would.
    for (int tries = 0; tries < 40 && reachable().size() < 4; ++tries) {
        const auto island = reachable();
        const GameTile* t = island[static_cast<std::size_t>(tries) % island.size()];
        for (const Coord d : sides) {
            const GameTile* n = map.TileGet(Coord(t->coord.x + d.x, t->coord.y + d.y));
            if (n && !n->land && !n->deep && !n->edge() && n->feature.walkable()) {
                room->Command(1, "pl", Json::array({n->coord.text()}), now);
                break;
            }
        }
        Tick(1.0 / 60);
    }
    const auto targets = reachable();
    ASSERT_GE(targets.size(), 3u);
    ASSERT_TRUE(room->refused().empty()) << room->refused().begin()->first;
    for (int order = 0; order < 5; ++order) {
        const GameTile* to = targets[static_cast<std::size_t>(order) % targets.size()];
        if (to->coord == k->coord) to = targets[static_cast<std::size_t>(order + 1) % targets.size()];
        const std::size_t said = sink.said.size();
        room->Command(1, "km", Json::array({k->id, to->coord.text()}), now);
        for (int i = 0; i < 60 * 20 && !(k->coord == to->coord && !k->moving); ++i) Tick(1.0 / 60);
        EXPECT_EQ(k->coord.text(), to->coord.text())
            << "order " << order << " active " << k->pathfinder->active << " path "
            << k->pathfinder->path.size() << " moving " << k->moving << " fails " << k->pathfinder->failures;
        // Both players are told where the knight went.
        for (int member : {1, 2}) {
            bool told = false;
            for (std::size_t i = said; i < sink.said.size(); ++i) {
                const auto& s = sink.said[i];
                told =
                    told || (s.member == member && s.event == "m" && s.args[0] == "km" &&
                             s.args[1] == std::to_string(k->id) &&
                             s.args[2].get<std::string>().find("," + to->coord.text()) != std::string::npos);
            }
            EXPECT_TRUE(told) << "member " << member << " order " << order;
        }
    }
    EXPECT_TRUE(room->refused().empty());
    // Bob's castle is across the water, which no land joins yet: the order is refused,
    // counted and changes nothing.
    const Castle* theirs = nullptr;
    for (const Castle* c : match().castles)
        if (c->player && c->player->id == 1) theirs = c;
    ASSERT_NE(theirs, nullptr);
    const auto island = reachable();
    for (const Coord d : sides) {
        const GameTile* n = map.TileGet(Coord(theirs->coord.x + d.x, theirs->coord.y + d.y));
        // Seldom the islands touch: then there is a way after all.
        if (std::find(island.begin(), island.end(), n) != island.end()) return;
    }
    const std::string at = k->coord.text(), target = k->move_target.text();
    room->Command(1, "km", Json::array({k->id, theirs->coord.text()}), now);
    EXPECT_EQ(room->refused().count("no-path"), 1u);
    EXPECT_EQ(k->move_target.text(), target);
    for (int i = 0; i < 60; ++i) Tick(1.0 / 60);
    EXPECT_EQ(k->coord.text(), at);
}

TEST_F(RoomTest, ADroppedPlayerGetsTheStateAgainWithinTheGraceAndLosesAfterIt) {
    Playing("quick");
    room->Leave(2, now);
    EXPECT_EQ(sink.Of(1, "player-connection").back(), Json::array({"1", "off"}));
    // The match goes on without bert: a knight guards, another walks.
    room->Command(1, "kg", Json::array({3, true}), now);
    room->Command(1, "km", Json::array({2, "4:3"}), now);
    for (int i = 0; i < 50; ++i) Tick(1.0 / 60);
    ASSERT_FALSE(room->Join(5, users[1], now));
    room->Command(5, "map", Json::array(), now);
    ASSERT_EQ(sink.Of(5, "map").size(), 1u);
    EXPECT_EQ(sink.Of(5, "begin").size(), 1u);
    // The map is the match as it stands, with its kind and the clocks running.
    const Json doc = Json::parse(sink.Of(5, "map")[0][0].get<std::string>());
    EXPECT_EQ(doc["ranked"], false);
    EXPECT_EQ(doc["custom"], false);
    EXPECT_GT(doc["runtime"].get<double>(), 0.5);
    const Knight* walker = match().KnightGet(2);
    ASSERT_TRUE(walker);
    for (const Json& k : doc["obj_knights"]) {
        if (k["id"] != 2) continue;
        EXPECT_EQ(std::to_string(k["x"].get<int>()) + ":" + std::to_string(k["y"].get<int>()),
                  walker->coord.text());
    }
    // What the map cannot carry follows it: ready marks, the speed, where knights are
    // between tiles and which guard.
    std::vector<std::string> told;
    for (const Json& m : sink.Of(5, "m"))
        told.push_back(m[0].get<std::string>() + " " + m[1].get<std::string>() + " " +
                       m[2].get<std::string>());
    for (const char* want : {"rdy 0 ", "rdy 1 ", "sp 1 0", "kg 3 true"})
        EXPECT_NE(std::find(told.begin(), told.end(), want), told.end()) << want;
    EXPECT_NE(
        std::find_if(told.begin(), told.end(), [](const std::string& t) { return t.rfind("km 2 ", 0) == 0; }),
        told.end());
    room->Leave(5, now);
    Tick(settings.grace_seconds + 1);
    const auto go = sink.Of(1, "go");
    ASSERT_EQ(go.size(), 1u);
    EXPECT_EQ(go[0][0], 0);
    EXPECT_EQ(store->User(users[0])->elo, 1000);  // quick: no rating
    EXPECT_EQ(store->User(users[0])->xp, settings.xp_played + settings.xp_won);
}

TEST_F(RoomTest, APlayerWhoQuitsFromTheMenusLosesAtOnce) {
    Playing("ranked");
    room->Quit(users[1], now);
    Tick(1.0 / 60);
    ASSERT_EQ(sink.Of(1, "go").size(), 1u);
    EXPECT_EQ(sink.Of(1, "go")[0][0], 0);
    EXPECT_EQ(store->User(users[1])->elo, 984);
    // The seat is given up: the same user cannot come back.
    EXPECT_TRUE(room->Join(8, users[1], now));
}

TEST_F(RoomTest, TheCustomLobbyChecksItsHostAndItsMaps) {
    RoomOpening opening{"custom", {RoomSeat{users[0], "anna", 1000, 0, ""}}};
    RoomEvents* none = nullptr;
    room = std::make_unique<Room>(9, opening, data, settings, sink, store.get(), none, nullptr, now);
    ASSERT_FALSE(room->Join(1, users[0], now));
    EXPECT_EQ(sink.Of(1, "setup").size(), 1u);
    EXPECT_EQ(sink.Of(1, "custom-start-state").back(), Json::array({"players_minimum"}));
    // Only a friend of the host takes a slot.
    const auto lobby_data = sink.Of(1, "lobby-data").size();
    room->Command(1, "p-inv", Json::array({users[1]}), now);
    EXPECT_EQ(room->refused().at("not-friend"), 1);
    EXPECT_EQ(sink.Of(1, "lobby-data").size(), lobby_data);
    EXPECT_EQ(room->Join(2, users[1], now), "no seat in this match");
    // A request not yet answered is no friendship.
    ASSERT_TRUE(store->RequestFriend(users[0], users[1], 1));
    room->Command(1, "p-inv", Json::array({users[1]}), now);
    EXPECT_EQ(room->refused().at("not-friend"), 2);
    EXPECT_EQ(sink.Of(1, "lobby-data").size(), lobby_data);
    ASSERT_TRUE(store->RequestFriend(users[1], users[0], 1));
    room->Command(1, "p-inv", Json::array({users[1]}), now);
    EXPECT_EQ(sink.Of(1, "lobby-data").back(), Json::array({"p-inv", "1:1", std::to_string(users[1])}));
    ASSERT_FALSE(room->Join(2, users[1], now));
    // Both are in, on different teams: the host may start.
    EXPECT_EQ(sink.Of(1, "custom-start-state").back(), Json::array({""}));
    // A colour another slot holds is passed over: the host on 0 asking for the guest's 1
    // gets 2; a colour beyond the first four that is held is refused.
    room->Command(1, "p-c", Json::array({0, 1}), now);
    EXPECT_EQ(sink.Of(1, "lobby-data").back(), Json::array({"p-c", "0", "2"}));
    room->Command(1, "p-c", Json::array({0, 6}), now);
    room->Command(1, "p-c", Json::array({1, 6}), now);
    EXPECT_EQ(room->refused().at("colour-taken"), 1);
    room->Command(1, "p-c", Json::array({0, 0}), now);
    // A guest neither starts nor rearranges others.
    room->Command(2, "m-meta", Json::array({"x,m,1,2"}), now);
    room->Command(2, "p-t", Json::array({0, 1}), now);
    EXPECT_EQ(room->refused().at("not-host"), 1);
    EXPECT_EQ(room->refused().at("slot"), 1);
    // Same teams are refused at the start.
    room->Command(2, "p-t", Json::array({1, 0}), now);
    EXPECT_EQ(sink.Of(1, "custom-start-state").back(), Json::array({"teams_minimum"}));
    room->Command(2, "p-t", Json::array({1, 1}), now);
    // Uploads that are not documents, or too large, are refused and clear nothing else.
    for (const std::string& bad : {std::string("{not json"), Fixture("load/bad_size.map"),
                                   std::string(settings.upload_limit + 1, ' ')}) {
        room->Command(1, "m-upload", Json::array({bad}), now);
        EXPECT_EQ(sink.Of(1, "custom-start-state").back(), Json::array({"map_select"}));
        EXPECT_EQ(room->phase(), Room::Phase::Lobby);
    }
    EXPECT_EQ(room->refused().at("map"), 3);
    // A map of the host's own is taken; the host's start loads it.
    room->Command(1, "m-upload", Json::array({Fixture("rooms/duel.map")}), now);
    EXPECT_EQ(room->phase(), Room::Phase::Lobby);
    room->Command(1, "custom-start", Json::array(), now);
    EXPECT_EQ(room->phase(), Room::Phase::Loaded);
    EXPECT_EQ(sink.Of(2, "map").size(), 0u);
    room->Command(2, "map", Json::array(), now);
    ASSERT_EQ(sink.Of(2, "map").size(), 1u);
    const Json doc = Json::parse(sink.Of(2, "map")[0][0].get<std::string>());
    EXPECT_EQ(doc["obj_players"][1]["team_id"], 1);
}

TEST_F(RoomTest, StoppingTheServerEndsAMatchWithoutChangingRatings) {
    Playing("ranked");
    Tick(1);
    room->Stop(now);
    EXPECT_TRUE(room->Closed());
    EXPECT_EQ(sink.Of(1, "r").back(), Json::array({"the server is stopping"}));
    EXPECT_EQ(sink.Of(1, "go").back()[0], -1);
    EXPECT_EQ(store->User(users[0])->elo, 1000);
    EXPECT_TRUE(room->result_saved());
}

}  // namespace
}  // namespace twd
