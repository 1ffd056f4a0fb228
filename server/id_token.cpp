/*
 * Checks signed ID tokens against a set of public keys, and holds a small blocking HTTP client.
 * Verify splits and decodes the token, gets its key by id from FindKey, checks the signature and
 * only then judges the claims, stopping at the first failure. FindKey calls Refresh when the id is
 * missing or the set is old, and Refresh builds OpenSSL keys through RsaKey and P256Key. The
 * cached keys and their two fetch times are shared between threads and touched only under the
 * mutex. HttpGet and HttpPostForm go through Fetch, which drives the coroutines Get and Exchange.
 */
#include "server/id_token.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>

namespace twd {

namespace {

using Json = nlohmann::json;

// Bounds the work spent on a token that has proved nothing yet: Verify refuses longer text before
// decoding any of it.
constexpr std::size_t kMaxToken = 16384;
constexpr std::size_t kMaxSubject = 255;
constexpr int kMinKeyBits = 2048;

struct PkeyFree {
    void operator()(EVP_PKEY* _key) const { EVP_PKEY_free(_key); }
};

// Gives -1 for anything outside the URL-safe alphabet, '=', '+' and '/' included, which is how
// padded or ordinary base64 gets refused by the decoder.
int Sextet(char _c) {
    if (_c >= 'A' && _c <= 'Z') return _c - 'A';
    if (_c >= 'a' && _c <= 'z') return _c - 'a' + 26;
    if (_c >= '0' && _c <= '9') return _c - '0' + 52;
    if (_c == '-') return 62;
    if (_c == '_') return 63;
    return -1;
}

// An RSA public key from a JWK's modulus and exponent, or nothing for a weak or bad one.
EVP_PKEY* RsaKey(const std::string& _n, const std::string& _e) {
    // An exponent of more than 8 bytes is refused, which also keeps the cost of a signature check
    // low. Both numbers are big-endian bytes, as BN_bin2bn reads them.
    if (_n.empty() || _e.empty() || _e.size() > 8) return nullptr;
    BIGNUM* n =
        BN_bin2bn(reinterpret_cast<const unsigned char*>(_n.data()), static_cast<int>(_n.size()), nullptr);
    BIGNUM* e =
        BN_bin2bn(reinterpret_cast<const unsigned char*>(_e.data()), static_cast<int>(_e.size()), nullptr);
    OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
    OSSL_PARAM* params = nullptr;
    EVP_PKEY_CTX* ctx = nullptr;
    EVP_PKEY* key = nullptr;
    // Each step runs only if the one before it worked, so `key` stays null on any failure. The
    // builder keeps pointers to n and e until OSSL_PARAM_BLD_to_param copies them, so they are
    // freed after the chain and not inside it.
    if (n && e && build && OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_N, n) == 1 &&
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_E, e) == 1 &&
        (params = OSSL_PARAM_BLD_to_param(build)) != nullptr &&
        (ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr)) != nullptr &&
        EVP_PKEY_fromdata_init(ctx) == 1)
        EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params);
    // Reached on success and failure alike: these free functions accept null, so whatever the
    // chain did not get to make needs no test.
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(build);
    BN_free(n);
    BN_free(e);
    // Measured on the finished key, not on the length of the text, so leading zero bytes in the
    // modulus cannot make a short key pass for a 2048-bit one.
    if (key && EVP_PKEY_get_bits(key) < kMinKeyBits) {
        EVP_PKEY_free(key);
        key = nullptr;
    }
    return key;
}

