#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "online/socketio_packet.h"

namespace twd {

// A Socket.IO client on one namespace, over the Engine.IO WebSocket transport (plain or
// TLS). Nothing blocks: the network runs only inside `Poll`, which the frame loop calls,
// so every handler runs on the caller's thread. Emits made while disconnected wait and go
// once the namespace is connected; a lost connection is retried with a growing delay.
class SocketIoClient {
public:
    using Json = SocketIoPacket::Json;
    // An event's arguments, as an array.
    using Handler = std::function<void(const Json& _args)>;

    struct Options {
        // "http://host:port", "https://host:port" (or ws://, wss://).
        std::string url;
        std::string path = "/socket.io/";
        std::string nsp = "/";
        // Extra query parameters of the handshake.
        std::vector<std::pair<std::string, std::string>> query;
        // Sent as the handshake's Cookie header.
        std::string cookie;
        // The namespace connect's auth payload; null for none.
        Json auth;
        bool reconnect = true;
        double reconnect_min_seconds = 1;
        double reconnect_max_seconds = 5;
        // TLS: an extra certificate authority file (the system's are always trusted).
        std::string ca_file;
    };

    explicit SocketIoClient(Options _options);
    ~SocketIoClient();
    SocketIoClient(const SocketIoClient&) = delete;
    SocketIoClient& operator=(const SocketIoClient&) = delete;

    // Handlers by event name. Besides the server's events: "connect" (no arguments),
    // "disconnect" (the reason), "connect_error" (the server's refusal or the network error).
    void On(std::string _event, Handler _handler);
    void Connect();
    // Closes for good: no reconnection until the next `Connect`.
    void Close();
    void Emit(std::string_view _event, Json _args = Json::array());
    void EmitWithAck(std::string_view _event, Json _args, Handler _ack);
    // Runs what the network has ready and calls the handlers; never waits.
    void Poll();
    bool connected() const;
    // The namespace's session id while connected.
    std::string sid() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The parts of a URL the client needs; false for a URL it cannot use.
struct UrlParts {
    bool tls = false;
    std::string host;
    std::string port;
};
bool ParseServiceUrl(std::string_view _url, UrlParts& _out);
// Percent-encoding for a query value.
std::string UrlEncode(std::string_view _text);

}  // namespace twd
