/*
 * Expands one 64-bit seed into generator state, maps the raw output to ints, floats and strings,
 * and reads seeds from the command line or environment. Each draw advances the same four words, so
 * call order is part of a seed's result: one extra draw shifts all later ones. Seeding the shared
 * generator reaches only the calling thread's instance.
 */
#include "platform/random.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>

namespace twd {

namespace {
uint64_t SplitMix(uint64_t& _x) {
    uint64_t z = (_x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
uint64_t Rotl(uint64_t _x, int _k) {
    return (_x << _k) | (_x >> (64 - _k));
}
}  // namespace

Random::Random() {
    std::random_device rd;
    uint64_t s = (static_cast<uint64_t>(rd()) << 32) ^ rd() ^
                 static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    Seed(s);
}

void Random::Seed(uint64_t _seed) {
    seed_ = _seed;
    uint64_t x = _seed;
    // SplitMix maps different inputs to different outputs, so the four words can't all be zero, a
    // state xoshiro would never leave.
    for (auto& s : s_) s = SplitMix(x);
}

uint32_t Random::NextU32() {
    // xoshiro256**
    const uint64_t result = Rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 45);
    return static_cast<uint32_t>(result >> 32);
}

int Random::Range(int _lo, int _hi) {
    // Returns without drawing, so an empty range leaves the sequence where it was.
    if (_hi <= _lo) return _lo;
    // Widened before subtracting, as _hi - _lo can overflow int.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(_hi) - _lo);
    // Lemire's multiply-shift; the bias is far below anything a match can notice.
    uint64_t m = static_cast<uint64_t>(NextU32()) * span;
    // The high half of m lies in 0 … span - 1: for 10 to 20, a raw draw of 0x80000000 makes m 5 *
    // 2^32 and the result 15.
    return static_cast<int>(static_cast<int64_t>(_lo) + static_cast<int64_t>(m >> 32));
}

float Random::Value() {
    // 24 bits mapped onto 0 … 1 with both ends reachable.
    return static_cast<float>(NextU32() >> 8) / static_cast<float>(0xFFFFFF);
}

Random& Random::Shared() {
    // One per thread: the room server runs matches on several threads; the game uses one.
    thread_local Random shared;
    return shared;
}

std::optional<uint64_t> Random::ParseSeed(std::string_view _text) {
    if (_text.empty() || _text.front() < '0' || _text.front() > '9') return std::nullopt;
    uint64_t v = 0;
    auto [end, ec] = std::from_chars(_text.data(), _text.data() + _text.size(), v);
    if (ec != std::errc() || end != _text.data() + _text.size()) return std::nullopt;
    return v;
}

std::optional<uint64_t> Random::SeedFromArgs(int _argc, char** _argv, std::string* _error) {
    auto refuse = [&](const std::string& _what, const char* _value) -> std::optional<uint64_t> {
        if (_error)
            *_error = _what + " must be a whole number from 0 to 18446744073709551615: \"" + _value + "\"";
        return std::nullopt;
    };
    for (int i = 1; i + 1 < _argc; ++i) {
        if (std::strcmp(_argv[i], "--seed") != 0) continue;
        // The first --seed decides: a bad value is refused at once and never falls back to the
        // environment.
        if (auto v = ParseSeed(_argv[i + 1])) return v;
        return refuse("--seed", _argv[i + 1]);
    }
    if (const char* env = std::getenv("TIDEWOLD_SEED"); env && *env) {
        if (auto v = ParseSeed(env)) return v;
        return refuse("TIDEWOLD_SEED", env);
    }
    return std::nullopt;
}

bool Random::SeedSharedFromArgs(int _argc, char** _argv, std::string* _error) {
    // Tells a refused seed from an absent one, as both come back as nullopt, even when the caller
    // passes no _error.
    std::string why;
    auto s = SeedFromArgs(_argc, _argv, &why);
    if (s) Shared().Seed(*s);
    if (!why.empty() && _error) *_error = why;
    return why.empty();
}

namespace MyExtensions {
std::string RandomString(int _length, Random& _rng) {
    static const char kChars[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_<$";
    std::string out;
    // 66 is the length of kChars without its terminating zero; change both together.
    for (int i = 0; i < _length; ++i) out += kChars[_rng.Below(66)];
    return out;
}
}  // namespace MyExtensions

}  // namespace twd
