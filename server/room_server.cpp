/*
 * Hosts the running matches: it opens rooms, admits clients that bring a signed join token, and
 * ticks each room at a steady rate. The first io_context carries all sockets, and each room is
 * tied to one of the contexts, so work passes between the two sides by posting and room state
 * needs no lock. An order travels from its socket to Room::Command on the room's thread; what the
 * room says collects in the host's outbox until Flush takes it to the sockets' thread. The mutex
 * guards the table of rooms. A room ends through Finish, after its last tick or from Stop.
 */
#include "server/room_server.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <future>
#include <set>

#include "server/engineio_server.h"
#include "server/join_token.h"
#include "server/socketio_server.h"

namespace twd {

namespace asio = boost::asio;
using Json = nlohmann::json;

namespace {

// Seconds on a clock that does not jump when the system time is set. Its zero is arbitrary, so
// only differences between two readings mean anything.
double SteadyNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// One room and what the server keeps for it. `room`, `timer` and `outbox` belong to the
// room's thread; `sockets` and `nonces` to the sockets' thread.
struct RoomServer::Host : RoomSink {
    // The timer shares the room's context, which a single thread runs. Ticks and posted work
    // therefore cannot overlap.
    Host(asio::io_context& _ctx) : ctx(_ctx), timer(_ctx) {}

    // Only queues the message; nothing leaves until Flush. Messages and drops share one queue, so
    // a reason emitted before a drop reaches the client before the connection closes.
    void Emit(int _member, std::string_view _event, SocketIo::Json _args) override {
        outbox.push_back({_member, std::string(_event), std::move(_args), false});
    }
    void Drop(int _member) override { outbox.push_back({_member, {}, {}, true}); }

    struct Out {
        int member;
        std::string event;
        SocketIo::Json args;
        bool drop;
    };
    asio::io_context& ctx;
    asio::steady_timer timer;
    std::unique_ptr<Room> room;
    std::vector<Out> outbox;
    // The due time of the next tick as a fixed point in time. Schedule adds to it instead of to
    // the present, so small delays do not add up.
    std::chrono::steady_clock::time_point next_tick;
    bool reported = false;
    bool closed = false;  // set on the room's thread once it closed

    struct Member {
        // Weak, so this table does not keep a closed connection alive; Flush has to lock it before
        // use.
        std::weak_ptr<SocketIoSocket> socket;
        std::string nonce;
    };
    std::map<int, Member> sockets;
    // The nonces connected at the moment. One leaves this set when its member goes, but stays in
    // admitted, and that is what allows a client to rejoin.
    std::set<std::string> nonces;
    std::set<std::string> admitted;  // every nonce this room let in
};

RoomServer::RoomServer(RoomServerOptions _options, const GameData& _data, Store* _store, RoomEvents* _events)
    : options_(std::move(_options)), data_(_data), store_(_store), events_(_events) {
    if (!options_.unix_now)
        options_.unix_now = [] {
            return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                                 std::chrono::system_clock::now().time_since_epoch())
                                                 .count());
        };
    int threads =
        options_.threads > 0 ? options_.threads : static_cast<int>(std::thread::hardware_concurrency());
    // hardware_concurrency may answer 0 when it cannot tell.
    if (threads < 1) threads = 1;
    // One context for each thread; the hint of 1 tells asio that no second thread will run it.
    for (int i = 0; i < threads; ++i) contexts_.push_back(std::make_unique<asio::io_context>(1));
    SocketIoOptions sio;
    sio.log = [this](std::string_view _event, std::string_view _detail) {
        Log(_event, {{"detail", _detail}});
    };
    sockets_ = std::make_unique<SocketIoServer>(*contexts_[0], sio);
    EngineIoOptions engine;
    engine.tls = options_.tls;
    // Leaves 4096 bytes beside the largest upload, but does not go below 65536: an upload limit of
    // 1,000,000 gives 1,004,096, and one of 10,000 gives 65,536.
    engine.max_payload = std::max<std::size_t>(options_.settings.upload_limit + 4096, 65536);
    engine.log = sio.log;
    server_ = std::make_unique<EngineIoServer>(*contexts_[0], engine);
    server_->Route("/socket.io/", *sockets_);
    // The manager's own namespace: the rooms are the others.
    sockets_->Of("/");
}

