#pragma once
#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/append.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace twd {

// A connection's bytes: plain TCP, or TLS over it. One type for both, so the transport's
// HTTP and WebSocket code runs unchanged over either, and any listener can offer TLS.
// It reads like a beast::tcp_stream (timeouts, socket, close) to the code above it.
//
// Writes are gathered: a write is copied into an output buffer and completes at once, and
// the buffer goes to the socket in one system call once the writers of this moment are
// done. A busy server writes many small WebSocket frames to each client; one send for all
// of them instead of one per frame is most of what serving a message costs. Past
// `kMaxBacklog` unsent bytes a write completes only as the socket takes them, so a client
// that does not read holds back its writer as before.
class NetStream {
public:
    using Tcp = boost::beast::tcp_stream;
    using Tls = boost::asio::ssl::stream<Tcp>;
    using executor_type = Tcp::executor_type;
    using next_layer_type = Tcp;
    using error_code = boost::system::error_code;

    static constexpr std::size_t kMaxBacklog = 256 * 1024;
    // A gather waits behind other work at most this many times before it sends anyway.
    static constexpr int kMaxWaits = 32;

    explicit NetStream(Tcp&& _tcp) : impl(std::make_shared<Impl>()) {
        impl->plain = std::make_unique<Tcp>(std::move(_tcp));
    }
    NetStream(Tcp&& _tcp, boost::asio::ssl::context& _context) : impl(std::make_shared<Impl>()) {
        impl->tls = std::make_unique<Tls>(std::move(_tcp), _context);
    }
    NetStream(NetStream&&) = default;
    NetStream& operator=(NetStream&&) = default;

    bool Secure() const { return impl->tls != nullptr; }
    Tls* TlsStream() { return impl->tls.get(); }

    Tcp& next_layer() { return impl->Lowest(); }
    const Tcp& next_layer() const { return impl->Lowest(); }
    executor_type get_executor() { return next_layer().get_executor(); }
    void expires_after(std::chrono::steady_clock::duration _after) { next_layer().expires_after(_after); }
    void expires_never() { next_layer().expires_never(); }
    Tcp::socket_type& socket() { return next_layer().socket(); }
    const Tcp::socket_type& socket() const { return next_layer().socket(); }
    void close() { next_layer().close(); }

    // Calls `_then` once everything written so far has reached the socket, or failed to.
    void AfterWrites(boost::asio::any_completion_handler<void()> _then) {
        if (impl->Idle()) {
            boost::asio::post(get_executor(), std::move(_then));
            return;
        }
        impl->drains.push_back(std::move(_then));
    }

    // Adds bytes to the output as one piece, to go with the next gather; for those who
    // frame their own messages. Gives the bytes not yet taken by the socket.
    std::size_t Append(std::string_view _head, std::string_view _body) {
        if (!impl->failed) {
            impl->pending.append(_head);
            impl->pending.append(_body);
            ++impl->writes;
            impl->Schedule();
        }
        return Backlog();
    }
    std::size_t Backlog() const { return impl->pending.size() + impl->inflight.size(); }

    template <typename Buffers, typename Token>
    auto async_read_some(const Buffers& _buffers, Token&& _token) {
        if (impl->tls) return impl->tls->async_read_some(_buffers, std::forward<Token>(_token));
        return impl->plain->async_read_some(_buffers, std::forward<Token>(_token));
    }

    template <typename Buffers, typename Token>
    auto async_write_some(const Buffers& _buffers, Token&& _token) {
        return boost::asio::async_initiate<Token, void(error_code, std::size_t)>(
            [](auto _handler, std::shared_ptr<Impl> _impl, const Buffers& _data) {
                const auto executor = _impl->Lowest().get_executor();
                if (_impl->failed) {
                    boost::asio::post(executor, boost::asio::append(std::move(_handler), _impl->failed, 0));
                    return;
                }
                std::size_t size = 0;
                for (auto it = boost::asio::buffer_sequence_begin(_data);
                     it != boost::asio::buffer_sequence_end(_data); ++it) {
                    const boost::asio::const_buffer piece(*it);
                    _impl->pending.append(static_cast<const char*>(piece.data()), piece.size());
                    size += piece.size();
                }
                // The writer's completion goes first, so its next write joins this gather.
                if (_impl->pending.size() + _impl->inflight.size() <= kMaxBacklog) {
                    boost::asio::post(executor, boost::asio::append(std::move(_handler), error_code(), size));
                } else {
                    _impl->held.emplace_back(std::move(_handler), size);
                }
                ++_impl->writes;
                _impl->Schedule();
            },
            _token, impl, _buffers);
    }

private:
    struct Impl : std::enable_shared_from_this<Impl> {
        std::unique_ptr<Tcp> plain;  // exactly one of the two is set
        std::unique_ptr<Tls> tls;
        std::string pending;   // written, not yet handed to the socket
        std::string inflight;  // handed to the socket, not yet taken
        bool scheduled = false;
        bool sending = false;
        unsigned writes = 0;  // since the gather was last looked at
        int waits = 0;
        error_code failed;
        std::deque<std::pair<boost::asio::any_completion_handler<void(error_code, std::size_t)>, std::size_t>>
            held;
        std::vector<boost::asio::any_completion_handler<void()>> drains;

