// The service socket's echo-and-broadcast load on our Socket.IO stack: clients are put in
// groups of G (a four-player room by default) in the order they join; every "message" a
// client sends comes back to it as "message-back" and goes to the rest of its group as "m".
// bench/online/service_load.mjs drives it, and the same workload on the Node server.
//   bench_socket_server [--port N] [--group G]
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "server/engineio_server.h"
#include "server/socketio_server.h"

namespace {

using twd::SocketIoSocket;
using Json = twd::SocketIo::Json;

struct Group {
    std::vector<std::weak_ptr<SocketIoSocket>> members;
};

}  // namespace

int main(int argc, char** argv) {
    unsigned port = 0;
    std::size_t group_size = 4;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view arg = argv[i];
        if (arg == "--port") port = static_cast<unsigned>(std::atoi(argv[i + 1]));
        if (arg == "--group") group_size = static_cast<std::size_t>(std::max(1, std::atoi(argv[i + 1])));
    }
    boost::asio::io_context io(1);
    twd::SocketIoServer sio(io, {});
    twd::EngineIoServer server(io, {});
    std::shared_ptr<Group> filling;
    sio.Of("/").OnConnection([&](const std::shared_ptr<SocketIoSocket>& _socket) {
        if (!filling || filling->members.size() >= group_size) filling = std::make_shared<Group>();
        filling->members.push_back(_socket);
        SocketIoSocket* self = _socket.get();
        std::weak_ptr<Group> group = filling;
        _socket->On("message", [self, group](const Json& _args, const SocketIoSocket::Ack&) {
            self->Emit("message-back", _args);
            const auto members = group.lock();
            if (!members) return;
            // Encoded once for the group, as a room sends its state to its players.
            const twd::SocketIoBroadcast event("/", "m", _args);
            for (const auto& weak : members->members) {
                const auto other = weak.lock();
                if (other && other.get() != self) other->Emit(event);
            }
        });
        // The group lives as long as any of its members.
        _socket->OnDisconnect([keep = filling](std::string_view) {});
    });
    server.Route("/socket.io/", sio);
    std::string error;
    if (!server.Listen("127.0.0.1", static_cast<std::uint16_t>(port), &error)) {
        std::cerr << error << '\n';
        return 1;
    }
    boost::asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](const boost::system::error_code&, int) {
        server.Stop();
        io.stop();
    });
    std::cout << nlohmann::json({{"event", "listening"}, {"port", server.Port()}}).dump() << std::endl;
    io.run();
    return 0;
}