// A P-256 public key from a JWK's coordinates, or nothing when they are not a point on it.
EVP_PKEY* P256Key(const std::string& _x, const std::string& _y) {
    // Coordinates must come at full width, leading zeros included: one of 31 bytes is refused, not
    // padded.
    if (_x.size() != 32 || _y.size() != 32) return nullptr;
    // The byte 4 marks an uncompressed point, followed by x and then y: 1 + 32 + 32 = 65 bytes.
    // The parameters below point into this string, so it must outlive the EVP_PKEY_fromdata call.
    std::string point = "\x04" + _x + _y;
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char*>("prime256v1"), 0),
        OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size()),
        OSSL_PARAM_construct_end()};
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
    EVP_PKEY* key = nullptr;
    if (ctx && EVP_PKEY_fromdata_init(ctx) == 1) EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params);
    EVP_PKEY_CTX_free(ctx);
    // fromdata takes the bytes as given: the point must be checked to lie on the curve.
    if (key) {
        EVP_PKEY_CTX* check = EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr);
        const bool good = check && EVP_PKEY_public_check(check) == 1;
        EVP_PKEY_CTX_free(check);
        if (!good) {
            EVP_PKEY_free(key);
            key = nullptr;
        }
    }
    return key;
}

// Decodes one dot-separated part of a token to a JSON object. Arrays, bare values and broken JSON
// all give nothing, so callers can look up members without checking the type again.
std::optional<Json> JsonPart(std::string_view _part) {
    const auto text = Base64UrlDecode(_part);
    if (!text) return std::nullopt;
    // The false turns exceptions off: bad input comes back as a discarded value, tested on the
    // next line.
    Json doc = Json::parse(*text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    return doc;
}

bool OneOf(const std::vector<std::string>& _list, const std::string& _value) {
    return std::find(_list.begin(), _list.end(), _value) != _list.end();
}

struct Url {
    bool tls = false;
    std::string host;
    std::string port;
    std::string target;
};

std::optional<Url> ParseUrl(const std::string& _url) {
    Url url;
    std::string_view rest = _url;
    if (rest.rfind("https://", 0) == 0) {
        url.tls = true;
        rest.remove_prefix(8);
    } else if (rest.rfind("http://", 0) == 0) {
        rest.remove_prefix(7);
    } else {
        return std::nullopt;
    }
    const auto slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    url.target = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    if (authority.find('@') != std::string_view::npos) return std::nullopt;
    std::string_view port;
    // An IPv6 host has colons of its own, so the port is looked for only after the closing
    // bracket. The brackets are dropped because the resolver wants the bare address.
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        url.host = std::string(authority.substr(1, close - 1));
        const auto after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':') return std::nullopt;
        if (!after.empty()) port = after.substr(1);
    } else {
        const auto colon = authority.rfind(':');
        url.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) port = authority.substr(colon + 1);
    }
    // The target goes into the request line as it stands, where a space or line break would end it
    // early.
    if (url.host.empty() || url.target.find_first_of(" \r\n") != std::string::npos) return std::nullopt;
    if (!port.empty() && (port.size() > 5 || !std::all_of(port.begin(), port.end(),
                                                          [](char _c) { return _c >= '0' && _c <= '9'; })))
        return std::nullopt;
    // An empty port, as in "localhost:", counts as none and takes the scheme's default.
    url.port = port.empty() ? (url.tls ? "443" : "80") : std::string(port);
    return url;
}

bool Loopback(const std::string& _host) {
    return _host == "localhost" || _host == "::1" || _host.rfind("127.", 0) == 0;
}

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

struct Fetched {
    unsigned status = 0;
    std::string body;
};

// Sends one request and reads the whole response over a plain or TLS stream that is already
// connected. A null `_form` means GET. Failures are thrown out of the co_await, and `_out` is
// written only after a complete read.
template <typename Stream>
asio::awaitable<void> Exchange(Stream& _stream, const Url& _url, const std::string* _form, std::size_t _max,
                               Fetched& _out) {
    http::request<http::string_body> request{_form ? http::verb::post : http::verb::get, _url.target, 11};
    request.set(http::field::host, _url.host);
    request.set(http::field::user_agent, "tidewold-server");
    request.set(http::field::connection, "close");
    if (_form) {
        request.set(http::field::content_type, "application/x-www-form-urlencoded");
        request.set(http::field::accept, "application/json");
        request.body() = *_form;
        // Sets Content-Length from the body, so it must follow the assignment of the body.
        request.prepare_payload();
    }
    co_await http::async_write(_stream, request, asio::use_awaitable);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // A body over the limit makes the read fail with an error; it is not cut short and handed on.
    parser.body_limit(_max);
    co_await http::async_read(_stream, buffer, parser, asio::use_awaitable);
    _out.status = parser.get().result_int();
    _out.body = std::move(parser.get().body());
}

