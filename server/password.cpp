/*
 * Turns passwords into self-describing PBKDF2 texts and checks passwords against them, with hex
 * helpers shared by the digest and random-token functions. HashPassword draws a fresh salt and
 * writes the iteration count beside it; VerifyPassword reads both back, derives again with them
 * and compares the results. Both hold the count to the same range, so what one writes the other
 * accepts.
 */
#include "server/password.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <charconv>
#include <vector>

namespace twd {

namespace {

constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
// Below this a stored hash is refused: it would be too cheap to guess against.
constexpr int kMinIterations = 1000;
// The stored count sets the work of a check, so this caps how long one VerifyPassword call can
// run.
constexpr int kMaxIterations = 10'000'000;

std::string Hex(const unsigned char* _data, std::size_t _size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(_size * 2);
    for (std::size_t i = 0; i < _size; ++i) {
        // High half first: the byte 0xaf becomes "af".
        out += kDigits[_data[i] >> 4];
        out += kDigits[_data[i] & 15];
    }
    return out;
}

bool Unhex(std::string_view _text, std::vector<unsigned char>& _out) {
    if (_text.size() % 2) return false;
    _out.clear();
    for (std::size_t i = 0; i < _text.size(); i += 2) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(_text.data() + i, _text.data() + i + 2, value, 16);
        // Both digits must be used: "1g" stops after one and is refused. The value is unsigned, so
        // a minus sign fails too.
        if (ec != std::errc() || end != _text.data() + i + 2) return false;
        _out.push_back(static_cast<unsigned char>(value));
    }
    return true;
}

bool Derive(std::string_view _password, const unsigned char* _salt, std::size_t _salt_size, int _iterations,
            unsigned char* _out) {
    return PKCS5_PBKDF2_HMAC(_password.data(), static_cast<int>(_password.size()), _salt,
                             static_cast<int>(_salt_size), _iterations, EVP_sha256(), kHashBytes, _out) == 1;
}

}  // namespace

std::string HashPassword(std::string_view _password, int _iterations) {
    // A count out of range gives an empty text as well, so callers have to test for that before
    // storing the result.
    if (_iterations < kMinIterations || _iterations > kMaxIterations) return {};
    unsigned char salt[kSaltBytes];
    unsigned char hash[kHashBytes];
    if (RAND_bytes(salt, sizeof salt) != 1) return {};
    if (!Derive(_password, salt, sizeof salt, _iterations, hash)) return {};
    return "pbkdf2-sha256$" + std::to_string(_iterations) + "$" + Hex(salt, sizeof salt) + "$" +
           Hex(hash, sizeof hash);
}

bool VerifyPassword(std::string_view _password, std::string_view _stored) {
    constexpr std::string_view kPrefix = "pbkdf2-sha256$";
    if (_stored.substr(0, kPrefix.size()) != kPrefix) return false;
    _stored.remove_prefix(kPrefix.size());
    const auto first = _stored.find('$');
    // When the first '$' is missing, npos is passed on as it is; npos + 1 would wrap to 0 and
    // search from the start.
    const auto second = _stored.find('$', first == std::string_view::npos ? first : first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) return false;
    int iterations = 0;
    const auto count = _stored.substr(0, first);
    const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), iterations);
    // The end check refuses trailing characters, such as "5000x".
    if (ec != std::errc() || end != count.data() + count.size() || iterations < kMinIterations ||
        iterations > kMaxIterations)
        return false;
    std::vector<unsigned char> salt;
    std::vector<unsigned char> expected;
    // The salt may have any length but zero; the hash must be exactly kHashBytes, because the
    // comparison below reads that many.
    if (!Unhex(_stored.substr(first + 1, second - first - 1), salt) || salt.empty() ||
        !Unhex(_stored.substr(second + 1), expected) || expected.size() != kHashBytes)
        return false;
    unsigned char hash[kHashBytes];
    if (!Derive(_password, salt.data(), salt.size(), iterations, hash)) return false;
    return CRYPTO_memcmp(hash, expected.data(), kHashBytes) == 0;
}

std::string Sha256Hex(std::string_view _text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    if (EVP_Digest(_text.data(), _text.size(), digest, &size, EVP_sha256(), nullptr) != 1) return {};
    return Hex(digest, size);
}

std::string RandomHex(std::size_t _bytes) {
    std::vector<unsigned char> bytes(_bytes);
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return {};
    return Hex(bytes.data(), bytes.size());
}

}  // namespace twd
