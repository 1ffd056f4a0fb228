#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace twd {

// What a join token says: this user may join this match's room until `expires` (Unix
// seconds). `nonce` makes every token unique, so a room can refuse one it has seen.
struct JoinClaims {
    std::int64_t user_id = 0;
    std::int64_t match_id = 0;
    std::int64_t expires = 0;
    std::string nonce;
};

// A join token is "<payload>.<mac>", both URL-safe base64 without padding: the payload is
// "user.match.expires.nonce" and the mac its HMAC-SHA256 under the rooms' secret. It never
// holds a ":" (invites and "mm" results split on it).
std::string JoinTokenIssue(std::string_view _secret, std::int64_t _user_id, std::int64_t _match_id,
                           std::int64_t _expires);
// The claims of a token made with this secret that has not expired at `_now`; nothing for
// a forged, damaged or expired one. The mac is compared in constant time.
std::optional<JoinClaims> JoinTokenVerify(std::string_view _secret, std::string_view _token,
                                          std::int64_t _now);

// 32 random bytes from the system's generator, as URL-safe base64: a fresh secret.
std::string JoinSecretGenerate();

}  // namespace twd
