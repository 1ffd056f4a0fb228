#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace twd {

// The one shared generator. Our own mapping from raw bits to ranges, so a seed
// gives the same draws on every compiler and machine.
class Random {
public:
    Random();  // unseeded: draws a seed from the system
    explicit Random(uint64_t _seed) { Seed(_seed); }

    void Seed(uint64_t _seed);
    uint64_t seed() const { return seed_; }

    // Uniform over [lo, hi); an empty range yields lo.
    int Range(int _lo, int _hi);
    // Uniform draw below n: 0 … n-1 (0 when n <= 0).
    int Below(int _n) { return Range(0, _n); }
    // Uniform over [lo, hi] for reals.
    float RangeFloat(float _lo, float _hi) { return _lo + (_hi - _lo) * Value(); }
    // Uniform over 0 … 1 inclusive.
    float Value();
    uint32_t NextU32();

    // The process-wide generator; seeded from --seed or TIDEWOLD_SEED when given.
    static Random& Shared();
    // A seed is a plain decimal number from 0 to 2^64 - 1: no sign, no spaces, nothing after.
    static std::optional<uint64_t> ParseSeed(std::string_view _text);
    // Looks for "--seed S" in argv (and removes nothing); falls back to TIDEWOLD_SEED (an
    // empty variable counts as unset). A value that is no seed gives none, with the reason
    // in `_error`.
    static std::optional<uint64_t> SeedFromArgs(int _argc, char** _argv, std::string* _error = nullptr);
    // False, with the reason, when a seed was given but is no seed: the caller stops.
    static bool SeedSharedFromArgs(int _argc, char** _argv, std::string* _error = nullptr);

private:
    uint64_t s_[4]{};
    uint64_t seed_ = 0;
};

namespace MyExtensions {

// Fisher–Yates: while n > 1, k = draw below n, n = n - 1, swap entries k and n.
template <typename T>
void Shuffle(std::vector<T>& _list, Random& _rng = Random::Shared()) {
    int n = static_cast<int>(_list.size());
    while (n > 1) {
        int k = _rng.Below(n);
        --n;
        std::swap(_list[k], _list[n]);
    }
}

std::string RandomString(int _length, Random& _rng = Random::Shared());

}  // namespace MyExtensions

}  // namespace twd