// Resolves, connects and, when `_tls` is given, does the handshake before Exchange. The URL is
// taken by value and lives in the coroutine's frame; the form, context and result are only
// referred to and must outlive the coroutine.
asio::awaitable<void> Get(Url _url, const std::string* _form, std::size_t _max, asio::ssl::context* _tls,
                          Fetched& _out) {
    const auto executor = co_await asio::this_coro::executor;
    asio::ip::tcp::resolver resolver(executor);
    const auto found = co_await resolver.async_resolve(_url.host, _url.port, asio::use_awaitable);
    beast::tcp_stream tcp(executor);
    // Set once and never renewed, so connect, handshake, request and response share these 10
    // seconds. Name resolution comes before it and is bounded only by the 15 seconds in Fetch.
    tcp.expires_after(std::chrono::seconds(10));
    co_await tcp.async_connect(found, asio::use_awaitable);
    if (!_tls) {
        co_await Exchange(tcp, _url, _form, _max, _out);
        co_return;
    }
    beast::ssl_stream<beast::tcp_stream> stream(std::move(tcp), *_tls);
    // Tells the server which host is wanted, so that one serving several names can pick the right
    // certificate. It must be set before the handshake.
    if (!SSL_set_tlsext_host_name(stream.native_handle(), _url.host.c_str()))
        throw beast::system_error(
            beast::error_code(static_cast<int>(::ERR_get_error()), asio::error::get_ssl_category()));
    // The context's verify_peer checks the certificate chain; this adds the check that the
    // certificate was issued for this host. Without it a valid certificate for another name would
    // pass.
    stream.set_verify_callback(asio::ssl::host_name_verification(_url.host));
    co_await stream.async_handshake(asio::ssl::stream_base::client, asio::use_awaitable);
    co_await Exchange(stream, _url, _form, _max, _out);
}

}  // namespace

// The switch has no default, so compilers that warn about unhandled enumerators point here when
// one is added. The last return serves a value outside the enum.
const char* TokenCheckName(TokenCheck _check) {
    switch (_check) {
        case TokenCheck::Good:
            return "good";
        case TokenCheck::Malformed:
            return "malformed";
        case TokenCheck::UnknownKey:
            return "unknown-key";
        case TokenCheck::KeysUnavailable:
            return "keys-unavailable";
        case TokenCheck::BadSignature:
            return "bad-signature";
        case TokenCheck::WrongIssuer:
            return "wrong-issuer";
        case TokenCheck::WrongAudience:
            return "wrong-audience";
        case TokenCheck::Expired:
            return "expired";
        case TokenCheck::NotYetValid:
            return "not-yet-valid";
        case TokenCheck::NoSubject:
            return "no-subject";
    }
    return "unknown";
}

// Shifts bytes in at the low end of `bits` and takes six bits at a time from above the `count`
// still unused. "M" is 77: 77 >> 2 = 19 gives 'T', and the two bits left, shifted up by 4, make
// 16, 'Q', so the result is "TQ". Old bits simply fall off the top.
std::string Base64UrlEncode(std::string_view _bytes) {
    static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::uint32_t bits = 0;
    int count = 0;
    for (const unsigned char c : _bytes) {
        bits = (bits << 8) | c;
        count += 8;
        while (count >= 6) {
            count -= 6;
            out.push_back(kAlphabet[(bits >> count) & 63]);
        }
    }
    if (count > 0) out.push_back(kAlphabet[(bits << (6 - count)) & 63]);
    return out;
}

