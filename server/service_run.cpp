/*
 * Sets up the whole service in one call and runs it until a signal arrives. Configuration, store,
 * secret, TLS and game data come first, then the rooms, then the Socket.IO and HTTP layers, which
 * share one io_context run by the calling thread. The order of the locals matters: later ones hold
 * references to earlier ones, and they are destroyed in reverse. A web request enters through the
 * fallback handler, hands slow work to a thread pool and continues on the io_context. A step that
 * fails before serving logs one JSON line and returns 2 for the configuration file or 1 for the
 * later steps.
 */
#include "server/service_run.h"

#include <sys/stat.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/thread_pool.hpp>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "persistence/headless_match.h"
#include "server/engineio_server.h"
#include "server/join_token.h"
#include "server/room_server.h"
#include "server/service_socket.h"
#include "server/socketio_server.h"
#include "server/tls.h"
#include "server/web_service.h"

namespace twd {

namespace {

// Lines come from the serving thread and the hashing threads: each is written whole.
void LogLine(const nlohmann::json& _line) {
    // Initialised once even if two threads log for the first time together, and shared by all
    // callers.
    static std::mutex writing;
    // With the replace handler, bytes that are not valid UTF-8 become a replacement character; the
    // default handler would throw, and request paths end up in these lines. The text is built
    // before the lock is taken, so threads wait for each other only while writing.
    const std::string text = _line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
    std::lock_guard lock(writing);
    std::cerr << text;
}

// Wall-clock seconds since 1970. The web service, the socket and Apple sign-in are all given this
// one function, so they agree on the time.
std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The address the trusted proxy saw: the last of the list, which the client cannot write.
std::string ForwardedFor(const HttpExchange& _request) {
    const auto it = _request.headers.find("x-forwarded-for");
    if (it == _request.headers.end()) return _request.remote;
    const auto comma = it->second.rfind(',');
    // For "a, b" the last comma is at 1, so the rest is " b" and trimming leaves "b". Without a
    // comma the whole value is taken from 0.
    std::string last = it->second.substr(comma == std::string::npos ? 0 : comma + 1);
    while (!last.empty() && last.front() == ' ') last.erase(0, 1);
    while (!last.empty() && last.back() == ' ') last.pop_back();
    // A header that is blank after its last comma falls back to the peer's own address. The cut at
    // 64 characters limits what a long header can add to a log line.
    return last.empty() ? _request.remote : last.substr(0, 64);
}

bool ReadFile(const std::string& _path, std::string& _text) {
    std::ifstream in(_path, std::ios::binary);
    if (!in) return false;
    std::ostringstream out;
    // An empty file counts as read: copying nothing marks the output stream as failed, while the
    // result looks at the input stream.
    out << in.rdbuf();
    _text = out.str();
    return !in.bad();
}

// What the rooms tell the service socket, which is made after them.
class RoomEventsLater : public RoomEvents {
public:
    // Null until RunService has made the ServiceSocket. An event that comes before that is
    // dropped.
    RoomEvents* to = nullptr;
    void Invite(std::int64_t _match_id, std::int64_t _from_user, std::int64_t _to_user) override {
        if (to) to->Invite(_match_id, _from_user, _to_user);
    }
    void Closed(std::int64_t _match_id) override {
        if (to) to->Closed(_match_id);
    }
};

}  // namespace

int RunService(const ServiceRunOptions& _options) {
    ServiceConfig config;
    if (!_options.config_file.empty()) {
        std::string text;
        std::string error;
        if (!ReadFile(_options.config_file, text)) {
            LogLine({{"event", "config-failed"}, {"detail", "cannot read " + _options.config_file}});
            return 2;
        }
        if (!LoadServiceConfig(text, config, error)) {
            LogLine({{"event", "config-failed"}, {"detail", error}});
            return 2;
        }
    }
    // The data folder holds accounts: only its owner may read it.
    if (mkdir(_options.data_dir.c_str(), 0700) != 0 && errno != EEXIST) {
        LogLine({{"event", "data-failed"}, {"detail", std::strerror(errno)}});
        return 1;
    }
    std::string error;
    auto store = OpenSqliteStore(_options.data_dir + "/tidewold.sqlite3", &error);
    if (!store) {
        LogLine({{"event", "store-failed"}, {"detail", error}});
        return 1;
    }

    // Join tokens are signed with the configured secret, or one that lives as long as this
    // process: tokens then lapse with a restart, which their short life allows.
    if (config.room_secret.empty()) config.room_secret = JoinSecretGenerate();
    if (config.room_secret.empty()) {
        LogLine({{"event", "secret-failed"}, {"detail", "no random bytes for the room secret"}});
        return 1;
    }

    // Filled in two steps: TLS is needed now because the rooms use it too, while the payload limit
    // and the log are set just before the server is made.
    EngineIoOptions engine;
    if (!config.tls_certificate_file.empty()) {
        engine.tls = MakeServerTls(config.tls_certificate_file, config.tls_key_file, error);
        if (!engine.tls) {
            LogLine({{"event", "tls-failed"}, {"detail", error}});
            return 1;
        }
        // A cookie that came over TLS must never travel without it.
        config.cookie_secure = true;
    }

    GameData data;
    if (!HeadlessMatch::PackageData(data, &error)) {
        LogLine({{"event", "data-failed"}, {"detail", error}});
        return 1;
    }
    RoomServerOptions room_options;
    room_options.address = config.rooms_address;
    room_options.port = config.rooms_port;
    room_options.tls = engine.tls;
    room_options.public_address = config.rooms_public_address;
    // The ServiceSocket below signs join tokens with this same value, so both must be set after
    // the empty secret has been filled in.
    room_options.secret = config.room_secret;
    room_options.threads = config.room_threads;
    room_options.settings.tick_rate = config.room_tick_rate;
    room_options.settings.grace_seconds = static_cast<double>(config.room_grace_seconds);
    room_options.settings.join_seconds = static_cast<double>(config.room_join_seconds);
    room_options.settings.upload_limit = static_cast<std::size_t>(config.room_upload_limit);
    room_options.settings.order_rate = config.room_order_rate;
    room_options.log = [](std::string_view _event, const nlohmann::json& _detail) {
        // An object keeps its own fields and anything else is wrapped, so the text "x" becomes
        // {"detail":"x"}. The event name is set afterwards and wins over a field called "event".
        nlohmann::json line = _detail.is_object() ? _detail : nlohmann::json{{"detail", _detail}};
        line["event"] = _event;
        LogLine(line);
    };
    RoomEventsLater room_events;
    // The rooms keep a pointer to room_events, which is therefore declared first and destroyed
    // after them.
    RoomServer rooms(room_options, data, store.get(), &room_events);

    // One thread runs this context, so its handlers never overlap. ServiceSocket keeps its state
    // without a lock on that condition.
    boost::asio::io_context io(1);
    const auto log = [](std::string_view _event, std::string_view _detail) {
        LogLine({{"event", _event}, {"detail", _detail}});
    };
    WebService service(*store, config, Now);
    service.SetLog(log);
    SocketIoOptions socket_options;
    socket_options.log = log;
    // Declared before the transport, which may still report closes while it is destroyed.
    SocketIoServer sio(io, socket_options);
    ServiceSocket socket(io, sio, *store, rooms, config, config.room_secret, Now, log);
    // Linked before the rooms start, so that their first event already has somewhere to go.
    room_events.to = &socket;
    if (!rooms.Start(&error)) {
        LogLine({{"event", "listen-failed"}, {"detail", "rooms: " + error}});
        return 1;
    }
    // The hooks call the socket directly instead of posting, so they must run on the io_context's
    // thread, which owns the socket's state.
    WebService::Hooks hooks;
    hooks.signed_out = [&socket](const std::string& _digest) { socket.SignedOut(_digest); };
    hooks.friend_requested = [&socket](std::int64_t _from, std::int64_t _to) {
        socket.FriendRequested(_from, _to);
    };
    hooks.friend_accepted = [&socket](std::int64_t _by, std::int64_t _asker) {
        socket.FriendAccepted(_by, _asker);
    };
    hooks.online = [&socket](std::int64_t _user) { return socket.Online(_user); };
    service.SetHooks(std::move(hooks));
    // Listing at least one client id turns Apple sign-in on. From then on an unreadable key file
    // or a failed setup stops the start.
    if (!config.apple_client_ids.empty()) {
        AppleSignInSettings apple;
        apple.client_ids = config.apple_client_ids;
        apple.team_id = config.apple_team_id;
        apple.key_id = config.apple_key_id;
        apple.jwks_url = config.apple_jwks_url;
        apple.token_url = config.apple_token_url;
        if (!ReadFile(config.apple_private_key_file, apple.private_key_pem)) {
            LogLine({{"event", "apple-failed"}, {"detail", "cannot read " + config.apple_private_key_file}});
            return 1;
        }
        auto signin = AppleSignIn::Make(
            std::move(apple), Now,
            [](std::string_view _event, std::string_view _detail) {
                LogLine({{"event", _event}, {"detail", _detail}});
            },
            error);
        if (!signin) {
            LogLine({{"event", "apple-failed"}, {"detail", error}});
            return 1;
        }
        service.SetApple(std::move(signin));
    }
    engine.max_payload = static_cast<std::size_t>(config.max_body);
    engine.log = [](std::string_view _event, std::string_view _detail) {
        LogLine({{"event", _event}, {"detail", _detail}});
    };
    EngineIoServer server(io, engine);
    server.Route("/socket.io/", sio);
    // Password hashing is slow by design: it runs on its own threads.
    boost::asio::thread_pool hashing(2);
    // The slow part runs on the pool and the continuation is posted back to the io_context, where
    // it may touch the service's state. The pool is declared after the service, so its destructor
    // joins the threads while the service still exists.
    const WebService::Offload offload = [&io, &hashing](std::function<void()> _slow,
                                                        std::function<void()> _then) {
        boost::asio::post(hashing, [&io, slow = std::move(_slow), then = std::move(_then)]() mutable {
            slow();
            boost::asio::post(io, std::move(then));
        });
    };
    const bool forwarded = config.trust_forwarded_for;
    server.Fallback([&service, &offload, forwarded](const HttpExchange& _received,
                                                    std::function<void(HttpReply)> _respond) {
        const auto start = std::chrono::steady_clock::now();
        // Copied because the received request is const and its remote address may be replaced
        // below.
        HttpExchange _request = _received;
        // Applied only when the configuration says a proxy is in front; otherwise a client could
        // choose its own address by sending the header.
        if (forwarded) _request.remote = ForwardedFor(_received);
        // Never the body, the query or the cookies: they may hold passwords and sessions.
        nlohmann::json line = {{"event", "http"},
                               {"method", _request.method},
                               {"path", _request.path.substr(0, 200)},
                               {"remote", _request.remote}};
        service.Serve(
            _request,
            [start, line = std::move(line), respond = std::move(_respond)](HttpReply _reply) mutable {
                const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::steady_clock::now() - start)
                                        .count();
                line["status"] = _reply.status;
                // The time includes any wait for the hashing threads. 12345 microseconds are
                // logged as 12.345.
                line["ms"] = static_cast<double>(micros) / 1000.0;
                LogLine(line);
                respond(std::move(_reply));
            },
            offload);
    });

