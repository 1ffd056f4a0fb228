/*
 * Signs a user in through the browser, using the OAuth authorization code flow with a PKCE
 * challenge. `Begin` opens a listener on a loopback port and returns the address to open in the
 * browser. The browser is later redirected to that port, where `Request` checks the state and
 * takes the code, and `Finish` closes the listener and calls the `Done` callback. The network
 * handlers run only inside `Poll`, so it must be called repeatedly while waiting. `JwtPayload`
 * stands apart and decodes the middle part of a token.
 */
#include "online/google_signin.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <cstdio>
#include <istream>

#include "online/engineio_packet.h"
#include "online/url_encode.h"

namespace twd {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// The URL form of base64: '-' and '_' replace '+' and '/', and the padding is dropped, so the
// result fits in a query unescaped.
std::string Base64Url(std::string_view _bytes) {
    std::string b = EngineIo::Base64Encode(_bytes);
    for (char& c : b) c = c == '+' ? '-' : c == '/' ? '_' : c;
    while (!b.empty() && b.back() == '=') b.pop_back();
    return b;
}

// A printf format with a single %s; a literal percent sign added to the page would have to be
// doubled.
const char* kPage =
    "<!doctype html><meta charset=\"utf-8\"><title>Tidewold</title>"
    "<p style=\"font-family:sans-serif\">%s You can close this page and go back to Tidewold.</p>";

std::string Reply(int _status, const std::string& _message) {
    char body[512];
    std::snprintf(body, sizeof body, kPage, _message.c_str());
    // `snprintf` cuts the page at 511 characters, so the length header is taken from this copy and
    // matches what is sent.
    const std::string b(body);
    return "HTTP/1.1 " + std::to_string(_status) + (_status == 200 ? " OK" : " Bad Request") +
           "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(b.size()) +
           "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + b;
}

}  // namespace

// `acceptor` is declared after `ioc` so that it is destroyed first, while the context it belongs
// to still exists.
struct GoogleSignIn::Impl {
    Options options;
    asio::io_context ioc;
    std::unique_ptr<tcp::acceptor> acceptor;
    Done done;
    std::string state, verifier, redirect;

    // Takes one connection, reads its request and then queues the next accept. The handlers hold
    // the socket and buffer by shared pointer, which keeps both alive until the last handler has
    // run.
    void Accept() {
        auto socket = std::make_shared<tcp::socket>(ioc);
        acceptor->async_accept(*socket, [this, socket](const boost::system::error_code& _ec) {
            if (_ec || !acceptor) return;
            // The limit makes the read fail when no blank line comes within 8192 bytes; such a
            // connection gets no reply.
            auto buf = std::make_shared<asio::streambuf>(8192);
            asio::async_read_until(*socket, *buf, "\r\n\r\n",
                                   [this, socket, buf](const boost::system::error_code& _ec2, size_t) {
                                       if (!_ec2) Request(socket, *buf);
                                       // `Request` may have ended the sign-in through `Finish`,
                                       // which resets the acceptor, so it is tested again here.
                                       if (acceptor) Accept();
                                   });
        });
    }

    void Request(const std::shared_ptr<tcp::socket>& _socket, asio::streambuf& _buf) {
        std::istream in(&_buf);
        std::string method, target;
        in >> method >> target;
        const std::string path = target.substr(0, target.find('?'));
        auto send = [&](const std::string& _reply) {
            // The write goes on after `send` returns, so the text lives in a shared pointer that
            // the completion handler holds.
            auto text = std::make_shared<std::string>(_reply);
            asio::async_write(*_socket, asio::buffer(*text),
                              [_socket, text](const boost::system::error_code&, size_t) {
                                  boost::system::error_code ignored;
                                  _socket->shutdown(tcp::socket::shutdown_both, ignored);
                              });
        };
        // Browsers also ask for an icon; only the redirect itself counts.
        if (method != "GET" || path != "/") return send(Reply(400, "Nothing here."));
        // A wrong or missing state gets a 400 and the listener stays open, so the real redirect
        // can still arrive.
        if (QueryValue(target, "state") != state) return send(Reply(400, "This sign-in is not the game's."));
        const std::string code = QueryValue(target, "code");
        const std::string error = QueryValue(target, "error");
        // `Finish` closes the acceptor and not this socket, so the reply queued here can still go
        // out.
        send(Reply(code.empty() ? 400 : 200, code.empty() ? "Google sign-in did not finish." : "Signed in."));
        Finish(code, code.empty() ? (error.empty() ? "no code" : error) : "");
    }

