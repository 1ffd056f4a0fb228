#include "platform/random.h"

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
    if (_hi <= _lo) return _lo;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(_hi) - _lo);
    // Lemire's multiply-shift; the bias is far below anything a match can notice.
    uint64_t m = static_cast<uint64_t>(NextU32()) * span;
    return static_cast<int>(static_cast<int64_t>(_lo) + static_cast<int64_t>(m >> 32));
}

float Random::Value() {
    // 24 bits mapped onto 0 … 1 with both ends reachable.
    return static_cast<float>(NextU32() >> 8) / static_cast<float>(0xFFFFFF);
}

Random& Random::Shared() {
    static Random shared;
    return shared;
}

std::optional<uint64_t> Random::SeedFromArgs(int _argc, char** _argv) {
    for (int i = 1; i + 1 < _argc; ++i) {
        if (std::strcmp(_argv[i], "--seed") == 0 && *_argv[i + 1]) {
            char* end = nullptr;
            unsigned long long v = std::strtoull(_argv[i + 1], &end, 10);
            if (end && *end == '\0') return v;
        }
    }
    if (const char* env = std::getenv("TIDEWOLD_SEED")) {
        char* end = nullptr;
        unsigned long long v = std::strtoull(env, &end, 10);
        if (end && *end == '\0' && *env) return v;
    }
    return std::nullopt;
}

void Random::SeedSharedFromArgs(int _argc, char** _argv) {
    if (auto s = SeedFromArgs(_argc, _argv)) Shared().Seed(*s);
}

namespace MyExtensions {
std::string RandomString(int _length, Random& _rng) {
    static const char kChars[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_<$";
    std::string out;
    for (int i = 0; i < _length; ++i) out += kChars[_rng.Below(66)];
    return out;
}
}  // namespace MyExtensions

}  // namespace twd
