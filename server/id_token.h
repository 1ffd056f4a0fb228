#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace twd {

// What an outside sign-in's ID token must say to be believed.
struct IdTokenRules {
    std::vector<std::string> issuers;    // `iss` must be one of these
    std::vector<std::string> audiences;  // `aud` must name one of these client ids
    std::int64_t skew_seconds = 60;      // clocks may disagree this much on `exp` and `iat`
    std::int64_t refresh_seconds = 60;   // the least time between two fetches of the keys
    std::int64_t keys_max_age = 3600;    // keys older than this are fetched again when due
    // The signature algorithms taken: "RS256" (RSA keys) and "ES256" (P-256 keys). A
    // token's `alg` must be one of them and match its key's type.
    std::vector<std::string> algorithms = {"RS256"};
};

enum class TokenCheck {
    Good,
    Malformed,
    UnknownKey,
    KeysUnavailable,
    BadSignature,
    WrongIssuer,
    WrongAudience,
    Expired,
    NotYetValid,
    NoSubject,
};

// A short name of the outcome for the log.
const char* TokenCheckName(TokenCheck _check);

struct VerifiedToken {
    TokenCheck check = TokenCheck::Malformed;
    std::string subject;  // the account's stable id, when Good
    std::string nonce;    // the token's `nonce` claim, when it has one
};

// Checks RS256 (and, where the rules allow, ES256) ID tokens against the issuer's published key set. The keys
// are fetched on first use, again when a token names a key id not among them, and again when they are old,
// but never more often than `refresh_seconds` apart. Safe to call from several threads.
class IdTokenVerifier {
public:
    // `_fetch` gives the key set document (a JSON Web Key Set), or nothing when it cannot;
    // `_clock` gives seconds since 1970.
    using Fetch = std::function<std::optional<std::string>()>;
    IdTokenVerifier(IdTokenRules _rules, Fetch _fetch, std::function<std::int64_t()> _clock);
    ~IdTokenVerifier();
    IdTokenVerifier(const IdTokenVerifier&) = delete;
    IdTokenVerifier& operator=(const IdTokenVerifier&) = delete;

    VerifiedToken Verify(std::string_view _token);

private:
    struct Key;
    // The key for `_kid`, fetching the set when that is due. Called under the lock.
    std::shared_ptr<Key> FindKey(const std::string& _kid, bool& _unavailable);
    bool Refresh(std::int64_t _now);

    IdTokenRules rules;
    Fetch fetch;
    std::function<std::int64_t()> clock;
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Key>> keys;
    std::optional<std::int64_t> last_fetch;
    std::int64_t keys_fetched = 0;
};

// Strict base64url without padding: nothing when any character, the length or the
// unused bits of the last character are wrong.
std::optional<std::string> Base64UrlDecode(std::string_view _text);
// Base64url without padding, as tokens carry it.
std::string Base64UrlEncode(std::string_view _bytes);

// Reads a URL's body with a GET, at most `_max_body` bytes, within a few seconds. https is
// verified against the system's certificate authorities; plain http only reaches loopback.
// Nothing, and `_error` set, on any failure or a status other than 200.
std::optional<std::string> HttpGet(const std::string& _url, std::size_t _max_body, std::string& _error);

// The same with a POST of a form body (application/x-www-form-urlencoded); any status is
// given back in `_status` with the body.
std::optional<std::string> HttpPostForm(const std::string& _url, const std::string& _form,
                                        std::size_t _max_body, unsigned& _status, std::string& _error);

// ES256 signatures in JSON Web Signatures are r and s as two 32-byte numbers; OpenSSL
// speaks DER. Nothing when the input is not of that form.
std::optional<std::string> Es256RawToDer(std::string_view _raw);
std::optional<std::string> Es256DerToRaw(std::string_view _der);

// Whether a key set URL is one HttpGet will fetch (https, or http to a loopback host).
bool FetchableUrl(const std::string& _url);

}  // namespace twd