// The reverse of Base64UrlEncode: "TQ" is 19 and 16, together 1232, and 1232 >> 4 = 77 is "M" with
// four zero bits left over. "TR" leaves a 1 there and is refused. Empty text gives an empty
// string, not nothing, so callers that need bytes must check for that.
std::optional<std::string> Base64UrlDecode(std::string_view _text) {
    // One character beyond a group of four carries six bits, too few for a byte.
    if (_text.size() % 4 == 1) return std::nullopt;
    std::string out;
    out.reserve(_text.size() * 3 / 4);
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : _text) {
        const int value = Sextet(c);
        if (value < 0) return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<char>((bits >> count) & 0xff));
        }
    }
    // The bits left over from the last character must be zero: one text per byte string.
    if ((bits & ((1u << count) - 1)) != 0) return std::nullopt;
    return out;
}

std::optional<std::string> Es256RawToDer(std::string_view _raw) {
    if (_raw.size() != 64) return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(_raw.data());
    ECDSA_SIG* sig = ECDSA_SIG_new();
    BIGNUM* r = BN_bin2bn(bytes, 32, nullptr);
    BIGNUM* s = BN_bin2bn(bytes + 32, 32, nullptr);
    std::optional<std::string> out;
    if (sig && r && s && ECDSA_SIG_set0(sig, r, s) == 1) {
        r = s = nullptr;  // the signature owns them now
        // The first call only measures. The second writes and moves `write` forward, which is why
        // a separate pointer is used.
        const int length = i2d_ECDSA_SIG(sig, nullptr);
        if (length > 0) {
            std::string der(static_cast<std::size_t>(length), '\0');
            auto* write = reinterpret_cast<unsigned char*>(der.data());
            if (i2d_ECDSA_SIG(sig, &write) == length) out = std::move(der);
        }
    }
    // Null after a successful ECDSA_SIG_set0, so these free the numbers only when the signature
    // did not take them over.
    BN_free(r);
    BN_free(s);
    ECDSA_SIG_free(sig);
    return out;
}

std::optional<std::string> Es256DerToRaw(std::string_view _der) {
    const auto* read = reinterpret_cast<const unsigned char*>(_der.data());
    ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &read, static_cast<long>(_der.size()));
    if (!sig) return std::nullopt;
    std::optional<std::string> out;
    const BIGNUM* r = ECDSA_SIG_get0_r(sig);
    const BIGNUM* s = ECDSA_SIG_get0_s(sig);
    std::string raw(64, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(raw.data());
    // The parser must have used up the input, so bytes after the signature are refused.
    // BN_bn2binpad fills up with leading zeros to 32 bytes and fails on a number that needs more.
    if (read == reinterpret_cast<const unsigned char*>(_der.data()) + _der.size() &&
        BN_bn2binpad(r, bytes, 32) == 32 && BN_bn2binpad(s, bytes + 32, 32) == 32)
        out = std::move(raw);
    ECDSA_SIG_free(sig);
    return out;
}

// Shared by pointer, so a key that Verify is using survives a Refresh that replaces the map; the
// OpenSSL key is freed with its last holder.
struct IdTokenVerifier::Key {
    std::unique_ptr<EVP_PKEY, PkeyFree> pkey;
    std::string alg;  // "RS256" or "ES256": the one algorithm this key verifies
};

IdTokenVerifier::IdTokenVerifier(IdTokenRules _rules, Fetch _fetch, std::function<std::int64_t()> _clock)
    : rules(std::move(_rules)), fetch(std::move(_fetch)), clock(std::move(_clock)) {}

IdTokenVerifier::~IdTokenVerifier() = default;

