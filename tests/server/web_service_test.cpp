/*
 * Hands HTTP requests straight to the web service, without a network, and checks the status,
 * headers and body of its replies. Every fixture test has a fresh store and service, and the
 * service reads the time from a member the test moves forward, so login windows and session ends
 * are crossed exactly and without waiting. Two tests build a second service on the same store to
 * try other settings. The last test stands apart and feeds configuration texts to the loader.
 */
#include "server/web_service.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

namespace twd {
namespace {

using Json = nlohmann::json;

// The service on a store of its own with a clock the test turns.
class WebServiceTest : public testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("tidewold-web-" + std::to_string(getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        store = OpenSqliteStore((dir / "service.sqlite3").string());
        ASSERT_TRUE(store);
        // The tests count by these values: two failed logins per name within 60 seconds, and
        // sessions of one day. The low iteration count keeps hashing quick.
        config.password_iterations = 1000;
        config.login_attempts = 2;
        config.login_window_seconds = 60;
        config.session_days = 1;
        // The clock reads the member at each call, so adding to it moves the service's time at
        // once.
        service = std::make_unique<WebService>(*store, config, [this] { return now; });
    }
    void TearDown() override {
        service.reset();
        store.reset();
        std::filesystem::remove_all(dir);
    }

    // Sends a form from one default address, so all posts of a test count toward the same address
    // limit unless it names another. An empty cookie leaves the header out altogether.
    HttpReply Post(const std::string& _path, const std::string& _form, const std::string& _cookie = {},
                   const std::string& _remote = "10.0.0.1") {
        HttpExchange request;
        request.method = "POST";
        request.path = _path;
        request.body = _form;
        request.remote = _remote;
        request.headers["content-type"] = "application/x-www-form-urlencoded";
        if (!_cookie.empty()) request.headers["cookie"] = _cookie;
        return service->Handle(request);
    }
    HttpReply Get(const std::string& _path, const std::string& _cookie = {}) {
        HttpExchange request;
        request.method = "GET";
        request.path = _path;
        request.remote = "10.0.0.1";
        if (!_cookie.empty()) request.headers["cookie"] = _cookie;
        return service->Handle(request);
    }
    // Keeps the part before the first semicolon, which is the name=value pair a browser would send
    // back; attributes such as HttpOnly are cut off. Without the header the result is empty.
    static std::string CookieOf(const HttpReply& _reply) {
        for (const auto& [name, value] : _reply.headers)
            if (name == "Set-Cookie") return value.substr(0, value.find(';'));
        return {};
    }

    std::filesystem::path dir;
    std::unique_ptr<Store> store;
    ServiceConfig config;
    std::int64_t now = 1'000'000;
    std::unique_ptr<WebService> service;
};

TEST_F(WebServiceTest, ALimitedNameMayTryAgainOnceTheWindowHasPassed) {
    // Creating the account does not use up an attempt: two wrong passwords still get 401 after it.
    ASSERT_EQ(Post("/auth-local", "username=keeper&password=right-password&create=1").status, 201);
    EXPECT_EQ(Post("/auth-local", "username=keeper&password=wrong-password").status, 401);
    EXPECT_EQ(Post("/auth-local", "username=keeper&password=wrong-password").status, 401);
    // Even the right password is turned away once the name is limited, so a reply gives no hint
    // whether the guess was good.
    EXPECT_EQ(Post("/auth-local", "username=keeper&password=right-password").status, 429);
    now += 59;
    EXPECT_EQ(Post("/auth-local", "username=keeper&password=right-password").status, 429);
    // Exactly 60 seconds after the failures the window is over. The refused tries in between did
    // not prolong it, or this one would still get 429.
    now += 1;
    EXPECT_EQ(Post("/auth-local", "username=keeper&password=right-password").status, 200);
}

TEST_F(WebServiceTest, AnAddressTryingManyNamesIsStopped) {
    // Eight names are tried once each, 2 * 4, so none reaches its own limit of two and only the
    // address adds up. A name that does not exist gets the same 401 as a wrong password.
    for (int i = 0; i < config.login_attempts * 4; ++i)
        EXPECT_EQ(Post("/auth-local", "username=name" + std::to_string(i) + "&password=some-password").status,
                  401);
    // This name has not been tried before, so the refusal can only come from the address.
    EXPECT_EQ(Post("/auth-local", "username=fresh-name&password=some-password").status, 429);
    // Another address is not held back by it.
    EXPECT_EQ(Post("/auth-local", "username=fresh-name&password=some-password", {}, "10.0.0.2").status, 401);
}

TEST_F(WebServiceTest, PasswordsAreCheckedAwayFromTheServingThreadAndAttemptsInFlightCount) {
    ASSERT_EQ(Post("/auth-local", "username=keeper&password=right-password&create=1").status, 201);
    // The slow halves wait here until the test runs them.
    std::vector<std::pair<std::function<void()>, std::function<void()>>> pending;
    // Takes the place of a worker thread: each check is split into the slow half and the half that
    // answers, and both are kept until the test calls them.
    const WebService::Offload later = [&](std::function<void()> _slow, std::function<void()> _then) {
        pending.emplace_back(std::move(_slow), std::move(_then));
    };
    std::vector<int> answers;
    HttpExchange request;
    request.method = "POST";
    request.path = "/auth-local";
    request.remote = "10.0.0.1";
    request.headers["content-type"] = "application/x-www-form-urlencoded";
    request.body = "username=keeper&password=wrong-password";
    // An attempt counts from the moment it is taken on, not when its password turns out wrong.
    // Otherwise all four would be queued, and sending requests at once would get round the limit
    // of two.
    for (int i = 0; i < 4; ++i)
        service->Serve(
            request, [&](HttpReply _reply) { answers.push_back(_reply.status); }, later);
    // Two are being checked; the others were turned away without waiting for them.
    EXPECT_EQ(pending.size(), 2u);
    EXPECT_EQ(answers, (std::vector<int>{429, 429}));
    // The slow half comes first because the second answers with its result; until then the two
    // requests have no reply.
    for (auto& [slow, then] : pending) {
        slow();
        then();
    }
    // Replies follow the order in which they were decided: requests three and four were answered
    // before one and two.
    EXPECT_EQ(answers, (std::vector<int>{429, 429, 401, 401}));
}

TEST_F(WebServiceTest, TheCookieIsMarkedSecureWhenTlsFrontsTheService) {
    // Unlike CookieOf this returns the whole header, since the attributes are what is checked.
    const auto header = [](const HttpReply& _reply) {
        for (const auto& [name, value] : _reply.headers)
            if (name == "Set-Cookie") return value;
        return std::string();
    };
    const auto plain = Post("/auth-local", "username=plain-one&password=right-password&create=1");
    EXPECT_EQ(header(plain).find("Secure"), std::string::npos);
    // The setting is changed before the second service is built; the plain reply above came from
    // the fixture's own.
    config.cookie_secure = true;
    WebService secure(*store, config, [this] { return now; });
    HttpExchange request;
    request.method = "POST";
    request.path = "/auth-local";
    request.headers["content-type"] = "application/x-www-form-urlencoded";
    request.body = "username=tls-one&password=right-password&create=1";
    const auto signed_in = secure.Handle(request);
    EXPECT_NE(header(signed_in).find("; HttpOnly; SameSite=Lax; Secure"), std::string::npos)
        << header(signed_in);
    request.body.clear();
    // This request carries no session, yet the reply still sets a cookie, and that one needs the
    // same mark.
    request.path = "/user/logout";
    EXPECT_NE(header(secure.Handle(request)).find("Secure"), std::string::npos);
}

TEST_F(WebServiceTest, ASessionLapsesAfterItsDays) {
    const auto signed_in = Post("/auth-local", "username=sleeper&password=right-password&create=1");
    const std::string cookie = CookieOf(signed_in);
    ASSERT_FALSE(cookie.empty());
    EXPECT_EQ(Get("/user/items", cookie).status, 200);
    // One day is 86400 seconds: the session holds at 86399 and has lapsed at 86400, the expiry
    // second itself being too late.
    now += 86400 - 1;
    EXPECT_EQ(Get("/user/items", cookie).status, 200);
    now += 1;
    EXPECT_EQ(Get("/user/items", cookie).status, 401);
    // The login query reports the lapse in its body, as a failure with an error of type "auth".
    const Json login = Json::parse(Get("/user/login", cookie).body);
    EXPECT_EQ(login["success"], false);
    EXPECT_EQ(login["errors"][0]["type"], "auth");
}

TEST_F(WebServiceTest, GoogleSignInIsOffWithoutClientIdsAndWaitsOutKeysItCannotFetch) {
    const std::string token = "id_token=eyJhbGciOiJSUzI1NiIsImtpZCI6ImsifQ.e30.AAAA";
    // The fixture's service was built without a verifier, so the path does not exist for it.
    EXPECT_EQ(Post("/auth-google", token).status, 404);
    int fetches = 0;
    // The key fetch is replaced by one that counts its calls and returns nothing, as when the
    // issuer cannot be reached.
    auto verifier = std::make_shared<IdTokenVerifier>(
        IdTokenRules{{"https://issuer.test"}, {"client"}},
        [&fetches]() -> std::optional<std::string> {
            ++fetches;
            return std::nullopt;
        },
        [this] { return now; });
    WebService google(
        *store, config, [this] { return now; }, verifier);
    std::vector<std::string> logged;
    google.SetLog([&](std::string_view _event, std::string_view _detail) {
        logged.push_back(std::string(_event) + " " + std::string(_detail));
    });
    HttpExchange request;
    request.method = "POST";
    request.path = "/auth-google";
    request.headers["content-type"] = "application/x-www-form-urlencoded";
    request.body = token;
    // The issuer being out of reach is not the token's fault: try again later.
    EXPECT_EQ(google.Handle(request).status, 503);
    // One request makes one fetch; a failure is not retried within it.
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(logged, std::vector<std::string>{"auth-google-refused keys-unavailable"});
    request.method = "GET";
    // With a verifier the path exists, so a wrong method gets 405 rather than 404.
    EXPECT_EQ(google.Handle(request).status, 405);
}

TEST(ServiceConfig, SettingsAreReadStrictly) {
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {R"({})", true},
        {R"({"service_port": 0, "rooms_port": 3001, "cookie_secure": true})", true},
        {R"({"store_items": [{"id": 1, "type": "castle", "name": "x", "price": 3, "promo": "sale"}]})", true},
        {R"({"google_client_ids": ["a.apps"], "google_jwks_url": "http://127.0.0.1:9/certs"})", true},
        {R"({"room_secret": "sixteen-chars-ok", "room_tick_rate": 30, "room_grace_seconds": 0})", true},
        {R"({"room_upload_limit": 1024, "room_order_rate": 5, "room_threads": 2})", true},
        {R"({"room_tick_rate": 0})", false},
        {R"({"rooms_public_address": "rooms.example:3000"})", false},
        {R"({"room_upload_limit": 10})", false},
        {R"({"room_order_rate": 1.5})", false},
        {R"({"rooms_address": "rooms.example", "room_secret": "0123456789abcdef", "mm_quick_players": 4,
             "mm_ranked_players": 3, "mm_fill_seconds": 0, "mm_ranked_widen": 0, "join_token_seconds": 30})",
         true},
        // Results and invites are split on ":".
        {R"({"rooms_address": "::1"})", false},
        {R"({"rooms_address": "rooms.example:3000"})", false},
        {R"({"rooms_address": ""})", false},
        {R"({"room_secret": "too-short"})", false},
        {R"({"mm_quick_players": 1})", false},
        {R"({"mm_ranked_players": 5})", false},
        {R"({"join_token_seconds": 0})", false},
        {R"([])", false},
        {R"({"google_jwks_url": "http://keys.example/certs"})", false},
        {R"({"google_client_ids": ["a.apps"], "google_issuers": []})", false},
        {R"({"google_client_ids": [""]})", false},
        {R"({"service_port": 70000})", false},
        {R"({"service_port": "80"})", false},
        {R"({"password_iterations": 10})", false},
        {R"({"cookie_secure": 1})", false},
        {R"({"unknown": 1})", false},
        {R"({"username_min": 9, "username_max": 8})", false},
        {R"({"store_items": [{"id": 1, "type": "castle", "name": "x", "price": -3}]})", false},
        {R"({"store_items": [{"id": 1, "type": "a", "name": "x", "price": 3}, {"id": 1, "type": "b", "name": "y", "price": 3}]})",
         false},
        {R"({"store_items": [{"id": 1, "type": "a", "name": "x", "price": 3, "colour": "red"}]})", false},
        {R"({"store_items": [{"id": 1, "type": "castle", "name": "a,b", "price": 3}]})", false},
        {R"({"store_items": [{"id": 1, "type": "castle", "name": "a-b", "price": 3}]})", false},
    };
    for (const auto& c : cases) {
        ServiceConfig config;
        // No case sets this number, so finding it afterwards shows that a refused text did not
        // write the port, even where the port was the setting at fault.
        config.service_port = 1234;
        std::string error;
        EXPECT_EQ(LoadServiceConfig(c.text, config, error), c.ok) << c.text << ": " << error;
        // A refused file leaves every setting as it was.
        if (!c.ok) {
            EXPECT_EQ(config.service_port, 1234) << c.text;
        }
    }
}

}  // namespace
}  // namespace twd
