#pragma once
#include <atomic>
#include <boost/asio/steady_timer.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/matchmaker.h"
#include "server/rooms.h"
#include "server/service_config.h"
#include "server/socketio_server.h"
#include "server/store.h"

namespace boost::asio {
class io_context;
}

namespace twd {

// The service socket: the root namespace of the service's Socket.IO server. It admits
// signed-in users (their session cookie and the game code "twd"), runs matchmaking, answers
// the two counters, forwards "mq" to the rooms and sends invites, notifications and "dc".
//
// Everything runs on the io_context's one thread, the thread the Socket.IO server and the
// HTTP service run on, so its state needs no lock. The room events may come from any
// thread: they are posted onto it.
class ServiceSocket : public RoomEvents {
public:
    using Log = std::function<void(std::string_view _event, std::string_view _detail)>;
    // `_clock` gives seconds since 1970 (join tokens expire on it); `_secret` signs them.
    ServiceSocket(boost::asio::io_context& _io, SocketIoServer& _sio, Store& _store, Rooms& _rooms,
                  const ServiceConfig& _config, std::string _secret, std::function<std::int64_t()> _clock,
                  Log _log);
    ~ServiceSocket() override;
    ServiceSocket(const ServiceSocket&) = delete;
    ServiceSocket& operator=(const ServiceSocket&) = delete;

    // Starts the matchmaking and session ticks. Sessions are looked at again every
    // `_session_seconds`.
    void Start(int _session_seconds = 60);
    void Stop();

    // From the HTTP service (its serving thread).
    void SignedOut(const std::string& _digest);
    void FriendRequested(std::int64_t _from, std::int64_t _to);
    void FriendAccepted(std::int64_t _by, std::int64_t _asker);
    bool Online(std::int64_t _user) const;

    // Events of a wrong shape dropped so far.
    std::uint64_t Dropped() const { return dropped; }

    void Invite(std::int64_t _match_id, std::int64_t _from_user, std::int64_t _to_user) override;
    void Closed(std::int64_t _match_id) override;

    // Notification types sent with "not".
    static constexpr const char* kFriendRequest = "friend-request";
    static constexpr const char* kFriendAccepted = "friend-accepted";

private:
    struct Connection {
        std::shared_ptr<SocketIoSocket> socket;
        std::int64_t user = -1;
        std::string digest;
        std::uint64_t dropped = 0;
    };
    struct Admitted {
        std::int64_t user = -1;
        std::string digest;
    };

    std::optional<Admitted> Admit(const EngineIoHandshake& _handshake, std::string& _reason);
    void Connected(const std::shared_ptr<SocketIoSocket>& _socket);
    void Gone(std::uint64_t _id);
    void Bad(std::uint64_t _id, std::string_view _event);
    void Search(std::uint64_t _id, const SocketIo::Json& _args);
    void Cancel(std::uint64_t _id, const SocketIo::Json& _args);
    void Counter(std::uint64_t _id, const SocketIo::Json& _args, bool _online);
    void MatchQuit(std::uint64_t _id, const SocketIo::Json& _args);
    // Opens a room for the group and sends each player their result.
    void OpenRoom(const std::string& _kind, const std::vector<Searcher>& _players);
    std::string Token(std::int64_t _user, std::int64_t _match) const;
    void EmitTo(std::int64_t _user, std::string_view _event, const SocketIo::Json& _args);
    void Emit(std::uint64_t _id, std::string_view _event, const SocketIo::Json& _args);
    // Tells the connection to drop the socket and leaves the namespace.
    void Drop(std::uint64_t _id, std::string_view _why);
    void Tick();
    void CheckSessions();
    double Seconds() const;
    bool KindOpen(const std::string& _kind) const;

    boost::asio::io_context& io;
    Store& store;
    Rooms& rooms;
    ServiceConfig config;
    std::string secret;
    std::function<std::int64_t()> clock;
    Log log;
    Matchmaker matchmaker;
    boost::asio::steady_timer ticker;
    bool running = false;
    int ticks = 0;
    int session_ticks = 60;
    std::uint64_t next_id = 1;
    // Read from other threads (tests, a status page), so atomic.
    std::atomic<std::uint64_t> dropped{0};
    std::map<std::uint64_t, Connection> connections;
    std::unordered_map<std::int64_t, std::set<std::uint64_t>> by_user;
    // Lets posted room events see whether this object is still there.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

}  // namespace twd
