#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "online/socketio_packet.h"
#include "server/engineio_server.h"

namespace twd {

class SocketIoServer;
struct SocketIoSession;

// One event encoded once, for sending the same to many sockets of a namespace (a room's
// players, say) without encoding it for each.
class SocketIoBroadcast {
public:
    SocketIoBroadcast(std::string_view _nsp, std::string_view _event,
                      const SocketIo::Json& _args = SocketIo::Json::array());

private:
    friend class SocketIoSocket;
    std::string nsp;
    SocketIo::Encoded encoded;
};

// One client joined to one namespace. Handlers run on the server's thread; a handler may
// capture the socket's own pointer, since handlers live and die with it.
class SocketIoSocket : public std::enable_shared_from_this<SocketIoSocket> {
public:
    using Json = SocketIo::Json;
    // Answers a client's ack request; empty when the client asked for none.
    using Ack = std::function<void(Json _args)>;
    using Handler = std::function<void(const Json& _args, const Ack& _ack)>;
    using AckHandler = std::function<void(const Json& _args)>;

    SocketIoSocket(std::string _id, std::string _nsp, Json _auth, std::weak_ptr<SocketIoSession> _client);

    const std::string& Id() const { return id; }
    const std::string& Namespace() const { return nsp; }
    // The payload of the client's CONNECT packet; an empty object when it sent none.
    const Json& Auth() const { return auth; }
    const EngineIoHandshake& Handshake() const;
    bool Connected() const { return connected; }

    void On(std::string _event, Handler _handler) { handlers[std::move(_event)] = std::move(_handler); }
    // Events that have no handler of their own (with the event's name first in _args).
    void OnOther(Handler _handler) { on_other = std::move(_handler); }
    void OnDisconnect(std::function<void(std::string_view _reason)> _handler) {
        on_disconnect = std::move(_handler);
    }
    // _args is the array of arguments after the event name; bytes go as attachments.
    void Emit(std::string_view _event, const Json& _args = Json::array(), AckHandler _on_ack = {});
    // The same, encoded already; a broadcast for another namespace is not sent.
    void Emit(const SocketIoBroadcast& _event);
    // Leaves this namespace; the connection stays open for the others.
    void Disconnect();

private:
    friend class SocketIoServer;
    void Send(const SocketIoPacket& _packet);
    void Dispatch(SocketIoPacket& _packet);
    void Closed(std::string_view _reason);

    std::string id;
    std::string nsp;
    Json auth;
    std::weak_ptr<SocketIoSession> client;
    bool connected = true;
    std::uint64_t next_ack = 0;
    std::map<std::string, Handler, std::less<>> handlers;
    std::unordered_map<std::uint64_t, AckHandler> acks;
    Handler on_other;
    std::function<void(std::string_view)> on_disconnect;
};

class SocketIoNamespace {
public:
    using Connection = std::function<void(const std::shared_ptr<SocketIoSocket>&)>;
    // Returns a reason to refuse the client, or nothing to let it join.
    using Guard =
        std::function<std::optional<std::string>(const SocketIo::Json& _auth, const EngineIoHandshake&)>;

    void OnConnection(Connection _handler) { on_connection = std::move(_handler); }
    void Authorize(Guard _guard) { guard = std::move(_guard); }

private:
    friend class SocketIoServer;
    Connection on_connection;
    Guard guard;
};

struct SocketIoOptions {
    // A client that joins no namespace within this time is disconnected.
    std::chrono::milliseconds connect_timeout{45000};
    SocketIo::Limits limits;
    std::function<void(std::string_view _event, std::string_view _detail)> log;
};

// Socket.IO v5 on top of Engine.IO sessions: namespaces, events by name, acks in both
// directions and binary attachments.
class SocketIoServer : public EngineIoHandler {
public:
    SocketIoServer(boost::asio::io_context& _io, SocketIoOptions _options);
    ~SocketIoServer() override;

    // Creates the namespace on first use; a client asking for any other one is refused.
    SocketIoNamespace& Of(const std::string& _name);
    // Later clients asking for the namespace are refused; those in it stay.
    void Forget(const std::string& _name) { namespaces.erase(_name); }

    void OnOpen(const std::shared_ptr<EngineIoSession>& _session) override;
    void OnMessage(const std::shared_ptr<EngineIoSession>& _session, const EngineIoPacket& _message) override;
    void OnClose(const std::shared_ptr<EngineIoSession>& _session, std::string_view _reason) override;

private:
    void OnPacket(const std::shared_ptr<SocketIoSession>& _client, SocketIoPacket& _packet);
    void Connect(const std::shared_ptr<SocketIoSession>& _client, const SocketIoPacket& _packet);
    void Log(std::string_view _event, std::string_view _detail) const {
        if (options.log) options.log(_event, _detail);
    }

    boost::asio::io_context& io;
    SocketIoOptions options;
    std::map<std::string, SocketIoNamespace> namespaces;
    std::unordered_map<const EngineIoSession*, std::shared_ptr<SocketIoSession>> clients;
};

}  // namespace twd
