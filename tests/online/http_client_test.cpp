/*
 * Tests HttpClient against a real server process, and against addresses that cannot answer.
 * Requests are only queued by Get and PostForm; their callbacks run while Settle polls, so results
 * are read after it returns. The callbacks write to local variables by reference, and these must
 * therefore outlive the polling. The server tests follow a session cookie from sign-in through the
 * jar file to sign-out.
 */
#include "online/http_client.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "support/service_process.h"

namespace twd {
namespace {

using Json = nlohmann::json;

HttpClient::Options Jar(const std::string& _file) {
    HttpClient::Options o;
    o.cookie_file = _file;
    return o;
}

// Polls like the frame loop until the client has nothing in flight.
void Settle(HttpClient& _c, double _seconds = 20) {
    // The deadline keeps a lost answer from hanging the run. Running out of time is not reported
    // here; the caller's checks on the results have to notice it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(_seconds);
    while (_c.pending() > 0 && std::chrono::steady_clock::now() < end) {
        _c.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// tidewold-server on a free loopback port with its own data folder; skipped without the
// server's path (CTest gives it, see apps/CMakeLists.txt).
class ServerPeer : public testing::Test {
protected:
    void SetUp() override {
        if (!test::ServiceProcess::Path()) GTEST_SKIP() << "TIDEWOLD_SERVER is not set";
        // The process id and test name keep runs in parallel apart. A folder left by an earlier
        // process with the same id is removed first.
        dir_ = std::filesystem::temp_directory_path() /
               ("twd-http-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::string error;
        ASSERT_TRUE(service_.Start(dir_, Json::object(), &error)) << error;
        url_ = service_.url;
    }
    void TearDown() override {
        // The server stops before its folder is deleted, so it cannot write there afterwards.
        // TearDown also runs after a skip, when no service was started.
        service_.Stop();
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
    test::ServiceProcess service_;
    std::string url_;
};

TEST_F(ServerPeer, SessionCookieOutlivesTheRunAndOnlyTheUserCanReadIt) {
    const std::string jar = (dir_ / "cookies").string();
    HttpResult config, created, login;
    {
        // The block ends this client before the next one is made, so the session can pass between
        // them only through the file.
        HttpClient c(Jar(jar));
        c.Get(url_ + "/online.json", [&](const HttpResult& _r) { config = _r; });
        // The password holds "=", "&", "+" and spaces, which would break up the form if they were
        // sent unescaped.
        c.PostForm(url_ + "/auth-local",
                   {{"username", "ada_lovelace"}, {"password", "a long secret=1&x+y"}, {"create", "1"}},
                   [&](const HttpResult& _r) { created = _r; });
        Settle(c);
        EXPECT_FALSE(c.CookieHeader("127.0.0.1").empty());
        // The cookie goes only to the host that set it.
        EXPECT_TRUE(c.CookieHeader("example.org").empty());
    }
    ASSERT_EQ(config.status, 200) << config.error;
    EXPECT_EQ(Json::parse(config.body)["version"], 0.8);
    ASSERT_EQ(created.status, 201) << created.body;
    EXPECT_TRUE(Json::parse(created.body)["success"].get<bool>()) << created.body;
    struct stat st {};
    ASSERT_EQ(::stat(jar.c_str(), &st), 0);
    // The mask drops the file type bits; 0600 lets the owner read and write and nobody else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A new run reads the jar: the session holds (the service then asks for the terms).
    HttpClient again(Jar(jar));
    again.Get(url_ + "/user/login", [&](const HttpResult& _r) { login = _r; });
    Settle(again);
    ASSERT_EQ(login.status, 200);
    const Json answer = Json::parse(login.body);
    // This has to stop the test, because indexing an empty array through a const Json is
    // undefined.
    ASSERT_FALSE(answer["errors"].empty()) << login.body;
    EXPECT_EQ(answer["errors"][0]["type"], "action-required");

    // Signing out forgets the cookie, also in the file.
    again.ClearCookies();
    again.Get(url_ + "/user/login", [&](const HttpResult& _r) { login = _r; });
    Settle(again);
    // The same request now gets "auth" instead of "action-required", which shows that the earlier
    // answer was for a signed-in user.
    EXPECT_EQ(Json::parse(login.body)["errors"][0]["type"], "auth");
    HttpClient third(Jar(jar));
    EXPECT_TRUE(third.CookieHeader("127.0.0.1").empty());
}

TEST(HttpClientOffline, ReportsWhatFailedAndCancels) {
    HttpClient c({});
    HttpResult refused;
    bool called = false;
    // Nothing normally listens on port 1, so the connection fails without any network. A failure
    // without an HTTP answer has status 0 and an error text.
    c.Get("http://127.0.0.1:1/online.json", [&](const HttpResult& _r) { refused = _r; });
    const int id = c.Get("http://127.0.0.1:1/other", [&](const HttpResult&) { called = true; });
    // Cancelled before the first poll, so the callback must not run even once.
    c.Cancel(id);
    Settle(c);
    EXPECT_EQ(refused.status, 0);
    EXPECT_FALSE(refused.error.empty());
    EXPECT_FALSE(called);
    HttpResult odd;
    // Other schemes are not fetched: a local file must not come back as a body.
    c.Get("file:///etc/passwd", [&](const HttpResult& _r) { odd = _r; });
    Settle(c);
    EXPECT_EQ(odd.status, 0);
    EXPECT_TRUE(odd.body.empty());
}

}  // namespace
}  // namespace twd
