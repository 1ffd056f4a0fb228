/*
 * Serves Engine.IO protocol 4 over HTTP long-polling and WebSocket, with other paths going to a
 * fallback HTTP handler. Core accepts sockets and routes each request; an HttpConnection answers
 * it, parks it with a Session, or gives up its stream to a WsConnection. A Session outlives single
 * requests: it buffers outgoing packets, writes them to whichever transport it has now, and moves
 * from polling to WebSocket once a probe succeeds. Nothing here locks, so the io_context must be
 * run by one thread and the server called from that thread. Pending callbacks hold shared or weak
 * pointers, since a session can end inside a handler's call.
 */
#include "server/engineio_server.h"

#include <openssl/rand.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cctype>
#include <deque>
#include <nlohmann/json.hpp>
#include <optional>
#include <unordered_map>

#include "online/url_encode.h"
#include "server/net_stream.h"

namespace twd {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

class HttpConnection;
class WsConnection;
class Session;

// A longer header fails the parse and is answered in OnHeader as a malformed request.
constexpr std::size_t kHeaderLimit = 16 * 1024;
constexpr auto kWriteTimeout = std::chrono::seconds(30);

// Error codes and messages the reference clients know.
enum class Refusal {
    // The numeric values go out as "code" in the JSON body, so their order is part of the
    // protocol: UnknownSid is 1 and BadRequest is 3.
    UnknownTransport = 0,
    UnknownSid,
    BadHandshakeMethod,
    BadRequest,
    Forbidden,
    BadVersion
};

const char* RefusalText(Refusal _r) {
    switch (_r) {
        case Refusal::UnknownTransport:
            return "Transport unknown";
        case Refusal::UnknownSid:
            return "Session ID unknown";
        case Refusal::BadHandshakeMethod:
            return "Bad handshake method";
        case Refusal::BadRequest:
            return "Bad request";
        case Refusal::Forbidden:
            return "Forbidden";
        case Refusal::BadVersion:
            return "Unsupported protocol version";
    }
    // Reached only by a value outside the enum; the switch covers each named one.
    return "Bad request";
}

std::string RefusalBody(Refusal _r) {
    nlohmann::json body = {{"code", static_cast<int>(_r)}, {"message", RefusalText(_r)}};
    return body.dump();
}

// Splits at '&' and then at the first '=' before decoding, so an encoded '&' or '=' stays inside
// its value. "a=1&a=2&b" gives a=1 and b="": emplace keeps the first of a repeated key, and a key
// without '=' has an empty value. Pairs with an empty key are dropped.
std::map<std::string, std::string> ParseQuery(std::string_view _query) {
    std::map<std::string, std::string> out;
    while (!_query.empty()) {
        const std::size_t amp = _query.find('&');
        const std::string_view pair = _query.substr(0, amp);
        const std::size_t eq = pair.find('=');
        std::string key = UrlDecode(pair.substr(0, eq));
        std::string value = eq == std::string_view::npos ? std::string() : UrlDecode(pair.substr(eq + 1));
        if (!key.empty()) out.emplace(std::move(key), std::move(value));
        if (amp == std::string_view::npos) break;
        _query.remove_prefix(amp + 1);
    }
    return out;
}

std::string Lower(std::string_view _text) {
    std::string out(_text);
    // The cast matters: tolower is undefined for negative values, which plain char gives for bytes
    // above 127.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::map<std::string, std::string> ParseUrlEncoded(std::string_view _text) {
    return ParseQuery(_text);
}

// 15 bytes are 120 random bits and make exactly 20 Base64 characters with no '=' padding. The two
// characters that have a meaning in a query string or path are swapped, so the id can be sent as
// it is. Returns an empty string when OpenSSL has no randomness to give, which Create treats as a
// failure.
std::string RandomId() {
    unsigned char bytes[15];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
    std::string id =
        EngineIo::Base64Encode(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
    for (char& c : id) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    return id;
}

// The server's state, held by shared_ptr because accepts, handshakes and connections still in
// flight may finish after the EngineIoServer itself is gone.
struct EngineIoServer::Core : std::enable_shared_from_this<EngineIoServer::Core> {
    Core(asio::io_context& _io, EngineIoOptions _options) : io(_io), options(std::move(_options)) {}

    void Log(std::string_view _event, std::string_view _detail) const {
        if (options.log) options.log(_event, _detail);
    }
    void Accept(tcp::acceptor& _acceptor);
    // The TLS handshake of a new connection, then HTTP over it.
    void Handshake(tcp::socket _socket);
    void OnRequest(const std::shared_ptr<HttpConnection>& _conn);
    void OnWebSocketRequest(const std::shared_ptr<HttpConnection>& _conn, EngineIoHandler& _handler,
                            const std::string& _path, std::map<std::string, std::string> _query);
    std::shared_ptr<Session> Find(const std::string& _sid, const std::string& _path) const;
    std::shared_ptr<Session> Create(EngineIoHandler& _handler, const std::string& _path,
                                    EngineIoHandshake _hs);
    void Forget(const std::string& _sid) { sessions.erase(_sid); }

    asio::io_context& io;
    EngineIoOptions options;
    // Held by pointer so that an acceptor keeps its address when the vector grows; the pending
    // accept callbacks refer to it.
    std::vector<std::unique_ptr<tcp::acceptor>> acceptors;
    // Handlers are not owned. They must stay alive until the server has stopped, as ending a
    // session calls OnClose on its handler.
    std::map<std::string, EngineIoHandler*> routes;
    HttpHandler fallback;
    // The table owns the sessions while each session holds the Core, a cycle that only Forget or
    // Stop breaks. A session that is not ended is therefore never freed.
    std::unordered_map<std::string, std::shared_ptr<Session>> sessions;
    // Set once by Stop and never cleared; callbacks that finish later check it before they start
    // anything new.
    bool stopped = false;
};

using Core = EngineIoServer::Core;

namespace {

// One TCP connection speaking HTTP/1.1: it reads one request at a time and either answers
// it, parks it with a session (a long-polling GET), or hands the socket to a WebSocket.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
public:
    HttpConnection(NetStream&& _stream, std::shared_ptr<Core> _core)
        : stream(std::move(_stream)), core(std::move(_core)) {}

    void Start() { ReadHeader(); }

    void Reply(http::status _status, std::string _body, std::string_view _type, bool _keep = true) {
        HttpReply reply;
        reply.status = static_cast<int>(_status);
        reply.body = std::move(_body);
        reply.content_type = std::string(_type);
        Reply(std::move(reply), _keep);
    }
    // Answers the current request and, when the connection is kept, starts reading the next one
    // after the write completes. Each request must get exactly one reply: a second would leave two
    // reads running on one stream. The response sits in a shared_ptr because the asynchronous
    // write needs it until the callback.
    void Reply(HttpReply _reply, bool _keep = true) {
        auto res = std::make_shared<http::response<http::string_body>>(
            static_cast<http::status>(_reply.status), version);
        res->set(http::field::content_type, _reply.content_type);
        // Unlike set, insert keeps an earlier field of the same name, so a handler can send
        // several Set-Cookie headers.
        for (auto& [name, value] : _reply.headers) res->insert(name, value);
        res->body() = std::move(_reply.body);
        // Both sides must agree: a client that asked to close gets a close even when the caller
        // would keep the connection.
        res->keep_alive(_keep && keep_alive);
        res->prepare_payload();
        stream.expires_after(kWriteTimeout);
        http::async_write(stream, *res, [self = shared_from_this(), res](beast::error_code _ec, std::size_t) {
            if (_ec || !res->keep_alive()) {
                self->Shutdown();
                return;
            }
            self->ReadHeader();
        });
    }
    void Refuse(Refusal _r, bool _keep = true) {
        core->Log("http-refused", RefusalText(_r));
        Reply(http::status::bad_request, RefusalBody(_r), "application/json", _keep);
    }
    void ReplyText(std::string _body) {
        Reply(http::status::ok, std::move(_body), "text/plain; charset=UTF-8");
    }
    // A long-polling GET waits here until the session has something to send.
    void Park() { stream.expires_never(); }

    http::request<http::string_body>& Request() { return parser->get(); }
    // Empties the parser, so what is needed from Request() has to be copied before this.
    http::request<http::string_body> Release() { return parser->release(); }
    std::string Remote() const {
        beast::error_code ec;
        const auto endpoint = stream.socket().remote_endpoint(ec);
        return ec ? std::string() : endpoint.address().to_string();
    }

    // Public because OnWebSocketRequest moves the stream out when the connection becomes a
    // WebSocket; after that this object must not read or write.
    NetStream stream;
    std::shared_ptr<Core> core;

private:
    // A Beast parser handles one message only, so a new one is made for each request. The buffer
    // is kept, as it may already hold the start of the next request. The idle timeout set here
    // also covers reading the body.
    void ReadHeader() {
        parser.emplace();
        parser->header_limit(kHeaderLimit);
        parser->body_limit(core->options.max_payload);
        stream.expires_after(core->options.http_idle_timeout);
        http::async_read_header(
            stream, buffer, *parser,
            [self = shared_from_this()](beast::error_code _ec, std::size_t) { self->OnHeader(_ec); });
    }

    void OnHeader(beast::error_code _ec) {
        if (_ec == http::error::body_limit) {
            // The parser checks a declared length against the limit with the header.
            core->Log("http-too-large", "declared length");
            // The header was parsed before the limit was hit, so the reply can use the client's
            // HTTP version. Part of the body may still be on its way, which is why the connection
            // is not reused.
            version = parser->get().version();
            keep_alive = false;
            Reply(http::status::payload_too_large, "payload too large", "text/plain", false);
            return;
        }
        if (_ec) {
            // An end of stream, a timeout or a cancelled read leaves nobody to answer, so those
            // just close. Anything else is taken as bytes that are not HTTP and gets a 400 with
            // version 11, because the parsed version cannot be relied on.
            if (_ec != http::error::end_of_stream && _ec != beast::error::timeout &&
                _ec != asio::error::eof && _ec != asio::error::operation_aborted) {
                core->Log("http-malformed", _ec.message());
                version = 11;
                keep_alive = false;
                Reply(http::status::bad_request, "malformed request", "text/plain", false);
            } else {
                Shutdown();
            }
            return;
        }
        version = parser->get().version();
        keep_alive = parser->get().keep_alive();
        const auto length = parser->content_length();
        if (length && *length > core->options.max_payload) {
            core->Log("http-too-large", std::to_string(*length));
            Reply(http::status::payload_too_large, "payload too large", "text/plain", false);
            return;
        }
        // A request without a body, such as a polling GET, is complete with its header, and a
        // further read would have nothing to wait for.
        if (parser->is_done()) {
            core->OnRequest(shared_from_this());
            return;
        }
        http::async_read(stream, buffer, *parser,
                         [self = shared_from_this()](beast::error_code _e, std::size_t) {
                             if (_e) {
                                 if (_e == http::error::body_limit) {
                                     self->core->Log("http-too-large", "body");
                                     self->Reply(http::status::payload_too_large, "payload too large",
                                                 "text/plain", false);
                                 } else {
                                     self->Shutdown();
                                 }
                                 return;
                             }
                             self->core->OnRequest(self);
                         });
    }

    // Once what was written has gone out: the stream gathers writes.
    void Shutdown() {
        stream.AfterWrites([self = shared_from_this()] { self->Close(); });
    }

    void Close() {
        if (auto* tls = stream.TlsStream()) {
            // TLS ends with its own goodbye, so the client knows the reply was whole.
            stream.expires_after(std::chrono::seconds(5));
            // The stream is closed whether the goodbye succeeded or not; the expiry of five
            // seconds stops a silent client from holding the socket open.
            tls->async_shutdown([self = shared_from_this()](beast::error_code) { self->stream.close(); });
            return;
        }
        // Errors are ignored: the peer may have closed first, and the socket is closed next in
        // either case.
        beast::error_code ec;
        stream.socket().shutdown(tcp::socket::shutdown_both, ec);
        stream.close();
    }

    beast::flat_buffer buffer;
    std::optional<http::request_parser<http::string_body>> parser;
    // Kept outside the parser so that Reply has a version even when parsing failed.
    unsigned version = 11;
    bool keep_alive = true;
};

// A WebSocket carrying one session's packets, one per frame. Beast reads the frames and
// answers the control frames; ours it does not write (see Write).
class WsConnection : public std::enable_shared_from_this<WsConnection> {
public:
    WsConnection(NetStream&& _stream, std::shared_ptr<Core> _core)
        : ws(std::move(_stream)), core(std::move(_core)) {}

    // Takes over a stream whose upgrade request has already been read and finishes the WebSocket
    // handshake with it. _done gets false when the handshake failed; no session is attached yet at
    // that point.
    void Accept(http::request<http::string_body> _request, std::function<void(bool)> _done) {
        request = std::move(_request);
        // The WebSocket stream keeps timeouts of its own. The TCP stream's timer is still running
        // from the HTTP read and would otherwise cut the connection off later.
        beast::get_lowest_layer(ws).expires_never();
        ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        ws.read_message_max(core->options.max_payload);
        ws.async_accept(request, [self = shared_from_this(), done = std::move(_done)](beast::error_code _ec) {
            self->request = {};
            done(!_ec);
        });
    }

    // Reading starts only now, so no frame arrives before there is a session to take it.
    void Attach(const std::shared_ptr<Session>& _session) {
        session = _session;
        Read();
    }

    void Write(const EngineIoPacket& _packet);
    // Setting closing stops Write from adding data frames behind the close frame.
    void Close() {
        closing = true;
        DoClose();
    }
    // Bytes that the stream has accepted but not yet sent; Session::Queue uses this to spot a
    // client that reads too slowly.
    std::size_t Queued() const { return ws.next_layer().Backlog(); }

private:
    void Read();
    void DoClose() {
        // Also true after a failed read, so a connection that is already gone is not closed a
        // second time.
        if (closed) return;
        closed = true;
        ws.async_close(websocket::close_code::normal, [self = shared_from_this()](beast::error_code) {});
    }

    websocket::stream<NetStream> ws;
    std::shared_ptr<Core> core;
    // Weak because the session owns this connection; a strong pointer back would keep both alive
    // for good.
    std::weak_ptr<Session> session;
    http::request<http::string_body> request;
    beast::flat_buffer buffer;
    bool closing = false;
    bool closed = false;
};

// One Engine.IO session: its output buffer, its heartbeat, and whichever transport
// carries it now (a parked GET for polling, or a WebSocket), plus a WebSocket being
// probed while the client upgrades.
class Session : public EngineIoSession, public std::enable_shared_from_this<Session> {
public:
    Session(std::shared_ptr<Core> _core, EngineIoHandler& _handler, std::string _id, std::string _path,
            EngineIoHandshake _hs)
        : core(std::move(_core)),
          handler(_handler),
          id(std::move(_id)),
          path(std::move(_path)),
          handshake(std::move(_hs)),
          ping_timer(core->io),
          pong_timer(core->io),
          upgrade_timer(core->io) {}

    const std::string& Id() const override { return id; }
    const EngineIoHandshake& Handshake() const override { return handshake; }
    std::string_view Transport() const override { return ws ? "websocket" : "polling"; }
    bool IsOpen() const override { return state == State::Open; }
    const std::string& Path() const { return path; }
    bool Polling() const { return !ws; }
    // One probe at a time, and only from polling. OnWebSocketRequest asks this both before and
    // after the handshake.
    bool CanProbe() const { return state == State::Open && !ws && !probe; }

    // Dropped silently once the session is closing. The type is forced to Message so that the
    // layer above cannot send control packets.
    void Send(EngineIoPacket _message) override {
        if (state != State::Open) return;
        _message.type = EngineIoType::Message;
        Queue(std::move(_message));
    }

    // Closes at once when there is a transport to carry the news. A polling client between two
    // GETs has none, so the session waits in Closing, where Send drops new messages but the buffer
    // is kept for the next GET.
    void Close() override {
        if (state != State::Open) return;
        if (ws) {
            Flush();
            End("server close", false);
            return;
        }
        // A polling client learns of the close from its next GET, which gets what is left.
        state = State::Closing;
        buffer.push_back(EngineIoPacket::Text(EngineIoType::Close));
        if (pending_get) {
            Flush();
            End("server close", false);
            return;
        }
        pong_timer.cancel();
        // The ping timer is reused as the deadline for that last GET. With an interval of 25 s and
        // a timeout of 20 s, the wait is set to 45 s.
        ping_timer.expires_after(core->options.ping_interval + core->options.ping_timeout);
        ping_timer.async_wait([self = shared_from_this()](beast::error_code _ec) {
            if (!_ec) self->End("server close", false);
        });
    }

    // Starts the heartbeat and tells the layer above; the open packet goes first.
    void Open(const std::shared_ptr<HttpConnection>& _get, const std::shared_ptr<WsConnection>& _ws) {
        // Key order is kept by ordered_json. A session that starts on a WebSocket has nothing to
        // upgrade to, so its "upgrades" list is empty.
        nlohmann::ordered_json open = {{"sid", id},
                                       {"upgrades", _ws ? nlohmann::ordered_json::array()
                                                        : nlohmann::ordered_json::array({"websocket"})},
                                       {"pingInterval", core->options.ping_interval.count()},
                                       {"pingTimeout", core->options.ping_timeout.count()},
                                       {"maxPayload", core->options.max_payload}};
        buffer.push_back(EngineIoPacket::Text(EngineIoType::Open, open.dump()));
        // With ws set before OnOpen, whatever the handler sends goes out at once, behind the open
        // packet that is already in the buffer.
        ws = _ws;
        if (ws) ws->Attach(shared_from_this());
        SchedulePing();
        handler.OnOpen(shared_from_this());
        // The handler may have closed the session from inside OnOpen.
        if (state != State::Open) return;
        // The GET is handed over only after OnOpen. Until then Flush has nowhere to write for a
        // polling session, so the handler's first messages gather behind the open packet and leave
        // in the same reply.
        pending_get = _get;
        Flush();
    }

    // A session has at most one parked GET. A second one is refused and also ends the session, as
    // it can no longer be told which of the two the client is listening to.
    void OnPollGet(const std::shared_ptr<HttpConnection>& _conn) {
        if (pending_get) {
            core->Log("eio-refused", "overlapping GET requests");
            _conn->Refuse(Refusal::BadRequest);
            End("transport error", false);
            return;
        }
        pending_get = _conn;
        _conn->Park();
        if (!buffer.empty()) {
            Flush();
        } else if (upgrading) {
            // While an upgrade is under way the client must not be left waiting on a poll, so it
            // gets a noop ("6") straight away.
            AnswerGet("6");
        }
    }

    // The whole body is decoded before any packet is handled, so a payload with one bad packet has
    // no partial effect.
    void OnPollPost(const std::shared_ptr<HttpConnection>& _conn, std::string_view _body) {
        std::vector<EngineIoPacket> packets;
        std::string error;
        if (!EngineIo::DecodePayload(_body, packets, &error)) {
            core->Log("eio-parse-error", error);
            _conn->Refuse(Refusal::BadRequest, false);
            End("parse error", false);
            return;
        }
        // A close packet removes the session from the table in the middle of the loop; this keeps
        // it alive until the reply is sent.
        auto self = shared_from_this();
        for (const auto& packet : packets) {
            // A packet, or the handler it reached, can end the session, and the packets after it
            // are then dropped. The POST itself is still answered "ok".
            if (state == State::Closed) break;
            OnPacket(packet, true);
        }
        _conn->ReplyText("ok");
    }

    // The probe runs beside polling, which goes on as before until the client sends "5". The timer
    // holds the session weakly, so a pending upgrade does not keep an ended session alive.
    void AttachProbe(const std::shared_ptr<WsConnection>& _ws) {
        probe = _ws;
        probe->Attach(shared_from_this());
        upgrade_timer.expires_after(core->options.upgrade_timeout);
        upgrade_timer.async_wait([weak = weak_from_this()](beast::error_code _ec) {
            auto self = weak.lock();
            if (_ec || !self || !self->probe) return;
            self->core->Log("eio-upgrade-timeout", self->id);
            self->DropProbe();
        });
    }

    // Frames are matched to their connection because two can be reading at once. Those from a
    // connection that is neither the probe nor the transport, such as a dropped probe with a frame
    // in flight, are ignored.
    void OnFrame(WsConnection* _from, bool _binary, std::string_view _data) {
        if (state == State::Closed) return;
        if (probe && _from == probe.get()) {
            OnProbeFrame(_binary, _data);
            return;
        }
        if (!ws || _from != ws.get()) return;
        if (_binary) {
            OnPacket(EngineIo::DecodeBinary(_data), false);
            return;
        }
        EngineIoPacket packet;
        std::string error;
        if (!EngineIo::DecodeText(_data, packet, &error)) {
            core->Log("eio-parse-error", error);
            End("parse error", false);
            return;
        }
        OnPacket(packet, false);
    }

    void OnWsClosed(WsConnection* _from, std::string_view _why) {
        // Losing a probe is harmless, and the session carries on by polling. Losing the transport
        // itself ends the session.
        if (probe && _from == probe.get()) {
            probe.reset();
            upgrading = false;
            return;
        }
        if (ws && _from == ws.get()) {
            if (_why == "message too big") core->Log("eio-too-large", id);
            End("transport close", false);
        }
    }

    // Ends the session now. A parked GET gets a close packet, or a noop when the client
    // asked to close.
    void End(std::string_view _reason, bool _client_asked) {
        // Many paths lead here, some of them from inside others, so only the first call does the
        // work and OnClose is called once.
        if (state == State::Closed) return;
        const bool was_closing = state == State::Closing;
        // Set before anything is written, so that Flush and callbacks already queued see a closed
        // session and do not come back here.
        state = State::Closed;
        ping_timer.cancel();
        pong_timer.cancel();
        upgrade_timer.cancel();
        // Forget below may drop the last other reference to this session, and the handler still
        // has to be given it.
        auto self = shared_from_this();
        if (pending_get) {
            if (was_closing && !buffer.empty()) {
                Flush();
            } else {
                AnswerGet(_client_asked ? "6" : "1");
            }
        }
        buffer.clear();
        if (ws) ws->Close();
        if (probe) probe->Close();
        ws.reset();
        probe.reset();
        // The table lets go of the session before the handler hears of it, so inside OnClose its
        // id can no longer be found.
        core->Forget(id);
        handler.OnClose(self, _reason);
    }

private:
    // Closing is only used for polling: the server has closed, but the client has not yet fetched
    // the close packet. States only move forward.
    enum class State { Open, Closing, Closed };

    // The limit is checked after Flush, so it counts only what could not be passed on: packets
    // waiting for a GET, or bytes backed up in the WebSocket's stream. A client over max_buffered
    // is dropped rather than left to use ever more memory. Callers must allow for the session
    // having ended on return.
    void Queue(EngineIoPacket _packet) {
        buffered += _packet.data.size();
        buffer.push_back(std::move(_packet));
        Flush();
        if (buffered > core->options.max_buffered || (ws && ws->Queued() > core->options.max_buffered)) {
            core->Log("eio-slow-client", id);
            End("transport error", false);
        }
    }

    // Sends the buffer over the current transport in order, and leaves it untouched when a polling
    // session has no GET waiting. A WebSocket gets one frame per packet, a GET all packets in one
    // payload.
    void Flush() {
        if (buffer.empty()) return;
        if (ws) {
            for (const auto& packet : buffer) ws->Write(packet);
            buffer.clear();
            buffered = 0;
            return;
        }
        if (!pending_get) return;
        std::vector<EngineIoPacket> packets(std::make_move_iterator(buffer.begin()),
                                            std::make_move_iterator(buffer.end()));
        buffer.clear();
        buffered = 0;
        AnswerGet(EngineIo::EncodePayload(packets));
        // In Closing the payload just sent contained the close packet, so there is nothing left to
        // wait for.
        if (state == State::Closing) End("server close", false);
    }

    // pending_get is emptied before the reply goes out, so one GET cannot be answered twice. The
    // bodies passed as literals are single packets: "6" is a noop and "1" a close.
    void AnswerGet(std::string _body) {
        auto get = std::move(pending_get);
        pending_get.reset();
        if (get) get->ReplyText(std::move(_body));
    }

    // One round of the heartbeat: wait for the interval, send a ping, then allow ping_timeout for
    // the pong. The next round is started by the pong in OnPacket, so at most one ping is
    // unanswered at a time. Both timers hold the session weakly.
    void SchedulePing() {
        ping_timer.expires_after(core->options.ping_interval);
        ping_timer.async_wait([weak = weak_from_this()](beast::error_code _ec) {
            auto self = weak.lock();
            if (_ec || !self || self->state != State::Open) return;
            self->awaiting_pong = true;
            // awaiting_pong is set first because Queue may end the session, for instance when the
            // client is over its buffer limit.
            self->Queue(EngineIoPacket::Text(EngineIoType::Ping));
            self->pong_timer.expires_after(self->core->options.ping_timeout);
            self->pong_timer.async_wait([weak](beast::error_code _e) {
                auto s = weak.lock();
                if (_e || !s || !s->awaiting_pong) return;
                s->core->Log("eio-ping-timeout", s->id);
                s->End("ping timeout", false);
            });
        });
    }

    void OnPacket(const EngineIoPacket& _packet, bool _polled) {
        switch (_packet.type) {
            case EngineIoType::Pong:
                // A pong nobody asked for is ignored; otherwise a client could restart the ping
                // timer over and over.
                if (!awaiting_pong) return;
                awaiting_pong = false;
                pong_timer.cancel();
                SchedulePing();
                return;
            case EngineIoType::Message:
                // In Closing the client's messages are still read but no longer reach the handler.
                if (state == State::Open) handler.OnMessage(shared_from_this(), _packet);
                return;
            case EngineIoType::Close:
                // Over polling the close arrives in a POST, so the GET parked beside it is
                // released with a noop. Over a WebSocket there is no GET to release.
                End("transport close", _polled);
                return;
            case EngineIoType::Noop:
                return;
            case EngineIoType::Open:
            case EngineIoType::Ping:
            case EngineIoType::Upgrade:
                // These are wrong from a client here: in this protocol version the server does the
                // pinging, and an upgrade packet is valid only on a probe, where OnProbeFrame
                // takes it.
                break;
        }
        core->Log("eio-parse-error", "unexpected packet type");
        End("parse error", false);
    }

    // The client sends "2probe" (a ping), gets "3probe" back, and then sends "5" to switch. Any
    // other frame, or these out of order, drops the probe and leaves the session on polling.
    void OnProbeFrame(bool _binary, std::string_view _data) {
        if (!_binary && !upgrading && _data == "2probe") {
            upgrading = true;
            probe->Write(EngineIoPacket::Text(EngineIoType::Pong, "probe"));
            // The client has paused polling; a parked GET is let go so it can switch.
            if (pending_get && buffer.empty()) AnswerGet("6");
            return;
        }
        if (!_binary && upgrading && _data == "5") {
            // The timer goes first, as the probe has become the transport and must not be dropped
            // by it.
            upgrade_timer.cancel();
            upgrading = false;
            ws = std::move(probe);
            probe.reset();
            if (pending_get) AnswerGet("6");
            // Packets queued while no GET was waiting now leave over the WebSocket, in the order
            // they were sent.
            Flush();
            return;
        }
        core->Log("eio-upgrade-refused", "unexpected packet during upgrade");
        DropProbe();
    }

    // Leaves the session on polling and free to take another probe.
    void DropProbe() {
        upgrade_timer.cancel();
        upgrading = false;
        if (probe) probe->Close();
        probe.reset();
    }

    std::shared_ptr<Core> core;
    EngineIoHandler& handler;
    std::string id;
    std::string path;
    EngineIoHandshake handshake;
    State state = State::Open;
    std::deque<EngineIoPacket> buffer;
    // Payload bytes in buffer as counted by Queue; Flush sets it back to 0 together with the
    // buffer.
    std::size_t buffered = 0;
    // At most one of pending_get and ws carries output. When ws is set it wins, and Flush does not
    // look at the GET.
    std::shared_ptr<HttpConnection> pending_get;
    std::shared_ptr<WsConnection> ws;
    std::shared_ptr<WsConnection> probe;
    bool upgrading = false;
    bool awaiting_pong = false;
    asio::steady_timer ping_timer;
    asio::steady_timer pong_timer;
    asio::steady_timer upgrade_timer;
};

// Frames are written straight to the stream, which gathers them into one send: a server
// frame is a short header and the payload, unmasked. The stream keeps them whole and in
// order with the control frames the WebSocket itself writes.
void WsConnection::Write(const EngineIoPacket& _packet) {
    // After the close frame no further data frames may follow.
    if (closing || closed) return;
    const std::string text = _packet.binary ? std::string() : EngineIo::EncodeText(_packet);
    const std::string_view payload = _packet.binary ? std::string_view(_packet.data) : std::string_view(text);
    char head[10];
    std::size_t length = 2;
    head[0] = static_cast<char>(_packet.binary ? 0x82 : 0x81);  // FIN and the opcode
    const std::uint64_t size = payload.size();
    // Up to 125 bytes the length fits in the second byte. 126 and 127 there announce a longer
    // field of two or eight bytes, so 300 bytes (0x012c) are written as 126, 0x01, 0x2c.
    if (size < 126) {
        head[1] = static_cast<char>(size);
    } else if (size <= 0xffff) {
        head[1] = 126;
        head[2] = static_cast<char>(size >> 8);
        head[3] = static_cast<char>(size);
        length = 4;
    } else {
        head[1] = 127;
        // Eight bytes with the highest first: for 70000 (0x11170) the first five are 0, followed
        // by 0x01, 0x11 and 0x70.
        for (int i = 0; i < 8; ++i) head[2 + i] = static_cast<char>(size >> (56 - 8 * i));
        length = 10;
    }
    ws.next_layer().Append(std::string_view(head, length), payload);
}

// Reads one message at a time and calls itself again. The callback holds the connection, while the
// session is locked just for the call, so it stays alive even if the frame ends it.
void WsConnection::Read() {
    ws.async_read(buffer, [self = shared_from_this()](beast::error_code _ec, std::size_t) {
        auto owner = self->session.lock();
        if (_ec) {
            // Set before the session is told, because its End calls Close on this connection,
            // which then has nothing more to do.
            self->closed = true;
            if (owner) {
                owner->OnWsClosed(self.get(),
                                  _ec == websocket::error::message_too_big ? "message too big" : "closed");
            }
            return;
        }
        const auto data = self->buffer.cdata();
        const std::string_view text(static_cast<const char*>(data.data()), data.size());
        if (owner) owner->OnFrame(self.get(), self->ws.got_binary(), text);
        // The text passed to OnFrame points into this buffer, so it is emptied only after the call
        // has returned.
        self->buffer.consume(self->buffer.size());
        // Handling the frame may have closed the connection, in which case no new read is started.
        if (!self->closed) self->Read();
    });
}

}  // namespace

// Keeps one accept pending per acceptor by calling itself from each callback. The acceptor is held
// by reference and stays in Core's list even after Stop has closed it.
void Core::Accept(tcp::acceptor& _acceptor) {
    _acceptor.async_accept([self = shared_from_this(), &_acceptor](beast::error_code _ec, tcp::socket _s) {
        if (self->stopped) return;
        if (!_ec) {
            // Small packets answered at once: waiting to fill segments only adds latency.
            beast::error_code ignored;
            _s.set_option(tcp::no_delay(true), ignored);
            if (self->options.tls) {
                self->Handshake(std::move(_s));
            } else {
                std::make_shared<HttpConnection>(NetStream(beast::tcp_stream(std::move(_s))), self)->Start();
            }
            self->Accept(_acceptor);
            return;
        }
        // Out of descriptors, say: wait a little rather than spin on the same error.
        self->Log("accept-failed", _ec.message());
        // The timer is held by its own callback, which keeps it alive until it fires.
        auto pause = std::make_shared<asio::steady_timer>(self->io, std::chrono::milliseconds(100));
        pause->async_wait([self, pause, &_acceptor](beast::error_code) {
            if (!self->stopped) self->Accept(_acceptor);
        });
    });
}

// The stream is shared with the callback because it must outlive the handshake; on success it is
// moved into an HttpConnection. A slow or silent client is cut off by the timeout.
void Core::Handshake(tcp::socket _socket) {
    auto stream = std::make_shared<NetStream>(beast::tcp_stream(std::move(_socket)), *options.tls);
    stream->expires_after(options.tls_handshake_timeout);
    stream->TlsStream()->async_handshake(
        asio::ssl::stream_base::server, [self = shared_from_this(), stream](beast::error_code _ec) {
            if (self->stopped) return;
            if (_ec) {
                self->Log("tls-refused", _ec.message());
                beast::error_code ignored;
                stream->socket().close(ignored);
                return;
            }
            std::make_shared<HttpConnection>(std::move(*stream), self)->Start();
        });
}

// A session is found only under the path it was opened on, so an id from one route is unknown on
// another.
std::shared_ptr<Session> Core::Find(const std::string& _sid, const std::string& _path) const {
    const auto it = sessions.find(_sid);
    if (it == sessions.end() || it->second->Path() != _path) return nullptr;
    return it->second;
}

// Returns null when no id could be made or when it is already taken; callers answer with an error
// or close the connection.
std::shared_ptr<Session> Core::Create(EngineIoHandler& _handler, const std::string& _path,
                                      EngineIoHandshake _hs) {
    std::string id = RandomId();
    if (id.empty() || sessions.count(id)) return nullptr;
    auto session = std::make_shared<Session>(shared_from_this(), _handler, id, _path, std::move(_hs));
    sessions.emplace(std::move(id), session);
    return session;
}

// Checks go from general to specific: path, protocol version, transport, then session. A GET
// without a sid opens a session; with one, a GET collects packets and a POST delivers them.
void Core::OnRequest(const std::shared_ptr<HttpConnection>& _conn) {
    auto& req = _conn->Request();
    const std::string_view target = req.target();
    const std::size_t question = target.find('?');
    const std::string path(target.substr(0, question));
    const auto route = routes.find(path);
    // The fallback sees only paths without a route, and neither WebSocket upgrades nor requests
    // that arrive after Stop; those get a 404.
    if (!stopped && route == routes.end() && fallback && !websocket::is_upgrade(req)) {
        HttpExchange exchange;
        exchange.method = std::string(req.method_string());
        exchange.path = path;
        if (question != std::string_view::npos) exchange.query = ParseQuery(target.substr(question + 1));
        for (const auto& field : req)
            exchange.headers[Lower(field.name_string())] = std::string(field.value());
        exchange.body = std::move(req.body());
        exchange.remote = _conn->Remote();
        // The reply function holds the connection, so the handler may keep it and answer later.
        fallback(exchange, [_conn](HttpReply _reply) { _conn->Reply(std::move(_reply)); });
        return;
    }
    if (stopped || route == routes.end()) {
        _conn->Reply(http::status::not_found, "not found", "text/plain");
        return;
    }
    auto query =
        ParseQuery(question == std::string_view::npos ? std::string_view() : target.substr(question + 1));
    const auto eio = query.find("EIO");
    const auto transport = query.find("transport");
    const auto sid = query.find("sid");
    const bool upgrade = websocket::is_upgrade(req);
    if (eio == query.end() || eio->second != "4") {
        // A refused upgrade also closes the connection, while a plain request may be followed by
        // another.
        _conn->Refuse(Refusal::BadVersion, !upgrade);
        return;
    }
    if (upgrade) {
        if (transport == query.end() || transport->second != "websocket") {
            _conn->Refuse(Refusal::UnknownTransport, false);
            return;
        }
        OnWebSocketRequest(_conn, *route->second, path, std::move(query));
        return;
    }
    if (transport == query.end() || (transport->second != "polling" && transport->second != "websocket")) {
        _conn->Refuse(Refusal::UnknownTransport);
        return;
    }
    if (transport->second != "polling") {
        _conn->Refuse(Refusal::BadRequest);
        return;
    }
    if (sid == query.end()) {
        if (req.method() != http::verb::get) {
            _conn->Refuse(Refusal::BadHandshakeMethod);
            return;
        }
        EngineIoHandshake hs;
        hs.remote = _conn->Remote();
        hs.query = std::move(query);
        for (const auto& field : req) hs.headers[Lower(field.name_string())] = std::string(field.value());
        auto session = Create(*route->second, path, std::move(hs));
        if (!session) {
            _conn->Reply(http::status::internal_server_error, "no session id", "text/plain");
            return;
        }
        _conn->Park();
        session->Open(_conn, nullptr);
        return;
    }
    auto session = Find(sid->second, path);
    if (!session) {
        _conn->Refuse(Refusal::UnknownSid);
        return;
    }
    if (!session->Polling()) {
        _conn->Refuse(Refusal::BadRequest);
        return;
    }
    if (req.method() == http::verb::get) {
        session->OnPollGet(_conn);
    } else if (req.method() == http::verb::post) {
        session->OnPollPost(_conn, req.body());
    } else {
        _conn->Refuse(Refusal::BadHandshakeMethod);
    }
}

// Handles two cases: without a sid the WebSocket opens a new session, with one it becomes a probe
// for a session that is polling. The session is checked before the handshake because only then can
// a refusal still be sent over HTTP.
void Core::OnWebSocketRequest(const std::shared_ptr<HttpConnection>& _conn, EngineIoHandler& _handler,
                              const std::string& _path, std::map<std::string, std::string> _query) {
    std::string sid;
    if (const auto it = _query.find("sid"); it != _query.end()) {
        sid = it->second;
        const auto session = Find(sid, _path);
        // One WebSocket per session: a second one, or one for a session that already
        // upgraded, is refused.
        if (!session || !session->CanProbe()) {
            _conn->Refuse(session ? Refusal::BadRequest : Refusal::UnknownSid, false);
            return;
        }
    }
    // Collected before the stream and the request are moved away below, since both the address and
    // the headers are read from them.
    EngineIoHandshake hs;
    hs.remote = _conn->Remote();
    for (const auto& field : _conn->Request())
        hs.headers[Lower(field.name_string())] = std::string(field.value());
    hs.query = std::move(_query);
    auto ws = std::make_shared<WsConnection>(std::move(_conn->stream), shared_from_this());
    ws->Accept(_conn->Release(), [self = shared_from_this(), ws, sid, &_handler, path = _path,
                                  hs = std::move(hs)](bool _ok) mutable {
        if (!_ok || self->stopped) return;
        if (sid.empty()) {
            auto session = self->Create(_handler, path, std::move(hs));
            if (!session) {
                ws->Close();
                return;
            }
            session->Open(nullptr, ws);
            return;
        }
        // Checked again because the handshake took time: the session may have ended, or another
        // probe may have attached first.
        auto session = self->Find(sid, path);
        if (!session || !session->CanProbe()) {
            ws->Close();
            return;
        }
        session->AttachProbe(ws);
    });
}

EngineIoServer::EngineIoServer(asio::io_context& _io, EngineIoOptions _options)
    : core(std::make_shared<Core>(_io, std::move(_options))) {}

EngineIoServer::~EngineIoServer() {
    Stop();
}

// Replaces any handler already set for the path. The match is exact, so "/socket.io/" does not
// cover "/socket.io".
void EngineIoServer::Route(std::string _path, EngineIoHandler& _handler) {
    core->routes[std::move(_path)] = &_handler;
}

void EngineIoServer::Fallback(HttpHandler _handler) {
    core->fallback = std::move(_handler);
}

// May be called more than once to listen on several addresses. Each step runs only if the ones
// before it succeeded, so ec holds the first error, and a failed acceptor is dropped without being
// added.
bool EngineIoServer::Listen(const std::string& _address, std::uint16_t _port, std::string* _error) {
    beast::error_code ec;
    const auto address = asio::ip::make_address(_address, ec);
    if (ec) {
        if (_error) *_error = "not an address: " + _address;
        return false;
    }
    const tcp::endpoint endpoint(address, _port);
    auto acceptor = std::make_unique<tcp::acceptor>(core->io);
    acceptor->open(endpoint.protocol(), ec);
    if (!ec) acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    // Keeps an IPv6 socket from taking IPv4 traffic as well, so both families can be bound to the
    // same port.
    if (!ec && address.is_v6()) acceptor->set_option(asio::ip::v6_only(true), ec);
    if (!ec) acceptor->bind(endpoint, ec);
    if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        if (_error) *_error = ec.message();
        return false;
    }
    core->acceptors.push_back(std::move(acceptor));
    core->Accept(*core->acceptors.back());
    return true;
}

// Asks the socket itself, so after listening on port 0 this is the port the system chose. Returns
// 0 before Listen has succeeded and after Stop; with several acceptors it speaks for the first.
std::uint16_t EngineIoServer::Port() const {
    if (core->acceptors.empty()) return 0;
    beast::error_code ec;
    const auto endpoint = core->acceptors.front()->local_endpoint(ec);
    return ec ? 0 : endpoint.port();
}

std::size_t EngineIoServer::SessionCount() const {
    return core->sessions.size();
}

// Safe to repeat, and the destructor calls it too. stopped is set before the sessions end, so a
// handler reacting to OnClose finds the server no longer taking requests.
void EngineIoServer::Stop() {
    if (core->stopped) return;
    core->stopped = true;
    for (auto& acceptor : core->acceptors) {
        beast::error_code ec;
        acceptor->close(ec);
    }
    // Ending a session removes it from the table, so work on a copy.
    auto sessions = core->sessions;
    for (auto& [id, session] : sessions) session->End("server shutting down", false);
    core->sessions.clear();
}

}  // namespace twd
