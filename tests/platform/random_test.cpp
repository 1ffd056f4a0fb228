/*
 * Pins down the seeded generator, the helpers that draw from it, the parsing of seeds and the
 * alpha helper for colours. Fixed seeds make the outcomes repeatable, so even the checks on
 * coverage and spread give the same answer on each run. The seed tests go from text to number,
 * first from the arguments and then from an environment variable. That variable belongs to the
 * whole process, so those tests clear it before and after use.
 */
#include "platform/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/colour.h"

namespace twd {
namespace {

TEST(RandomTest, SameSeedSameDraws) {
    Random a(1234), b(1234), c(1235);
    bool differs = false;
    for (int i = 0; i < 200; ++i) {
        uint32_t x = a.NextU32();
        EXPECT_EQ(x, b.NextU32());
        // The compound assignment does not short-circuit, so c draws on each pass and stays in
        // step with a and b.
        differs |= x != c.NextU32();
    }
    EXPECT_TRUE(differs);
    a.Seed(7);
    b.Seed(7);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(a.Range(-10, 10), b.Range(-10, 10));
        EXPECT_EQ(a.Value(), b.Value());
    }
    EXPECT_EQ(a.seed(), 7u);
}

TEST(RandomTest, RangesAreHalfOpen) {
    Random r(42);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = r.Range(3, 7);
        ASSERT_GE(v, 3);
        ASSERT_LT(v, 7);
        seen.insert(v);
    }
    // Equality with the full set checks both ends: 3 must turn up and 7 must not.
    EXPECT_EQ(seen, (std::set<int>{3, 4, 5, 6}));
    // An empty or reversed range yields its lower argument, so Range(7, 3) gives 7.
    for (auto [lo, hi] : {std::pair{5, 5}, {7, 3}, {-2, -2}})
        EXPECT_EQ(r.Range(lo, hi), lo) << lo << ".." << hi;
    EXPECT_EQ(r.Below(0), 0);
    EXPECT_EQ(r.Below(-3), 0);
    EXPECT_EQ(r.Below(1), 0);
    for (int i = 0; i < 100; ++i) {
        // The width of this range does not fit in an int, so a plain int subtraction inside Range
        // would overflow.
        int v = r.Range(INT_MIN, INT_MAX);
        EXPECT_LT(v, INT_MAX);
        int n = r.Range(-5, -1);
        EXPECT_TRUE(n >= -5 && n < -1) << n;
    }
}

TEST(RandomTest, ValuesStayWithinZeroAndOne) {
    Random r(9);
    // Starting at the opposite ends lets the first draws replace both values.
    float lo = 1, hi = 0;
    for (int i = 0; i < 5000; ++i) {
        float v = r.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        float f = r.RangeFloat(-2.0f, 3.0f);
        ASSERT_GE(f, -2.0f);
        ASSERT_LE(f, 3.0f);
    }
    EXPECT_LT(lo, 0.01f);
    EXPECT_GT(hi, 0.99f);
}

TEST(RandomTest, ShuffleFollowsTheRule) {
    for (int n : {0, 1, 2, 5, 17}) {
        std::vector<int> list(n), want(n);
        for (int i = 0; i < n; ++i) list[i] = want[i] = i;
        Random rng(77), hand(77);
        // The two generators share a seed, so the list and the hand-made copy match only if the
        // draws come in the same order with the same bounds. For n = 5 the bounds are 5, 4, 3 and
        // 2, which is four draws.
        MyExtensions::Shuffle(list, rng);
        // The rule by hand: while n > 1, k = a draw below n, n = n - 1, swap k and n.
        for (int m = n; m > 1;) {
            int k = hand.Below(m);
            --m;
            std::swap(want[k], want[m]);
        }
        EXPECT_EQ(list, want) << n;
        EXPECT_EQ(rng.NextU32(), hand.NextU32()) << "the same number of draws";
    }
}

TEST(RandomTest, RandomStringUsesTheAlphabet) {
    const std::string alphabet = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_<$";
    ASSERT_EQ(alphabet.size(), 66u);
    Random r(5);
    EXPECT_EQ(MyExtensions::RandomString(0, r), "");
    EXPECT_EQ(MyExtensions::RandomString(-4, r), "");
    EXPECT_EQ(MyExtensions::RandomString(32, r).size(), 32u);
    std::set<char> seen;
    // With 5000 draws over 66 characters each is expected about 76 times, so a missing one points
    // to a wrong bound.
    for (char c : MyExtensions::RandomString(5000, r)) {
        ASSERT_NE(alphabet.find(c), std::string::npos) << c;
        seen.insert(c);
    }
    EXPECT_EQ(seen.size(), 66u);
}

