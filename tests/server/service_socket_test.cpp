/*
 * Drives the service socket through a loopback WebSocket and compares the literal frames that come
 * back. The fixture opens a store on disk, registers three users of whom two are friends, and
 * starts the io_context on its own thread last. Connect writes a session to the store and goes
 * through both handshakes, so a test starts with a client whose next frame is an event. Tests then
 * send frames or call the service socket, and read the effect with Client::Next. Teardown stops
 * the network objects on the io_context's thread, joins it, and only then frees them.
 */
#include "server/service_socket.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "server/engineio_server.h"
#include "server/join_token.h"
#include "server/password.h"

namespace twd {
namespace {

namespace beast = boost::beast;
using tcp = boost::asio::ip::tcp;

// The rooms as the service sees them, recording what it asks.
class RecordingRooms : public Rooms {
public:
    std::optional<std::int64_t> Open(const RoomOpening&) override { return 1; }
    void Quit(std::int64_t _match, std::int64_t _user) override {
        // Calls arrive while the io_context's thread is running and the test reads the list from
        // its own thread, so both sides take the mutex.
        std::lock_guard lock(mutex);
        quits.emplace_back(_match, _user);
    }
    // This becomes the second colon-separated field of an invite, so it must hold no colon itself.
    std::string Address() const override { return "rooms.test"; }
    std::vector<std::pair<std::int64_t, std::int64_t>> Quits() {
        std::lock_guard lock(mutex);
        return quits;
    }

private:
    std::mutex mutex;
    std::vector<std::pair<std::int64_t, std::int64_t>> quits;
};

// The service socket on a real transport, its io_context on a thread of its own as in the
// server, and a plain WebSocket client speaking Engine.IO and Socket.IO by hand. Room
// events come from the test's thread, as they will from the rooms'.
class ServiceSocketTest : public testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("tidewold-socket-" + std::to_string(getpid()));
        // The name differs by process only, so tests run in one process share it; what an earlier
        // one left has to go first or its users would still be registered.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        store = OpenSqliteStore((dir / "service.sqlite3").string());
        ASSERT_TRUE(store);
        host = User("host");
        guest = User("guest");
        stranger = User("stranger");
        // A friendship takes two steps: the request yields an id, and the guest accepts under that
        // id. The stranger is left without one.
        const auto asked = store->RequestFriend(host, guest, now);
        ASSERT_TRUE(asked && store->AnswerFriend(asked->id, guest, true));

        EngineIoOptions engine;
        // With a ping every 200 ms, a waiting client may get a "2" between two events;
        // Client::Next answers it.
        engine.ping_interval = std::chrono::milliseconds(200);
        sio = std::make_unique<SocketIoServer>(io, SocketIoOptions{});
        // No test here changes the clock value after setup, so the io_context's thread can read it
        // without a lock.
        socket = std::make_unique<ServiceSocket>(
            io, *sio, *store, rooms, config, secret, [this] { return now; }, nullptr);
        server = std::make_unique<EngineIoServer>(io, engine);
        server->Route("/socket.io/", *sio);
        // Port 0 lets the system pick a free port; Connect asks the server which one it got.
        ASSERT_TRUE(server->Listen("127.0.0.1", 0));
        runner = std::thread([this] { io.run(); });
    }
    void TearDown() override {
        // Stopping is posted so that it runs on the thread that runs the handlers, and before the
        // work guard is released, so run() cannot return without doing it.
        boost::asio::post(io, [this] {
            socket->Stop();
            server->Stop();
        });
        // Without this run() would keep waiting for work and the join below would not return.
        work.reset();
        runner.join();
        // Objects go in reverse order of creation, since the server routes to the Socket.IO server
        // and the service socket was given both that and the store.
        server.reset();
        socket.reset();
        sio.reset();
        store.reset();
        std::filesystem::remove_all(dir);
    }

    // Gives the user a name and accepted terms as well as a login. No password is checked in these
    // tests, because Connect creates the session directly.
    std::int64_t User(const std::string& _name) {
        const auto id = store->CreateLocalUser(_name, "unused", 0, now);
        EXPECT_TRUE(id);
        EXPECT_EQ(store->SetUsername(*id, _name), Store::NameResult::Set);
        EXPECT_TRUE(store->SetTermsVersion(*id, 1));
        return *id;
    }

    // A signed-in client of `_user` on the root namespace.
    struct Client {
        boost::asio::io_context io;
        beast::websocket::stream<tcp::socket> ws{io};