    const bool both = config.service_address == "localhost";
    if (!server.Listen(both ? "127.0.0.1" : config.service_address, config.service_port, &error)) {
        LogLine({{"event", "listen-failed"}, {"detail", error}});
        return 1;
    }
    // Takes the port the first listener really got, so both loopback families answer on the same
    // one. The result is not looked at: a host without IPv6 still serves over IPv4.
    if (both) server.Listen("::1", server.Port());

    boost::asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](const boost::system::error_code&, int _signal) {
        LogLine({{"event", "stopping"}, {"signal", _signal}});
        // Rooms first: their matches end and are settled while the store is still open.
        rooms.Stop();
        socket.Stop();
        server.Stop();
        // Jobs not yet begun are dropped; one that is running finishes before the pool's
        // destructor returns.
        hashing.stop();
        io.stop();
    });
    // Runs the first tick right here, before io.run, when no handler can be running beside it.
    socket.Start();
    // Goes to stdout, apart from the log on stderr. std::endl flushes it, so a process reading
    // through a pipe learns the port at once.
    std::cout << nlohmann::json({{"event", "listening"},
                                 {"mode", "service"},
                                 {"port", server.Port()},
                                 {"tls", engine.tls != nullptr},
                                 {"rooms_port", rooms.Port()}})
                     .dump()
              << std::endl;
    // Blocks until the signal handler calls io.stop; the locals are then destroyed in reverse
    // order.
    io.run();
    return 0;
}

}  // namespace twd
