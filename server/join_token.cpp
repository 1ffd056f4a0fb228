/*
 * Makes and checks join tokens whose proof is an HMAC, so nothing about them is stored here.
 * JoinTokenIssue signs a dotted payload through Mac; JoinTokenVerify recomputes that mac first and
 * only then reads the fields with Split and Number. Both sides need the same secret, and noticing
 * a reused nonce is left to the caller.
 */
#include "server/join_token.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <charconv>
#include <vector>

#include "server/id_token.h"

namespace twd {

namespace {

// Returns the 32 raw bytes of the mac, not text; callers encode them.
std::string Mac(std::string_view _secret, std::string_view _payload) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha256(), _secret.data(), static_cast<int>(_secret.size()),
         reinterpret_cast<const unsigned char*>(_payload.data()), _payload.size(), out, &size);
    return std::string(reinterpret_cast<const char*>(out), size);
}

// The largest 64-bit value has 19 digits. The whole text must be used up, so "12a" fails, though
// `_out` may already hold 12.
bool Number(std::string_view _text, std::int64_t& _out) {
    if (_text.empty() || _text.size() > 19) return false;
    const auto [end, ec] = std::from_chars(_text.data(), _text.data() + _text.size(), _out);
    return ec == std::errc() && end == _text.data() + _text.size();
}

// Empty parts are kept: "7.42." gives "7", "42" and "". The views point into `_text`.
std::vector<std::string_view> Split(std::string_view _text, char _by) {
    std::vector<std::string_view> parts;
    size_t from = 0;
    for (size_t at; (at = _text.find(_by, from)) != std::string_view::npos; from = at + 1)
        parts.push_back(_text.substr(from, at - from));
    parts.push_back(_text.substr(from));
    return parts;
}

}  // namespace

std::string JoinTokenIssue(std::string_view _secret, std::int64_t _user_id, std::int64_t _match_id,
                           std::int64_t _expires) {
    unsigned char nonce[12];
    if (RAND_bytes(nonce, sizeof nonce) != 1) return "";
    // The URL-safe alphabet has no '.', so the payload splits back into exactly four fields.
    const std::string payload =
        std::to_string(_user_id) + "." + std::to_string(_match_id) + "." + std::to_string(_expires) + "." +
        Base64UrlEncode(std::string_view(reinterpret_cast<const char*>(nonce), sizeof nonce));
    return Base64UrlEncode(payload) + "." + Base64UrlEncode(Mac(_secret, payload));
}

std::optional<JoinClaims> JoinTokenVerify(std::string_view _secret, std::string_view _token,
                                          std::int64_t _now) {
    if (_secret.empty() || _token.size() > 512) return std::nullopt;
    const auto halves = Split(_token, '.');
    if (halves.size() != 2) return std::nullopt;
    const auto payload = Base64UrlDecode(halves[0]);
    const auto mac = Base64UrlDecode(halves[1]);
    if (!payload || !mac) return std::nullopt;
    const std::string expected = Mac(_secret, *payload);
    // CRYPTO_memcmp reads the same length from both sides, so the sizes must be compared first.
    if (mac->size() != expected.size() || CRYPTO_memcmp(mac->data(), expected.data(), expected.size()) != 0)
        return std::nullopt;
    const auto fields = Split(*payload, '.');
    JoinClaims claims;
    if (fields.size() != 4 || !Number(fields[0], claims.user_id) || !Number(fields[1], claims.match_id) ||
        !Number(fields[2], claims.expires) || fields[3].empty())
        return std::nullopt;
    // A token with expires 1000 still passes at 1000 and fails at 1001.
    if (claims.expires < _now) return std::nullopt;
    claims.nonce = std::string(fields[3]);
    return claims;
}

// Gives 43 characters, or an empty string when the generator fails, which callers must check.
std::string JoinSecretGenerate() {
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return "";
    return Base64UrlEncode(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

}  // namespace twd
