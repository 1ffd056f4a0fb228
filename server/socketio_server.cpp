/*
 * Carries Socket.IO namespaces over Engine.IO sessions. OnOpen makes a SocketIoSession for each
 * transport session, OnMessage feeds its decoder, and each complete packet goes through OnPacket
 * to join a namespace, leave it or reach a socket's handlers. The server owns the sessions, a
 * session owns its sockets, and a socket points back weakly, so no cycle keeps them alive. Nothing
 * here takes a lock: calls must come from the io_context's one thread.
 */
#include "server/socketio_server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

namespace twd {

using Json = SocketIo::Json;

// One Engine.IO session seen from Socket.IO: its packet decoder and its namespace sockets.
struct SocketIoSession {
    SocketIoSession(std::shared_ptr<EngineIoSession> _session, boost::asio::io_context& _io,
                    SocketIo::Limits _limits)
        : session(std::move(_session)), decoder(_limits), connect_timer(_io) {}

    // The text goes first and its attachments follow in order, since the receiver matches them to
    // the text by their position.
    void Send(const SocketIoPacket& _packet) {
        if (!session->IsOpen()) return;
        auto encoded = SocketIo::Encode(_packet);
        session->Send(EngineIoPacket::Text(EngineIoType::Message, std::move(encoded.text)));
        for (auto& bytes : encoded.attachments) session->Send(EngineIoPacket::Bytes(std::move(bytes)));
    }
    // Copies where the other overload moves, because one encoded broadcast is sent to many
    // sockets.
    void Send(const SocketIo::Encoded& _encoded) {
        if (!session->IsOpen()) return;
        session->Send(EngineIoPacket::Text(EngineIoType::Message, _encoded.text));
        for (const auto& bytes : _encoded.attachments) session->Send(EngineIoPacket::Bytes(bytes));
    }