// Fetches the key set and replaces the cached one if at least one usable key came out of it. Any
// failure leaves the old keys in place. Runs under the lock taken in Verify.
bool IdTokenVerifier::Refresh(std::int64_t _now) {
    // With 60 seconds between fetches and the last at 1000, a call at 1059 is turned away and one
    // at 1060 goes through. This keeps tokens with made-up key ids from causing a fetch each.
    if (last_fetch && _now - *last_fetch < rules.refresh_seconds) return false;
    // Noted before the fetch, so failed attempts count too and an unreachable issuer is not asked
    // again for every token.
    last_fetch = _now;
    const auto text = fetch();
    if (!text) return false;
    const Json doc = Json::parse(*text, nullptr, false);
    // The order matters: operator[] on a const object requires the member to exist, so contains
    // must come first.
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("keys") || !doc["keys"].is_array())
        return false;
    std::map<std::string, std::shared_ptr<Key>> fresh;
    for (const auto& jwk : doc["keys"]) {
        if (!jwk.is_object()) continue;
        // A missing member and one that is not a string both read as empty, which the tests below
        // treat as absent or wrong.
        const auto text_of = [&jwk](const char* _name) {
            const auto it = jwk.find(_name);
            return it != jwk.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        // Only signing keys (or those saying nothing of their use) of an algorithm we take:
        // RSA keys for RS256, P-256 keys for ES256.
        const std::string kty = text_of("kty");
        const std::string alg = kty == "RSA" ? "RS256" : kty == "EC" ? "ES256" : "";
        if (alg.empty() || !OneOf(rules.algorithms, alg) || text_of("kid").empty()) continue;
        // A "use" that is present but not a string reads as empty and so rules the key out. The
        // "alg" test works the same way.
        if (jwk.contains("use") && text_of("use") != "sig") continue;
        if (jwk.contains("alg") && text_of("alg") != alg) continue;
        auto key = std::make_shared<Key>();
        key->alg = alg;
        if (alg == "RS256") {
            const auto n = Base64UrlDecode(text_of("n"));
            const auto e = Base64UrlDecode(text_of("e"));
            if (!n || !e) continue;
            key->pkey.reset(RsaKey(*n, *e));
        } else {
            const auto x = Base64UrlDecode(text_of("x"));
            const auto y = Base64UrlDecode(text_of("y"));
            if (text_of("crv") != "P-256" || !x || !y) continue;
            key->pkey.reset(P256Key(*x, *y));
        }
        // A key that could not be built is left out without spoiling the rest of the set. If two
        // usable keys share an id, the later one wins.
        if (key->pkey) fresh[text_of("kid")] = std::move(key);
    }
    // An answer without usable keys must not wipe out a working set, nor renew its age.
    if (fresh.empty()) return false;
    keys = std::move(fresh);
    keys_fetched = _now;
    return true;
}

std::shared_ptr<IdTokenVerifier::Key> IdTokenVerifier::FindKey(const std::string& _kid, bool& _unavailable) {
    const std::int64_t now = clock();
    auto it = keys.find(_kid);
    // An old set is due for a new fetch but is not thrown away: if Refresh fails or is held back,
    // the keys at hand go on serving.
    const bool stale = !keys.empty() && now - keys_fetched >= rules.keys_max_age;
    if (it == keys.end() || stale) {
        Refresh(now);
        // Refresh may have replaced the map, which leaves the earlier iterator invalid.
        it = keys.find(_kid);
    }
    // Tells having no keys at all from not having this one; Verify reports the two differently.
    _unavailable = keys.empty();
    return it == keys.end() ? nullptr : it->second;
}

