#pragma once
#include <atomic>
#include <boost/asio/ssl/context.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/room.h"
#include "server/rooms.h"
#include "server/store.h"
#include "world/game_data.h"

namespace boost::asio {
class io_context;
}

namespace twd {

class EngineIoServer;
class SocketIoServer;

struct RoomServerOptions {
    std::string address = "localhost";  // "localhost": both loopback addresses
    std::uint16_t port = 3000;          // 0 picks a free one
    // Set: the rooms are served over TLS (wss and https polling) with this context, the
    // service's own, so players reach both with the same certificate.
    std::shared_ptr<boost::asio::ssl::context> tls;
    // What "mm" results and invites name; empty: `address`.
    std::string public_address;
    // The secret join tokens are signed with; must not be empty.
    std::string secret;
    // Threads running rooms, each with its own io_context; 0: one per core. The sockets
    // are served on the first of them.
    int threads = 0;
    RoomSettings settings;
    // Seconds since 1970, for the tokens' expiry.
    std::function<std::int64_t()> unix_now;
    RoomLog log;
    // Each room's final state (Room::Dump) with its result, when its match has ended.
    std::function<void(const nlohmann::json& _dump)> on_finished;
};

// The room server: match rooms on the namespaces "/" + match id of one Socket.IO server,
// joined with the service's join tokens, each room running on one of several threads.
class RoomServer : public Rooms {
public:
    RoomServer(RoomServerOptions _options, const GameData& _data, Store* _store, RoomEvents* _events);
    ~RoomServer() override;
    RoomServer(const RoomServer&) = delete;
    RoomServer& operator=(const RoomServer&) = delete;

    // Listens and starts the threads. False, with the reason, when it cannot listen.
    bool Start(std::string* _error);
    std::uint16_t Port() const;
    // Every room ends (a running match is settled without a winner, its players told) and
    // the threads stop. Safe to call twice.
    void Stop();

    std::optional<std::int64_t> Open(const RoomOpening& _opening) override;
    void Quit(std::int64_t _match_id, std::int64_t _user_id) override;
    std::string Address() const override;

    // A room that plays the given document rather than a generated island (tests).
    std::optional<std::int64_t> OpenWithDocument(const RoomOpening& _opening, const std::string& _document,
                                                 std::string* _error);
    std::size_t RoomCount() const;

    struct Host;

private:
    std::optional<std::int64_t> OpenRoom(const RoomOpening& _opening, const std::string* _document,
                                         std::string* _error);
    void Connected(const std::shared_ptr<Host>& _host, const std::shared_ptr<class SocketIoSocket>& _socket);
    void Schedule(const std::shared_ptr<Host>& _host);
    void Flush(const std::shared_ptr<Host>& _host);
    void Finish(const std::shared_ptr<Host>& _host);
    // Runs `_work` on the sockets' thread and waits for it (at once when already there).
    void OnNetwork(std::function<void()> _work);
    void Log(std::string_view _event, const nlohmann::json& _detail) const {
        if (options_.log) options_.log(_event, _detail);
    }

    RoomServerOptions options_;
    const GameData& data_;
    Store* store_;
    RoomEvents* events_;
    std::vector<std::unique_ptr<boost::asio::io_context>> contexts_;
    std::vector<std::thread> threads_;
    std::thread::id network_thread_;
    std::unique_ptr<SocketIoServer> sockets_;
    std::unique_ptr<EngineIoServer> server_;
    mutable std::mutex mutex_;
    std::map<std::int64_t, std::shared_ptr<Host>> rooms_;
    std::int64_t next_id_ = 1;
    std::atomic<int> next_member_{1};
    std::size_t next_context_ = 0;
    bool started_ = false;
    bool stopped_ = false;
};

}  // namespace twd