        Tcp& Lowest() { return tls ? tls->next_layer() : *plain; }
        const Tcp& Lowest() const { return tls ? tls->next_layer() : *plain; }
        bool Idle() const { return (pending.empty() || failed) && !sending; }

        // Held by the gather's posted and sending handlers. When the context goes away with
        // one of them never run (the server stopping), it lets go of the callers waiting
        // on this stream, who hold the stream themselves.
        struct Pass {
            std::shared_ptr<Impl> impl;
            bool used = false;
            explicit Pass(std::shared_ptr<Impl> _impl) : impl(std::move(_impl)) {}
            Pass(Pass&& _other) noexcept : impl(std::move(_other.impl)), used(_other.used) {}
            Pass& operator=(Pass&&) = delete;
            ~Pass() {
                if (!impl || used) return;
                auto waiting = std::move(impl->drains);
                auto holding = std::move(impl->held);
                impl->drains.clear();
                impl->held.clear();
            }
        };

        void Schedule() {
            if (scheduled || sending) return;
            scheduled = true;
            writes = 0;
            waits = 0;
            Later();
        }
        void Later() {
            boost::asio::post(Lowest().get_executor(), [pass = Pass(shared_from_this())]() mutable {
                pass.used = true;
                pass.impl->Gathered();
            });
        }

        // While writers keep adding, wait behind them (a little), then send it all.
        void Gathered() {
            if (writes > 0 && waits < kMaxWaits && pending.size() < kMaxBacklog / 4) {
                writes = 0;
                ++waits;
                Later();
                return;
            }
            scheduled = false;
            Send();
        }

        void Send() {
            if (sending || pending.empty() || failed) return;
            sending = true;
            inflight.swap(pending);
            auto done = [pass = Pass(shared_from_this())](error_code _ec, std::size_t) mutable {
                pass.used = true;
                const auto self = pass.impl;
                self->sending = false;
                self->inflight.clear();
                if (_ec) self->failed = _ec;
                self->Release();
                if (!self->pending.empty() && !self->failed) {
                    self->Schedule();
                } else {
                    auto waiting = std::move(self->drains);
                    self->drains.clear();
                    for (auto& drain : waiting) std::move(drain)();
                }
            };
            if (tls) {
                boost::asio::async_write(*tls, boost::asio::buffer(inflight), std::move(done));
            } else {
                boost::asio::async_write(*plain, boost::asio::buffer(inflight), std::move(done));
            }
        }

        // Writes held back by a full buffer complete as it empties (or all fail with it).
        void Release() {
            const auto executor = Lowest().get_executor();
            while (!held.empty() && (failed || pending.size() <= kMaxBacklog)) {
                auto [handler, size] = std::move(held.front());
                held.pop_front();
                boost::asio::post(executor,
                                  boost::asio::append(std::move(handler), failed, failed ? 0 : size));
            }
        }
    };

    std::shared_ptr<Impl> impl;
};

// How a WebSocket over a NetStream closes: what was written goes out first, then TLS says
// goodbye, then TCP.
inline void teardown(boost::beast::role_type _role, NetStream& _stream, boost::beast::error_code& _ec) {
    if (auto* tls = _stream.TlsStream()) {
        boost::beast::teardown(_role, *tls, _ec);
    } else {
        boost::beast::teardown(_role, _stream.next_layer(), _ec);
    }
}

template <typename Handler>
void async_teardown(boost::beast::role_type _role, NetStream& _stream, Handler&& _handler) {
    _stream.AfterWrites([_role, &_stream, handler = std::forward<Handler>(_handler)]() mutable {
        if (auto* tls = _stream.TlsStream()) {
            boost::beast::async_teardown(_role, *tls, std::move(handler));
        } else {
            boost::beast::async_teardown(_role, _stream.next_layer(), std::move(handler));
        }
    });
}

}  // namespace twd
