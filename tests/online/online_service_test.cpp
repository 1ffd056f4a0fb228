/*
 * Tests the online client from sign-in to matchmaking by recording what it asks of the interface
 * and comparing that with what each reply should cause. The ServiceServer tests talk to a real
 * server process, others get a fixed HTTP reply, and the socket tests call the message handlers
 * directly with no connection. Requests are asynchronous: a call starts one and its callback runs
 * during a later Poll(), which Until repeats, so results are read only after such a wait. An
 * account becomes usable in a fixed order of sign-in, terms and user name, with a session check
 * between the steps.
 */
#include "online/online_service.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "online/google_signin.h"
#include "platform/prefs.h"
#include "support/fixed_reply.h"
#include "support/service_process.h"

namespace twd {
namespace {

using test::FixedReply;

using Json = nlohmann::json;

// What the service asked of the interface, in order.
struct Recorder : OnlineServiceView {
    // Keeps the tag, text, alert flag and icon of a confirmation; the two button texts are
    // dropped, so no test can depend on them.
    struct Overlay {
        std::string tag, text;
        bool alert;
        int icon;
    };
    std::vector<Overlay> overlays;
    std::vector<std::string> menus, checks, terms, usernames, username_errors, login_errors, sounds;
    std::vector<std::string> users;  // "" for a sign-out
    struct Join {
        std::string address, token;
        int id;
        bool custom;
    };
    std::vector<Join> joins;
    int username_closes = 0, alerts = 0;
    std::vector<bool> login_dialogue;
    // Holds only the latest value for a slot, unlike the lists, which keep every call.
    std::map<std::string, std::string> loadout;