RoomServer::~RoomServer() {
    Stop();
}

bool RoomServer::Start(std::string* _error) {
    if (options_.secret.empty()) {
        if (_error) *_error = "no room secret";
        return false;
    }
    // "localhost" may resolve to either loopback address, so both are served. The IPv4 one must
    // succeed; the IPv6 one uses the port the first one got, and its failure is ignored.
    const bool both = options_.address == "localhost";
    if (!server_->Listen(both ? "127.0.0.1" : options_.address, options_.port, _error)) return false;
    if (both) server_->Listen("::1", server_->Port());
    for (std::size_t i = 0; i < contexts_.size(); ++i) {
        asio::io_context* ctx = contexts_[i].get();
        threads_.emplace_back([ctx] {
            // Without the guard, run would return as soon as a context had nothing to do, and
            // rooms opened later would find no thread. Stop ends it by stopping the context.
            auto guard = asio::make_work_guard(*ctx);
            ctx->run();
        });
    }
    // The first thread runs contexts_[0], where the sockets live; OnNetwork compares against this
    // id.
    network_thread_ = threads_.front().get_id();
    started_ = true;
    return true;
}

std::uint16_t RoomServer::Port() const {
    return server_->Port();
}

std::string RoomServer::Address() const {
    return options_.public_address.empty() ? options_.address : options_.public_address;
}

std::size_t RoomServer::RoomCount() const {
    std::lock_guard lock(mutex_);
    return rooms_.size();
}

// Runs the work on the sockets' thread and returns when it is done. On that thread itself it calls
// directly, because waiting there for its own queue would never end. Before Start no thread runs
// the contexts, so it calls directly then too.
void RoomServer::OnNetwork(std::function<void()> _work) {
    if (!started_ || std::this_thread::get_id() == network_thread_) {
        _work();
        return;
    }
    std::promise<void> done;
    // Capturing by reference is fine because the caller waits below until the work has run.
    asio::post(*contexts_[0], [&] {
        _work();
        done.set_value();
    });
    done.get_future().wait();
}

std::optional<std::int64_t> RoomServer::Open(const RoomOpening& _opening) {
    return OpenRoom(_opening, nullptr, nullptr);
}

std::optional<std::int64_t> RoomServer::OpenWithDocument(const RoomOpening& _opening,
                                                         const std::string& _document, std::string* _error) {
    return OpenRoom(_opening, &_document, _error);
}

