/*
 * Checks URL parsing and percent-coding on fixed inputs, then drives OnlineSocket against a live
 * peer process and against a port that refuses. The fixture starts the peer, reads its port from
 * the peer's first output line and builds the URL each peer test connects to. Handlers only record
 * what arrived in local variables, and the polling loops run the socket until those variables show
 * the expected state. The last three tests separate losses that lead to a new attempt from those
 * that end the connection for good.
 */
#include "online/online_socket.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

namespace twd {
namespace {

using Json = OnlineSocket::Json;

TEST(OnlineSocketUrl, TakesServiceAddresses) {
    struct Case {
        const char* url;
        bool ok, tls;
        const char* host;
        const char* port;
    };
    // A missing port follows the scheme, so https and wss give 443, and a path after the port is
    // dropped. "80a" is refused as a whole, not read as 80.
    for (const Case& c :
         {Case{"http://127.0.0.1:8080", true, false, "127.0.0.1", "8080"},
          Case{"https://play.example.org", true, true, "play.example.org", "443"},
          Case{"ws://host:3000/socket.io/", true, false, "host", "3000"},
          Case{"wss://host", true, true, "host", "443"}, Case{"http://", false, false, "", ""},
          Case{"ftp://host", false, false, "", ""}, Case{"http://host:80a", false, false, "", ""},
          Case{"host:3000", false, false, "", ""}}) {
        UrlParts p;
        EXPECT_EQ(ParseServiceUrl(c.url, p), c.ok) << c.url;
        // For a refused address only the return value is checked; the contents of p are left open.
        if (!c.ok) continue;
        EXPECT_EQ(p.tls, c.tls) << c.url;
        EXPECT_EQ(p.host, c.host) << c.url;
        EXPECT_EQ(p.port, c.port) << c.url;
    }
    // The last letter is two bytes in UTF-8, C3 A9, so it becomes two escapes.
    EXPECT_EQ(UrlEncode("a b&c=d/é"), "a%20b%26c%3Dd%2F%C3%A9");
    EXPECT_EQ(UrlDecode("a%20b%26c%3Dd%2F%C3%A9"), "a b&c=d/é");
    // A form's "+" is a space; a "%" without two hex digits stays.
    EXPECT_EQ(UrlDecode("x+y%2"), "x y%2");
    EXPECT_EQ(UrlDecode("100%zz"), "100%zz");
}

// The npm socket.io server, run by node; the test is skipped without it (CTest gives the
// paths, see apps/CMakeLists.txt).
class NodePeer : public testing::Test {
protected:
    void SetUp() override {
        const char* node = std::getenv("TIDEWOLD_NODE");
        const char* peer = std::getenv("TIDEWOLD_NODE_PEER");
        if (!node || !peer) GTEST_SKIP() << "TIDEWOLD_NODE and TIDEWOLD_NODE_PEER are not set";
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            // The peer's standard output becomes the pipe, which is how its port line reaches the
            // test.
            dup2(out[1], 1);
            close(out[0]);
            execl(node, node, peer, static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit skips the exit handlers and buffered output
            // copied from the test process.
            _exit(127);
        }
        // While the parent held this write end, a peer that died early would never give end of
        // file, and fgets below would block.
        close(out[1]);
        pipe_ = fdopen(out[0], "r");
        ASSERT_TRUE(pipe_);
        char line[256] = {};
        ASSERT_TRUE(std::fgets(line, sizeof line, pipe_)) << "the peer did not start";
        // With exceptions off, bad JSON gives a discarded value that is not an object, so the next
        // assertion fails and prints the line.
        const auto j = Json::parse(line, nullptr, false);
        ASSERT_TRUE(j.is_object() && j.contains("port")) << line;
        url_ = "http://127.0.0.1:" + std::to_string(j["port"].get<int>());
    }
    void TearDown() override {
        // TearDown also runs after a skip, when pid_ is still -1, and kill(-1) would signal every
        // process the user may signal.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (pipe_) std::fclose(pipe_);
    }
    // Polls like the frame loop until the condition holds or the time is up.
    static bool PollUntil(OnlineSocket& _c, const std::function<bool()>& _done, double _seconds = 10) {
        // The steady clock keeps the limit right if the system time is changed.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(_seconds);
        while (std::chrono::steady_clock::now() < end) {
            _c.Poll();
            if (_done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    pid_t pid_ = -1;
    FILE* pipe_ = nullptr;
    std::string url_;
};

TEST_F(NodePeer, TalksBothWaysAndComesBackAfterARestart) {
    OnlineSocket::Options o;
    o.url = url_;
    o.query = {{"gc", "twd"}};
    o.cookie = "session=abc";
    o.auth = Json{{"token", "t 1"}};
    o.reconnect_min_seconds = 0.2;
    OnlineSocket c(o);
    int connects = 0, disconnects = 0;
    Json welcome, echoed, answer;
    c.On("connect", [&](const Json&) { ++connects; });
    c.On("disconnect", [&](const Json&) { ++disconnects; });
    c.On("welcome", [&](const Json& _a) { welcome = _a; });
    c.On("echo-back", [&](const Json& _a) { echoed = _a; });
    // Sent before the connection exists: it waits for the namespace.
    c.Emit("echo",
           Json::array({"twd", 42, Json{{"nested", Json::array({1, 2})}}, SocketIo::Bytes("\x01\x02")}));
    c.Connect();
    ASSERT_TRUE(PollUntil(c, [&] { return connects == 1 && !echoed.is_null(); }));
    EXPECT_FALSE(c.sid().empty());
    // The peer sends back the cookie first and the auth object second, which proves both reached
    // it.
    EXPECT_EQ(welcome[0], "session=abc");
    EXPECT_EQ(welcome[1]["token"], "t 1");
    ASSERT_EQ(echoed.size(), 4u);
    EXPECT_EQ(echoed[0], "twd");
    EXPECT_EQ(echoed[1], 42);
    EXPECT_EQ(echoed[2]["nested"][1], 2);
    ASSERT_TRUE(echoed[3].is_binary());
    EXPECT_EQ(echoed[3].get_binary().size(), 2u);
    c.EmitWithAck("ask", Json::array({20, 22}), [&](const Json& _a) { answer = _a; });
    ASSERT_TRUE(PollUntil(c, [&] { return !answer.is_null(); }));
    // 20 and 22 went out, and their sum is the first element of the acknowledgement's argument
    // array.
    EXPECT_EQ(answer[0], 42);

    // The server goes away and comes back: the client sees the loss and connects again.
    c.Emit("restart");
    ASSERT_TRUE(PollUntil(c, [&] { return disconnects == 1; }));
    // PollUntil returns right after the poll that reported the loss, so this looks at the gap
    // before the reconnection.
    EXPECT_FALSE(c.connected());
    ASSERT_TRUE(PollUntil(c, [&] { return connects == 2; }));
    EXPECT_TRUE(c.connected());

    // Kicked by the server: no reconnection.
    c.Emit("kick");
    ASSERT_TRUE(PollUntil(c, [&] { return disconnects == 2; }));
    // The condition is never true, so this polls for a full second, five times the 0.2 second
    // minimum delay, giving an unwanted reconnection time to show.
    PollUntil(
        c, [] { return false; }, 1);
    EXPECT_EQ(connects, 2);
}

TEST_F(NodePeer, ARefusalIsFinal) {
    OnlineSocket::Options o;
    o.url = url_;
    // The other peer test connects with "twd"; this value draws the refusal.
    o.query = {{"gc", "other"}};
    o.reconnect_min_seconds = 0.1;
    OnlineSocket c(o);
    int errors = 0;
    Json why;
    c.On("connect_error", [&](const Json& _a) {
        ++errors;
        why = _a;
    });
    c.Connect();
    ASSERT_TRUE(PollUntil(c, [&] { return errors == 1; }));
    EXPECT_EQ(why[0]["message"], "wrong game");
    // One second is ten times the minimum delay, so a retry would raise errors to 2.
    PollUntil(
        c, [] { return false; }, 1);
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(c.connected());
}

TEST(OnlineSocketOffline, NobodyListening) {
    // Port 1 on loopback refuses at once: the error is reported and retried.
    OnlineSocket::Options o;
    o.url = "http://127.0.0.1:1";
    o.reconnect_min_seconds = 0.05;
    OnlineSocket c(o);
    int errors = 0;
    c.On("connect_error", [&](const Json&) { ++errors; });
    c.Connect();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (errors < 2 && std::chrono::steady_clock::now() < end) {
        c.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Connect was called once, so a second error can only come from the socket's own retry.
    EXPECT_GE(errors, 2);
    c.Close();
    EXPECT_FALSE(c.connected());
}

}  // namespace
}  // namespace twd