    void OverlayConfirm(const std::string& _tag, const std::string& _text, const std::string&,
                        const std::string&, bool _alert, int _icon) override {
        overlays.push_back({_tag, _text, _alert, _icon});
    }
    void MenuSet(const std::string& _menu, bool _back) override {
        // A trailing "<" marks a change made with the back flag. An empty menu name with that flag
        // is therefore recorded as "<", which the duplicate-search test expects.
        menus.push_back(_menu + (_back ? "<" : ""));
    }
    void MenuCheck(const std::string& _menu) override { checks.push_back(_menu); }
    // A null user means signed out and must not be dereferenced, so it is stored as an empty name.
    void UserSetup(const APIUser* _user) override { users.push_back(_user ? _user->username : ""); }
    void LoadoutApply(const std::string& _slot, const std::string& _value) override {
        loadout[_slot] = _value;
    }
    void Sound(const std::string& _name) override { sounds.push_back(_name); }
    void MatchJoin(const std::string& _address, int _id, const std::string& _token, bool _custom) override {
        joins.push_back({_address, _token, _id, _custom});
    }
    void LoginDialogue(bool _open) override { login_dialogue.push_back(_open); }
    void LoginError(const std::string& _code) override { login_errors.push_back(_code); }
    void TermsPrompt(const std::string& _details) override { terms.push_back(_details); }
    void UsernamePrompt(const std::string& _action) override { usernames.push_back(_action); }
    void UsernameClose() override { ++username_closes; }
    void UsernameError(const std::string& _text) override { username_errors.push_back(_text); }
    void NotificationAlert() override { ++alerts; }
    std::vector<std::string> opened;
    bool OpenUrl(const std::string& _url) override {
        // Nothing is really opened. The address is kept and success reported, so the test can play
        // the browser itself.
        opened.push_back(_url);
        return true;
    }
};

// Polls like the frame loop until `_done` holds.
bool Until(OnlineService& _s, const std::function<bool()>& _done, double _seconds = 20) {
    // A steady clock keeps the limit right even if the system time is changed during the run.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(_seconds);
    // The condition is tested before the first poll, so a wait that is already satisfied returns
    // without polling. Only _s is polled here; a condition that depends on another client or an
    // HttpClient has to poll that one itself.
    while (!_done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        _s.Poll();
        // The short sleep keeps the loop from using a whole core while the server process needs
        // time to answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A service and the interface it reports to, with its own preference file.
struct Client {
    // The order of these members matters. The service is built from prefs and reports to view, so
    // it is declared last: it is constructed after both and destroyed before them.
    Prefs prefs;
    Recorder view;
    OnlineService service;
    Client(const std::string& _url, const std::filesystem::path& _prefs)
        : prefs(_prefs.string()), service(prefs, Options(_url)) {
        service.SetView(&view);
    }
    // Static because the constructor calls it in its initialiser list, before the service exists.
    static OnlineService::Options Options(const std::string& _url) {
        OnlineService::Options o;
        o.address = _url;
        return o;
    }
    // StatusCheck's answer, once it has come.
    std::optional<bool> Status(bool _prompt = true) {
        // Stays empty if no answer comes in time. An empty optional equals neither true nor false,
        // so a comparison with false cannot pass by mistake when the request merely hung.
        std::optional<bool> answer;
        service.StatusCheck(false, _prompt, [&](bool _ok) { answer = _ok; });
        Until(service, [&] { return answer.has_value(); });
        return answer;
    }
    std::optional<bool> Session(bool _prompts = true) {
        std::optional<bool> answer;
        service.SessionCheck(_prompts, [&](bool _ok) { answer = _ok; });
        Until(service, [&] { return answer.has_value(); });
        return answer;
    }
    // Signs in and walks an account through the terms and a user name.
    void Ready(const std::string& _login, const std::string& _username) {
        // The menu the service asks to check after a completed step; the tests find this name in
        // view.checks.
        service.online_menu_next = "online";
        service.LoginLocal(_login, "correct horse battery", true);
        // Progress is measured by the length of checks: one entry after the sign-in, two after
        // agreeing to the terms. This works only on a client whose recorder is still empty.
        ASSERT_TRUE(Until(service, [&] { return !view.checks.empty(); })) << "no answer to the sign-in";
        // The check answers false while a step is outstanding, and it is also what raises the
        // prompt for that step: terms here, the user name after the next wait, and true only once
        // both are done.
        ASSERT_EQ(Session(), false);
        service.TermsAgree();
        ASSERT_TRUE(Until(service, [&] { return view.checks.size() == 2; }));
        ASSERT_EQ(Session(), false);
        bool set = false;
        service.UsernameSet(_username, [&](const HttpResult&, const APIResponse&) { set = true; });
        ASSERT_TRUE(Until(service, [&] { return set; }));
        ASSERT_EQ(Session(), true);
    }
};

// tidewold-server on free loopback ports with its own data folder and extra settings;
// skipped without the server's path (CTest gives it, see apps/CMakeLists.txt).
class ServiceServer : public testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running, but TearDown still runs, so it has
        // to cope with a server that was not started and an empty folder path.
        if (!std::getenv("TIDEWOLD_SERVER")) GTEST_SKIP() << "TIDEWOLD_SERVER is not set";
        // The process id and test name give each test its own folder, so tests running in parallel
        // do not share accounts.
        dir_ = std::filesystem::temp_directory_path() /
               ("twd-service-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        // The server is stopped before its data folder is deleted, so it cannot write there
        // meanwhile.
        Stop();
        std::filesystem::remove_all(dir_);
    }
    // May be called again after Stop(). The data folder stays the same but the address is read
    // anew, so clients have to be created after the Start() they belong to. The assertion ends
    // only this helper, not the calling test.
    void Start(Json _extra = Json::object()) {
        std::string error;
        ASSERT_TRUE(service_.Start(dir_, _extra, &error)) << error;
        url_ = service_.url;
    }
    void Stop() { service_.Stop(); }
    std::unique_ptr<Client> NewClient(const std::string& _name) {
        // The name decides the preference file: two names act as two separate devices, while the
        // same name would reopen the same stored values.
        return std::make_unique<Client>(url_, dir_ / (_name + "-prefs.json"));
    }
    std::filesystem::path dir_;
    test::ServiceProcess service_;
    std::string url_;
};

TEST_F(ServiceServer, StatusOpensAtOurVersionAndSaysWhenInMaintenance) {
    Start({{"mm_ranked", 0}});
    auto c = NewClient("a");
    EXPECT_EQ(c->Status(), true);
    EXPECT_TRUE(c->service.VersionCheck());
    EXPECT_EQ(c->service.data.mm_quick, 1);
    EXPECT_EQ(c->service.data.mm_ranked, 0);
    EXPECT_TRUE(c->view.overlays.empty());
    Stop();

    // A second run in the same test, with a new client because the first one holds the address of
    // the stopped server.
    Start({{"menu_online", "0"}});
    auto m = NewClient("b");
    EXPECT_EQ(m->Status(), false);
    EXPECT_EQ(m->service.data.menu_online, "0");
    // Maintenance is no failure of the request: the interface shows its own notice.
    EXPECT_TRUE(m->view.overlays.empty());
}

TEST_F(ServiceServer, NewAccountAgreesToTermsChoosesANameAndIsSignedIn) {
    Start({{"terms_details", "Updated in May."}, {"starting_coins", 25}});
    auto c = NewClient("a");
    ASSERT_EQ(c->Status(), true);
    // Nobody has signed in here: no session to check.
    std::optional<bool> auth;
    c->service.AuthorisationCheck(true, [&](bool _ok) { auth = _ok; });
    ASSERT_TRUE(Until(c->service, [&] { return auth.has_value(); }));
    EXPECT_FALSE(*auth);

    c->service.online_menu_next = "online";
    c->service.LoginLocal("ada_login", "correct horse battery", true);
    ASSERT_TRUE(Until(c->service, [&] { return !c->view.checks.empty(); }));
    EXPECT_EQ(c->view.checks[0], "online");
    // The login is remembered as soon as the sign-in succeeds, before the terms or a user name are
    // settled.
    EXPECT_EQ(c->prefs.GetString("login_local_id"), "ada_login");

    // The service asks for the terms first, with its details.
    EXPECT_EQ(c->Session(), false);
    ASSERT_EQ(c->view.terms.size(), 1u);
    EXPECT_EQ(c->view.terms[0], "Updated in May.");
    c->service.TermsAgree();
    ASSERT_TRUE(Until(c->service, [&] { return c->view.checks.size() == 2; }));

    // Then a user name; one the service refuses stays in the dialogue with its reason.
    EXPECT_EQ(c->Session(), false);
    ASSERT_EQ(c->view.usernames, std::vector<std::string>{"set"});
    bool answered = false;
    c->service.UsernameSet("ab", [&](const HttpResult&, const APIResponse&) { answered = true; });
    ASSERT_TRUE(Until(c->service, [&] { return answered; }));
    ASSERT_EQ(c->view.username_errors.size(), 1u);
    EXPECT_FALSE(c->view.username_errors[0].empty());
    EXPECT_EQ(c->view.username_closes, 0);
    // Reset, or the wait below would end at once on the answer to the refused name.
    answered = false;
    c->service.UsernameSet("adaml", [&](const HttpResult&, const APIResponse&) { answered = true; });
    ASSERT_TRUE(Until(c->service, [&] { return answered; }));
    EXPECT_EQ(c->view.username_closes, 1);
    EXPECT_EQ(c->view.checks.back(), "online");

    // Now the session holds: the user is applied and remembered.
    auth.reset();
    c->service.AuthorisationCheck(true, [&](bool _ok) { auth = _ok; });
    ASSERT_TRUE(Until(c->service, [&] { return auth.has_value(); }));
    EXPECT_TRUE(*auth);
    ASSERT_TRUE(c->service.client_user);
    EXPECT_EQ(c->service.client_user->username, "adaml");
    EXPECT_EQ(c->view.users.back(), "adaml");
    EXPECT_GE(c->prefs.GetInt("user_id", -1), 0);
    // The coins equal the starting_coins the server was started with, so the figure came from the
    // service and not from a local default.
    EXPECT_EQ(c->service.CoinsGet(), 25);
    EXPECT_TRUE(c->service.logged_in());
    // The stored values outlive the run.
    Prefs again((dir_ / "a-prefs.json").string());
    EXPECT_EQ(again.GetInt("user_coins"), 25);
}

TEST_F(ServiceServer, RefusedSignInsSayWhyAndSignOutForgetsTheAccount) {
    Start();
    auto c = NewClient("a");
    ASSERT_NO_FATAL_FAILURE(c->Ready("bob_login", "bobby"));

    auto other = NewClient("b");
    // Both calls name an existing account. The first tries to sign in with the wrong password, the
    // second to create the account again, so they fail for different reasons. Neither may leave a
    // stored login behind.
    other->service.LoginLocal("bob_login", "a wrong password", false);
    other->service.LoginLocal("bob_login", "another password", true);
    ASSERT_TRUE(Until(other->service, [&] { return other->view.login_errors.size() == 2; }));
    // The answers may come in either order.
    std::sort(other->view.login_errors.begin(), other->view.login_errors.end());
    EXPECT_EQ(other->view.login_errors,
              (std::vector<std::string>{"error_server_local_login", "error_server_local_taken"}));
    EXPECT_TRUE(other->prefs.GetString("login_local_id").empty());
    EXPECT_EQ(other->view.login_dialogue.back(), true);

    // Planted so that the check below can prove the sign-out also clears loadout keys, not only
    // the login.
    c->prefs.SetString("loadout-castle", "sand");
    c->service.Logout(false, true);
    // The local side is cleared at once: these checks run before any poll, while logout_busy still
    // shows that the service has not answered. The overlay is looked for only after that wait.
    EXPECT_FALSE(c->service.client_user);
    EXPECT_FALSE(c->service.logged_in());
    EXPECT_FALSE(c->prefs.HasKey("login_local_id"));
    EXPECT_FALSE(c->prefs.HasKey("loadout-castle"));
    EXPECT_TRUE(c->service.logout_busy);
    ASSERT_TRUE(Until(c->service, [&] { return !c->service.logout_busy; }));
    ASSERT_FALSE(c->view.overlays.empty());
    EXPECT_EQ(c->view.overlays.back().text, "logout");
    EXPECT_TRUE(c->service.http().CookieHeader("127.0.0.1").empty());
    // Signed out here and at the service: the session check finds nobody.
    EXPECT_EQ(c->Session(), false);
}

TEST_F(ServiceServer, MatchmakingFindsAMatchAndAnEndedSearchSaysSo) {
    // Two players are enough for a quick match, so the two clients below must be paired with each
    // other.
    Start({{"mm_quick_players", 2}});
    auto a = NewClient("a");
    auto b = NewClient("b");
    ASSERT_NO_FATAL_FAILURE(a->Ready("first_login", "first"));
    ASSERT_NO_FATAL_FAILURE(b->Ready("second_login", "second"));
    a->service.Connect(false);
    // A search goes as soon as the socket exists, before it has connected.
    a->service.MMSearch("quick");
    EXPECT_EQ(a->view.menus.back(), "connecting");
    // A quick search is kind 0; the socket tests show that a ranked one is kind 1.
    EXPECT_EQ(a->service.mm_kind, 0);
    ASSERT_TRUE(Until(a->service, [&] { return a->service.matchmaking; }));
    EXPECT_EQ(a->service.mm_status, "Searching..");
    EXPECT_TRUE(a->service.connected);
    b->service.Connect(false);
    b->service.MMSearch("quick");
    // Until polls only the service it is given, so the condition polls b as well. Without that,
    // b's connection would never progress and no pair would form.
    const auto both = [&] {
        b->service.Poll();
        return !a->view.joins.empty() && !b->view.joins.empty();
    };
    ASSERT_TRUE(Until(a->service, both));
    // Both sides get the same match id but a token of their own, which tells the room who is
    // joining.
    EXPECT_EQ(a->view.joins[0].id, b->view.joins[0].id);
    EXPECT_FALSE(a->view.joins[0].custom);
    EXPECT_FALSE(a->view.joins[0].token.empty());
    EXPECT_NE(a->view.joins[0].token, b->view.joins[0].token);
    EXPECT_EQ(a->service.mm_status, "Match found!");
    EXPECT_FALSE(a->service.matchmaking);

    // A custom search opens a room at once, with this player as its host.
    a->service.MMSearch("custom");
    // Waits for the second entry because the first is still the quick match from above.
    ASSERT_TRUE(Until(a->service, [&] { return a->view.joins.size() == 2; }));
    EXPECT_TRUE(a->view.joins[1].custom);

    // The service going away mid-search ends the search with its notice.
    a->service.MMSearch("quick");
    ASSERT_TRUE(Until(a->service, [&] { return a->service.matchmaking; }));
    Stop();
    ASSERT_TRUE(Until(a->service, [&] { return !a->service.matchmaking; }));
    EXPECT_FALSE(a->service.connected);
    EXPECT_EQ(a->view.overlays.back().text, "error_mm_disconnect");
}

TEST_F(ServiceServer, TheServiceDroppingTheSocketClosesItInItsOwnHandler) {
    Start();
    auto c = NewClient("a");
    ASSERT_NO_FATAL_FAILURE(c->Ready("carol_login", "carol"));
    c->service.Connect(false);
    ASSERT_TRUE(Until(c->service, [&] { return c->service.connected; }));
    // Signing out elsewhere with this session: the service tells the socket to go ("dc").
    bool out = false;
    // Sent through the client's own HttpClient so that it carries the session cookie, but around
    // Logout(), so the client does not know it is being signed out. The socket must then close
    // because the service says so.
    c->service.http().PostForm(url_ + "/user/logout", {}, [&](const HttpResult&) { out = true; });
    ASSERT_TRUE(Until(c->service, [&] { return out && !c->service.socket_exists(); }));
    EXPECT_FALSE(c->service.connected);
}

// ---- replies the real service never sends, from a small HTTP double ----

TEST(ServiceStatus, RepliesThatCloseOnlinePlay) {
    const auto prefs = std::filesystem::temp_directory_path() / ("twd-status-" + std::to_string(::getpid()));
    struct Case {
        int status;
        std::string body;
        // The expected value is optional like Status() itself, so it can be compared directly and
        // a missing answer fails the case.
        std::optional<bool> answer;
        std::vector<std::string> overlays;  // tag/text
        std::string menu_online;            // data afterwards
    } cases[] = {
        // "{}": closed, nothing shown, the last configuration kept.
        {200, "{}", false, {}, "kept"},
        // No version: it reads as 1000, not ours.
        {200, R"({"menu_online": "1"})", false, {}, "1"},
        // A value other than "1" and "0" closes without the maintenance notice.
        {200, R"({"menu_online": "2", "version": 0.8})", false, {}, "2"},
        {200, R"({"menu_online": "1", "version": 0.8})", true, {}, "1"},
        // A failed request: the plain error, then with prompting its reason.
        {503, "busy", false, {"/error", "online-error/error_response"}, "kept"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.body);
        FixedReply server(k.status, k.body);
        // Each case gets its own reply server and client, so overlays and configuration cannot
        // carry over from the one before.
        Client c(server.url(), prefs);
        // No reply contains this value, so finding it afterwards proves that the reply did not
        // touch the stored configuration.
        c.service.data.menu_online = "kept";
        EXPECT_EQ(c.Status(), k.answer);
        std::vector<std::string> shown;
        // Joined as tag/text, so the plain error, which has no tag, appears as "/error".
        for (auto& o : c.view.overlays) shown.push_back(o.tag + "/" + o.text);
        EXPECT_EQ(shown, k.overlays);
        EXPECT_EQ(c.service.data.menu_online, k.menu_online);
    }
    std::filesystem::remove(prefs);
}

TEST(ServiceStatus, AnUnreachableServiceShowsItsOverlayAndEveryAnswerComes) {
    const auto prefs = std::filesystem::temp_directory_path() / ("twd-down-" + std::to_string(::getpid()));
    // Port 1 is expected to have no listener, so the connection is refused quickly instead of
    // running into a timeout.
    Client c("http://127.0.0.1:1", prefs);
    EXPECT_EQ(c.Status(true), false);
    // With prompting there are two overlays in order: the plain error, then the alert with the
    // reason. The call without prompting adds only the first kind, which makes three.
    ASSERT_EQ(c.view.overlays.size(), 2u);
    EXPECT_EQ(c.view.overlays[0].text, "error");
    EXPECT_EQ(c.view.overlays[1].tag, "online-error");
    EXPECT_EQ(c.view.overlays[1].text, "error_service_issue");
    EXPECT_TRUE(c.view.overlays[1].alert);
    // Without prompting only the plain error shows.
    EXPECT_EQ(c.Status(false), false);
    EXPECT_EQ(c.view.overlays.size(), 3u);
    EXPECT_EQ(c.Session(true), false);
    EXPECT_EQ(c.view.overlays.back().text, "error_service_issue");
    c.service.LoginLocal("someone", "a password!", false);
    ASSERT_TRUE(Until(c.service, [&] { return c.view.menus.size() == 1; }));
    EXPECT_EQ(c.view.menus[0], "main");
    EXPECT_EQ(c.view.overlays.back().text, "error_login_http");
    std::filesystem::remove(prefs);
}

// ---- the socket's answers, as the service sends them ----

TEST(ServiceSocket, MatchmakingResults) {
    Prefs prefs;
    Recorder view;
    // Default options and no Connect(): the searches and results below act on the object's state
    // alone.
    OnlineService s(prefs, {});
    s.SetView(&view);
    struct Case {
        std::string result;
        bool joins, custom;
        int id;
    } cases[] = {
        {"10.0.0.2:c42:tok", true, true, 42}, {"10.0.0.2:42:tok", true, false, 42},
        {"10.0.0.2:42", false, false, 0},     {"10.0.0.2:42:tok:more", false, false, 0},
        {"10.0.0.2:cx:tok", false, false, 0}, {"unavailable", false, false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.result);
        // Assigned in place rather than replaced by another object, because the service keeps the
        // pointer it got from SetView.
        view = Recorder();
        s.MMSearch("ranked");
        EXPECT_EQ(s.mm_kind, 1);
        // "ok" only confirms that the search has begun. The next result ends it, whether it names
        // a match or not.
        s.MMResult("ok");
        EXPECT_TRUE(s.matchmaking);
        s.MMResult(k.result);
        EXPECT_FALSE(s.matchmaking);
        // Fatal on purpose: the lines below index joins[0] and must not run on an empty list.
        ASSERT_EQ(view.joins.size(), k.joins ? 1u : 0u);
        if (k.joins) {
            EXPECT_EQ(view.joins[0].address, "10.0.0.2");
            EXPECT_EQ(view.joins[0].id, k.id);
            EXPECT_EQ(view.joins[0].token, "tok");
            EXPECT_EQ(view.joins[0].custom, k.custom);
            EXPECT_EQ(view.sounds, std::vector<std::string>{"match_ready"});
        } else {
            ASSERT_EQ(view.overlays.size(), 1u);
            EXPECT_EQ(view.overlays[0].tag, "online-error");
            EXPECT_EQ(view.overlays[0].text, "error_maintenance");
            EXPECT_EQ(s.mm_status, "Matchmaking error..");
        }
    }
    view = Recorder();
    s.MMResult("dup");
    EXPECT_EQ(view.overlays[0].text, "error_mm_duplicate");
    EXPECT_EQ(view.menus, std::vector<std::string>{"<"});
    // Cancelling before the service's "ok" sends nothing and shows nothing.
    view = Recorder();
    s.MMSearch("quick");
    // No "ok" has arrived, so the search does not count as running yet and there is nothing to
    // call off.
    s.MMCancel(false);
    EXPECT_TRUE(view.overlays.empty());
}

TEST(ServiceSocket, SearchProgressText) {
    // Whole seconds from 60 up become minutes and two-digit seconds: 65 is one minute and 5, shown
    // as "1:05". Smaller numbers, words and empty text pass through unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"0", "0"},     {"59", "59"},     {"60", "1:00"},         {"65", "1:05"},
        {"75", "1:15"}, {"600", "10:00"}, {"waiting", "waiting"}, {"", ""}};
    for (auto [data, shown] : cases) EXPECT_EQ(OnlineService::MetaText(data), shown) << data;
}

TEST(ServiceSocket, CountersInvitesAndNotices) {
    // The badge has room for one digit, so values are held within 0 to 9: 12 becomes 9 and -3
    // becomes 0. Text that is not a number counts as 0.
    const std::pair<const char*, int> counts[] = {{"0", 0},  {"4", 4}, {"9", 9}, {"12", 9},
                                                  {"-3", 0}, {"x", 0}, {"", 0}};
    for (auto [text, digit] : counts) EXPECT_EQ(OnlineService::CounterDigit(text), digit) << text;

    Prefs prefs;
    Recorder view;
    OnlineService s(prefs, {});
    s.SetView(&view);
    // Six invites against a limit of five: the oldest, host1, is dropped and the rest keep their
    // order. The type is stored in front of the text, which gives "match:host2:..." as the first
    // entry.
    for (int i = 1; i <= 6; ++i)
        s.InviteReceived("match", "host" + std::to_string(i) + ":10.0.0.2:" + std::to_string(i) + ":t");
    ASSERT_EQ(s.invites.size(), 5u);
    EXPECT_EQ(s.invites.front(), "match:host2:10.0.0.2:2:t");
    EXPECT_EQ(s.invites.back(), "match:host6:10.0.0.2:6:t");
    const InviteEntry e = InviteEntry::Parse(s.invites.back());
    EXPECT_EQ(e.type, "match");
    EXPECT_EQ(e.username, "host6");
    EXPECT_EQ(e.address, "10.0.0.2");
    EXPECT_EQ(e.match_id, 6);
    EXPECT_EQ(e.token, "t");
    // Accepting always opens a custom match.
    s.InviteAccept(s.invites.back());
    ASSERT_EQ(view.joins.size(), 1u);
    EXPECT_TRUE(view.joins[0].custom);
    EXPECT_EQ(view.joins[0].id, 6);
    EXPECT_EQ(view.menus.back(), "connecting");

    std::vector<std::string> counter;
    for (int i = 0; i < 11; ++i) {
        // Read before each addition, so the first reading is the initial "0" and the eleventh,
        // after ten additions, stays at "9". Only this text is capped; the notification list
        // itself grows to 11.
        counter.push_back(s.notification_counter);
        s.NotificationAdd("friend-request", "ann", 7);
    }
    EXPECT_EQ(counter, (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "9"}));
    EXPECT_EQ(s.notifications.size(), 11u);
    EXPECT_EQ(s.notifications[0].user_id, 7);
}

TEST(ServiceStatus, VersionReadFromTheReplyMatchesOurs) {
    OnlineServiceData d;
    // The version goes through the real JSON reader first, so the check covers the number as it is
    // parsed and not a constant set in code.
    ASSERT_TRUE(ReadApi(R"({"version": 0.8})", d));
    Prefs prefs;
    OnlineService s(prefs, {});
    s.data = d;
    EXPECT_TRUE(s.VersionCheck());
    // A higher version is refused like a missing one: the test is for a match, not for a minimum.
    s.data.version = 0.9;
    EXPECT_FALSE(s.VersionCheck());
}

// ---- Google sign-in through the browser, against an issuer the test plays ----

std::string B64Url(const std::string& _bytes) {
    std::string out;
    // The URL form of base64, with "-" and "_" at the end of the alphabet and no "=" padding, as
    // the parts of a signed token require.
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    size_t i = 0;
    // Three bytes become four characters of six bits each: "Ada" is 0x416461, which splits into
    // 16, 22, 17 and 33 and gives "QWRh". Writing the bound as i + 2 < size avoids the unsigned
    // wrap that size - 2 would have for short input.
    for (; i + 2 < _bytes.size(); i += 3) {
        // The casts matter because char may be signed; a byte above 127 would otherwise set the
        // upper bits of v and index outside the table.
        const unsigned v = (static_cast<unsigned char>(_bytes[i]) << 16) |
                           (static_cast<unsigned char>(_bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(_bytes[i + 2]);
        out += {k[v >> 18], k[(v >> 12) & 63], k[(v >> 6) & 63], k[v & 63]};
    }
    // One or two bytes may be left over, giving two or three characters. A lone "A" gives 16 and
    // 16, so "QQ". With nothing left, neither branch runs.
    if (i + 1 == _bytes.size()) {
        const unsigned v = static_cast<unsigned char>(_bytes[i]) << 16;
        out += {k[v >> 18], k[(v >> 12) & 63]};
    } else if (i + 2 == _bytes.size()) {
        const unsigned v =
            (static_cast<unsigned char>(_bytes[i]) << 16) | (static_cast<unsigned char>(_bytes[i + 1]) << 8);
        out += {k[v >> 18], k[(v >> 12) & 63], k[(v >> 6) & 63]};
    }
    return out;
}

// An RSA key that signs ID tokens, and its key set.
struct Issuer {
    // A fresh key for each issuer, owned here and released in the destructor.
    EVP_PKEY* key = EVP_RSA_gen(2048);
    ~Issuer() { EVP_PKEY_free(key); }
    std::string Param(const char* _name) const {
        // Starts as null so that OpenSSL allocates the number itself, which is why it is freed
        // below. The bytes come out big-endian without leading zeros, the form a published key
        // uses.
        BIGNUM* bn = nullptr;
        EVP_PKEY_get_bn_param(key, _name, &bn);
        std::string bytes(static_cast<size_t>(BN_num_bytes(bn)), '\0');
        BN_bn2bin(bn, reinterpret_cast<unsigned char*>(bytes.data()));
        BN_free(bn);
        return B64Url(bytes);
    }
    std::string Keys() const {
        // The "kid" has to equal the one in the header that Token() writes, since that is how a
        // verifier picks the key.
        return Json{{"keys",
                     {{{"kty", "RSA"},
                       {"kid", "k1"},
                       {"alg", "RS256"},
                       {"use", "sig"},
                       {"n", Param(OSSL_PKEY_PARAM_RSA_N)},
                       {"e", Param(OSSL_PKEY_PARAM_RSA_E)}}}}}
            .dump();
    }
    std::string Token(const Json& _claims) const {
        // The signature covers exactly this text, the encoded header and claims with the dot
        // between them, so it must be built once and reused unchanged in the result.
        const std::string input = B64Url(Json{{"alg", "RS256"}, {"kid", "k1"}, {"typ", "JWT"}}.dump()) + "." +
                                  B64Url(_claims.dump());
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        size_t length = 0;
        EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key);
        // The first call has no buffer and only reports the size needed. The second writes the
        // signature and sets the real length, to which the string is then cut.
        EVP_DigestSign(ctx, nullptr, &length, reinterpret_cast<const unsigned char*>(input.data()),
                       input.size());
        std::string signature(length, '\0');
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(input.data()), input.size());
        EVP_MD_CTX_free(ctx);
        signature.resize(length);
        return input + "." + B64Url(signature);
    }
};

TEST_F(ServiceServer, GoogleSignInComesBackThroughTheBrowserWithItsVerifier) {
    Issuer issuer;
    const long now = static_cast<long>(std::time(nullptr));
    // The issuer and audience must equal the settings given to Start() below. The issue time lies
    // 5 seconds back so that a small difference in clocks does not put it in the future.
    const std::string id_token = issuer.Token({{"iss", "https://issuer.test"},
                                               {"aud", "game-client"},
                                               {"sub", "1101694844"},
                                               {"given_name", "Ada"},
                                               {"iat", now - 5},
                                               {"exp", now + 3600}});
    // Both reply servers exist before Start() because their addresses go into the server's and the
    // client's configuration.
    FixedReply keys(200, issuer.Keys());
    FixedReply token_endpoint(200, Json{{"id_token", id_token}, {"token_type", "Bearer"}}.dump());
    Start({{"google_client_ids", {"game-client"}},
           {"google_issuers", {"https://issuer.test"}},
           {"google_jwks_url", keys.url() + "/keys"}});
    auto c = NewClient("a");
    c->service.GoogleClientSet("game-client", "", "https://consent.test/auth",
                               token_endpoint.url() + "/token");
    ASSERT_TRUE(c->service.google_available());
    c->service.online_menu_next = "online";
    c->service.LoginPrompt("google");
    ASSERT_EQ(c->view.opened.size(), 1u);
    const std::string page = c->view.opened[0];
    EXPECT_EQ(page.rfind("https://consent.test/auth?", 0), 0u) << page;
    EXPECT_EQ(GoogleSignIn::QueryValue(page, "client_id"), "game-client");
    EXPECT_EQ(GoogleSignIn::QueryValue(page, "code_challenge_method"), "S256");
    EXPECT_EQ(GoogleSignIn::QueryValue(page, "response_type"), "code");
    const std::string redirect = GoogleSignIn::QueryValue(page, "redirect_uri");
    const std::string state = GoogleSignIn::QueryValue(page, "state");
    // The redirect leads back to a listener on this machine. Its port is known only from the page
    // address, so the test takes the redirect from there.
    ASSERT_EQ(redirect.rfind("http://127.0.0.1:", 0), 0u) << redirect;
    ASSERT_GE(state.size(), 32u);

    // The browser comes back: first someone else's redirect, which is refused.
    HttpClient browser({});
    HttpResult wrong, right;
    browser.Get(redirect + "/?code=stolen&state=not-ours", [&](const HttpResult& _r) { wrong = _r; });
    // Two parties have to make progress: Until polls the service, which answers the redirect, and
    // the condition polls the browser, which sends it.
    ASSERT_TRUE(Until(c->service, [&] {
        browser.Poll();
        return wrong.status != 0 || !wrong.error.empty();
    }));
    EXPECT_EQ(wrong.status, 400);
    // The refused redirect must not have ended the sign-in, so the same listener still has to
    // accept the right state.
    browser.Get(redirect + "/?code=the-code&state=" + state, [&](const HttpResult& _r) { right = _r; });
    ASSERT_TRUE(Until(c->service, [&] {
        browser.Poll();
        // The page for the browser and the end of the sign-in are separate events, so the wait
        // needs both.
        return right.status != 0 && !c->view.checks.empty();
    }));
    EXPECT_EQ(right.status, 200);
    EXPECT_EQ(c->view.checks[0], "online");
    // The stored id is the token's "sub" claim, not its audience or name.
    EXPECT_EQ(c->prefs.GetString("login_google_id"), "1101694844");

    // The code was redeemed once, with the verifier of the challenge the browser was shown.
    const auto asked = token_endpoint.requests();
    // Exactly one request: the redirect with the wrong state did not lead to a redemption.
    ASSERT_EQ(asked.size(), 1u);
    // The form body starts 4 characters after the start of the blank line that ends the headers.
    // The "?" is put in front so that QueryValue can read it like an address.
    const std::string body = "?" + asked[0].substr(asked[0].find("\r\n\r\n") + 4);
    EXPECT_EQ(GoogleSignIn::QueryValue(body, "code"), "the-code");
    EXPECT_EQ(GoogleSignIn::QueryValue(body, "grant_type"), "authorization_code");
    EXPECT_EQ(GoogleSignIn::QueryValue(body, "redirect_uri"), redirect);
    EXPECT_EQ(GoogleSignIn::Challenge(GoogleSignIn::QueryValue(body, "code_verifier")),
              GoogleSignIn::QueryValue(page, "code_challenge"));
    // The service's session holds: a new account is asked for the terms.
    EXPECT_EQ(c->Session(), false);
    EXPECT_EQ(c->view.terms.size(), 1u);
}

TEST(GoogleSignInFlow, ChallengeAndRandomText) {
    // The example verifier and challenge of the PKCE description (RFC 7636, appendix B).
    EXPECT_EQ(GoogleSignIn::Challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    const std::string a = GoogleSignIn::RandomText(64), b = GoogleSignIn::RandomText(64);
    EXPECT_EQ(a.size(), 64u);
    EXPECT_NE(a, b);
    // These are the characters a PKCE verifier may contain, so the random text can be used as one
    // without escaping.
    EXPECT_EQ(a.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~"),
              std::string::npos);
    // "%2B" decodes to a plus sign while a bare "+" means a space, so the two must not be mixed
    // up. The final "b" has no "=" and must not disturb the search.
    EXPECT_EQ(GoogleSignIn::QueryValue("/?a=1&code=x%2By+z&b", "code"), "x+y z");
    // A missing key gives an empty string and no error.
    EXPECT_EQ(GoogleSignIn::QueryValue("/?a=1", "code"), "");
}

}  // namespace
}  // namespace twd