// Checks the opening, gets an id, builds the room and enters it in the table under the mutex, then
// connects its namespace and starts its ticks. A custom match may have a single seat; the other
// kinds need two.
std::optional<std::int64_t> RoomServer::OpenRoom(const RoomOpening& _opening, const std::string* _document,
                                                 std::string* _error) {
    if (_opening.kind != "quick" && _opening.kind != "ranked" && _opening.kind != "custom") {
        if (_error) *_error = "unknown kind of match";
        return std::nullopt;
    }
    if (_opening.seats.empty() || (_opening.kind != "custom" && _opening.seats.size() < 2)) {
        if (_error) *_error = "too few players";
        return std::nullopt;
    }
    std::shared_ptr<Host> host;
    std::int64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return std::nullopt;
        // With a match store the id comes from there; without one a local counter supplies it.
        MatchStore* matches = store_ ? MatchStoreOf(*store_) : nullptr;
        if (matches) {
            const auto made = matches->OpenMatch(_opening.kind, options_.unix_now());
            if (!made) {
                if (_error) *_error = "the store did not answer";
                return std::nullopt;
            }
            id = *made;
        } else {
            id = next_id_++;
        }
        // Rooms are dealt out in turn: with four contexts the fifth room shares the first, which
        // also carries the sockets.
        asio::io_context& ctx = *contexts_[next_context_++ % contexts_.size()];
        host = std::make_shared<Host>(ctx);
        RoomLog log = options_.log;
        // The room gets its host as the sink for messages, and the host owns the room, so the sink
        // outlives it.
        host->room = std::make_unique<Room>(id, _opening, data_, options_.settings, *host, store_, events_,
                                            log, SteadyNow());
        // The table is filled only after this, so a rejected document leaves no room behind in it.
        if (_document && !host->room->UseDocument(*_document, _error)) return std::nullopt;
        rooms_[id] = host;
    }
    const std::string nsp = "/" + std::to_string(id);
    // The namespace's handler holds the host weakly; otherwise the handler would keep a finished
    // room in memory. The mutex is already released here, so the wait in OnNetwork does not hold
    // it.
    std::weak_ptr<Host> weak = host;
    OnNetwork([this, nsp, weak] {
        sockets_->Of(nsp).OnConnection([this, weak](const std::shared_ptr<SocketIoSocket>& _socket) {
            const auto h = weak.lock();
            if (!h) {
                _socket->Emit("r", Json::array({"the match is over"}));
                _socket->Disconnect();
                return;
            }
            Connected(h, _socket);
        });
    });
    // The timer belongs to the room's thread, so the first tick is set from there.
    asio::post(host->ctx, [this, host] {
        host->next_tick = std::chrono::steady_clock::now();
        Schedule(host);
    });
    return id;
}

// Runs on the sockets' thread. It checks the token and registers the member, then leaves it to the
// room, on its own thread, to accept or refuse the user.
void RoomServer::Connected(const std::shared_ptr<Host>& _host,
                           const std::shared_ptr<SocketIoSocket>& _socket) {
    const EngineIoHandshake& hs = _socket->Handshake();
    const std::int64_t match_id = _host->room->id();
    auto refuse = [&](const std::string& _reason) {
        Log("room-join-refused", {{"match", match_id}, {"reason", _reason}, {"remote", hs.remote}});
        _socket->Emit("r", Json::array({_reason}));
        _socket->Disconnect();
    };
    // The token before anything else; never logged.
    const auto token = hs.query.find("token");
    if (token == hs.query.end() || token->second.empty()) return refuse("no join token");
    // A token is short lived, but the game joins again with the same one after a drop: one
    // this room admitted before stays good for it after it expired, as long as it is signed.
    auto claims = JoinTokenVerify(options_.secret, token->second, options_.unix_now());
    if (!claims) {
        claims = JoinTokenVerify(options_.secret, token->second, 0);
        if (claims && !_host->admitted.count(claims->nonce)) claims.reset();
    }
    if (!claims) return refuse("the join token is not valid or has expired");
    if (claims->match_id != match_id) return refuse("the join token is for another match");
    // A token serves one connection at a time. The nonce becomes free again when that connection
    // ends, so the client can return with the same token.
    if (_host->nonces.count(claims->nonce)) return refuse("the join token is already in use");
    const auto gc = hs.query.find("gc");
    if (gc == hs.query.end() || gc->second != "twd") return refuse("unknown game client");

    const int member = next_member_++;
    // Registered before the room hears of the member, so that whatever the room sends while
    // joining finds its socket.
    _host->nonces.insert(claims->nonce);
    _host->admitted.insert(claims->nonce);
    _host->sockets[member] = {_socket, claims->nonce};
    const std::int64_t user = claims->user_id;
    std::weak_ptr<Host> weak = _host;
    SocketIoSocket* self = _socket.get();
    // The packet is an array with the event name first: ["kg", 12, true] becomes the event "kg"
    // with the arguments [12, true]. Anything that does not start with a string is ignored.
    self->OnOther([weak, member](const SocketIo::Json& _data, const SocketIoSocket::Ack&) {
        const auto h = weak.lock();
        if (!h || !_data.is_array() || _data.empty() || !_data[0].is_string()) return;
        std::string event = _data[0].get<std::string>();
        SocketIo::Json args = SocketIo::Json::array();
        for (std::size_t i = 1; i < _data.size(); ++i) args.push_back(_data[i]);
        // The closed test has to be made on the room's thread, as the room may finish while this
        // waits in the queue. There is no Flush here: answers to an order go out with the next
        // tick.
        asio::post(h->ctx, [h, member, event = std::move(event), args = std::move(args)] {
            if (h->closed) return;
            h->room->Command(member, event, args, SteadyNow());
        });
    });
    self->OnDisconnect([this, weak, member](std::string_view) {
        const auto h = weak.lock();
        if (!h) return;
        const auto it = h->sockets.find(member);
        // The entry may be gone already if Flush dropped the member. The room is told in either
        // case.
        if (it != h->sockets.end()) {
            h->nonces.erase(it->second.nonce);
            h->sockets.erase(it);
        }
        asio::post(h->ctx, [this, h, member] {
            if (h->closed) return;
            h->room->Leave(member, SteadyNow());
            Flush(h);
        });
    });
    asio::post(_host->ctx, [this, h = _host, member, user] {
        // A room that closed while the client was connecting must not be joined any more, so the
        // host answers in its place.
        if (h->closed) {
            h->Emit(member, "r", SocketIo::Json::array({"the match is over"}));
            h->Drop(member);
        } else if (const auto reason = h->room->Join(member, user, SteadyNow())) {
            Log("room-join-refused", {{"match", h->room->id()}, {"reason", *reason}, {"user", user}});
            h->Emit(member, "r", SocketIo::Json::array({*reason}));
            h->Drop(member);
        }
        Flush(h);
    });
}