TEST(RandomTest, SeedFromArgsAndEnvironment) {
    unsetenv("TIDEWOLD_SEED");
    // The strings are taken by value because argv needs writable char pointers that stay valid
    // during the call.
    auto parse = [](std::vector<std::string> _args) {
        std::vector<char*> argv;
        for (auto& a : _args) argv.push_back(a.data());
        return Random::SeedFromArgs(static_cast<int>(argv.size()), argv.data());
    };
    EXPECT_EQ(parse({"prog", "--seed", "42"}), 42u);
    EXPECT_EQ(parse({"prog", "--other", "--seed", "7", "x"}), 7u);
    EXPECT_EQ(parse({"prog", "--seed", "4x"}), std::nullopt);
    EXPECT_EQ(parse({"prog", "--seed", ""}), std::nullopt) << "an empty value is no seed";
    EXPECT_EQ(parse({"prog", "--seed"}), std::nullopt);
    setenv("TIDEWOLD_SEED", "99", 1);
    EXPECT_EQ(parse({"prog"}), 99u);
    EXPECT_EQ(parse({"prog", "--seed", "3"}), 3u) << "the argument wins";
    setenv("TIDEWOLD_SEED", "", 1);
    EXPECT_EQ(parse({"prog"}), std::nullopt);
    unsetenv("TIDEWOLD_SEED");
}

TEST(RandomTest, ASeedIsAWholeNumberOrSaysWhyNot) {
    // The second value is the largest uint64_t and the third is one more, so overflow must be
    // refused rather than wrapped.
    for (auto [text, seed] : {std::pair<const char*, std::optional<uint64_t>>{"0", 0u},
                              {"18446744073709551615", 18446744073709551615u},
                              {"18446744073709551616", std::nullopt},
                              {"-1", std::nullopt},
                              {"+1", std::nullopt},
                              {" 1", std::nullopt},
                              {"12x", std::nullopt},
                              {"abc", std::nullopt},
                              {"", std::nullopt}})
        EXPECT_EQ(Random::ParseSeed(text), seed) << text;

    unsetenv("TIDEWOLD_SEED");
    std::string a0 = "prog", a1 = "--seed", a2 = "-1";
    std::vector<char*> argv{a0.data(), a1.data(), a2.data()};
    std::string why;
    EXPECT_EQ(Random::SeedFromArgs(3, argv.data(), &why), std::nullopt);
    EXPECT_EQ(why, "--seed must be a whole number from 0 to 18446744073709551615: \"-1\"");
    const uint64_t before = Random::Shared().seed();
    EXPECT_FALSE(Random::SeedSharedFromArgs(3, argv.data()));
    EXPECT_EQ(Random::Shared().seed(), before) << "a refused seed seeds nothing";
    setenv("TIDEWOLD_SEED", "abc", 1);
    why.clear();
    // A count of 1 hides the "--seed" and "-1" still in argv, so the environment is consulted.
    EXPECT_EQ(Random::SeedFromArgs(1, argv.data(), &why), std::nullopt);
    EXPECT_NE(why.find("TIDEWOLD_SEED must be"), std::string::npos) << why;
    unsetenv("TIDEWOLD_SEED");
}

TEST(ColourTest, AlphaReplacesOnlyTheAlphaByte) {
    const Colour c{10, 20, 30, 200};
    // Fractions are cut, not rounded (127.9 and 127.5 both give 127), and values outside 0 to 255
    // are clamped.
    const std::pair<float, uint8_t> cases[] = {{127.9f, 127}, {0.0f, 0},     {255.0f, 255},
                                               {-3.0f, 0},    {400.0f, 255}, {0.5f * 255, 127}};
    for (auto [alpha, want] : cases) {
        Colour out = MyExtensions::Alpha(c, alpha);
        EXPECT_EQ(out.a, want) << alpha;
        EXPECT_EQ(out.r, 10);
        EXPECT_EQ(out.g, 20);
        EXPECT_EQ(out.b, 30);
    }
    // NaN fails every ordered comparison, so a plain clamp could let it through to an undefined
    // integer conversion.
    EXPECT_EQ(MyExtensions::Alpha(c, std::nanf("")).a, 0) << "a broken fraction hides rather than misbehaves";
}

}  // namespace
}  // namespace twd
