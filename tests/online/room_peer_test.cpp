// Online matches in the game against the real tidewold-server: users signed in over HTTP,
// matched on the service socket, then headless games that join the room, ready up, play
// and reach the end. Skipped without the server's path (CTest gives it, apps/CMakeLists.txt).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "online/http_client.h"
#include "online/match_online_room.h"
#include "online/online_socket.h"
#include "platform/files.h"
#include "platform/headless/headless_platform.h"
#include "shell/app.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/player.h"
#include "simulation/team.h"
#include "support/service_process.h"
#include "world/game_tile.h"
#include "world/map.h"
#include "world/palette.h"

namespace twd {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

struct User {
    std::string name;
    std::int64_t id = -1;
    std::unique_ptr<HttpClient> http;
    std::string cookie;
    // "address:match:token" from matchmaking.
    std::string result;
    std::unique_ptr<OnlineSocket> service;
};

// One headless game with its own platform and preferences, signed in as a user.
struct Game {
    std::unique_ptr<HeadlessPlatform> platform;
    std::unique_ptr<App> app;
    void Frame() {
        platform->BeginFrame();
        app->Update();
        platform->EndFrame();
    }
    MatchOnlineRoom* room() const { return RoomOf(app->match); }
};

class RoomPeer : public testing::Test {
protected:
    void SetUp() override {
        if (!test::ServiceProcess::Path()) GTEST_SKIP() << "TIDEWOLD_SERVER is not set";
        dir_ = fs::temp_directory_path() / ("twd-room-" + std::to_string(::getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "games");
        Files::SetDataDir((dir_ / "games").string());
    }
    void TearDown() override {
        games_.clear();
        users_.clear();
        Stop();
        fs::remove_all(dir_);
        Palette::SetCurrent(Palette::kMain);
    }

    void Start(const std::string& _settings) {
        std::string error;
        ASSERT_TRUE(service_.Start(dir_, Json::parse(_settings), &error)) << error;
        url_ = service_.url;
        rooms_port_ = service_.rooms_port;
    }
    // As a crash would: the rooms go with it.
    void Stop() { service_.Stop(true); }

    // Polls until the condition holds or the time is up.
    static bool Until(const std::function<void()>& _poll, const std::function<bool()>& _done,
                      double _seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(_seconds);
        while (std::chrono::steady_clock::now() < end) {
            _poll();
            if (_done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    HttpResult Post(User& _u, const std::string& _path, const HttpClient::Fields& _fields) {
        HttpResult r;
        bool done = false;
        _u.http->PostForm(url_ + _path, _fields, [&](const HttpResult& _r) {
            r = _r;
            done = true;
        });
        Until([&] { _u.http->Poll(); }, [&] { return done; }, 20);
        return r;
    }

    // A local account with the terms agreed and its user name chosen.
    User& SignUp(const std::string& _name) {
        auto u = std::make_unique<User>();
        u->name = _name;
        u->http = std::make_unique<HttpClient>(HttpClient::Options{});
        const HttpResult created =
            Post(*u, "/auth-local", {{"username", _name}, {"password", "long-enough-pw"}, {"create", "1"}});
        EXPECT_EQ(created.status, 201) << created.body;
        u->id = Json::parse(created.body, nullptr, false)["user"].value("id", std::int64_t{-1});
        EXPECT_EQ(Post(*u, "/user/terms-agree", {{"agree", "agree"}}).status, 200);
        const HttpResult named = Post(*u, "/user/username-set", {{"username", _name}});
        EXPECT_TRUE(Json::parse(named.body, nullptr, false).value("success", false)) << named.body;
        u->cookie = u->http->CookieHeader("127.0.0.1");
        users_.push_back(std::move(u));
        return *users_.back();
    }

    // The service socket's "mm": the result for each user, "address:match:token".
    void Matchmake(const std::vector<User*>& _users) {
        for (User* u : _users) {
            OnlineSocket::Options o;
            o.url = url_;
            o.query = {{"gc", "twd"}};
            o.cookie = u->cookie;
            o.reconnect = false;
            u->service = std::make_unique<OnlineSocket>(o);
            u->service->On("mm", [u](const Json& _args) {
                const std::string r =
                    _args.empty() || !_args[0].is_string() ? "" : _args[0].get<std::string>();
                if (r.find(':') != std::string::npos) u->result = r;
            });
            u->service->Connect();
            u->service->Emit("mm", Json::array({"twd", "quick"}));
        }
        const bool all = Until(
            [&] {
                for (User* u : _users) u->service->Poll();
            },
            [&] {
                for (User* u : _users)
                    if (u->result.empty()) return false;
                return true;
            },
            20);
        ASSERT_TRUE(all) << "matchmaking gave no rooms";
    }

    Game& NewGame(const User& _u) {
        auto g = std::make_unique<Game>();
        const fs::path prefs = dir_ / ("prefs-" + _u.name + ".json");
        g->platform = std::make_unique<HeadlessPlatform>(Prefs(prefs.string()));
        // The device remembers who signed in on it.
        g->platform->prefs().SetInt("user_id", static_cast<int>(_u.id));
        g->app = std::make_unique<App>(*g->platform);
        std::string error;
        EXPECT_TRUE(g->app->Startup(&error)) << error;
        g->app->FirstFrame();
        g->app->service->AddressSet(url_);
        g->app->room_port = rooms_port_;
        games_.push_back(std::move(g));
        return *games_.back();
    }

    static void Join(Game& _g, const User& _u) {
        // address:match:token
        const std::string& r = _u.result;
        const std::size_t a = r.find(':'), b = r.find(':', a + 1);
        _g.app->MatchJoin(r.substr(0, a), std::stoi(r.substr(a + 1, b - a - 1)), r.substr(b + 1), false);
    }

    void FramesAll() {
        for (auto& g : games_) g->Frame();
        for (auto& u : users_)
            if (u->service) u->service->Poll();
    }
    bool UntilAll(const std::function<bool()>& _done, double _seconds) {
        return Until([&] { FramesAll(); }, _done, _seconds);
    }

    fs::path dir_;
    test::ServiceProcess service_;
    std::string url_;
    int rooms_port_ = 0;
    std::vector<std::unique_ptr<User>> users_;
    std::vector<std::unique_ptr<Game>> games_;
};

constexpr const char* kSettings =
    R"({"service_address": "127.0.0.1", "service_port": 0, "rooms_port": 0, "password_iterations": 1000,
        "room_tick_rate": 1000, "mm_quick_players": %d})";

std::string Settings(int _players) {
    char buf[512];
    std::snprintf(buf, sizeof buf, kSettings, _players);
    return buf;
}

bool Begun(const Game& _g) {
    const MatchOnline* o = _g.app->match.online.get();
    return o && o->begun && o->loaded;
}

TEST_F(RoomPeer, TwoGamesPlayAQuickMatchToTheEnd) {
    Start(Settings(2));
    User& ann = SignUp("ann_room");
    User& bob = SignUp("bob_room");
    Matchmake({&ann, &bob});
    Game& ga = NewGame(ann);
    Game& gb = NewGame(bob);
    Join(ga, ann);
    Join(gb, bob);

    // Both load the room's map and wait on their start screens.
    ASSERT_TRUE(UntilAll([&] { return ga.app->match.start_screen && gb.app->match.start_screen; }, 30))
        << "status " << (ga.room() ? ga.room()->status() : "none");
    EXPECT_EQ(ga.app->match.players.size(), 2u);
    ASSERT_NE(ga.app->match.local_player, nullptr);
    ASSERT_NE(gb.app->match.local_player, nullptr);
    EXPECT_EQ(ga.app->match.local_player->online_id, ann.id);
    EXPECT_EQ(gb.app->match.local_player->online_id, bob.id);
    EXPECT_EQ(ga.app->match.local_player->name, "ann_room");
    // Where everyone stands before play: the room walks the first knights out of their castles.
    std::map<int, Coord> start;
    for (const Knight* k : ga.app->match.knights) start[k->id] = k->coord;
    ASSERT_FALSE(start.empty());
    // Ready: each sees the other's mark, then the countdown and play.
    ga.app->match.Ready();
    gb.app->match.Ready();
    ASSERT_TRUE(UntilAll([&] { return Begun(ga) && Begun(gb); }, 30));
    EXPECT_TRUE(ga.app->match.players[1]->ready);
    EXPECT_FALSE(ga.app->match.paused);
    EXPECT_FALSE(ga.app->match.start_screen);

    Match& ma = ga.app->match;
    Player* me = ma.local_player;
    // The room walks the first knights out of their castles. On a loaded machine the room may
    // have done so before this game showed its start screen, so a knight already standing
    // outside a castle counts too.
    ASSERT_TRUE(UntilAll(
        [&] {
            for (const Knight* k : ma.knights) {
                if (start.count(k->id) && !(k->coord == start[k->id])) return true;
                if (k->coord.tile && !k->coord.tile->castle) return true;
            }
            return false;
        },
        20))
        << "state events " << ga.room()->state_events;
    Knight* walker = nullptr;
    for (Knight* k : me->knights)
        if (!k->terminating) walker = k;
    ASSERT_NE(walker, nullptr);
    ASSERT_TRUE(UntilAll([&] { return !walker->moving && walker->path_empty(); }, 10));
    // Then ann's orders move hers, one after another. The islands of a quick map are small
    // and the water between them has no way across until land is made, so she walks to land
    // of her own island, making some first where there is too little, as a player would.
    const Coord sides[] = {Coord(1, 0), Coord(-1, 0), Coord(0, 1), Coord(0, -1)};
    auto reachable = [&] {
        std::vector<const GameTile*> island, todo = {walker->coord.tile};
        while (!todo.empty()) {
            const GameTile* t = todo.back();
            todo.pop_back();
            if (std::find(island.begin(), island.end(), t) != island.end()) continue;
            island.push_back(t);
            for (const Coord d : sides) {
                const GameTile* n = ma.map->TileGet(Coord(t->coord.x + d.x, t->coord.y + d.y));
                if (n && !n->edge() && n->Walkable(me->team->id, false)) todo.push_back(n);
            }
        }
        std::erase_if(island, [&](const GameTile* _t) { return _t->castle || _t->unit; });
        return island;
    };
    for (int tries = 0; tries < 10 && reachable().size() < 2; ++tries) {
        std::vector<const GameTile*> shore = reachable();
        shore.push_back(walker->coord.tile);
        bool asked = false;
        for (const GameTile* t : shore)
            for (const Coord d : sides) {
                const GameTile* n = ma.map->TileGet(Coord(t->coord.x + d.x, t->coord.y + d.y));
                if (!asked && n && !n->land && !n->deep && !n->edge() && n->feature.walkable()) {
                    ma.online->PlaceLand(n->coord);
                    asked = true;
                    const GameTile* made = n;
                    ASSERT_TRUE(UntilAll([&] { return made->land; }, 10))
                        << "no land at " << made->coord.text();
                }
            }
        if (!asked) break;
    }
    const auto targets = reachable();
    ASSERT_GE(targets.size(), 2u);
    Match& mb = gb.app->match;
    for (const GameTile* to : {targets[0], targets[1]}) {
        ASSERT_TRUE(walker->SetTarget(to->coord));
        ASSERT_FALSE(ga.room()->sent.empty());
        EXPECT_EQ(ga.room()->sent.back().first, "km");
        const int id = walker->id;
        ASSERT_TRUE(UntilAll(
            [&] {
                const Knight* other = mb.KnightGet(id);
                return walker->coord == to->coord && other && other->coord == to->coord;
            },
            20))
            << "knight " << id << " at " << walker->coord.text() << ", ordered to " << to->coord.text();
    }
    // Both games follow the one room: the same knights on the same tiles, the same stock.
    auto agree = [&] {
        for (const Knight* k : ma.knights) {
            const Knight* other = mb.KnightGet(k->id);
            if (k->terminating || !other || !(other->coord == k->coord)) return false;
        }
        for (std::size_t p = 0; p < ma.players.size(); ++p) {
            const PlayerResources& a = ma.players[p]->resources;
            const PlayerResources& b = mb.players[p]->resources;
            if (a.wood != b.wood || a.stone != b.stone || a.corn != b.corn || a.land != b.land) return false;
        }
        return !ma.knights.empty() && ma.knights.size() == mb.knights.size();
    };
    EXPECT_TRUE(UntilAll(agree, 20)) << "the games never agreed";
    EXPECT_EQ(ma.runtime, std::floor(ma.runtime));
    // No land joins the islands yet: bob gives up from the menus.
    bob.service->Emit("mq", Json::array({ga.room() ? ga.room()->match_id : -1}));
    const bool ended = UntilAll([&] { return ma.finished(); }, 90);
    ASSERT_TRUE(ended) << "runtime " << ma.runtime;
    // Ann won; her score screen shows the result and her rank.
    EXPECT_TRUE(me->winner);
    EXPECT_TRUE(ma.scoreboard);
    ASSERT_TRUE(ga.app->room_view);
    EXPECT_TRUE(ga.app->room_view->result.shown);
    EXPECT_TRUE(ga.app->room_view->result.unranked);
    EXPECT_EQ(ga.app->room_view->result.rank, "unranked-0");
    EXPECT_EQ(ga.app->room_view->result.xp_after - ga.app->room_view->result.xp_before, 100);
    EXPECT_TRUE(ga.room() == nullptr || ga.room()->disconnecting);
}

TEST_F(RoomPeer, FourGamesLoadOneMatchAndSeeTheSamePlayers) {
    Start(Settings(4));
    std::vector<User*> users;
    for (const char* n : {"cat_room", "dan_room", "eve_room", "fay_room"}) users.push_back(&SignUp(n));
    Matchmake(users);
    std::vector<Game*> games;
    for (User* u : users) {
        games.push_back(&NewGame(*u));
        Join(*games.back(), *u);
    }
    ASSERT_TRUE(UntilAll(
        [&] {
            for (Game* g : games)
                if (!g->app->match.start_screen) return false;
            return true;
        },
        40));
    for (Game* g : games) g->app->match.Ready();
    ASSERT_TRUE(UntilAll(
        [&] {
            for (Game* g : games)
                if (!Begun(*g)) return false;
            return true;
        },
        30));
    // Same seats everywhere; each game plays its own user's seat.
    for (std::size_t i = 0; i < games.size(); ++i) {
        Match& m = games[i]->app->match;
        ASSERT_EQ(m.players.size(), 4u);
        ASSERT_NE(m.local_player, nullptr);
        EXPECT_EQ(m.local_player->online_id, users[i]->id);
        for (std::size_t p = 0; p < 4; ++p)
            EXPECT_EQ(m.players[p]->name, games[0]->app->match.players[p]->name);
    }
    // The resources the room tells agree in every game after a few seconds of play.
    ASSERT_TRUE(UntilAll([&] { return games[0]->app->match.runtime >= 3; }, 20));
    UntilAll([] { return false; }, 0.3);
    for (std::size_t p = 0; p < 4; ++p)
        for (Game* g : games)
            EXPECT_EQ(g->app->match.players[p]->resources.wood,
                      games[0]->app->match.players[p]->resources.wood);
}

TEST_F(RoomPeer, ARefusedTokenSendsTheGameBackToTheMainMenu) {
    Start(Settings(2));
    User& ann = SignUp("gus_room");
    User& bob = SignUp("hal_room");
    Matchmake({&ann, &bob});
    Game& g = NewGame(ann);
    // A token the service never signed: the room says why and the game goes back to the menu.
    const std::string& r = ann.result;
    const std::size_t a = r.find(':'), b = r.find(':', a + 1);
    g.app->MatchJoin(r.substr(0, a), std::stoi(r.substr(a + 1, b - a - 1)), "not-a-token", false);
    ASSERT_TRUE(UntilAll([&] { return g.room() == nullptr || g.room()->disconnecting; }, 20));
    // The menu map comes back; the game runs on.
    ASSERT_TRUE(UntilAll([&] { return g.app->match.menu_map() && !g.app->match.loading; }, 30));
    EXPECT_TRUE(g.app->match.online == nullptr);
    (void)bob;
}

TEST_F(RoomPeer, ALostRoomShowsTheReconnectIndicatorAndNothingFreezes) {
    Start(Settings(2));
    User& ann = SignUp("ivy_room");
    User& bob = SignUp("jon_room");
    Matchmake({&ann, &bob});
    Game& ga = NewGame(ann);
    Game& gb = NewGame(bob);
    Join(ga, ann);
    Join(gb, bob);
    ASSERT_TRUE(UntilAll([&] { return ga.app->match.start_screen && gb.app->match.start_screen; }, 30));
    ga.app->match.Ready();
    gb.app->match.Ready();
    ASSERT_TRUE(UntilAll([&] { return Begun(ga) && Begun(gb); }, 30));
    Stop();
    ASSERT_TRUE(UntilAll([&] { return ga.app->room_view->reconnect_shown; }, 20));
    EXPECT_FALSE(ga.room()->loaded);
    EXPECT_TRUE(ga.app->room_view->scoreboard_disconnected);
    EXPECT_TRUE(ga.app->ui.overlay_active());
    // Frames keep coming while the client retries.
    const auto before = std::chrono::steady_clock::now();
    for (int i = 0; i < 120; ++i) ga.Frame();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
    EXPECT_TRUE(ga.app->room_view->reconnect_shown);

    // The server comes back on the same ports without the room, which refuses the namespace:
    // the match stays as it was, and quitting it leads back to the menu.
    const std::string service_port = url_.substr(url_.rfind(':') + 1);
    Start(R"({"service_address": "127.0.0.1", "service_port": )" + service_port + R"(, "rooms_port": )" +
          std::to_string(rooms_port_) + R"(, "password_iterations": 1000})");
    UntilAll([] { return false; }, 7);
    EXPECT_TRUE(ga.app->room_view->reconnect_shown);
    ga.app->ui.MatchQuit();
    ASSERT_TRUE(UntilAll([&] { return ga.app->match.menu_map() && !ga.app->match.loading; }, 30));
    EXPECT_EQ(ga.app->match.online, nullptr);
}

}  // namespace
}  // namespace twd
