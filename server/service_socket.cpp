/*
 * Admits signed-in users to the root namespace, keeps track of their connections and turns their
 * events into searches, counts and room calls. Each connection has a number of its own in
 * connections, and by_user leads from a user to those numbers; Connected fills both tables and
 * Gone empties both, so they must change together. A search enters the matchmaker, groups are
 * formed by Search at once or by Tick every second, and OpenRoom sends each member an address with
 * a token. Ticks begin with Start, while the event handlers work from construction on.
 */
#include "server/service_socket.h"

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <chrono>
#include <cmath>

#include "server/join_token.h"
#include "server/web_service.h"

namespace twd {

namespace {

using Json = SocketIo::Json;

// Start takes seconds but Tick counts ticks, so the session interval is right only while a tick
// lasts one second.
constexpr auto kTick = std::chrono::seconds(1);

MatchmakerRules Rules(const ServiceConfig& _config) {
    MatchmakerRules rules;
    rules.quick_players = _config.mm_quick_players;
    rules.ranked_players = _config.mm_ranked_players;
    rules.fill_seconds = _config.mm_fill_seconds;
    rules.ranked_window = _config.mm_ranked_window;
    rules.ranked_widen = _config.mm_ranked_widen;
    return rules;
}

bool NoArguments(const Json& _args) {
    // The array test is needed because empty() is also true for null and for an empty object.
    return _args.is_array() && _args.empty();
}

}  // namespace

ServiceSocket::ServiceSocket(boost::asio::io_context& _io, SocketIoServer& _sio, Store& _store, Rooms& _rooms,
                             const ServiceConfig& _config, std::string _secret,
                             std::function<std::int64_t()> _clock, Log _log)
    : io(_io),
      store(_store),
      rooms(_rooms),
      config(_config),
      secret(std::move(_secret)),
      clock(std::move(_clock)),
      log(std::move(_log)),
      matchmaker(Rules(_config)),
      ticker(_io) {
    // Calling an empty std::function throws, so a missing log is replaced by one that does
    // nothing.
    if (!log) log = [](std::string_view, std::string_view) {};
    auto& root = _sio.Of("/");
    // Runs before a socket exists. No value lets the client in; a returned reason is sent to the
    // client as the error message, so it must not hold anything private.
    root.Authorize([this](const Json&, const EngineIoHandshake& _handshake) -> std::optional<std::string> {
        std::string reason;
        if (Admit(_handshake, reason)) return std::nullopt;
        log("svc-refused", reason + " (" + _handshake.remote + ")");
        return reason;
    });
    root.OnConnection([this](const std::shared_ptr<SocketIoSocket>& _socket) { Connected(_socket); });
}

// The flag goes false before anything else, so that handlers still queued on the io_context return
// without touching members.
ServiceSocket::~ServiceSocket() {
    *alive = false;
    Stop();
    // Sockets may outlive this object inside the Socket.IO server: they must not call back.
    for (auto& [id, connection] : connections) connection.socket->OnDisconnect({});
}

// A second call while running does nothing, as it would start a second chain of ticks. The
// interval is raised to at least 1 because Tick takes a remainder by it.
void ServiceSocket::Start(int _session_seconds) {
    if (running) return;
    running = true;
    // A session that lapsed or was ended elsewhere does not keep its socket for longer.
    session_ticks = std::max(1, _session_seconds);
    Tick();
}

// The cancelled wait ends with an error and no further tick follows. Connections stay open, and
// their events are still answered.
void ServiceSocket::Stop() {
    running = false;
    ticker.cancel();
}

// A steady clock for measuring waits, which a change of the system time does not disturb. Its
// values mean something only as differences and must not be mixed with clock(), which counts from
// 1970.
double ServiceSocket::Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Used twice for each connection: by the guard, which needs only the reason, and by Connected,
// which needs the user and the digest.
std::optional<ServiceSocket::Admitted> ServiceSocket::Admit(const EngineIoHandshake& _handshake,
                                                            std::string& _reason) {
    const auto game = _handshake.query.find("gc");
    if (game == _handshake.query.end() || game->second != "twd") {
        _reason = "Unknown game.";
        return std::nullopt;
    }
    const auto digest = WebService::SessionDigest(_handshake.headers);
    if (!digest) {
        _reason = "Not signed in.";
        return std::nullopt;
    }
    const auto user = store.SessionUser(*digest, clock());
    if (!user) {
        _reason = "Not signed in.";
        return std::nullopt;
    }
    // Only accounts that may play: the same two steps the sign-in check asks for first.
    const auto stored = store.User(*user);
    // The account must exist, have accepted the current terms and have a username. If the
    // configuration asks for terms version 3, a stored 2 is refused and a 3 passes.
    if (!stored || stored->terms_version < config.terms_version || stored->username.empty()) {
        _reason = "Account not ready.";
        return std::nullopt;
    }
    return Admitted{*user, *digest};
}

void ServiceSocket::Connected(const std::shared_ptr<SocketIoSocket>& _socket) {
    std::string reason;
    // The guard can only say yes or no, so the user and the digest are worked out again here. The
    // answer may have changed since, and the socket is then closed before it is entered in the
    // tables.
    const auto admitted = Admit(_socket->Handshake(), reason);
    if (!admitted) {
        _socket->Disconnect();
        return;
    }
    // Numbers are not used again, so a handler that still holds the number of a connection that is
    // gone finds nothing instead of somebody else's connection.
    const std::uint64_t id = next_id++;
    connections[id] = Connection{_socket, admitted->user, admitted->digest, 0};
    by_user[admitted->user].insert(id);
    // The handlers hold the number and not the socket: a socket whose own handlers held a shared
    // pointer to it would keep itself alive.
    _socket->On("mm", [this, id](const Json& _args, const SocketIoSocket::Ack&) { Search(id, _args); });
    _socket->On("mm-cancel",
                [this, id](const Json& _args, const SocketIoSocket::Ack&) { Cancel(id, _args); });
    _socket->On("online-count",
                [this, id](const Json& _args, const SocketIoSocket::Ack&) { Counter(id, _args, true); });
    _socket->On("request-count",
                [this, id](const Json& _args, const SocketIoSocket::Ack&) { Counter(id, _args, false); });
    _socket->On("mq", [this, id](const Json& _args, const SocketIoSocket::Ack&) { MatchQuit(id, _args); });
    _socket->OnDisconnect([this, id](std::string_view) { Gone(id); });
    log("svc-connected", "user " + std::to_string(admitted->user));
}

// May run twice for one connection, since Drop reaches it through the disconnect handler and then
// directly. The second run finds no entry and returns.
void ServiceSocket::Gone(std::uint64_t _id) {
    const auto it = connections.find(_id);
    if (it == connections.end()) return;
    // Copied because the entry is erased before by_user is looked up.
    const std::int64_t user = it->second.user;
    // A search ends with the connection that made it.
    if (const auto* searching = matchmaker.Find(user); searching && searching->connection == _id)
        matchmaker.Remove(user);
    connections.erase(it);
    const auto mine = by_user.find(user);
    if (mine != by_user.end()) {
        mine->second.erase(_id);
        // An empty set must not stay behind: Online tests only whether the user has an entry.
        if (mine->second.empty()) by_user.erase(mine);
    }
}

// Counts the event in total and, if the connection is still known, for that connection too. The
// client gets no answer.
void ServiceSocket::Bad(std::uint64_t _id, std::string_view _event) {
    const std::uint64_t total = ++dropped;
    const auto it = connections.find(_id);
    std::string detail = std::string(_event) + ": wrong arguments";
    if (it != connections.end()) {
        ++it->second.dropped;
        detail += " from user " + std::to_string(it->second.user) + " (" +
                  std::to_string(it->second.dropped) + " from this connection)";
    }
    log("svc-dropped", detail + ", " + std::to_string(total) + " in all");
}

// A kind is open only when its setting is exactly 1, and a kind not named here is closed.
bool ServiceSocket::KindOpen(const std::string& _kind) const {
    if (_kind == "quick") return config.mm_quick == 1;
    if (_kind == "ranked") return config.mm_ranked == 1;
    if (_kind == "custom") return config.mm_custom == 1;
    return false;
}

void ServiceSocket::Search(std::uint64_t _id, const Json& _args) {
    // The types are checked before get_ref, which throws on a value of another type.
    if (!_args.is_array() || _args.size() != 2 || !_args[0].is_string() || !_args[1].is_string())
        return Bad(_id, "mm");
    const auto it = connections.find(_id);
    if (it == connections.end()) return;
    const std::int64_t user = it->second.user;
    const auto& game = _args[0].get_ref<const std::string&>();
    const auto& kind = _args[1].get_ref<const std::string&>();
    if (game != "twd" || !KindOpen(kind)) {
        // Any text that is not a result shows the game's matchmaking error.
        log("svc-mm-refused", "user " + std::to_string(user) + ": game or kind not served");
        return Emit(_id, "mm", Json::array({"unavailable"}));
    }
    if (const auto* searching = matchmaker.Find(user)) {
        // A user has one search across all connections. A second device is told "dup" and the
        // first keeps its place.
        if (searching->connection != _id) return Emit(_id, "mm", Json::array({"dup"}));
        matchmaker.Remove(user);  // a new search from the same connection replaces its last
    }
    const auto stored = store.User(user);
    if (!stored) return Emit(_id, "mm", Json::array({"unavailable"}));
    // Sent before any group is formed, because the match result travels under the same "mm" event
    // and must come after this answer.
    Emit(_id, "mm", Json::array({"ok"}));
    const Searcher searcher{user, _id, kind, stored->elo, Seconds()};
    // A custom room needs no opponents: it opens at once with the searcher alone and bypasses the
    // matchmaker.
    if (kind == "custom") return OpenRoom("custom", {searcher});
    matchmaker.Add(searcher);
    // Formed right away, so the player who completes a group does not wait for the next tick.
    for (const auto& group : matchmaker.Form(Seconds())) OpenRoom(group.kind, group.players);
}

void ServiceSocket::Cancel(std::uint64_t _id, const Json& _args) {
    if (!NoArguments(_args)) return Bad(_id, "mm-cancel");
    const auto it = connections.find(_id);
    if (it == connections.end()) return;
    // Only the connection that made the search can cancel it; a cancel from the user's other
    // connections is ignored.
    if (const auto* searching = matchmaker.Find(it->second.user); searching && searching->connection == _id)
        matchmaker.Remove(it->second.user);
}

void ServiceSocket::Counter(std::uint64_t _id, const Json& _args, bool _online) {
    if (!NoArguments(_args)) return Bad(_id, _online ? "online-count" : "request-count");
    const auto it = connections.find(_id);
    if (it == connections.end()) return;
    int count = 0;
    if (_online) {
        // Counts friends and not connections: with one friend on two devices, one on a single
        // device and one offline, the answer is "2".
        for (const auto& [friendship, other] : store.Friends(it->second.user))
            count += Online(other.id) ? 1 : 0;
    } else {
        count = store.FriendRequestCount(it->second.user);
    }
    Emit(_id, _online ? "online-count" : "request-count", Json::array({std::to_string(count)}));
}

void ServiceSocket::MatchQuit(std::uint64_t _id, const Json& _args) {
    // The sign is tested after conversion to a signed number, so an unsigned value too large for
    // it turns negative and is refused too.
    if (!_args.is_array() || _args.size() != 1 || !_args[0].is_number_integer() ||
        _args[0].get<std::int64_t>() < 0)
        return Bad(_id, "mq");
    const auto it = connections.find(_id);
    if (it == connections.end()) return;
    // The user comes from the connection and not from the message, so a client can quit only on
    // its own behalf.
    rooms.Quit(_args[0].get<std::int64_t>(), it->second.user);
}

std::string ServiceSocket::Token(std::int64_t _user, std::int64_t _match) const {
    // The expiry is on the wall clock: issued at 1000 with a lifetime of 60, the token carries
    // 1060.
    return JoinTokenIssue(secret, _user, _match, clock() + config.join_token_seconds);
}

void ServiceSocket::OpenRoom(const std::string& _kind, const std::vector<Searcher>& _players) {
    RoomOpening opening{_kind, {}};
    for (const auto& player : _players) {
        const auto stored = store.User(player.user_id);
        if (!stored) continue;
        opening.seats.push_back({stored->id, stored->username, stored->elo, stored->xp, stored->loadout});
    }
    // If one account could not be read, the whole group is refused rather than opened short: three
    // seats for four players never reach Open.
    const auto match = opening.seats.size() == _players.size() ? rooms.Open(opening) : std::nullopt;
    if (!match) {
        log("svc-room-refused", _kind + " room for " + std::to_string(_players.size()) + " could not open");
        for (const auto& player : _players) Emit(player.connection, "mm", Json::array({"unavailable"}));
        return;
    }
    const std::string address = rooms.Address();
    // The "c" marks a custom match: number 42 is sent as "c42" for a custom room and as "42"
    // otherwise.
    const std::string field = (_kind == "custom" ? "c" : "") + std::to_string(*match);
    for (const auto& player : _players)
        Emit(player.connection, "mm",
             Json::array({address + ":" + field + ":" + Token(player.user_id, *match)}));
    log("svc-matched",
        _kind + " match " + std::to_string(*match) + " for " + std::to_string(_players.size()));
}

void ServiceSocket::Emit(std::uint64_t _id, std::string_view _event, const Json& _args) {
    const auto it = connections.find(_id);
    if (it != connections.end()) it->second.socket->Emit(_event, _args);
}

void ServiceSocket::EmitTo(std::int64_t _user, std::string_view _event, const Json& _args) {
    const auto mine = by_user.find(_user);
    if (mine == by_user.end()) return;
    // Nothing called from this loop may add or remove a connection of this user, as that would
    // change the set being walked.
    for (const std::uint64_t id : mine->second) Emit(id, _event, _args);
}

bool ServiceSocket::Online(std::int64_t _user) const {
    return by_user.count(_user) > 0;
}

void ServiceSocket::Drop(std::uint64_t _id, std::string_view _why) {
    const auto it = connections.find(_id);
    if (it == connections.end()) return;
    // A copy of the shared pointer keeps the socket alive when Gone erases the connection that
    // held it.
    const auto socket = it->second.socket;
    // Has to go out before Disconnect, after which the socket sends nothing.
    socket->Emit("dc", Json::array({_why}));
    // Leaving the namespace runs Gone for this connection.
    socket->Disconnect();
    Gone(_id);
}

// Ends the connections of this one session; the user's other sessions stay. They are collected
// first because Drop erases from the map being walked.
void ServiceSocket::SignedOut(const std::string& _digest) {
    std::vector<std::uint64_t> ended;
    for (const auto& [id, connection] : connections)
        if (connection.digest == _digest) ended.push_back(id);
    for (const std::uint64_t id : ended) Drop(id, "signed-out");
}

void ServiceSocket::CheckSessions() {
    const std::int64_t now = clock();
    std::vector<std::uint64_t> ended;
    for (const auto& [id, connection] : connections) {
        const auto user = store.SessionUser(connection.digest, now);
        // The session must still exist and still belong to the user the connection was admitted
        // as.
        if (!user || *user != connection.user) ended.push_back(id);
    }
    for (const std::uint64_t id : ended) Drop(id, "session-ended");
}

void ServiceSocket::FriendRequested(std::int64_t _from, std::int64_t _to) {
    const auto from = store.User(_from);
    // A user with no open connection gets nothing here, as nothing is kept for later.
    if (from) EmitTo(_to, "not", Json::array({kFriendRequest, from->username, _from}));
}

void ServiceSocket::FriendAccepted(std::int64_t _by, std::int64_t _asker) {
    const auto by = store.User(_by);
    if (by) EmitTo(_asker, "not", Json::array({kFriendAccepted, by->username, _by}));
}

void ServiceSocket::Invite(std::int64_t _match_id, std::int64_t _from_user, std::int64_t _to_user) {
    // Rooms may call from another thread, so the work moves to the io_context. It holds the flag
    // weakly, because this object may be gone by the time it runs.
    boost::asio::post(io, [this, weak = std::weak_ptr<bool>(alive), _match_id, _from_user, _to_user] {
        const auto still = weak.lock();
        if (!still || !*still) return;
        const auto friendship = store.FriendshipBetween(_from_user, _to_user);
        const auto from = store.User(_from_user);
        // The friendship is looked up in the store, so an invite to someone who is not a friend
        // goes no further than the log.
        if (!friendship || friendship->state != "yes" || !from) {
            log("svc-invite-refused", "user " + std::to_string(_from_user) + " invited user " +
                                          std::to_string(_to_user) + ", not a friend");
            return;
        }
        if (!Online(_to_user)) return;
        // The text is name:address:match:token, and the token is made out to the invited user, not
        // to the sender.
        EmitTo(_to_user, "inv-m",
               Json::array({from->username + ":" + rooms.Address() + ":" + std::to_string(_match_id) + ":" +
                            Token(_to_user, _match_id)}));
    });
}

void ServiceSocket::Closed(std::int64_t _match_id) {
    boost::asio::post(io, [this, weak = std::weak_ptr<bool>(alive), _match_id] {
        const auto still = weak.lock();
        if (still && *still) log("svc-room-closed", "match " + std::to_string(_match_id));
    });
}

void ServiceSocket::Tick() {
    if (!running) return;
    const double now = Seconds();
    // Groups come first, so that the waiting times below are sent after the matches of this tick.
    for (const auto& group : matchmaker.Form(now)) OpenRoom(group.kind, group.players);
    // Whole seconds, rounded down: a search begun at 10.0 and seen at 13.9 is sent as "3".
    for (const auto& searcher : matchmaker.Waiting())
        Emit(searcher.connection, "mm-meta",
             Json::array({std::to_string(static_cast<std::int64_t>(std::floor(now - searcher.since)))}));
    // The count rises first, so with 60 the sessions are checked on ticks 60, 120 and so on, not
    // on the one made by Start.
    if (++ticks % session_ticks == 0) CheckSessions();
    ticker.expires_after(kTick);
    ticker.async_wait([this, weak = std::weak_ptr<bool>(alive)](const boost::system::error_code& _ec) {
        const auto still = weak.lock();
        if (_ec || !still || !*still) return;
        Tick();
    });
}

}  // namespace twd