    std::shared_ptr<EngineIoSession> session;
    // Kept for each session because a packet with attachments is spread over several messages.
    SocketIo::Decoder decoder;
    // Keyed by namespace, so a session has at most one socket in each.
    std::map<std::string, std::shared_ptr<SocketIoSocket>> sockets;
    boost::asio::steady_timer connect_timer;
};

SocketIoSocket::SocketIoSocket(std::string _id, std::string _nsp, Json _auth,
                               std::weak_ptr<SocketIoSession> _client)
    : id(std::move(_id)), nsp(std::move(_nsp)), auth(std::move(_auth)), client(std::move(_client)) {}

const EngineIoHandshake& SocketIoSocket::Handshake() const {
    // Stands in when the session is gone, since a reference must be returned. Otherwise the
    // reference points into the session and lasts no longer than it does.
    static const EngineIoHandshake none;
    const auto owner = client.lock();
    return owner ? owner->session->Handshake() : none;
}

void SocketIoSocket::Send(const SocketIoPacket& _packet) {
    if (!connected) return;
    if (const auto owner = client.lock()) owner->Send(_packet);
}

void SocketIoSocket::Emit(std::string_view _event, const Json& _args, AckHandler _on_ack) {
    SocketIoPacket packet{SocketIoType::Event, nsp, {}, SocketIo::EventPayload(_event, _args)};
    if (_on_ack) {
        packet.id = next_ack;
        // Stored before the packet is sent, so the answer always finds its handler. Numbers start
        // again at 0 after kMaxAckId.
        acks[next_ack] = std::move(_on_ack);
        next_ack = next_ack == SocketIo::kMaxAckId ? 0 : next_ack + 1;
    }
    Send(packet);
}

// Encodes once for all receivers. The class must declare nsp before encoded, because encoded is
// built from it and members are initialised in order of declaration.
SocketIoBroadcast::SocketIoBroadcast(std::string_view _nsp, std::string_view _event, const Json& _args)
    : nsp(_nsp),
      encoded(SocketIo::Encode(
          SocketIoPacket{SocketIoType::Event, nsp, {}, SocketIo::EventPayload(_event, _args)})) {}

void SocketIoSocket::Emit(const SocketIoBroadcast& _event) {
    // The encoded text already names its namespace, so a socket of another one must not send it.
    if (!connected || _event.nsp != nsp) return;
    if (const auto owner = client.lock()) owner->Send(_event.encoded);
}

void SocketIoSocket::Disconnect() {
    if (!connected) return;
    // Sent before Closed runs, because Send does nothing once connected is false.
    Send(SocketIoPacket{SocketIoType::Disconnect, nsp, {}, nullptr});
    // Erasing the session's entry may drop the last other owner, and this pointer keeps the object
    // alive until the method ends.
    auto self = shared_from_this();
    if (const auto owner = client.lock()) owner->sockets.erase(nsp);
    Closed("server namespace disconnect");
}

void SocketIoSocket::Dispatch(SocketIoPacket& _packet) {
    if (_packet.type == SocketIoType::Ack) {
        if (!_packet.id) return;
        const auto it = acks.find(*_packet.id);
        if (it == acks.end()) return;
        // Taken out and erased before the call, so a repeated ack finds nothing and the handler
        // may itself emit with a new ack.
        auto handler = std::move(it->second);
        acks.erase(it);
        handler(_packet.data);
        return;
    }
    // An event must be an array led by a string; get_ref throws on another type. The name refers
    // into the packet's data, so it must not be used after the data is moved below.
    const auto& name = _packet.data[0].get_ref<const std::string&>();
    const auto it = handlers.find(name);
    if (it == handlers.end()) {
        if (!on_other) return;
        const Handler other = on_other;
        // Gets the whole payload, name included, and an empty ack, unlike a named handler.
        other(_packet.data, {});
        return;
    }
    // The arguments are the payload after the name: moved, not copied.
    Json args = std::move(_packet.data);
    // Drops the name: ["mq",7] becomes [7].
    args.erase(args.begin());
    // Stays empty when the client asked for no answer, so a handler must test it before calling
    // it.
    Ack ack;
    if (_packet.id) {
        // A client's ack request is answered once at most.
        ack = [weak = weak_from_this(), id = *_packet.id,
               answered = std::make_shared<bool>(false)](Json _args) {
            const auto self = weak.lock();
            // Copies of the ack share one flag, so an answer through one uses up the others. The
            // socket is held weakly: an answer after it is gone is dropped.
            if (!self || *answered) return;
            *answered = true;
            // An ack payload is an array: null becomes [], 5 becomes [5], and an array is sent as
            // it is.
            if (!_args.is_array()) _args = _args.is_null() ? Json::array() : Json::array({std::move(_args)});
            self->Send(SocketIoPacket{SocketIoType::Ack, self->nsp, id, std::move(_args)});
        };
    }
    // The handler may remove itself; it runs from a copy.
    const Handler handler = it->second;
    handler(args, ack);
}

void SocketIoSocket::Closed(std::string_view _reason) {
    if (!connected) return;
    // Cleared first, so that a nested call returns at once and the disconnect handler runs only
    // once.
    connected = false;
    // Acks still waiting are dropped without their handlers being called.
    acks.clear();
    auto handler = std::move(on_disconnect);
    handlers.clear();
    on_other = nullptr;
    // Runs last, when the socket is already closed, and may release other owners. Callers must
    // therefore hold a shared pointer of their own during Closed.
    if (handler) handler(_reason);
}

SocketIoServer::SocketIoServer(boost::asio::io_context& _io, SocketIoOptions _options)
    : io(_io), options(std::move(_options)) {}

SocketIoServer::~SocketIoServer() {
    // Their handlers still run, cancelled, after this server is gone; they then touch nothing.
    for (auto& [session, client] : clients) client->connect_timer.cancel();
}

SocketIoNamespace& SocketIoServer::Of(const std::string& _name) {
    // Creates the namespace on first use. Connect only looks names up, so a client cannot create
    // one.
    return namespaces[_name];
}

void SocketIoServer::OnOpen(const std::shared_ptr<EngineIoSession>& _session) {
    auto client = std::make_shared<SocketIoSession>(_session, io, options.limits);
    // The raw pointer is a sound key because the client holds the session, whose address cannot be
    // used again while the entry exists.
    clients[_session.get()] = client;
    client->connect_timer.expires_after(options.connect_timeout);
    client->connect_timer.async_wait(
        [this, weak = std::weak_ptr(client)](const boost::system::error_code& _ec) {
            const auto c = weak.lock();
            // The wait is cancelled by the first join, by a close and by the destructor. The test
            // for sockets spares a client that joined just as the time ran out.
            if (_ec || !c || !c->sockets.empty()) return;
            Log("sio-connect-timeout", c->session->Id());
            c->session->Close();
        });
}

void SocketIoServer::OnMessage(const std::shared_ptr<EngineIoSession>& _session,
                               const EngineIoPacket& _message) {
    const auto it = clients.find(_session.get());
    if (it == clients.end()) return;
    const auto client = it->second;  // stays alive even if a handler closes the session
    SocketIoPacket packet;
    std::string error;
    const auto result = _message.binary ? client->decoder.AddBinary(_message.data, packet, &error)
                                        : client->decoder.AddText(_message.data, packet, &error);
    // The packet still lacks attachments; later binary messages complete it.
    if (result == SocketIo::Decoder::Result::Pending) return;
    if (result == SocketIo::Decoder::Result::Error) {
        Log("sio-parse-error", error);
        _session->Close();
        return;
    }
    OnPacket(client, packet);
}

void SocketIoServer::OnPacket(const std::shared_ptr<SocketIoSession>& _client, SocketIoPacket& _packet) {
    switch (_packet.type) {
        case SocketIoType::Connect:
            Connect(_client, _packet);
            return;
        case SocketIoType::Disconnect: {
            const auto it = _client->sockets.find(_packet.nsp);
            if (it == _client->sockets.end()) return;
            const auto socket = it->second;
            _client->sockets.erase(it);
            socket->Closed("client namespace disconnect");
            return;
        }
        case SocketIoType::Event:
        case SocketIoType::Ack: {
            const auto it = _client->sockets.find(_packet.nsp);
            if (it == _client->sockets.end()) return;  // not joined there: nothing to deliver to
            // A copy, because a handler may disconnect the socket and so erase the map's own
            // pointer.
            const auto socket = it->second;
            socket->Dispatch(_packet);
            return;
        }
        case SocketIoType::ConnectError:
        case SocketIoType::BinaryEvent:
        case SocketIoType::BinaryAck:
            break;
    }
    Log("sio-refused", "packet a client may not send");
    _client->session->Close();
}

void SocketIoServer::Connect(const std::shared_ptr<SocketIoSession>& _client, const SocketIoPacket& _packet) {
    auto refuse = [&](const std::string& _reason) {
        Log("sio-connect-refused", _packet.nsp + ": " + _reason);
        _client->Send(
            SocketIoPacket{SocketIoType::ConnectError, _packet.nsp, {}, Json{{"message", _reason}}});
    };
    // A second connect to a joined namespace is ignored and the first socket stays.
    if (_client->sockets.count(_packet.nsp)) return;
    const auto space = namespaces.find(_packet.nsp);
    if (space == namespaces.end()) {
        refuse("Invalid namespace");
        return;
    }
    Json auth = _packet.data.is_object() ? _packet.data : Json::object();
    if (space->second.guard) {
        // A refusal leaves the session open, so the client may try again until the connect timer
        // runs out.
        if (const auto reason = space->second.guard(auth, _client->session->Handshake())) {
            refuse(*reason);
            return;
        }
    }
    auto socket = std::make_shared<SocketIoSocket>(RandomId(), _packet.nsp, std::move(auth), _client);
    _client->sockets[_packet.nsp] = socket;
    _client->connect_timer.cancel();
    // Sent before on_connection, so that events emitted by that callback reach the client after
    // the confirmation.
    _client->Send(SocketIoPacket{SocketIoType::Connect, _packet.nsp, {}, Json{{"sid", socket->Id()}}});
    if (space->second.on_connection) space->second.on_connection(socket);
}

void SocketIoServer::OnClose(const std::shared_ptr<EngineIoSession>& _session, std::string_view _reason) {
    const auto it = clients.find(_session.get());
    if (it == clients.end()) return;
    const auto client = it->second;
    clients.erase(it);
    client->connect_timer.cancel();
    // Moved out first: a handler that disconnects a sibling socket then erases from the session's
    // emptied map and not from the one being walked.
    auto sockets = std::move(client->sockets);
    client->sockets.clear();
    for (auto& [nsp, socket] : sockets) socket->Closed(_reason);
}

}  // namespace twd