        // Returns the next frame that is not an Engine.IO ping. A ping "2" is answered with the
        // pong "3" and skipped, so tests can compare frames without regard to timing. The read
        // blocks until something arrives and throws if the connection closes.
        std::string Next() {
            for (;;) {
                // A read appends to its buffer, so each frame gets a new one.
                beast::flat_buffer buffer;
                ws.read(buffer);
                std::string frame = beast::buffers_to_string(buffer.data());
                if (frame != "2") return frame;
                Send("3");
            }
        }
        void Send(const std::string& _frame) {
            ws.text(true);
            ws.write(boost::asio::buffer(_frame));
        }
    };
    // The cookie carries the token while the store gets only its SHA-256 digest. A test that wants
    // to end the session later asks for that digest through the second argument.
    std::unique_ptr<Client> Connect(std::int64_t _user, std::string* _digest = nullptr) {
        const std::string token = RandomHex(32);
        const std::string digest = Sha256Hex(token);
        EXPECT_TRUE(store->CreateSession(digest, _user, now, now + 3600, "{}"));
        if (_digest) *_digest = digest;
        auto client = std::make_unique<Client>();
        client->ws.next_layer().connect(
            tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), server->Port()));
        client->ws.set_option(
            beast::websocket::stream_base::decorator([token](beast::websocket::request_type& _r) {
                // The session cookie is second in the header, so the service has to find it by
                // name.
                _r.set(beast::http::field::cookie, "other=1; tidewold_session=" + token);
            }));
        client->ws.handshake("127.0.0.1", "/socket.io/?EIO=4&transport=websocket&gc=twd");
        // The Engine.IO open packet "0" and the reply to the namespace connect "40" are consumed
        // here; left unread, they would be taken for the first event.
        EXPECT_EQ(client->Next().substr(0, 1), "0");
        client->Send("40");
        EXPECT_EQ(client->Next().substr(0, 2), "40");
        return client;
    }

    std::filesystem::path dir;
    std::unique_ptr<Store> store;
    std::int64_t now = 1'700'000'000;
    std::int64_t host = 0, guest = 0, stranger = 0;
    const std::string secret = JoinSecretGenerate();
    ServiceConfig config;
    RecordingRooms rooms;
    boost::asio::io_context io;
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work{
        io.get_executor()};
    std::unique_ptr<SocketIoServer> sio;
    std::unique_ptr<ServiceSocket> socket;
    std::unique_ptr<EngineIoServer> server;
    std::thread runner;
};

TEST_F(ServiceSocketTest, AFriendsInviteArrivesWithATokenForTheInvitedUserOnly) {
    const auto client = Connect(guest);
    // Not friends: nothing goes out; the invite after it is the next frame.
    socket->Invite(41, stranger, guest);
    socket->Invite(42, host, guest);
    const std::string frame = client->Next();
    const std::string prefix = "42[\"inv-m\",\"host:rooms.test:42:";
    ASSERT_EQ(frame.substr(0, prefix.size()), prefix) << frame;
    // The frame ends with a quote and a bracket, hence the 2. The prefix is 31 characters, so a
    // token of n characters makes a frame of n + 33, and n + 33 - 31 - 2 gives n. The leading 42
    // is the packet type; the later one is the match id.
    const std::string token = frame.substr(prefix.size(), frame.size() - prefix.size() - 2);
    const auto claims = JoinTokenVerify(secret, token, now);
    ASSERT_TRUE(claims) << token;
    EXPECT_EQ(claims->user_id, guest);
    EXPECT_EQ(claims->match_id, 42);
    EXPECT_EQ(claims->expires, now + config.join_token_seconds);
    EXPECT_FALSE(JoinTokenVerify(secret, token, now + config.join_token_seconds + 1));
}

TEST_F(ServiceSocketTest, QuitGoesToTheRoomsAndSigningOutSendsDc) {
    std::string digest;
    const auto client = Connect(host, &digest);
    client->Send("42[\"mq\",7]");
    client->Send("42[\"mq\",\"7\"]");
    // Frames of one connection are handled in order, so once this reply is in, both "mq" frames
    // are done: the number 7 reached the rooms, the string "7" was dropped and counted.
    client->Send("42[\"online-count\"]");
    EXPECT_EQ(client->Next(), "42[\"online-count\",\"0\"]");
    EXPECT_EQ(rooms.Quits(), (std::vector<std::pair<std::int64_t, std::int64_t>>{{7, host}}));
    EXPECT_EQ(socket->Dropped(), 1u);

    const auto friend_client = Connect(guest);
    client->Send("42[\"online-count\"]");
    // The count was "0" with only the host connected, so one's own socket is left out; the guest
    // raises it to "1".
    EXPECT_EQ(client->Next(), "42[\"online-count\",\"1\"]");

    boost::asio::post(io, [this, digest] { socket->SignedOut(digest); });
    EXPECT_EQ(client->Next(), "42[\"dc\",\"signed-out\"]");
    // "41" is the Socket.IO disconnect, sent after the event that gives the reason.
    EXPECT_EQ(client->Next(), "41");
    // The other user's socket stays.
    friend_client->Send("42[\"request-count\"]");
    EXPECT_EQ(friend_client->Next(), "42[\"request-count\",\"0\"]");
}

TEST_F(ServiceSocketTest, ASessionEndedElsewhereLosesItsSocket) {
    boost::asio::post(io, [this] { socket->Start(1); });
    std::string digest;
    const auto client = Connect(guest, &digest);
    // Once a reply comes the connection is set up on the server's side too.
    client->Send("42[\"request-count\"]");
    EXPECT_EQ(client->Next(), "42[\"request-count\",\"0\"]");
    // Only the store is told that the session ended; the socket has to notice by itself.
    ASSERT_TRUE(store->DeleteSession(digest));
    EXPECT_EQ(client->Next(), "42[\"dc\",\"session-ended\"]");
    EXPECT_EQ(client->Next(), "41");
}

}  // namespace
}  // namespace twd
