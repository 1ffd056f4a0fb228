#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "online/engineio_packet.h"

namespace boost::asio {
class io_context;
namespace ssl {
class context;
}
}  // namespace boost::asio

namespace twd {

// What the client sent when it opened the session: its address, the query and the
// headers (names in lower case) of the first request.
struct EngineIoHandshake {
    std::string remote;
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> headers;
};

// One Engine.IO session as the layer above sees it, whichever transport carries it.
class EngineIoSession {
public:
    virtual ~EngineIoSession() = default;
    virtual const std::string& Id() const = 0;
    virtual const EngineIoHandshake& Handshake() const = 0;
    virtual std::string_view Transport() const = 0;  // "polling" or "websocket"
    virtual bool IsOpen() const = 0;
    // A message packet (text or bytes); dropped once the session is closing.
    virtual void Send(EngineIoPacket _message) = 0;
    // Delivers what was already sent, then closes.
    virtual void Close() = 0;
};

class EngineIoHandler {
public:
    virtual ~EngineIoHandler() = default;
    virtual void OnOpen(const std::shared_ptr<EngineIoSession>& _session) = 0;
    virtual void OnMessage(const std::shared_ptr<EngineIoSession>& _session,
                           const EngineIoPacket& _message) = 0;
    // Once per session, whatever ended it ("transport close", "ping timeout", "parse error", ...).
    virtual void OnClose(const std::shared_ptr<EngineIoSession>& _session, std::string_view _reason) = 0;
};

// A plain HTTP request on a path no Engine.IO route serves, and the answer to it.
struct HttpExchange {
    std::string method;
    std::string path;
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string remote;
};

struct HttpReply {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
};

// Runs on the server's thread and answers by calling `_respond` once, on that thread too,
// at once or later.
using HttpHandler =
    std::function<void(const HttpExchange& _request, std::function<void(HttpReply)> _respond)>;

struct EngineIoOptions {
    std::chrono::milliseconds ping_interval{25000};
    std::chrono::milliseconds ping_timeout{20000};
    std::chrono::milliseconds upgrade_timeout{10000};
    std::chrono::milliseconds http_idle_timeout{30000};
    // The largest HTTP body or WebSocket message a client may send.
    std::size_t max_payload = 1'000'000;
    // Output waiting for a client that does not read; past this the session is closed.
    std::size_t max_buffered = 16'000'000;
    // Refusals and closes worth a line in the log: an event name and a detail.
    std::function<void(std::string_view _event, std::string_view _detail)> log;
    // When set, every connection speaks TLS (https and wss) with these settings
    // (server/tls.h makes them); a client that does not is dropped after a log line.
    std::shared_ptr<boost::asio::ssl::context> tls;
    std::chrono::milliseconds tls_handshake_timeout{10000};
};

// Engine.IO v4 over HTTP long-polling and WebSocket, with the upgrade from one to the
// other, on one io_context. Everything it does runs on that context's thread; a server
// with several cores runs one of these per context.
class EngineIoServer {
public:
    EngineIoServer(boost::asio::io_context& _io, EngineIoOptions _options);
    ~EngineIoServer();
    EngineIoServer(const EngineIoServer&) = delete;
    EngineIoServer& operator=(const EngineIoServer&) = delete;

    // Serves sessions under a path such as "/socket.io/". The handler must outlive the server.
    void Route(std::string _path, EngineIoHandler& _handler);
    // Serves every other path; without one they are answered 404.
    void Fallback(HttpHandler _handler);
    // May be called for several addresses. Port 0 picks a free one; Port() tells which
    // the first address got.
    bool Listen(const std::string& _address, std::uint16_t _port, std::string* _error = nullptr);
    std::uint16_t Port() const;
    std::size_t SessionCount() const;
    // Stops accepting and closes every session.
    void Stop();

    struct Core;

private:
    std::shared_ptr<Core> core;
};

// A session id nobody can guess: 20 characters of URL-safe base64 from the system's
// cryptographic generator.
std::string RandomId();

// "a=1&b=x%20y" as a table; the first of repeated names wins, empty names are dropped.
std::map<std::string, std::string> ParseUrlEncoded(std::string_view _text);

}  // namespace twd