VerifiedToken IdTokenVerifier::Verify(std::string_view _token) {
    VerifiedToken out;
    // A fresh result already says Malformed, so the early returns need set nothing.
    if (_token.size() > kMaxToken) return out;
    // Exactly two dots are required. In "a.b.c" they are at 1 and 3, and the signed part is the
    // first 3 characters, "a.b".
    const auto first = _token.find('.');
    const auto second = first == std::string_view::npos ? first : _token.find('.', first + 1);
    if (second == std::string_view::npos || _token.find('.', second + 1) != std::string_view::npos)
        return out;
    // The payload is parsed here to reject malformed tokens early; none of its claims is used
    // until the signature has been verified.
    const auto header = JsonPart(_token.substr(0, first));
    const auto payload = JsonPart(_token.substr(first + 1, second - first - 1));
    const auto signature = Base64UrlDecode(_token.substr(second + 1));
    if (!header || !payload || !signature || signature->empty()) return out;
    // The algorithm is ours to choose, never the token's: only those of the rules are
    // taken, and only with a key of that algorithm.
    const auto alg = header->find("alg");
    const auto kid = header->find("kid");
    // A "crit" header lists extensions the reader must understand. None is handled here, so its
    // mere presence refuses the token.
    if (alg == header->end() || !alg->is_string() || !OneOf(rules.algorithms, alg->get<std::string>()) ||
        kid == header->end() || !kid->is_string() || header->contains("crit"))
        return out;

    std::shared_ptr<Key> key;
    {
        // Held for the key lookup only; the signature work below runs in parallel. A fetch happens
        // inside the lock, so other callers wait for it, and the fetch function must not call
        // Verify on this same verifier.
        std::lock_guard lock(mutex);
        bool unavailable = false;
        key = FindKey(kid->get<std::string>(), unavailable);
        if (!key) {
            out.check = unavailable ? TokenCheck::KeysUnavailable : TokenCheck::UnknownKey;
            return out;
        }
    }
    // When the rules take both algorithms, an ES256 token may still name an RSA key's id. It is
    // stopped here, before OpenSSL sees the mismatch.
    if (key->alg != alg->get<std::string>()) {
        out.check = TokenCheck::BadSignature;
        return out;
    }
    // The signature covers the encoded text as it was sent, so it is checked over those very bytes
    // and not over the decoded JSON.
    const std::string_view signed_part = _token.substr(0, second);
    // An ES256 signature is r||s; OpenSSL checks it as DER.
    const std::optional<std::string> der = key->alg == "ES256" ? Es256RawToDer(*signature) : signature;
    // A signature that is not 64 bytes has no DER form; the context then stays null and the token
    // ends as BadSignature.
    EVP_MD_CTX* ctx = der ? EVP_MD_CTX_new() : nullptr;
    const bool verified =
        ctx && EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key->pkey.get()) == 1 &&
        EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(der->data()), der->size(),
                         reinterpret_cast<const unsigned char*>(signed_part.data()), signed_part.size()) == 1;
    EVP_MD_CTX_free(ctx);
    if (!verified) {
        out.check = TokenCheck::BadSignature;
        return out;
    }

    const Json& claims = *payload;
    const auto iss = claims.find("iss");
    if (iss == claims.end() || !iss->is_string() || !OneOf(rules.issuers, iss->get<std::string>())) {
        out.check = TokenCheck::WrongIssuer;
        return out;
    }
    // `aud` may be one string or an array. One match is enough, and array entries that are not
    // strings are passed over.
    bool ours = false;
    if (const auto aud = claims.find("aud"); aud != claims.end()) {
        if (aud->is_string()) ours = OneOf(rules.audiences, aud->get<std::string>());
        if (aud->is_array())
            for (const auto& one : *aud)
                ours = ours || (one.is_string() && OneOf(rules.audiences, one.get<std::string>()));
    }
    if (!ours) {
        out.check = TokenCheck::WrongAudience;
        return out;
    }
    const std::int64_t now = clock();
    const auto exp = claims.find("exp");
    const auto iat = claims.find("iat");
    const auto nbf = claims.find("nbf");
    // `exp` and `iat` are required, `nbf` is optional, but a present one must be a number.
    if (exp == claims.end() || !exp->is_number() || iat == claims.end() || !iat->is_number() ||
        (nbf != claims.end() && !nbf->is_number())) {
        out.check = TokenCheck::Malformed;
        return out;
    }
    // Compared as doubles because these times may have fractions. With exp 1000 and a skew of 60,
    // the token still passes at 1059 and is expired at 1060.
    if (exp->get<double>() + static_cast<double>(rules.skew_seconds) <= static_cast<double>(now)) {
        out.check = TokenCheck::Expired;
        return out;
    }
    const double latest = static_cast<double>(now + rules.skew_seconds);
    if (iat->get<double>() > latest || (nbf != claims.end() && nbf->get<double>() > latest)) {
        out.check = TokenCheck::NotYetValid;
        return out;
    }
    const auto sub = claims.find("sub");
    // The length is counted in bytes, not characters.
    if (sub == claims.end() || !sub->is_string() || sub->get_ref<const std::string&>().empty() ||
        sub->get_ref<const std::string&>().size() > kMaxSubject) {
        out.check = TokenCheck::NoSubject;
        return out;
    }
    out.check = TokenCheck::Good;
    out.subject = sub->get<std::string>();
    // Handed back without being judged: a missing nonce, or one that is not a string, leaves the
    // field empty and the token still Good.
    if (const auto nonce = claims.find("nonce"); nonce != claims.end() && nonce->is_string())
        out.nonce = nonce->get<std::string>();
    return out;
}

