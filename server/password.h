#pragma once
#include <string>
#include <string_view>

namespace twd {

// Passwords are kept only as PBKDF2-HMAC-SHA256 with a random 16-byte salt, written
// "pbkdf2-sha256$<iterations>$<salt>$<hash>" (salt and hash in hex), so a stored hash
// keeps its own cost when the configured one changes.
// Empty when the system's random generator fails.
std::string HashPassword(std::string_view _password, int _iterations);
// False for a wrong password and for anything that is not such a hash; compares in
// constant time.
bool VerifyPassword(std::string_view _password, std::string_view _stored);

// The SHA-256 of a text, in hex: how session cookies are looked up without being stored.
std::string Sha256Hex(std::string_view _text);
// `_bytes` random bytes from the system's cryptographic generator, in hex; empty on failure.
std::string RandomHex(std::size_t _bytes);

}  // namespace twd
