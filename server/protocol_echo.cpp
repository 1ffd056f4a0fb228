/*
 * Runs a small echo server on one io_context, with Socket.IO and plain Engine.IO handlers on
 * separate routes of the same listener. RunProtocolEcho sets the timings, optionally loads TLS,
 * listens, prints its port and then blocks in io.run() until a signal stops it. The greeting
 * registers the echo handlers on each new Socket.IO socket.
 */
#include "server/protocol_echo.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <iostream>
#include <nlohmann/json.hpp>

#include "server/engineio_server.h"
#include "server/socketio_server.h"
#include "server/tls.h"

namespace twd {

namespace {

void LogLine(std::string_view _event, std::string_view _detail) {
    nlohmann::json line = {{"event", _event}, {"detail", _detail}};
    // The replace handler turns invalid UTF-8 into substitute characters; the default one would
    // throw from inside logging.
    std::cerr << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

class EngineEcho : public EngineIoHandler {
public:
    void OnOpen(const std::shared_ptr<EngineIoSession>&) override {}
    void OnMessage(const std::shared_ptr<EngineIoSession>& _session,
                   const EngineIoPacket& _message) override {
        _session->Send(_message);
    }
    void OnClose(const std::shared_ptr<EngineIoSession>&, std::string_view) override {}
};

void Greet(const std::shared_ptr<SocketIoSocket>& _socket) {
    using Json = SocketIo::Json;
    _socket->Emit("auth", Json::array({_socket->Auth()}));
    // A plain pointer is captured because a shared_ptr inside a handler the socket keeps would
    // make the socket own itself.
    SocketIoSocket* self = _socket.get();
    _socket->On("message",
                [self](const Json& _args, const SocketIoSocket::Ack&) { self->Emit("message-back", _args); });
    _socket->On("message-with-ack", [](const Json& _args, const SocketIoSocket::Ack& _ack) {
        // The acknowledgement can be empty, and calling an empty one would throw.
        if (_ack) _ack(_args);
    });
}

}  // namespace

int RunProtocolEcho(const ProtocolEchoOptions& _options) {
    boost::asio::io_context io(1);
    EngineIoOptions engine;
    engine.ping_interval = std::chrono::milliseconds(300);
    engine.ping_timeout = std::chrono::milliseconds(200);
    engine.max_payload = 1'000'000;
    engine.log = LogLine;
    if (!_options.tls_certificate_file.empty()) {
        std::string error;
        engine.tls = MakeServerTls(_options.tls_certificate_file, _options.tls_key_file, error);
        // A certificate that fails to load ends the run with status 1 instead of falling back to
        // plain TCP.
        if (!engine.tls) {
            LogLine("tls-failed", error);
            return 1;
        }
    }
    SocketIoOptions socket;
    socket.connect_timeout = std::chrono::milliseconds(1000);
    socket.log = LogLine;

    // The handlers first: the server, destroyed before them, may still report closes.
    SocketIoServer sio(io, socket);
    EngineEcho echo;
    EngineIoServer server(io, engine);
    sio.Of("/").OnConnection(Greet);
    sio.Of("/custom").OnConnection(Greet);
    server.Route("/socket.io/", sio);
    server.Route("/engine.io/", echo);

    std::string error;
    const bool both = _options.address == "localhost";
    if (!server.Listen(both ? "127.0.0.1" : _options.address, _options.port, &error)) {
        LogLine("listen-failed", error);
        return 1;
    }
    // The second loopback address is a convenience: a machine without IPv6 has none.
    if (both) server.Listen("::1", server.Port());

    boost::asio::signal_set signals(io, SIGINT, SIGTERM);
    // The captured locals outlive the handler's run, which happens inside io.run() below.
    signals.async_wait([&](const boost::system::error_code&, int) {
        server.Stop();
        io.stop();
    });
    // std::endl flushes, so a process reading this through a pipe sees the port at once.
    std::cout << nlohmann::json({{"event", "listening"},
                                 {"mode", "protocol-echo"},
                                 {"port", server.Port()},
                                 {"tls", engine.tls != nullptr}})
                     .dump()
              << std::endl;
    io.run();
    return 0;
}

}  // namespace twd
