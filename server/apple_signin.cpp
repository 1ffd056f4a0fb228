/*
 * Redeems an authorisation code at the token endpoint and decides whether the ID token that comes
 * back answers this sign-in. Make accepts only settings with a P-256 key and at least one client
 * id, so the later steps rely on both. SignIn signs a fresh client secret, posts the code, has the
 * verifier check the token and compares the nonce last; the first step that fails ends the
 * attempt. Refused means the code or token was turned down, Unavailable that the exchange itself
 * could not be completed.
 */
#include "server/apple_signin.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <nlohmann/json.hpp>

#include "online/url_encode.h"
#include "server/password.h"

namespace twd {

namespace {

using Json = nlohmann::json;

constexpr std::size_t kMaxKeySet = 1 << 20;
constexpr std::size_t kMaxTokenReply = 1 << 16;
constexpr std::int64_t kSecretSeconds = 300;

}  // namespace

// Defined here because the header only declares it, which keeps OpenSSL out of the header.
// EVP_PKEY_free accepts null, so a Key whose parsing failed can be destroyed like any other.
struct AppleSignIn::Key {
    EVP_PKEY* pkey = nullptr;
    ~Key() { EVP_PKEY_free(pkey); }
};

std::shared_ptr<AppleSignIn> AppleSignIn::Make(AppleSignInSettings _settings,
                                               std::function<std::int64_t()> _clock, Log _log,
                                               std::string& _error) {
    auto key = std::make_unique<Key>();
    // The BIO reads the string in place without copying it, so it has to be freed before the text
    // is wiped.
    BIO* bio =
        BIO_new_mem_buf(_settings.private_key_pem.data(), static_cast<int>(_settings.private_key_pem.size()));
    if (bio) key->pkey = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    // The key lives on only as OpenSSL's; its text goes.
    OPENSSL_cleanse(_settings.private_key_pem.data(), _settings.private_key_pem.size());
    // Must follow the wipe: after clear the size is 0 and nothing would be overwritten.
    _settings.private_key_pem.clear();
    char group[32] = {};
    std::size_t length = 0;
    // The null test comes first because the other two need a key. ES256 is defined for P-256 only,
    // which OpenSSL names "prime256v1"; a P-384 key reports "secp384r1" and is refused.
    if (!key->pkey || !EVP_PKEY_is_a(key->pkey, "EC") ||
        EVP_PKEY_get_utf8_string_param(key->pkey, "group", group, sizeof group, &length) != 1 ||
        std::string_view(group, length) != "prime256v1") {
        _error = "the Apple key is not a P-256 private key in PEM";
        return nullptr;
    }
    // ClientSecret and SignIn call front() on this list, which is undefined when it is empty.
    if (_settings.client_ids.empty()) {
        _error = "no Apple client id";
        return nullptr;
    }
    // The constructor is private, so make_shared cannot reach it.
    return std::shared_ptr<AppleSignIn>(
        new AppleSignIn(std::move(_settings), std::move(_clock), std::move(_log), std::move(key)));
}

AppleSignIn::AppleSignIn(AppleSignInSettings _settings, std::function<std::int64_t()> _clock, Log _log,
                         std::unique_ptr<Key> _key)
    : settings(std::move(_settings)), clock(std::move(_clock)), log(std::move(_log)), key(std::move(_key)) {
    IdTokenRules rules;
    rules.issuers = {kIssuer};
    rules.audiences = settings.client_ids;
    rules.algorithms = {"RS256", "ES256"};
    // The fetcher holds its own copies of the URL and the log, so it does not depend on this
    // object's lifetime.
    verifier = std::make_unique<IdTokenVerifier>(
        rules,
        [url = settings.jwks_url, sink = log]() -> std::optional<std::string> {
            std::string error;
            auto body = HttpGet(url, kMaxKeySet, error);
            if (sink) sink(body ? "jwks-fetched" : "jwks-failed", body ? url : error);
            return body;
        },
        clock);
}

// Defaulted here, where Key is complete; unique_ptr needs the whole type to delete it.
AppleSignIn::~AppleSignIn() = default;

std::string AppleSignIn::ClientSecret() const {
    const std::int64_t now = clock();
    const Json header = {{"alg", "ES256"}, {"kid", settings.key_id}};
    const Json claims = {{"iss", settings.team_id},
                         {"iat", now},
                         {"exp", now + kSecretSeconds},
                         {"aud", kIssuer},
                         {"sub", settings.client_ids.front()}};
    // Header and claims, each in Base64url and joined by a dot, are the exact bytes signed. With
    // the clock at 1000 the claims say iat 1000 and exp 1300.
    const std::string input = Base64UrlEncode(header.dump()) + "." + Base64UrlEncode(claims.dump());
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::size_t length = 0;
    std::string der;
    // The first EVP_DigestSign only reports the largest size a signature can have. DER length
    // varies, so the string is cut to what the second call wrote, for example from 72 bytes to 71.
    if (ctx && EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key->pkey) == 1 &&
        EVP_DigestSign(ctx, nullptr, &length, reinterpret_cast<const unsigned char*>(input.data()),
                       input.size()) == 1) {
        der.resize(length);
        if (EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(der.data()), &length,
                           reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 1) {
            der.resize(length);
        } else {
            der.clear();
        }
    }
    EVP_MD_CTX_free(ctx);
    // A JWT carries the two signature numbers at fixed width, not as DER. Without them the result
    // is an empty string, which SignIn reports as client-secret-failed.
    const auto raw = Es256DerToRaw(der);
    return raw ? input + "." + Base64UrlEncode(*raw) : std::string();
}

