#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server/id_token.h"

namespace twd {

struct AppleSignInSettings {
    // The first is the one the game's codes are redeemed for; a token's `aud` may be any.
    std::vector<std::string> client_ids;
    std::string team_id;
    std::string key_id;
    std::string private_key_pem;  // the developer's P-256 key: it signs the client secret
    std::string jwks_url = "https://appleid.apple.com/auth/keys";
    std::string token_url = "https://appleid.apple.com/auth/token";
};

// Sign in with Apple from the server's side: the game sends the authorisation code and the
// nonce it asked with; the code is redeemed at the token endpoint with a client secret we
// sign, and the ID token that comes back is checked like any other (signature under the
// issuer's published keys, `iss`, `aud`, `exp`, `iat`) and must carry that nonce.
class AppleSignIn {
public:
    static constexpr const char* kIssuer = "https://appleid.apple.com";

    using Log = std::function<void(std::string_view _event, std::string_view _detail)>;
    // Nothing, with `_error` saying why, when the key is not a P-256 private key.
    static std::shared_ptr<AppleSignIn> Make(AppleSignInSettings _settings,
                                             std::function<std::int64_t()> _clock, Log _log,
                                             std::string& _error);
    ~AppleSignIn();

    enum class Result { Good, Refused, Unavailable };
    struct Outcome {
        Result result = Result::Refused;
        std::string reason;   // for the log: never the code, the token or the secret
        std::string subject;  // the account's stable id, when Good
    };
    // Blocks on the token endpoint and the key set: run it away from the serving thread.
    Outcome SignIn(const std::string& _code, const std::string& _nonce);

    // The client secret: an ES256 token of our team for our client id, good for 5 minutes.
    std::string ClientSecret() const;

    struct Key;

private:
    AppleSignIn(AppleSignInSettings _settings, std::function<std::int64_t()> _clock, Log _log,
                std::unique_ptr<Key> _key);

    AppleSignInSettings settings;
    std::function<std::int64_t()> clock;
    Log log;
    std::unique_ptr<Key> key;
    std::unique_ptr<IdTokenVerifier> verifier;
};

}  // namespace twd