    // The listener and `done` are cleared before the callback runs, so `waiting()` is already
    // false inside it and the same callback cannot run twice. An empty `_error` means success.
    void Finish(const std::string& _code, const std::string& _error) {
        boost::system::error_code ignored;
        if (acceptor) acceptor->close(ignored);
        acceptor.reset();
        Done d = std::move(done);
        done = nullptr;
        if (d) d(_code, verifier, redirect, _error);
    }
};

GoogleSignIn::GoogleSignIn(Options _options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(_options);
}

// Defined here because destroying `impl_` needs the complete `Impl`.
GoogleSignIn::~GoogleSignIn() = default;

// An empty result means that the listener could not be opened; `_done` is then neither kept nor
// called. A successful call replaces an unfinished sign-in, whose callback is dropped without
// being called.
std::string GoogleSignIn::Begin(Done _done) {
    Impl& m = *impl_;
    boost::system::error_code ec;
    if (m.acceptor) m.acceptor->close(ec);
    m.acceptor = std::make_unique<tcp::acceptor>(m.ioc);
    // Port 0 lets the system pick a free port, which is read back below for the redirect address.
    const tcp::endpoint loopback(asio::ip::address_v4::loopback(), 0);
    m.acceptor->open(loopback.protocol(), ec);
    if (!ec) m.acceptor->bind(loopback, ec);
    if (!ec) m.acceptor->listen(4, ec);
    if (ec) {
        m.acceptor.reset();
        return "";
    }
    m.done = std::move(_done);
    m.state = RandomText(32);
    m.verifier = RandomText(64);
    m.redirect = "http://127.0.0.1:" + std::to_string(m.acceptor->local_endpoint().port());
    m.Accept();
    // Only the challenge goes into the address; the verifier is kept for `Done`. The challenge and
    // state use characters that need no escaping in a query, so they are added as they are.
    return m.options.auth_url + "?client_id=" + UrlEncode(m.options.client_id) +
           "&redirect_uri=" + UrlEncode(m.redirect) +
           "&response_type=code&scope=" + UrlEncode(m.options.scope) +
           "&code_challenge=" + Challenge(m.verifier) + "&code_challenge_method=S256&state=" + m.state;
}

void GoogleSignIn::Poll() {
    // A context that has run out of work stays stopped, and `poll` would then do nothing without
    // this restart. `poll` runs the handlers that are ready and does not wait.
    impl_->ioc.restart();
    impl_->ioc.poll();
}

bool GoogleSignIn::waiting() const {
    return impl_->acceptor != nullptr;
}

// The 32-byte SHA-256 digest becomes 43 characters once its single '=' is removed.
std::string GoogleSignIn::Challenge(std::string_view _verifier) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(_verifier.data()), _verifier.size(), digest);
    return Base64Url(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

std::string GoogleSignIn::RandomText(size_t _length) {
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
    std::string out;
    while (out.size() < _length) {
        // About a quarter of the bytes are dropped below, so one block of 64 may fall short and
        // the outer loop draws another.
        unsigned char b[64];
        if (RAND_bytes(b, sizeof b) != 1) continue;
        // 66 characters: bytes from 198 up would favour the first ones, so they are dropped.
        for (unsigned char c : b)
            if (c < 198 && out.size() < _length) out += kChars[c % 66];
    }
    return out;
}

// Returns the decoded value of the first pair with that name. A missing name, a name without '='
// and an empty value all give "", so callers cannot tell them apart.
std::string GoogleSignIn::QueryValue(std::string_view _target, std::string_view _name) {
    const size_t q = _target.find('?');
    if (q == std::string_view::npos) return "";
    std::string_view rest = _target.substr(q + 1);
    while (!rest.empty()) {
        const size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        const size_t eq = pair.find('=');
        if (UrlDecode(pair.substr(0, eq)) == _name)
            return eq == std::string_view::npos ? "" : UrlDecode(pair.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        rest = rest.substr(amp + 1);
    }
    return "";
}

// Expects at least two dots and returns the decoded text between the first two, without parsing
// it. "" stands for a missing dot or invalid base64.
std::string JwtPayload(std::string_view _token) {
    const size_t a = _token.find('.');
    const size_t b = a == std::string_view::npos ? a : _token.find('.', a + 1);
    if (b == std::string_view::npos) return "";
    std::string part(_token.substr(a + 1, b - a - 1));
    // Undoes the URL alphabet and restores the padding that `Base64Decode` insists on: 6
    // characters get two '='. A remainder of one character would get three, which the decoder
    // refuses.
    for (char& c : part) c = c == '-' ? '+' : c == '_' ? '/' : c;
    while (part.size() % 4) part += '=';
    std::string out;
    return EngineIo::Base64Decode(part, out) ? out : "";
}

}  // namespace twd
