#pragma once
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <chrono>
#include <memory>
#include <utility>

namespace twd {

// A connection's bytes: plain TCP, or TLS over it. One type for both, so the transport's
// HTTP and WebSocket code runs unchanged over either, and any listener can offer TLS.
// It reads like a beast::tcp_stream (timeouts, socket, close) to the code above it.
class NetStream {
public:
    using Tcp = boost::beast::tcp_stream;
    using Tls = boost::asio::ssl::stream<Tcp>;
    using executor_type = Tcp::executor_type;
    using next_layer_type = Tcp;

    explicit NetStream(Tcp&& _tcp) : plain(std::make_unique<Tcp>(std::move(_tcp))) {}
    NetStream(Tcp&& _tcp, boost::asio::ssl::context& _context)
        : tls(std::make_unique<Tls>(std::move(_tcp), _context)) {}
    NetStream(NetStream&&) = default;
    NetStream& operator=(NetStream&&) = default;

    bool Secure() const { return tls != nullptr; }
    Tls* TlsStream() { return tls.get(); }

    Tcp& next_layer() { return tls ? tls->next_layer() : *plain; }
    const Tcp& next_layer() const { return tls ? tls->next_layer() : *plain; }
    executor_type get_executor() { return next_layer().get_executor(); }
    void expires_after(std::chrono::steady_clock::duration _after) { next_layer().expires_after(_after); }
    void expires_never() { next_layer().expires_never(); }
    Tcp::socket_type& socket() { return next_layer().socket(); }
    const Tcp::socket_type& socket() const { return next_layer().socket(); }
    void close() { next_layer().close(); }

    template <typename Buffers, typename Handler>
    auto async_read_some(const Buffers& _buffers, Handler&& _handler) {
        if (tls) return tls->async_read_some(_buffers, std::forward<Handler>(_handler));
        return plain->async_read_some(_buffers, std::forward<Handler>(_handler));
    }
    template <typename Buffers, typename Handler>
    auto async_write_some(const Buffers& _buffers, Handler&& _handler) {
        if (tls) return tls->async_write_some(_buffers, std::forward<Handler>(_handler));
        return plain->async_write_some(_buffers, std::forward<Handler>(_handler));
    }

private:
    std::unique_ptr<Tcp> plain;  // exactly one of the two is set
    std::unique_ptr<Tls> tls;
};

// How a WebSocket over a NetStream closes: TLS says goodbye first.
inline void teardown(boost::beast::role_type _role, NetStream& _stream, boost::beast::error_code& _ec) {
    if (auto* tls = _stream.TlsStream()) {
        boost::beast::teardown(_role, *tls, _ec);
    } else {
        boost::beast::teardown(_role, _stream.next_layer(), _ec);
    }
}

template <typename Handler>
void async_teardown(boost::beast::role_type _role, NetStream& _stream, Handler&& _handler) {
    if (auto* tls = _stream.TlsStream()) {
        boost::beast::async_teardown(_role, *tls, std::forward<Handler>(_handler));
    } else {
        boost::beast::async_teardown(_role, _stream.next_layer(), std::forward<Handler>(_handler));
    }
}

}  // namespace twd