void RoomServer::Schedule(const std::shared_ptr<Host>& _host) {
    // At a tick rate of 60 this is 16,666,666 nanoseconds. The lower bound of 1 prevents a
    // division by zero.
    const auto period = std::chrono::nanoseconds(1'000'000'000LL / std::max(1, options_.settings.tick_rate));
    _host->next_tick += period;
    const auto now = std::chrono::steady_clock::now();
    // A thread that fell far behind skips the frames it missed rather than racing through them.
    if (_host->next_tick + std::chrono::milliseconds(250) < now) _host->next_tick = now;
    _host->timer.expires_at(_host->next_tick);
    _host->timer.async_wait([this, host = _host](const boost::system::error_code& _ec) {
        // Finish cancels the timer, which brings the handler here with an error; returning without
        // a new Schedule is what ends the ticking.
        if (_ec || host->closed) return;
        host->room->Tick(SteadyNow());
        Flush(host);
        // The room is closed only after Flush, because Finish clears the sockets that the last
        // messages still need.
        if (host->room->Closed()) {
            Finish(host);
            return;
        }
        Schedule(host);
    });
}

// Belongs to the room's thread. It reports a finished match once, then hands the queued messages
// to the sockets' thread. The report comes first so that it does not depend on messages waiting to
// be sent.
void RoomServer::Flush(const std::shared_ptr<Host>& _host) {
    if (!_host->reported && _host->room->result()) {
        _host->reported = true;
        if (options_.on_finished) {
            Json dump = _host->room->Dump();
            const MatchResult& r = *_host->room->result();
            Json players = Json::array();
            for (const auto& p : r.players)
                players.push_back({{"user_id", p.user_id},
                                   {"team_id", p.team_id},
                                   {"winner", p.winner},
                                   {"xp_gain", p.xp_gain},
                                   {"elo_change", p.elo_change},
                                   {"rank_name", p.rank_name}});
            dump["result"] = {{"winner_team", r.winner_team},
                              {"ranked", r.ranked},
                              {"saved", _host->room->result_saved()},
                              {"players", players}};
            options_.on_finished(dump);
        }
    }
    if (_host->outbox.empty()) return;
    asio::post(*contexts_[0], [host = _host, out = std::move(_host->outbox)]() mutable {
        for (auto& o : out) {
            // The member may have left while the messages were on their way, in which case they
            // are dropped.
            const auto it = host->sockets.find(o.member);
            if (it == host->sockets.end()) continue;
            const auto socket = it->second.socket.lock();
            if (!socket) continue;
            if (o.drop) {
                // The nonce is released along with the entry, since OnDisconnect will no longer
                // find the entry that names it.
                host->nonces.erase(it->second.nonce);
                host->sockets.erase(it);
                socket->Disconnect();
            } else {
                socket->Emit(o.event, o.args);
            }
        }
    });
    // A moved-from vector is valid but its content is not specified; clearing it makes sure that
    // nothing is sent twice.
    _host->outbox.clear();
}

void RoomServer::Finish(const std::shared_ptr<Host>& _host) {
    // Set first, so that work already queued for this room finds it closed and leaves the room
    // alone.
    _host->closed = true;
    _host->timer.cancel();
    const std::int64_t id = _host->room->id();
    {
        std::lock_guard lock(mutex_);
        rooms_.erase(id);
    }
    // The namespace goes with the room: a server running for months keeps no trace of it.
    asio::post(*contexts_[0], [this, host = _host, id] {
        host->sockets.clear();
        sockets_->Forget("/" + std::to_string(id));
    });
}

// The lock is held only to copy the pointer, which keeps the host alive until the posted work has
// run. An unknown match id is ignored.
void RoomServer::Quit(std::int64_t _match_id, std::int64_t _user_id) {
    std::shared_ptr<Host> host;
    {
        std::lock_guard lock(mutex_);
        const auto it = rooms_.find(_match_id);
        if (it == rooms_.end()) return;
        host = it->second;
    }
    asio::post(host->ctx, [this, host, _user_id] {
        if (host->closed) return;
        host->room->Quit(_user_id, SteadyNow());
        Flush(host);
    });
}

// Ends all rooms and then the threads; a second call, such as the destructor's, returns at once.
// It must not be called from one of the server's own threads, because it waits for them and joins
// them.
void RoomServer::Stop() {
    std::map<std::int64_t, std::shared_ptr<Host>> rooms;
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        stopped_ = true;
        // Works on a copy, since Finish takes the mutex and erases from the table: holding the
        // lock would block it, and looping over the table itself would break the iteration.
        rooms = rooms_;
    }
    if (started_) {
        // Every room ends on its own thread; its last events go out before the sockets close.
        for (auto& [id, host] : rooms) {
            std::promise<void> done;
            asio::post(host->ctx, [&, host = host] {
                // The room may have ended by itself after the copy was made.
                if (!host->closed) {
                    host->room->Stop(SteadyNow());
                    Flush(host);
                    Finish(host);
                }
                done.set_value();
            });
            done.get_future().wait();
        }
        // The empty work is a barrier: when it has run, the messages and cleanups posted by the
        // rooms above have run before it.
        OnNetwork([] {});
        // A moment for the last packets to be written.
        std::promise<void> flushed;
        auto timer = std::make_shared<asio::steady_timer>(*contexts_[0], std::chrono::milliseconds(200));
        timer->async_wait([&](const boost::system::error_code&) { flushed.set_value(); });
        flushed.get_future().wait();
        OnNetwork([this] { server_->Stop(); });
        // The contexts must be stopped before joining, because their work guards would otherwise
        // keep the threads running for good.
        for (auto& ctx : contexts_) ctx->stop();
        for (auto& t : threads_) t.join();
        threads_.clear();
    }
    std::lock_guard lock(mutex_);
    rooms_.clear();
}

}  // namespace twd
