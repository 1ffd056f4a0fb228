/*
 * Checks that a broadcast built once arrives as the same frames at two WebSocket clients, and that
 * one for another namespace does not arrive. The server runs on its own thread and the clients
 * block on the test's thread. Sockets are collected and written to on the server's thread alone.
 */
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <future>
#include <thread>
#include <vector>

#include "server/engineio_server.h"
#include "server/socketio_server.h"

namespace twd {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using Json = SocketIo::Json;

// A Socket.IO client by hand over a blocking WebSocket: frames in, frames out.
struct Client {
    // Reads both handshake replies, so the next frame a caller gets is an event.
    explicit Client(std::uint16_t _port) : ws(io) {
        asio::ip::tcp::socket& socket = beast::get_lowest_layer(ws);
        socket.connect({asio::ip::make_address("127.0.0.1"), _port});
        ws.handshake("127.0.0.1", "/socket.io/?EIO=4&transport=websocket");
        EXPECT_EQ(Next().substr(0, 1), "0");
        ws.text(true);
        ws.write(asio::buffer(std::string("40")));
        EXPECT_EQ(Next().substr(0, 2), "40");
    }
    std::string Next() {
        beast::flat_buffer buffer;
        ws.read(buffer);
        // This describes the message just read, so it is stored before another read replaces it.
        binary = ws.got_binary();
        return beast::buffers_to_string(buffer.data());
    }
    asio::io_context io;
    websocket::stream<asio::ip::tcp::socket> ws;
    bool binary = false;
};

TEST(SocketIoBroadcast, OneEncodingReachesEverySocketOfItsNamespaceOnly) {
    asio::io_context io(1);
    SocketIoServer sio(io, {});
    EngineIoServer server(io, {});
    std::vector<std::shared_ptr<SocketIoSocket>> joined;
    // The emitting handler below runs on the same thread as this one, so the list needs no lock.
    sio.Of("/").OnConnection(
        [&](const std::shared_ptr<SocketIoSocket>& _socket) { joined.push_back(_socket); });
    server.Route("/socket.io/", sio);
    ASSERT_TRUE(server.Listen("127.0.0.1", 0));
    std::thread serving([&io] {
        auto work = asio::make_work_guard(io);
        io.run();
    });
    {
        Client a(server.Port());
        Client b(server.Port());
        std::promise<void> sent;
        asio::post(io, [&] {
            // Another namespace's broadcast is not for these sockets.
            const SocketIoBroadcast other("/custom", "m", Json::array({0}));
            // Bytes travel apart from the JSON: "451-" means message, binary event, one
            // attachment, and the placeholder's num 0 points to the binary frame "ab" that
            // follows.
            const SocketIoBroadcast event("/", "m", Json::array({7, SocketIo::Bytes("ab")}));
            for (const auto& socket : joined) {
                // Sent first, so if it got through it would be the frame the clients read first.
                socket->Emit(other);
                socket->Emit(event);
            }
            sent.set_value();
        });
        sent.get_future().wait();
        for (Client* client : {&a, &b}) {
            EXPECT_EQ(client->Next(), R"(451-["m",7,{"_placeholder":true,"num":0}])");
            EXPECT_FALSE(client->binary);
            EXPECT_EQ(client->Next(), "ab");
            EXPECT_TRUE(client->binary);
        }
    }
    asio::post(io, [&] {
        server.Stop();
        // The work guard is still held by the serving thread, so run() ends only through this
        // call.
        io.stop();
    });
    serving.join();
}

}  // namespace
}  // namespace twd
