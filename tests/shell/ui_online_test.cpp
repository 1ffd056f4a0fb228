/*
 * Exercises the friends, profile and custom-match lobby pages through a whole App on the headless
 * platform, with taps going through the interface's own dispatch. The base fixture gives a test
 * its own data folder, an App on the menu map and a script runner. One derived fixture installs a
 * local room and hands lobby records straight to the interface; another starts a service process
 * and plays the other users through HTTP clients of their own. Network tests run frames until a
 * condition holds or a time limit passes, then compare what the page shows with what the service
 * reports to the other user.
 */
#include "shell/ui_online.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "online/http_client.h"
#include "online/match_online_room.h"
#include "online/online_service.h"
#include "platform/files.h"
#include "platform/headless/headless_platform.h"
#include "shell/app.h"
#include "shell/script_runner.h"
#include "support/service_process.h"
#include "world/map.h"
#include "world/palette.h"

namespace twd {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The game on the headless backend, as the interface tests run it.
class OnlineMenu : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep apart both tests running in parallel processes
        // and tests that follow each other in one process. Process 4242 running the first lobby
        // test would use tidewold-online-4242-OpensEmptyAndFillsFromTheRoomsRecords.
        dir = fs::temp_directory_path() / ("tidewold-online-" + std::to_string(::getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, so a run that was killed may have left a folder of the
        // same name.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The data folder is a setting of the whole process, so the old value is kept for TearDown
        // to put back.
        saved_data_dir = Files::DataDir();
        // Set before the App is built, so that what Startup reads or writes in the data folder
        // belongs to this test.
        Files::SetDataDir(dir.string());
        platform = std::make_unique<HeadlessPlatform>(Prefs((dir / "prefs.json").string()));
        // A fixed screen size makes the points worked out for taps the same on any machine.
        platform->fake_device().screen_width = 1920;
        platform->fake_device().screen_height = 1080;
        app = std::make_unique<App>(*platform);
        std::string error;
        // A failed ASSERT leaves just this function, with runner still null. Derived fixtures
        // therefore ask HasFatalFailure before they go on.
        ASSERT_TRUE(app->Startup(&error)) << error;
        app->FirstFrame();
        app->LoadMenuMap();
        // The runner asks for frames through this callback, so scripts and the C++ loops below
        // advance the game in the same way.
        runner = std::make_unique<ScriptRunner>(*app, *platform, [this] { return Frame(); });
        Run("wait-page main");
    }
    void TearDown() override {
        // The runner was built on the App and the App on the platform, so they go in that order;
        // the platform follows when the fixture itself is destroyed. The folder is deleted once
        // the App has gone.
        runner.reset();
        app.reset();
        Files::SetDataDir(saved_data_dir);
        fs::remove_all(dir);
    }
    bool Frame() {
        // When the platform refuses a frame, Update and EndFrame are skipped, so BeginFrame and
        // EndFrame stay paired.
        if (!platform->BeginFrame()) return false;
        app->Update();
        platform->EndFrame();
        return true;
    }
    void Run(const std::string& _script) {
        std::string error;
        // The ASSERT ends this helper and marks the test as failed, but the calling test carries
        // on with its next statement.
        ASSERT_EQ(runner->Run(_script, &error), 0) << error;
    }
    // Frames until the condition holds (replies take real time).
    bool Until(const std::function<bool()>& _done, double _seconds = 20) {
        // The steady clock keeps the limit right when the system time is changed during a run.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(_seconds);
        // The condition is asked before the first frame, so one that already holds costs no frame
        // and no waiting.
        while (!_done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Frame();
            // Leaves processor time for the service process and the network instead of spinning;
            // it also caps the loop at about 500 frames a second.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // A tap on a control through the interface's dispatch, as a player's.
    void Tap(Node* _node) {
        ASSERT_NE(_node, nullptr);
        // A hidden control fails here by name, rather than having the tap land on whatever lies at
        // its place.
        ASSERT_TRUE(UI::Shown(_node)) << _node->name;
        // Passes a screen point and not the node, so the dispatch itself has to find the control
        // that takes the tap.
        app->ui.OnPrimaryScreen(runner->ScreenPoint(*_node));
    }
    UIOnline& online() { return *app->ui.online_menu; }
    Node* Find(const std::string& _page, const std::string& _name) { return online().Find(_page, _name); }
    bool Shown(const std::string& _page, const std::string& _name) {
        Node* n = Find(_page, _name);
        // A control that does not exist counts as hidden, so a misspelt name also satisfies
        // EXPECT_FALSE(Shown(...)).
        return n && UI::Shown(n);
    }
    // The signed-in user as the service would have given it.
    void SignedInAs(const std::string& _name, std::int64_t _id) {
        APIUser me;
        me.username = _name;
        me.id = _id;
        app->service->client_user = me;
        // The user is recorded in two places, the service object and the prefs, and both must name
        // the same one. The pref is an int, so ids passed here have to fit in it.
        platform->prefs().SetInt("user_id", static_cast<int>(_id));
    }

    fs::path dir;
    std::string saved_data_dir;
    // Declared ahead of app and runner because members are destroyed in reverse order, which lets
    // the platform outlive both.
    std::unique_ptr<HeadlessPlatform> platform;
    std::unique_ptr<App> app;
    std::unique_ptr<ScriptRunner> runner;
};

// ---- user rows ----

TEST_F(OnlineMenu, UserRowsShowTheActionsOfTheirContext) {
    SignedInAs("host_ann", 1);
    auto room = std::make_unique<MatchOnlineRoom>();
    // The room's creator has the signed-in user's name, which is what makes the local user the
    // host.
    room->custom_creator = "host_ann";
    app->match.online = std::move(room);
    Run("frames 1");
    // One row serves all the cases in turn, so Setup also has to replace whatever the previous
    // case left behind.
    UIButtonUser& row = *online().friends_userbuttons[0];
    // The friends field is the relation as the service words it, owner says whether the local user
    // hosts the room, and first and second are the actions expected in places 0 and 1.
    struct Case {
        std::string context, friends, name;
        bool owner;
        std::string first, second;
    };
    // The same user gets different buttons by context. Bo with the relation "yes" has none under
    // squad-invite, "add" under match-invite when the local user is host, and a second "remove"
    // under match-remove, again just for the host. The host's own row lacks that second button.
    const Case cases[] = {
        {"squad-invite", "yes", "bo", true, "hide", "hide"},
        {"friend-search", "no", "bo", true, "add", "hide"},
        {"friend-search", "pending", "bo", true, "pending", "hide"},
        {"friend-search", "yes", "bo", true, "hide", "hide"},
        {"friend-requests", "pending", "bo", true, "add", "remove"},
        {"match-remove", "yes", "bo", true, "remove", "remove"},
        {"match-remove", "yes", "host_ann", true, "remove", "hide"},
        {"match-remove", "yes", "bo", false, "remove", "hide"},
        {"match-invite", "yes", "bo", true, "add", "hide"},
        {"match-invite", "yes", "bo", false, "hide", "hide"},
        // Already sitting in the lobby: nothing to invite.
        {"match-invite", "yes", "seated_cy", true, "hide", "hide"},
    };
    APIUser seated;
    seated.username = "seated_cy";
    // Seats this user in slot 2 of the lobby. The last case sets up a friends row with the same
    // name and expects no invitation there, so the rows must look at who is seated.
    online().custom_userbuttons[2]->Setup(&seated, "match-remove");
    for (const Case& c : cases) {
        // Switching the creator's name turns the local user from host to guest while the signed-in
        // user stays host_ann.
        RoomOf(app->match)->custom_creator = c.owner ? "host_ann" : "someone_else";
        APIUser u;
        u.username = c.name;
        u.friends = c.friends;
        row.Setup(&u, c.context);
        EXPECT_EQ(row.action(0), c.first) << c.context << " " << c.friends << " " << c.name << " " << c.owner;
        EXPECT_EQ(row.action(1), c.second)
            << c.context << " " << c.friends << " " << c.name << " " << c.owner;
        // White is the untinted background of a row with a user; an empty slot gets the blue tint
        // checked further down.
        EXPECT_EQ(row.node->Find("Back")->colour, (Colour{255, 255, 255, 255}));
    }
    // Empty lobby slots: only the owner may fill them.
    RoomOf(app->match)->custom_creator = "host_ann";
    // A null user stands for an empty slot. Its "add" sits in place 1, whereas a friend's row
    // under match-invite has it in place 0.
    row.Setup(nullptr, "match-invite");
    EXPECT_EQ(row.action(0), "hide");
    EXPECT_EQ(row.action(1), "add");
    EXPECT_EQ(row.node->Find("Back")->colour, (Colour{185, 218, 243, 255}));
    EXPECT_TRUE(row.username().empty());
    RoomOf(app->match)->custom_creator = "someone_else";
    row.Setup(nullptr, "match-invite");
    EXPECT_EQ(row.action(1), "hide");
}

TEST_F(OnlineMenu, ActionStatesPickTheirPicturesAndTaps) {
    UIButtonUser& row = *online().submenu_userbuttons[0];
    APIUser u;
    u.username = "bo";
    // Gives the row a user and a context first; ActionSetup then replaces the state of one action
    // place and leaves the rest of the row alone.
    row.Setup(&u, "friend-requests");
    struct Case {
        std::string action;
        std::string back, icon;
        bool tap;
    };
    // The tap flag does not simply mean that something can still be sent: "pending" and
    // "add-success" stay tappable, and a tap on a pending one explains the state. The accepted and
    // rejected results take no more taps.
    const Case cases[] = {
        {"add", "user-btn-0", "user-icon-0", true},
        {"pending", "user-btn-2", "user-icon-3", true},
        {"add-success", "user-btn-2", "user-icon-3", true},
        {"add-error", "user-btn-1", "user-icon-3", true},
        {"remove", "user-btn-1", "user-icon-1", true},
        {"friend-accepted", "user-btn-0", "user-icon-3", false},
        {"friend-rejected", "user-btn-1", "user-icon-3", false},
    };
    // A reference, so the checks read the state as it is after each ActionSetup.
    UIButtonUser::Action& a = row.actions[0];
    for (const Case& c : cases) {
        row.ActionSetup(0, c.action);
        EXPECT_TRUE(a.root->active) << c.action;
        EXPECT_EQ(a.back->sprite.name, c.back) << c.action;
        EXPECT_EQ(a.icon->sprite.name, c.icon) << c.action;
        EXPECT_EQ(a.tap, c.tap) << c.action;
        EXPECT_FALSE(a.loading->active) << c.action;
    }
    // Loading switches the spinner on and the taps off but keeps the background. The last case was
    // "friend-rejected", which is why user-btn-1 is expected to be there still.
    row.ActionSetup(0, "loading");
    EXPECT_TRUE(a.loading->active);
    EXPECT_FALSE(a.tap);
    EXPECT_EQ(a.back->sprite.name, "user-btn-1");  // unchanged
    row.ActionSetup(0, "hide");
    EXPECT_FALSE(a.root->active);
}

TEST(UIOnlineRules, FriendsOnlineFirstThenByName) {
    std::vector<APIUser> friends(4);
    const char* names[] = {"Zed", "amy", "Bob", "cat"};
    const bool online[] = {false, false, true, true};
    for (size_t i = 0; i < 4; ++i) {
        friends[i].username = names[i];
        friends[i].online = online[i];
    }
    // Bob and cat are online and come first. Then amy precedes Zed although 'Z' (90) is below 'a'
    // (97) in ASCII, which shows that the names are compared without regard to case.
    UIOnline::FriendsOrder(friends);
    std::vector<std::string> order;
    for (const APIUser& f : friends) order.push_back(f.username);
    EXPECT_EQ(order, (std::vector<std::string>{"Bob", "cat", "amy", "Zed"}));
}

TEST(UIOnlineRules, MarkTapsAskForTheNextTeamAndColour) {
    // Sprite names count teams from 1 and the result counts from 0. "team1" is team 0, so team 1
    // follows; "team4" is team 3 and wraps round to 0. A name that is no team also gives 0.
    EXPECT_EQ(UIOnline::TeamAfter("team1"), 1);
    EXPECT_EQ(UIOnline::TeamAfter("team3"), 3);
    EXPECT_EQ(UIOnline::TeamAfter("team4"), 0);
    EXPECT_EQ(UIOnline::TeamAfter("odd"), 0);
    EXPECT_EQ(UIOnline::ColourAfter(Palette::ColourOf(0)), 1);
    EXPECT_EQ(UIOnline::ColourAfter(Palette::ColourOf(1)), 2);
    EXPECT_EQ(UIOnline::ColourAfter(Palette::ColourOf(2)), 3);
    EXPECT_EQ(UIOnline::ColourAfter(Palette::ColourOf(3)), 0);
    // A colour outside the palette is answered as if it were colour 0, so a tap still moves on to
    // a valid one.
    EXPECT_EQ(UIOnline::ColourAfter(Colour{1, 2, 3, 255}), 1);
}

// ---- the lobby, as the room tells it ----

class Lobby : public OnlineMenu {
protected:
    void SetUp() override {
        OnlineMenu::SetUp();
        // An ASSERT that failed in the base SetUp returned from that function alone; going on
        // would use an App or a runner that may not be there.
        if (HasFatalFailure()) return;
        SignedInAs("host_ann", 1);
        auto room = std::make_unique<MatchOnlineRoom>();
        room->custom = true;
        room->custom_creator = "host_ann";
        app->match.online = std::move(room);
        Run("frames 1");
        // Opened after the user and the room are in place, because what the lobby offers depends
        // on whether the local user is the host.
        online().LobbyOpen();
    }
    // Takes slot numbers from 0 to kSlots - 1.
    UIButtonUser& Slot(int _i) { return *online().custom_userbuttons[static_cast<size_t>(_i)]; }
    // Sends a full set of records as the room would, bracketed by LobbyBegin and LobbyEnd:
    // host_ann with user id 1 in slot 0 and bo_guest with id 2 in slot 1. The last two numbers are
    // team and colour, counted from 0.
    void Seat() {
        online().LobbyBegin();
        online().LobbySlot(0, 1, "host_ann", 0, 0);
        online().LobbySlot(1, 2, "bo_guest", 1, 1);
        online().LobbyEnd();
    }
};

TEST_F(Lobby, OpensEmptyAndFillsFromTheRoomsRecords) {
    EXPECT_EQ(app->ui.submenu, "custom");
    // Before any record arrives, every slot is open to an invitation and has neither a team nor a
    // colour mark.
    for (int i = 0; i < UIOnline::kSlots; ++i) {
        EXPECT_EQ(Slot(i).context, "match-invite") << i;
        EXPECT_FALSE(online().custom_teams[static_cast<size_t>(i)]->active) << i;
        EXPECT_FALSE(online().custom_colours[static_cast<size_t>(i)]->active) << i;
    }
    EXPECT_EQ(Find("custom", "Map Title")->text.code, "map_select");
    Seat();
    EXPECT_EQ(Slot(0).username(), "host_ann");
    EXPECT_EQ(Slot(1).username(), "bo_guest");
    EXPECT_EQ(Slot(1).context, "match-remove");
    // The host removes others, never themself; the empty slots take invites.
    EXPECT_EQ(Slot(0).action(1), "hide");
    EXPECT_EQ(Slot(1).action(1), "remove");
    EXPECT_EQ(Slot(2).context, "match-invite");
    EXPECT_EQ(Slot(2).action(1), "add");
    // Bo's team number is 1 and the sprites count from 1, hence "team2".
    EXPECT_EQ(online().custom_teams[1]->sprite.name, "team2");
    EXPECT_EQ(online().custom_colours[1]->colour, Palette::ColourOf(1));
    // Colour and team news.
    online().LobbyColour(1, 3);
    online().LobbyTeam(1, 0);
    EXPECT_EQ(online().custom_colours[1]->colour, Palette::ColourOf(3));
    EXPECT_EQ(online().custom_teams[1]->sprite.name, "team1");
    online().LobbyConnection(1, false);
    EXPECT_EQ(Slot(1).node->FindDeep("Online")->sprite.name, "user-offline");
    // An invited player's slot shows its own team number and the colour sent.
    online().LobbyInvited(2, 2, 7);
    EXPECT_TRUE(Slot(2).getting);
    // The slot number gives the team here: slot 2 counts from 0, so its sprite is "team3".
    EXPECT_EQ(online().custom_teams[2]->sprite.name, "team3");
    EXPECT_TRUE(online().custom_colours[2]->active);
}

TEST_F(Lobby, AGuestSeesNoAddButtonsAndTheHostsNote) {
    RoomOf(app->match)->custom_creator = "bo_guest";
    SignedInAs("cy_guest", 3);
    // The creator and the user were swapped while the page was open, so the lobby has to be laid
    // out again before the checks.
    online().CustomMatchReset();
    for (int i = 0; i < UIOnline::kSlots; ++i) EXPECT_EQ(Slot(i).action(1), "hide") << i;
    EXPECT_TRUE(Shown("custom", "Host Choosing"));
    EXPECT_FALSE(Shown("custom", "mapselect-load"));
    EXPECT_FALSE(Shown("custom", "mapselect-auto"));
    // The host's choice arrives as meta.
    online().LobbyMeta("auto", "l", false, "4");
    // Map name, size and boats are taken over as sent, and the name "auto" alone is enough for the
    // title to change to the generated map's text.
    EXPECT_EQ(online().custom_map_name, "auto");
    EXPECT_EQ(online().custom_map_size, "l");
    EXPECT_FALSE(online().custom_boats);
    EXPECT_EQ(Find("custom", "Map Title")->text.code, "skirmish_generate");
    EXPECT_FALSE(Shown("custom", "Host Choosing"));
}

TEST_F(Lobby, TheHostChoosesAMapAndItsSize) {
    EXPECT_TRUE(Shown("custom", "mapselect-auto"));
    EXPECT_TRUE(Shown("custom", "mapselect-load"));
    EXPECT_FALSE(online().custom_auto_selected());
    // Choosing the automatic map also fixes the player maximum at four, held as text.
    Tap(Find("custom", "mapselect-auto"));
    EXPECT_EQ(online().custom_map_name, "auto");
    EXPECT_TRUE(online().custom_auto_selected());
    EXPECT_EQ(online().custom_player_max, "4");
    Tap(Find("custom", "mapselect-size-small"));
    EXPECT_EQ(online().custom_map_size, "s");
    Tap(Find("custom", "custom-boats"));
    // Boats start switched on, so a single tap turns them off.
    EXPECT_FALSE(online().custom_boats);
    // Takes the choice back: the name is empty again and the title returns to its prompt.
    Tap(Find("custom", "mapselect-reset"));
    EXPECT_TRUE(online().custom_map_name.empty());
    EXPECT_FALSE(online().custom_auto_selected());
    EXPECT_EQ(Find("custom", "Map Title")->text.code, "map_select");
    // One of the user's own maps: its name, its players and its size.
    Map map;
    // Width and height of 40 lead to size "l" below, and the three player entries to the maximum
    // "3". Only these fields of the map are filled in.
    map.width = map.height = 40;
    map.obj_players.resize(3);
    online().CustomMatchMap("map-02", true, &map);
    EXPECT_TRUE(Shown("custom", "Map Name"));
    EXPECT_EQ(Find("custom", "Map Name")->text.value, "map-02");
    EXPECT_EQ(online().custom_player_max, "3");
    EXPECT_EQ(online().custom_map_size, "l");
    EXPECT_FALSE(Shown("custom", "mapselect-auto"));
}

TEST_F(Lobby, TheAutomaticMapIsAFourPlayerIslandNamedForTheRoom) {
    // The parse throws on malformed text, so the document is proved to be valid JSON before its
    // fields are looked at. Size "s" stands for 20 by 20.
    const Json map = Json::parse(UIOnline::AutoMapJson("s"));
    EXPECT_EQ(map["name"], "custom-auto");
    EXPECT_EQ(map["width"], 20);
    EXPECT_EQ(map["height"], 20);
    EXPECT_TRUE(map["fog"].get<bool>());
    // A castle for each of the four players, and the players themselves (the room takes no
    // map without them).
    EXPECT_EQ(map["obj_castles"].size(), 4u);
    EXPECT_EQ(map["obj_players"].size(), 4u);
    // Indented, as the room's other map records are.
    EXPECT_NE(UIOnline::AutoMapJson("m").find("\n  "), std::string::npos);
}

TEST_F(Lobby, StartStatesShowTheStartOrTheReason) {
    // An empty state means that nothing stands in the way of starting.
    online().LobbyStartState("");
    EXPECT_TRUE(Shown("custom", "custom-play"));
    EXPECT_FALSE(Shown("custom", "Start Message"));
    for (const char* state :
         {"map_players", "map_select", "players_connection", "players_minimum", "teams_minimum"}) {
        online().LobbyStartState(state);
        EXPECT_FALSE(Shown("custom", "custom-play")) << state;
        EXPECT_TRUE(Shown("custom", "Start Message")) << state;
        // The message code is the state behind a fixed prefix: "map_select" becomes
        // "error_setup_map_select".
        EXPECT_EQ(Find("custom", "Start Message")->text.code, std::string("error_setup_") + state);
    }
    // Only the host starts.
    RoomOf(app->match)->custom_creator = "bo_guest";
    online().LobbyStartState("");
    EXPECT_FALSE(Shown("custom", "custom-play"));
}

TEST_F(Lobby, RemovingTheLocalUserSendsThemBackToTheOnlineMenu) {
    Seat();
    // Someone else is removed first: the slot becomes an empty one with its marks gone, and the
    // host stays in the lobby.
    online().LobbyRemoved(1);
    EXPECT_TRUE(Slot(1).username().empty());
    EXPECT_EQ(Slot(1).context, "match-invite");
    EXPECT_FALSE(online().custom_teams[1]->active);
    EXPECT_FALSE(online().custom_colours[1]->active);
    EXPECT_EQ(app->ui.submenu, "custom");
    // The same removal is now repeated with bo_guest as the local user, seated again in slot 1.
    // This time it has to close the lobby and tell the player.
    SignedInAs("bo_guest", 2);
    online().LobbySlot(1, 2, "bo_guest", 1, 1);
    online().LobbyRemoved(1);
    EXPECT_TRUE(app->ui.overlay_active());
    EXPECT_EQ(app->ui.Page("overlay")->Find("Text")->text.code, "confirm_match_removed");
    EXPECT_EQ(app->ui.submenu, "online");
    // The room's own event does not unload the room under it: the menu map follows.
    EXPECT_NE(RoomOf(app->match), nullptr);
    // The reset is carried out by the next frame and not inside LobbyRemoved, so one frame must
    // pass before the flag can be checked.
    Run("frames 1");
    EXPECT_TRUE(app->menu_reset);
}

TEST_F(Lobby, LeavingAsksTheHostAndLetsAGuestGo) {
    Seat();
    Run("tap Back");
    EXPECT_EQ(app->ui.overlay_tag, "confirm-custom-close");
    EXPECT_EQ(app->ui.submenu, "custom");
    // Cancelling has to leave the lobby open, with Back ready to ask once more.
    Run("tap Cancel");
    EXPECT_EQ(app->ui.submenu, "custom");
    Run("tap Back\ntap Confirm");
    EXPECT_EQ(app->ui.submenu, "online");
    EXPECT_TRUE(app->menu_reset);
    // The menu map comes back behind the online page.
    ASSERT_TRUE(Until([&] { return !app->match.loading && app->match.menu_map(); }));
    // Loading the menu map must not move the player off the page they went back to.
    EXPECT_EQ(app->ui.submenu, "online");
    // A guest leaves at once.
    auto room = std::make_unique<MatchOnlineRoom>();
    // The signed-in user is still host_ann, so a room created by bo_guest makes the local user a
    // guest.
    room->custom_creator = "bo_guest";
    app->match.online = std::move(room);
    Run("frames 1");
    app->ui.MenuSet("custom");
    EXPECT_EQ(app->ui.submenu, "custom");
    Run("tap Back");
    EXPECT_FALSE(app->ui.overlay_active());
    EXPECT_EQ(app->ui.submenu, "online");
    // A room that has closed says so.
    app->match.online.reset();
    // The page is opened with no room at all, as after a room has closed; Back then has to report
    // that instead of asking.
    app->ui.MenuSet("custom");
    Run("tap Back");
    EXPECT_EQ(app->ui.Page("overlay")->Find("Text")->text.code, "error_match_cancelled");
    EXPECT_EQ(app->ui.submenu, "online");
}

TEST_F(Lobby, EmptySlotsOpenTheFriendsToInviteAndComeBackUnreset) {
    Seat();
    // A map is chosen before leaving for the friends page, so that a lobby reset on the way back
    // would show in the last check.
    online().LobbyMeta("auto", "m", true, "4");
    Tap(Slot(2).actions[1].root);
    EXPECT_EQ(app->ui.submenu, "friends-invite");
    // Inviting reuses the friends page, without its button for adding friends.
    EXPECT_FALSE(Shown("friends", "button-friend-add"));
    APIUser friend_user;
    friend_user.username = "dee_friend";
    friend_user.id = 9;
    // The cached list is filled by hand, which lets FriendsPage draw the rows with no service
    // behind it.
    app->service->friends_list_cache = {friend_user};
    online().FriendsPage(0);
    UIButtonUser& row = *online().friends_userbuttons[0];
    EXPECT_EQ(row.context, "match-invite");
    EXPECT_EQ(row.action(0), "add");
    Tap(row.actions[0].root);
    // Back in the lobby as it was.
    EXPECT_EQ(app->ui.submenu, "custom");
    // The seated guest must still be there: coming back shows the lobby again without setting it
    // up anew.
    EXPECT_EQ(Slot(1).username(), "bo_guest");
    EXPECT_EQ(online().custom_map_name, "auto");
}

// ---- against the real service ----

// tidewold-server on free loopback ports with its own data folder; skipped without the
// server's path (CTest gives it, see apps/CMakeLists.txt).
class OnlineMenuPeer : public OnlineMenu {
protected:
    void SetUp() override {
        // Asked before the base SetUp, so a skipped test does not spend time building an App.
        if (!test::ServiceProcess::Path()) GTEST_SKIP() << "TIDEWOLD_SERVER is not set";
        OnlineMenu::SetUp();
        if (HasFatalFailure()) return;
        std::string error;
        // The service keeps its data below the test's own folder, and the base TearDown deletes
        // both together. The largest test here creates nine accounts, well within the 50 given.
        ASSERT_TRUE(
            service_.Start(dir / "service", {{"account_creations", 50}, {"friend_bonus_coins", 100}}, &error))
            << error;
        // The ports are picked at start, so the address is known only now.
        url = service_.url;
        app->service->AddressSet(url);
    }
    void TearDown() override {
        // The service must have stopped before the base TearDown removes the folder that holds its
        // data.
        service_.Stop();
        OnlineMenu::TearDown();
    }

    // One POST through a client, waited for; the reply's JSON.
    Json Post(HttpClient& _c, const std::string& _path, const HttpClient::Fields& _fields) {
        HttpResult r;
        bool done = false;
        // The callback fills r and done by reference; the loop below keeps this call, and so both
        // variables, alive while it waits.
        _c.PostForm(url + _path, _fields, [&](const HttpResult& _r) {
            r = _r;
            done = true;
        });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done && std::chrono::steady_clock::now() < end) {
            // A peer's client has no App to drive it and is polled here, while Frame keeps the
            // game running, whose own client may be the one in use.
            _c.Poll();
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(done) << _path;
        EXPECT_GE(r.status, 200) << _path << " " << r.error;
        EXPECT_LT(r.status, 300) << _path << " " << r.body;
        // Parsing with exceptions off gives a discarded value for a body that is not JSON, instead
        // of throwing.
        return Json::parse(r.body, nullptr, false);
    }
    // A new local account with its terms agreed and its user name set; its id.
    std::int64_t Account(HttpClient& _c, const std::string& _name) {
        // Creating the account also signs this client in. The two posts that follow name no
        // account by id and act for whoever the client is signed in as, so the order matters.
        Post(_c, "/auth-local", {{"username", _name}, {"password", "long enough secret"}, {"create", "1"}});
        Post(_c, "/user/terms-agree", {{"agree", "agree"}});
        const Json set = Post(_c, "/user/username-set", {{"username", _name}});
        EXPECT_TRUE(set.value("success", false)) << set.dump();
        // Gives -1 when the reply carries no user or no id.
        return set.contains("user") ? set["user"].value("id", std::int64_t{-1}) : -1;
    }
    // The game's own user, signed in through the game's HTTP client.
    void SignInGame(const std::string& _name) {
        // The account is made through the game's own client, so the session belongs to the game
        // and its later requests act for this user.
        const std::int64_t id = Account(app->service->http(), _name);
        HttpResult r;
        bool done = false;
        app->service->http().Get(url + "/user/login", [&](const HttpResult& _r) {
            r = _r;
            done = true;
        });
        // Running frames is enough to bring the reply, because the App drives this client itself.
        ASSERT_TRUE(Until([&] { return done; }));
        APIResponse login;
        ReadApi(r.body, login);
        ASSERT_TRUE(login.success) << r.body;
        // Takes the user as the service describes it, then records the id in the prefs as
        // SignedInAs does.
        app->service->client_user = login.user;
        platform->prefs().SetInt("user_id", static_cast<int>(id));
        me = id;
    }
    struct Peer {
        // A client for each peer keeps the sessions apart. Holding it by pointer also lets a Peer
        // be moved, as when the vector of peers grows, while the client stays where it is.
        std::unique_ptr<HttpClient> http = std::make_unique<HttpClient>(HttpClient::Options{});
        std::int64_t id = -1;
        std::string name;
    };
    Peer Other(const std::string& _name) {
        Peer p;
        p.name = _name;
        p.id = Account(*p.http, _name);
        return p;
    }
    // What the service says of the peer's friends and requests, by name.
    std::vector<std::string> Names(Peer& _p, const std::string& _path) {
        // The request list is paged and needs a page and a count; the friend list is asked for
        // without fields.
        const Json j = _path == "/user/friend-request-list"
                           ? Post(*_p.http, _path, {{"page", "0"}, {"count", "7"}})
                           : Post(*_p.http, _path, {});
        std::vector<std::string> out;
        for (const Json& f : j.value("friends", Json::array())) out.push_back(f.value("username", ""));
        return out;
    }
    void AcceptAll(Peer& _p) {
        // Reads the first seven requests only, which is enough here because a peer has at most one
        // waiting.
        const Json j = Post(*_p.http, "/user/friend-request-list", {{"page", "0"}, {"count", "7"}});
        for (const Json& f : j.value("friends", Json::array()))
            Post(*_p.http, "/user/friend-request-response",
                 {{"id", std::to_string(f.value("friend_id", -1))}, {"action", "accept"}});
    }
    void OpenFriends() {
        app->ui.MenuSet("friends");
        // The spinner shows while the list is being fetched; once it has gone, the rows and the
        // request count can be read.
        ASSERT_TRUE(Until([&] { return !Shown("friends", "Spinner"); }));
    }
    // Gives the names in the order shown on the current page, leaving out unused rows.
    std::vector<std::string> FriendRows() {
        std::vector<std::string> out;
        for (auto& b : online().friends_userbuttons)
            if (b->shown()) out.push_back(b->username());
        return out;
    }

    test::ServiceProcess service_;
    std::string url;
    std::int64_t me = -1;
};

TEST_F(OnlineMenuPeer, FriendsAskAcceptAndListEachOther) {
    SignInGame("ann_player");
    Peer bo = Other("bo_sailor");
    // Bo asks; the game's user sees the request on the friends page and accepts it.
    Post(*bo.http, "/user/friend-request", {{"user_id", std::to_string(me)}});
    // Opened after the request was sent, so the first fetch already counts it.
    OpenFriends();
    // A request is not yet a friendship: the list stays empty while the count of requests is 1.
    EXPECT_TRUE(FriendRows().empty());
    EXPECT_TRUE(Shown("friends", "Friends Hint"));
    EXPECT_TRUE(Shown("friends", "Friends Bonus"));
    EXPECT_EQ(online().request_count, 1);
    Tap(Find("friends", "button-friend-requests"));
    EXPECT_EQ(app->ui.submenu, "friends-requests");
    UIButtonUser& asked = *online().submenu_userbuttons[0];
    ASSERT_TRUE(Until([&] { return asked.shown(); }));
    EXPECT_EQ(asked.username(), "bo_sailor");
    EXPECT_EQ(asked.action(0), "add");
    EXPECT_EQ(asked.action(1), "remove");
    Tap(asked.actions[0].root);
    // While the answer is on its way the first button spins and the second is gone, so the request
    // cannot be answered twice.
    EXPECT_EQ(asked.action(0), "loading");
    EXPECT_EQ(asked.action(1), "hide");
    ASSERT_TRUE(Until([&] { return asked.action(0) != "loading"; }));
    EXPECT_EQ(asked.action(0), "friend-accepted");
    // Asks as bo, which proves that the service stored the friendship and the page did not merely
    // draw it.
    EXPECT_EQ(Names(bo, "/user/friend-list"), std::vector<std::string>{"ann_player"});

    // The game's user finds Cy by name and asks; Cy accepts on the service.
    Peer cy = Other("cy_navigator");
    Run("tap Back");
    EXPECT_EQ(app->ui.submenu, "online");
    OpenFriends();
    EXPECT_EQ(FriendRows(), std::vector<std::string>{"bo_sailor"});
    Tap(Find("friends", "button-friend-add"));
    EXPECT_EQ(app->ui.submenu, "friends-search");
    // Nothing is tapped before typing, so the search page must open with its field already
    // focused.
    Run("text cy_nav");
    // The beginning of a name is enough: "cy_nav" finds cy_navigator.
    Tap(Find("friends-sub", "friend-search-go"));
    UIButtonUser& found = *online().submenu_userbuttons[0];
    ASSERT_TRUE(Until([&] { return found.shown(); }));
    EXPECT_EQ(found.username(), "cy_navigator");
    EXPECT_EQ(found.action(0), "add");
    Tap(found.actions[0].root);
    ASSERT_TRUE(Until([&] { return found.action(0) != "loading"; }));
    EXPECT_EQ(found.action(0), "add-success");
    // The button says "add-success" while the user's relation is already "pending"; the two are
    // kept separately.
    EXPECT_EQ(found.user->friends, "pending");
    EXPECT_EQ(Names(cy, "/user/friend-request-list"), std::vector<std::string>{"ann_player"});
    AcceptAll(cy);
    // Back to the friends page: both, by name (neither is on the service socket).
    Run("tap Back");
    EXPECT_EQ(app->ui.submenu, "friends");
    // Waits for two rows and not for the spinner, because bo_sailor's row alone could still be
    // showing from before.
    ASSERT_TRUE(Until([&] { return FriendRows().size() == 2; }));
    EXPECT_EQ(FriendRows(), (std::vector<std::string>{"bo_sailor", "cy_navigator"}));
    EXPECT_EQ(online().friends_userbuttons[0]->context, "squad-invite");
    EXPECT_FALSE(Shown("friends", "Friends Hint"));
    EXPECT_EQ(Names(cy, "/user/friend-list"), std::vector<std::string>{"ann_player"});
}

TEST_F(OnlineMenuPeer, APendingRequestOnlyExplainsItselfAndNoRequestsShakes) {
    SignInGame("ann_player");
    Peer dee = Other("dee_pending");
    // Sent by the game's user, so the request is pending on this side and waiting for an answer on
    // dee's.
    Post(app->service->http(), "/user/friend-request", {{"user_id", std::to_string(dee.id)}});
    OpenFriends();
    // Nobody has asked: the requests button only shakes.
    Tap(Find("friends", "button-friend-requests"));
    EXPECT_EQ(app->ui.submenu, "friends");
    EXPECT_TRUE(Find("friends", "button-friend-requests")->animator.Fired("error"));
    online().FriendFind("dee_pe");
    // A second search while the first is on its way is ignored.
    EXPECT_TRUE(app->service->friend_searching);
    // If this second search were taken up, the row below would not show dee_pending.
    online().FriendFind("other");
    UIButtonUser& found = *online().submenu_userbuttons[0];
    ASSERT_TRUE(Until([&] { return !app->service->friend_searching; }));
    ASSERT_TRUE(found.shown());
    EXPECT_EQ(found.username(), "dee_pending");
    EXPECT_EQ(found.action(0), "pending");
    Tap(found.actions[0].root);
    EXPECT_EQ(app->ui.overlay_tag, "UI_Online");
    EXPECT_EQ(app->ui.Page("overlay")->Find("Text")->text.code, "request_pending");
    // An explanation has nothing to refuse, so the second button is off.
    EXPECT_FALSE(app->ui.Page("overlay")->Find("No")->active);
    EXPECT_EQ(found.action(0), "pending");
    Run("tap Confirm");
    EXPECT_FALSE(app->ui.overlay_active());
    // The profile cancels the request, asking first, and can ask again.
    Tap(found.node);
    ASSERT_TRUE(online().profile_active());
    // Kept across the whole exchange: the same button cancels and asks again, and its label tells
    // which.
    Node* change = Find("profile", "profile-friend-change");
    EXPECT_EQ(change->FindDeep("Label")->text.code, "pending");
    Tap(change);
    EXPECT_EQ(app->ui.overlay_tag, "confirm-friend-remove");
    EXPECT_EQ(app->ui.Page("overlay")->Find("Text")->text.code, "confirm_friend_request_cancel");
    Run("tap Confirm");
    // The button also has to be visible again, because Tap refuses a hidden control and the next
    // step taps it.
    ASSERT_TRUE(Until([&] { return online().profile_user->friends == "no" && UI::Shown(change); }));
    EXPECT_EQ(change->FindDeep("Label")->text.code, "button_add");
    // The search row behind the profile must follow what was done in the profile.
    EXPECT_EQ(found.action(0), "add");
    EXPECT_TRUE(Names(dee, "/user/friend-request-list").empty());
    Tap(change);
    ASSERT_TRUE(Until([&] { return online().profile_user->friends == "pending" && UI::Shown(change); }));
    EXPECT_EQ(change->FindDeep("Label")->text.code, "pending");
    // Asking from the profile leaves the row at "add-success", not "pending" as a fresh search
    // showed it.
    EXPECT_EQ(found.action(0), "add-success");
    EXPECT_EQ(Names(dee, "/user/friend-request-list"), std::vector<std::string>{"ann_player"});
    Tap(Find("profile", "profile-close"));
    // A name nobody has.
    online().FriendFind("zz_nobody");
    // Waits on the search flag, since a search with no result never brings up a row to wait for.
    ASSERT_TRUE(Until([&] { return !app->service->friend_searching; }));
    EXPECT_FALSE(found.shown());
    EXPECT_TRUE(Shown("friends-sub", "Sub Text"));
    EXPECT_EQ(Find("friends-sub", "Sub Text")->text.code, "no_players_found");
}

TEST_F(OnlineMenuPeer, SevenFriendsFillOnePageAndTheEighthOpensASecond) {
    SignInGame("ann_player");
    std::vector<Peer> peers;
    for (int i = 0; i < 8; ++i) {
        peers.push_back(Other("friend_" + std::to_string(i)));
        Post(app->service->http(), "/user/friend-request", {{"user_id", std::to_string(peers.back().id)}});
    }
    // Eight requests are out, but only friend_0 to friend_6 accept, so friend_7 does not count as
    // a friend yet.
    for (int i = 0; i < 7; ++i) AcceptAll(peers[static_cast<size_t>(i)]);
    OpenFriends();
    EXPECT_EQ(FriendRows().size(), 7u);
    EXPECT_FALSE(Shown("friends", "friends-page-next"));
    EXPECT_FALSE(Shown("friends", "friends-page-prev"));
    // Pages count from 0 and hold seven rows: seven friends end on page 0, and the eighth begins
    // page 1.
    EXPECT_EQ(online().friends_last_page(), 0);
    AcceptAll(peers[7]);
    Run("tap Back");
    // Leaving and opening the page again fetches the list, which is how the eighth friend comes to
    // be seen.
    OpenFriends();
    EXPECT_EQ(online().friends_last_page(), 1);
    EXPECT_TRUE(Shown("friends", "friends-page-next"));
    EXPECT_EQ(FriendRows().front(), "friend_0");
    Tap(Find("friends", "friends-page-next"));
    // Nobody is online, so the names alone decide the order and friend_7 is left for the second
    // page.
    EXPECT_EQ(FriendRows(), std::vector<std::string>{"friend_7"});
    EXPECT_TRUE(Shown("friends", "friends-page-prev"));
    EXPECT_FALSE(Shown("friends", "friends-page-next"));
    // The profile of a friend offers the removal, which asks first.
    Tap(online().friends_userbuttons[0]->node);
    ASSERT_TRUE(online().profile_active());
    EXPECT_EQ(Find("profile", "Profile Username")->text.value, "friend_7");
    EXPECT_EQ(Find("profile", "profile-friend-change")->FindDeep("Label")->text.code, "button_remove");
    Tap(Find("profile", "profile-friend-change"));
    EXPECT_EQ(app->ui.overlay_tag, "confirm-friend-remove");
    EXPECT_EQ(app->ui.Page("overlay")->Find("Text")->text.code, "confirm_friend_remove");
    Run("tap Confirm");
    ASSERT_TRUE(Until([&] { return online().profile_user->friends == "no"; }));
    EXPECT_EQ(Find("profile", "profile-friend-change")->FindDeep("Label")->text.code, "button_add");
    // The list shrinks to seven while its second page is open, so the last page has to fall back
    // to 0.
    ASSERT_TRUE(Until([&] { return online().friends_last_page() == 0; }));
    // The removal has to hold for both sides, so the service is asked as friend_7.
    EXPECT_TRUE(Names(peers[7], "/user/friend-list").empty());
    Tap(Find("profile", "profile-close"));
    EXPECT_FALSE(online().profile_active());
}

}  // namespace
}  // namespace twd