AppleSignIn::Outcome AppleSignIn::SignIn(const std::string& _code, const std::string& _nonce) {
    Outcome out;
    const std::string secret = ClientSecret();
    if (secret.empty()) {
        out.result = Result::Unavailable;
        out.reason = "client-secret-failed";
        return out;
    }
    const std::string form = "client_id=" + UrlEncode(settings.client_ids.front()) +
                             "&client_secret=" + UrlEncode(secret) + "&code=" + UrlEncode(_code) +
                             "&grant_type=authorization_code";
    unsigned status = 0;
    std::string error;
    const auto body = HttpPostForm(settings.token_url, form, kMaxTokenReply, status, error);
    if (!body) {
        out.result = Result::Unavailable;
        out.reason = "token-endpoint-failed: " + error;
        return out;
    }
    // Parsing without exceptions turns bad JSON into a value that is not an object, so text()
    // gives an empty string for any name.
    const Json reply = Json::parse(*body, nullptr, false);
    const auto text = [&reply](const char* _name) {
        const auto it = reply.is_object() ? reply.find(_name) : reply.end();
        return it != reply.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    if (status != 200) {
        // A refused code is the client's; a refused secret is this server's settings.
        const std::string why = text("error");
        // A 400 with "invalid_client" becomes "token-endpoint-status 400 invalid_client". The
        // endpoint's own words are cut at 64 characters to keep the log line short.
        out.result = why == "invalid_grant" ? Result::Refused : Result::Unavailable;
        out.reason = why == "invalid_grant" ? "code-refused"
                                            : "token-endpoint-status " + std::to_string(status) +
                                                  (why.empty() ? "" : " " + why.substr(0, 64));
        return out;
    }
    const std::string id_token = text("id_token");
    if (id_token.empty()) {
        out.result = Result::Unavailable;
        out.reason = "no-id-token";
        return out;
    }
    const VerifiedToken verified = verifier->Verify(id_token);
    if (verified.check != TokenCheck::Good) {
        out.result = verified.check == TokenCheck::KeysUnavailable ? Result::Unavailable : Result::Refused;
        out.reason = TokenCheckName(verified.check);
        return out;
    }
    // The token must answer the sign-in the game asked for: it carries the game's nonce, as
    // sent or as its SHA-256.
    if (verified.nonce.empty() || (verified.nonce != _nonce && verified.nonce != Sha256Hex(_nonce))) {
        // The result is still its default, Refused. A token without a nonce also ends here, so an
        // empty _nonce cannot match it.
        out.reason = "nonce-mismatch";
        return out;
    }
    out.result = Result::Good;
    out.subject = verified.subject;
    return out;
}

}  // namespace twd