// Applies the same test as Fetch, so a URL can be checked before any request is made.
bool FetchableUrl(const std::string& _url) {
    const auto url = ParseUrl(_url);
    return url && (url->tls || Loopback(url->host));
}

namespace {

// One request, GET or (with a form) POST, run to its end or for at most 15 seconds.
std::optional<std::string> Fetch(const std::string& _url, const std::string* _form, std::size_t _max_body,
                                 unsigned& _status, std::string& _error) {
    const auto url = ParseUrl(_url);
    if (!url || (!url->tls && !Loopback(url->host))) {
        _error = "not an https address (plain http reaches loopback only)";
        return std::nullopt;
    }
    std::optional<asio::ssl::context> tls;
    if (url->tls) {
        // A new context verifies nothing by default. The trusted roots and verify_peer must both
        // be set before Get builds its stream from it.
        tls.emplace(asio::ssl::context::tls_client);
        tls->set_default_verify_paths();
        tls->set_verify_mode(asio::ssl::verify_peer);
    }
    Fetched fetched;
    bool done = false;
    // Last, so an unfinished fetch is torn down while what it refers to still exists.
    asio::io_context io(1);
    // The handler runs when Get ends, with the exception if one escaped. It runs on this thread
    // inside run_for, so `done` and `_error` need no lock.
    asio::co_spawn(io, Get(*url, _form, _max_body, tls ? &*tls : nullptr, fetched),
                   [&done, &_error](std::exception_ptr _failure) {
                       done = true;
                       if (!_failure) return;
                       try {
                           std::rethrow_exception(_failure);
                       } catch (const std::exception& _e) {
                           _error = _e.what();
                       }
                   });
    // Returns as soon as the work is finished. If time runs out first, `done` is still false,
    // which is how a timeout is told from a failure.
    io.run_for(std::chrono::seconds(15));
    if (!done) {
        _error = "timed out";
        return std::nullopt;
    }
    // `_error` doubles as the failure flag, so the caller must pass it in empty.
    if (!_error.empty()) return std::nullopt;
    _status = fetched.status;
    return std::move(fetched.body);
}

}  // namespace

std::optional<std::string> HttpGet(const std::string& _url, std::size_t _max_body, std::string& _error) {
    unsigned status = 0;
    auto body = Fetch(_url, nullptr, _max_body, status, _error);
    if (!body) return std::nullopt;
    if (status != 200) {
        _error = "status " + std::to_string(status);
        return std::nullopt;
    }
    return body;
}

// Leaves `_status` untouched when no response arrived, so it means something only when a body is
// returned.
std::optional<std::string> HttpPostForm(const std::string& _url, const std::string& _form,
                                        std::size_t _max_body, unsigned& _status, std::string& _error) {
    return Fetch(_url, &_form, _max_body, _status, _error);
}

}  // namespace twd
