/*
 * Runs a Socket.IO client over a plain or TLS WebSocket without blocking: operations are started
 * here and complete inside Poll. A connection goes through resolving, connecting, TLS where asked
 * for, the WebSocket handshake, the Engine.IO open packet and the namespace's acceptance; until
 * that last step emitted packets wait in order. ConnOn moves raw frames and reports to Impl
 * through Sink, and Impl decodes them, calls the handlers by event name and decides about
 * reconnecting. A lost link is retried with growing delays if the options allow it, while a
 * refusal or a disconnect by the server is final until the next Connect.
 */
#include "online/socketio_client.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <deque>
#include <map>
#include <optional>

#include "online/engineio_packet.h"

namespace twd {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Json = SocketIoClient::Json;

// Splits an address into host, port and TLS flag, writing _out only on success. The scheme picks
// TLS and the default port, and anything from the first slash on is dropped, since the request
// path comes from the options. With https and the rest "host:8443/api" the result is host "host",
// port "8443", TLS on; without ":8443" the port would be "443".
bool ParseServiceUrl(std::string_view _url, UrlParts& _out) {
    UrlParts p;
    std::string_view rest;
    for (auto [scheme, tls] :
         {std::pair{"http://", false}, {"ws://", false}, {"https://", true}, {"wss://", true}}) {
        const std::string_view s(scheme);
        if (_url.substr(0, s.size()) == s) {
            p.tls = tls;
            rest = _url.substr(s.size());
            break;
        }
    }
    // Empty both when no scheme matched and when nothing follows the scheme.
    if (rest.empty()) return false;
    rest = rest.substr(0, rest.find('/'));
    const size_t colon = rest.rfind(':');
    if (colon != std::string_view::npos && rest.find(']') == std::string_view::npos) {
        p.host = std::string(rest.substr(0, colon));
        p.port = std::string(rest.substr(colon + 1));
    } else {
        p.host = std::string(rest);
        p.port = p.tls ? "443" : "80";
    }
    // The port stays text because the resolver takes it so; "host:" fails here on its empty port.
    if (p.host.empty() || p.port.empty() || p.port.size() > 5 ||
        !std::all_of(p.port.begin(), p.port.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    _out = p;
    return true;
}

std::string UrlEncode(std::string_view _text) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps bytes above 127 positive, so the shift below gives an index from 0
    // to 15. A space (0x20) becomes "%20", and a two-byte UTF-8 letter becomes two escapes.
    for (unsigned char c : _text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

namespace {

// What a connection reports to the client that owns it.
struct Sink {
    virtual ~Sink() = default;
    virtual void OnFrame(const std::string& _data, bool _binary) = 0;
    // Called at most once per connection, and not at all after Shutdown; no frame follows it.
    virtual void OnLost(const std::string& _why) = 0;
};

// One attempt at a connection. It lives as long as an operation on it is pending, so a
// dropped attempt's late completions land on a closed stream and are ignored.
class Conn {
public:
    virtual ~Conn() = default;
    virtual void Start() = 0;
    virtual void Send(std::string _frame, bool _binary) = 0;
    virtual void Shutdown() = 0;
    // Set by Shutdown or by the first failure. Each completion handler tests it before touching
    // the sink, which may be gone by then.
    bool dead = false;
};

using PlainWs = websocket::stream<beast::tcp_stream>;
using TlsWs = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

template <class Ws>
class ConnOn : public Conn, public std::enable_shared_from_this<ConnOn<Ws>> {
public:
    // The trailing arguments build the stream itself: the io_context for a plain one, the
    // io_context and the TLS context for a secure one.
    template <class... Args>
    ConnOn(Sink& _sink, asio::io_context& _ioc, std::string _host, std::string _port, std::string _target,
           std::string _cookie, Args&&... _args)
        : sink_(_sink),
          resolver_(_ioc),
          ws_(std::forward<Args>(_args)...),
          host_(std::move(_host)),
          port_(std::move(_port)),
          target_(std::move(_target)),
          cookie_(std::move(_cookie)) {}

    void Start() override {
        auto self = this->shared_from_this();
        resolver_.async_resolve(
            host_, port_, [self](beast::error_code _ec, tcp::resolver::results_type _found) {
                if (self->dead) return;
                if (_ec) return self->Lost("cannot resolve " + self->host_ + ": " + _ec.message());
                // This deadline is not renewed before the TLS handshake, so connecting and
                // securing share the ten seconds. The name look-up is outside it.
                beast::get_lowest_layer(self->ws_).expires_after(std::chrono::seconds(10));
                beast::get_lowest_layer(self->ws_).async_connect(
                    _found, [self](beast::error_code _ec2, const tcp::endpoint&) {
                        if (self->dead) return;
                        if (_ec2) return self->Lost("cannot connect: " + _ec2.message());
                        self->Secure();
                    });
            });
    }

    // Only one write may be in progress on a WebSocket stream, so a frame starts writing only when
    // it is alone in the queue. Otherwise the completion of the write ahead of it picks it up.
    void Send(std::string _frame, bool _binary) override {
        outbox_.push_back({std::move(_frame), _binary});
        if (outbox_.size() == 1) WriteNext();
    }

    // Closes the socket at once, without a WebSocket closing handshake. The cancelled operations
    // still complete in a later Poll, so dead is set first to make them return without reporting.
    void Shutdown() override {
        dead = true;
        resolver_.cancel();
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().close(ignored);
    }

private:
    void Secure() {
        if constexpr (std::is_same_v<Ws, TlsWs>) {
            auto& tls = ws_.next_layer();
            // Names the host in the handshake, so a server with several certificates can choose
            // the right one; the line after it checks that the certificate really belongs to that
            // host.
            SSL_set_tlsext_host_name(tls.native_handle(), host_.c_str());
            tls.set_verify_callback(asio::ssl::host_name_verification(host_));
            auto self = this->shared_from_this();
            tls.async_handshake(asio::ssl::stream_base::client, [self](beast::error_code _ec) {
                if (self->dead) return;
                if (_ec) return self->Lost("TLS: " + _ec.message());
                self->Upgrade();
            });
        } else {
            Upgrade();
        }
    }

    void Upgrade() {
        // The WebSocket stream has its own timeouts, set on the next line. The connect deadline
        // left running underneath would cut off a healthy connection.
        beast::get_lowest_layer(ws_).expires_never();
        ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
        const std::string cookie = cookie_;
        ws_.set_option(websocket::stream_base::decorator([cookie](websocket::request_type& _req) {
            _req.set(beast::http::field::user_agent, "tidewold");
            if (!cookie.empty()) _req.set(beast::http::field::cookie, cookie);
        }));
        auto self = this->shared_from_this();
        ws_.async_handshake(host_ + ":" + port_, target_, [self](beast::error_code _ec) {
            if (self->dead) return;
            if (_ec) return self->Lost("handshake: " + _ec.message());
            self->Read();
        });
    }

    void Read() {
        auto self = this->shared_from_this();
        ws_.async_read(buffer_, [self](beast::error_code _ec, std::size_t) {
            if (self->dead) return;
            if (_ec) return self->Lost(_ec == websocket::error::closed ? "transport close" : _ec.message());
            // The frame is copied out and the buffer emptied before the sink runs, because the
            // next read appends to whatever the buffer still holds.
            const std::string data = beast::buffers_to_string(self->buffer_.data());
            self->buffer_.consume(self->buffer_.size());
            self->sink_.OnFrame(data, !self->ws_.got_text());
            // A handler run by OnFrame may have closed or restarted the client, which marks this
            // connection dead.
            if (!self->dead) self->Read();
        });
    }

    void WriteNext() {
        if (outbox_.empty() || dead) return;
        // The text or binary mode belongs to the stream, so it is set again for each frame.
        ws_.text(!outbox_.front().second);
        auto self = this->shared_from_this();
        // The buffer points into the front element, which therefore stays queued until the write
        // completes. Appending to a deque leaves references to its elements valid.
        ws_.async_write(asio::buffer(outbox_.front().first), [self](beast::error_code _ec, std::size_t) {
            if (self->dead) return;
            if (_ec) return self->Lost("write: " + _ec.message());
            self->outbox_.pop_front();
            self->WriteNext();
        });
    }

    // The owner releases its pointer to this object during OnLost; the object survives the call
    // because the running completion handler holds another.
    void Lost(const std::string& _why) {
        if (dead) return;
        dead = true;
        sink_.OnLost(_why);
    }

    Sink& sink_;
    tcp::resolver resolver_;
    Ws ws_;
    std::string host_, port_, target_, cookie_;
    beast::flat_buffer buffer_;
    std::deque<std::pair<std::string, bool>> outbox_;
};

}  // namespace

struct SocketIoClient::Impl : Sink {
    explicit Impl(Options _o) : options(std::move(_o)) {}
    ~Impl() override {
        if (conn) conn->Shutdown();
    }

    Options options;
    // Declared ahead of the timers and the connection, so it is destroyed after them. Handlers
    // still pending then are discarded without running, which is why they may capture a plain
    // this.
    asio::io_context ioc;
    asio::ssl::context tls{asio::ssl::context::tls_client};
    bool tls_ready = false;
    asio::steady_timer reconnect_timer{ioc};
    asio::steady_timer ping_timer{ioc};
    std::shared_ptr<Conn> conn;
    std::map<std::string, Handler> handlers;
    SocketIo::Decoder decoder;
    // Packets waiting for the namespace: sent in order once it is connected.
    std::vector<SocketIoPacket> waiting;
    // Reply handlers by packet id. An entry leaves when its reply arrives; a lost link or Close
    // drops the rest uncalled.
    std::map<std::uint64_t, Handler> acks;
    std::uint64_t next_ack = 0;
    // wanted is the caller's wish to be connected, and retries depend on it. open means the
    // Engine.IO open packet has arrived, joined that the server accepted the namespace.
    bool wanted = false, open = false, joined = false;
    std::string session;
    double delay = 0;
    std::chrono::milliseconds ping_allowance{45000};

    void Fire(const std::string& _event, const Json& _args) {
        const auto it = handlers.find(_event);
        if (it == handlers.end()) return;
        const Handler h = it->second;  // a handler may replace itself
        h(_args);
    }

    // Starts one new connection; callers make sure that none is held. An unusable address would
    // fail the same way each time, so it clears wanted instead of scheduling a retry.
    void Attempt() {
        UrlParts url;
        if (!ParseServiceUrl(options.url, url)) {
            wanted = false;
            Fire("connect_error", Json::array({"cannot use the address \"" + options.url + "\""}));
            return;
        }
        std::string target = options.path + "?EIO=4&transport=websocket";
        for (const auto& [k, v] : options.query) target += "&" + UrlEncode(k) + "=" + UrlEncode(v);
        // A fresh decoder forgets a binary packet whose attachments were cut off with the previous
        // link.
        decoder = SocketIo::Decoder();
        open = joined = false;
        if (url.tls) {
            // Set up once, before the first TLS stream is made, because a stream takes its
            // verification settings from the context at creation. Load errors are passed over
            // here; a certificate that cannot be verified then fails the handshake.
            if (!tls_ready) {
                beast::error_code ignored;
                tls.set_default_verify_paths(ignored);
                if (!options.ca_file.empty()) tls.load_verify_file(options.ca_file, ignored);
                tls.set_verify_mode(asio::ssl::verify_peer);
                tls_ready = true;
            }
            auto c = std::make_shared<ConnOn<TlsWs>>(*this, ioc, url.host, url.port, target, options.cookie,
                                                     ioc, tls);
            conn = c;
            c->Start();
        } else {
            auto c = std::make_shared<ConnOn<PlainWs>>(*this, ioc, url.host, url.port, target, options.cookie,
                                                       ioc);
            conn = c;
            c->Start();
        }
    }

    void Drop() {
        if (conn) conn->Shutdown();
        conn.reset();
        ping_timer.cancel();
        open = joined = false;
    }

    // One packet is a text frame followed by its attachments as bare binary frames. They must be
    // queued together, as the receiver matches attachments to the text frame by order.
    void Send(const SocketIoPacket& _packet) {
        const SocketIo::Encoded e = SocketIo::Encode(_packet);
        conn->Send(EngineIo::EncodeText(EngineIoPacket::Text(EngineIoType::Message, e.text)), false);
        for (const std::string& bytes : e.attachments) conn->Send(bytes, true);
    }

    // Waiting packets survive a lost link and go out after the next join. Those already handed to
    // a connection are not sent again if it fails.
    void Queue(SocketIoPacket _packet) {
        if (joined && conn)
            Send(_packet);
        else
            waiting.push_back(std::move(_packet));
    }

    // The server pings on its interval; silence past interval + timeout is a dead link.
    void WatchPings() {
        // Setting a new expiry cancels the earlier wait, whose handler then gets an error and
        // returns. Each ping thus restarts the full allowance.
        ping_timer.expires_after(ping_allowance);
        ping_timer.async_wait([this](beast::error_code _ec) {
            if (_ec || !open) return;
            Lost("ping timeout");
        });
    }

    void OnFrame(const std::string& _data, bool _binary) override {
        SocketIoPacket packet;
        std::string why;
        SocketIo::Decoder::Result r = SocketIo::Decoder::Result::Pending;
        if (_binary) {
            r = decoder.AddBinary(_data, packet, &why);
        } else {
            EngineIoPacket e;
            if (!EngineIo::DecodeText(_data, e, &why)) return Lost("bad frame: " + why);
            switch (e.type) {
                case EngineIoType::Open: {
                    const auto j = Json::parse(e.data, nullptr, false);
                    if (!j.is_object()) return Lost("bad open packet");
                    const int interval = j.value("pingInterval", 25000);
                    const int timeout = j.value("pingTimeout", 20000);
                    // With the default values this is 25000 + 20000 = 45000 ms; the floor of one
                    // second guards against tiny or negative values.
                    ping_allowance = std::chrono::milliseconds(std::max(1000, interval + timeout));
                    open = true;
                    WatchPings();
                    SocketIoPacket c;
                    c.type = SocketIoType::Connect;
                    c.nsp = options.nsp;
                    c.data = options.auth.is_object() ? options.auth : Json();
                    // Engine.IO version 4 needs this explicit request even for the main namespace.
                    // It bypasses the queue, which holds packets back until the answer arrives.
                    Send(c);
                    return;
                }
                case EngineIoType::Ping:
                    WatchPings();
                    conn->Send(EngineIo::EncodeText(EngineIoPacket::Text(EngineIoType::Pong, e.data)), false);
                    return;
                case EngineIoType::Close:
                    return Lost("transport close");
                case EngineIoType::Message:
                    r = decoder.AddText(e.data, packet, &why);
                    break;
                default:
                    return;
            }
        }
        if (r == SocketIo::Decoder::Result::Error) return Lost("bad packet: " + why);
        // Pending means attachments are still to come, so nothing is delivered yet. Packets of
        // other namespaces are dropped.
        if (r == SocketIo::Decoder::Result::Packet && packet.nsp == options.nsp) OnPacket(packet);
    }

    void OnPacket(SocketIoPacket& _p) {
        switch (_p.type) {
            case SocketIoType::Connect:
                joined = true;
                // The back-off resets only on joining, so a server that accepts sockets but drops
                // them early still meets growing delays.
                delay = 0;
                session = _p.data.is_object() ? _p.data.value("sid", std::string()) : std::string();
                // Sent before the "connect" handler runs, so packets emitted there follow the
                // older ones.
                for (const SocketIoPacket& w : waiting) Send(w);
                waiting.clear();
                Fire("connect", Json::array());
                return;
            case SocketIoType::ConnectError:
                // A refusal by the server is final: asking again would be refused again.
                wanted = false;
                // The state is cleared before the handler runs, so the handler sees the client as
                // unconnected and may call Connect itself.
                Drop();
                Fire("connect_error", Json::array({_p.data}));
                return;
            case SocketIoType::Disconnect:
                wanted = false;
                Drop();
                Fire("disconnect", Json::array({"io server disconnect"}));
                return;
            case SocketIoType::Event:
            case SocketIoType::BinaryEvent: {
                if (!_p.data.is_array() || _p.data.empty() || !_p.data[0].is_string()) return;
                const std::string name = _p.data[0].get<std::string>();
                // These names report the client's own state, so an event from the server must not
                // pass for one.
                if (name == "connect" || name == "disconnect" || name == "connect_error") return;
                Json args = Json::array();
                for (size_t i = 1; i < _p.data.size(); ++i) args.push_back(_p.data[i]);
                Fire(name, args);
                return;
            }
            case SocketIoType::Ack:
            case SocketIoType::BinaryAck: {
                if (!_p.id) return;
                const auto it = acks.find(*_p.id);
                if (it == acks.end()) return;
                const Handler h = it->second;
                // Erased before the call, so the handler may emit with a new acknowledgement or
                // close the client without disturbing this entry.
                acks.erase(it);
                h(_p.data.is_array() ? _p.data : Json::array());
                return;
            }
        }
    }

    void OnLost(const std::string& _why) override { Lost(_why); }

    void Lost(const std::string& _why) {
        // Read before Drop clears it: a link that had joined reports "disconnect", one that had
        // not reports "connect_error".
        const bool was_joined = joined;
        Drop();
        acks.clear();
        Fire(was_joined ? "disconnect" : "connect_error", Json::array({_why}));
        // Tested after the handler has run, so a handler that calls Close prevents the retry.
        if (!wanted || !options.reconnect) return;
        // With a minimum of 1 and a maximum of 5 seconds, successive failures wait 1, 2, 4, 5 and
        // 5 seconds.
        delay =
            delay == 0 ? options.reconnect_min_seconds : std::min(delay * 2, options.reconnect_max_seconds);
        reconnect_timer.expires_after(std::chrono::milliseconds(static_cast<long>(delay * 1000)));
        reconnect_timer.async_wait([this](beast::error_code _ec) {
            // A Connect made from the handler above may already hold a connection, which this
            // timer must not replace.
            if (!_ec && wanted && !conn) Attempt();
        });
    }
};

SocketIoClient::SocketIoClient(Options _options) : impl_(std::make_unique<Impl>(std::move(_options))) {}

SocketIoClient::~SocketIoClient() = default;

// Keeps one handler per event name; a later call replaces the earlier one.
void SocketIoClient::On(std::string _event, Handler _handler) {
    impl_->handlers[std::move(_event)] = std::move(_handler);
}

// Restarts from scratch without a "disconnect" event for the old link. An unusable address calls
// "connect_error" before this returns, so handlers should be set first.
void SocketIoClient::Connect() {
    impl_->Drop();
    impl_->reconnect_timer.cancel();
    impl_->wanted = true;
    impl_->delay = 0;
    impl_->Attempt();
}

// Ends the connection without calling a handler, and forgets queued packets and awaited replies so
// that a later Connect starts without them.
void SocketIoClient::Close() {
    impl_->wanted = false;
    impl_->reconnect_timer.cancel();
    if (impl_->conn && impl_->joined) {
        SocketIoPacket d;
        d.type = SocketIoType::Disconnect;
        d.nsp = impl_->options.nsp;
        impl_->Send(d);
    }
    impl_->Drop();
    impl_->waiting.clear();
    impl_->acks.clear();
}

void SocketIoClient::Emit(std::string_view _event, Json _args) {
    SocketIoPacket p;
    p.nsp = impl_->options.nsp;
    p.data = SocketIo::EventPayload(_event, _args);
    impl_->Queue(std::move(p));
}

void SocketIoClient::EmitWithAck(std::string_view _event, Json _args, Handler _ack) {
    SocketIoPacket p;
    p.nsp = impl_->options.nsp;
    // Ids keep counting across reconnects, so a reply cannot match a request from an earlier
    // connection.
    p.id = impl_->next_ack++;
    p.data = SocketIo::EventPayload(_event, _args);
    impl_->acks[*p.id] = std::move(_ack);
    impl_->Queue(std::move(p));
}

// Runs whatever is ready and returns without waiting. The restart is needed because an io_context
// that ran out of work stays stopped, and further polls would do nothing. Network events reach
// their handlers from inside this call, so a handler must not destroy the client.
void SocketIoClient::Poll() {
    impl_->ioc.restart();
    impl_->ioc.poll();
}

bool SocketIoClient::connected() const {
    return impl_->joined;
}

std::string SocketIoClient::sid() const {
    return impl_->joined ? impl_->session : std::string();
}

}  // namespace twd
