#pragma once
#include <algorithm>
#include <climits>
#include <cstddef>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define TWD_OPEN_LIST_AVX2 1
#endif

namespace twd::ai {

// The open set of a path search, kept in insertion order because the choice depends on it:
// the first entry, replaced by any later one whose f is not above and whose h is strictly
// below the one chosen so far. Entries sit in compact arrays scanned several at a time
// (eight with AVX2 where the processor has it, four with SSE2, one elsewhere); every node
// knows its entry's position, so a cost change is a store; a taken entry keeps its place with
// both keys at the largest int (no choice can pick it) until the arrays are compacted, which
// keeps the order.
class OpenList {
public:
    // Which scan: the widest this processor runs, or the narrow one every processor runs
    // (for the tests, so that both are checked wherever they run).
    enum class Scan { kWidest, kNarrow };
    explicit OpenList(Scan _scan = Scan::kWidest) : take_(_scan == Scan::kNarrow ? &TakeNarrow : TakeFor()) {}

    // Empties the set for a search over `_nodes` nodes.
    void Reset(size_t _nodes) {
        // A node enters at most once per search, so the arrays never outgrow the node count.
        if (slot_.size() != _nodes) {
            slot_.assign(_nodes, 0);
            f_.assign(_nodes + kPad, kGone);
            h_.assign(_nodes + kPad, kGone);
            node_.assign(_nodes + kPad, 0);
        }
        std::fill_n(f_.begin(), kPad, kGone);
        std::fill_n(h_.begin(), kPad, kGone);
        end_ = 0;
        head_ = 0;
        live_ = 0;
    }
    bool empty() const { return live_ == 0; }
    size_t size() const { return live_; }

    [[gnu::always_inline]] void Push(int _node, int _f, int _h) {
        if (end_ + kPad == f_.size()) [[unlikely]]
            Grow();  // only should a node enter twice
        const size_t p = end_++;
        slot_[static_cast<size_t>(_node)] = static_cast<int>(p);
        f_[p] = _f;
        h_[p] = _h;
        node_[p] = _node;
        // The places a scan may read past the last entry hold nothing.
        f_[p + kPad] = kGone;
        h_[p + kPad] = kGone;
        ++live_;
    }
    // New keys for a node that is in the set.
    void Update(int _node, int _f, int _h) {
        const size_t s = static_cast<size_t>(slot_[static_cast<size_t>(_node)]);
        f_[s] = _f;
        h_[s] = _h;
    }

    // Removes the entry the rule chooses and returns its node. Not on an empty set.
    int Take() { return take_(*this); }

private:
    static constexpr int kGone = INT_MAX;
    // Places past the last entry that hold nothing, so a scan needs no tail.
    static constexpr size_t kPad = 8;

    using TakeFn = int (*)(OpenList&);
    TakeFn take_;
    std::vector<int> f_, h_, node_;
    std::vector<int> slot_;                 // per node: its entry's position while it is in the set
    size_t end_ = 0, head_ = 0, live_ = 0;  // entries [head_, end_) hold the live ones

    // The widest scan this processor runs, chosen once.
    static TakeFn TakeFor() {
#if defined(TWD_OPEN_LIST_AVX2)
        static const TakeFn chosen = [] {
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx2") ? &TakeAvx2 : &TakeNarrow;
        }();
        return chosen;
#else
        return &TakeNarrow;
#endif
    }

    // Each replacement is the first later entry that beats the one chosen so far.
    static int TakeNarrow(OpenList& _l) {
        size_t best = _l.head_;
        int bf = _l.f_[best], bh = _l.h_[best];
        const size_t end = _l.end_;
        const int* const f = _l.f_.data();
        const int* const h = _l.h_.data();
        size_t i = best + 1;
        for (;;) {
#if defined(__SSE2__)
            const __m128i vf = _mm_set1_epi32(bf), vh = _mm_set1_epi32(bh);
            int bits = 0;
            for (; i < end; i += 4) {
                const __m128i ef = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + i));
                const __m128i eh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
                bits = _mm_movemask_ps(
                    _mm_castsi128_ps(_mm_andnot_si128(_mm_cmpgt_epi32(ef, vf), _mm_cmpgt_epi32(vh, eh))));
                if (bits) break;
            }
            if (!bits) break;
            i += static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(bits)));
#else
            while (i < end && !(f[i] <= bf && h[i] < bh)) ++i;
            if (i >= end) break;
#endif
            best = i;
            bf = f[i];
            bh = h[i];
            ++i;
        }
        return _l.Remove(best);
    }

#if defined(TWD_OPEN_LIST_AVX2)
    [[gnu::target("avx2")]] static int TakeAvx2(OpenList& _l) {
        size_t best = _l.head_;
        int bf = _l.f_[best], bh = _l.h_[best];
        const size_t end = _l.end_;
        const int* const f = _l.f_.data();
        const int* const h = _l.h_.data();
        size_t i = best + 1;
        for (;;) {
            const __m256i vf = _mm256_set1_epi32(bf), vh = _mm256_set1_epi32(bh);
            int bits = 0;
            for (; i < end; i += 8) {
                const __m256i ef = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f + i));
                const __m256i eh = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + i));
                bits = _mm256_movemask_ps(_mm256_castsi256_ps(
                    _mm256_andnot_si256(_mm256_cmpgt_epi32(ef, vf), _mm256_cmpgt_epi32(vh, eh))));
                if (bits) break;
            }
            if (!bits) break;
            i += static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(bits)));
            best = i;
            bf = f[i];
            bh = h[i];
            ++i;
        }
        return _l.Remove(best);
    }
#endif

    [[gnu::always_inline]] int Remove(size_t _at) {
        const int node = node_[_at];
        f_[_at] = h_[_at] = kGone;
        --live_;
        if (_at == head_)
            while (head_ < end_ && f_[head_] == kGone) ++head_;
        if (end_ - head_ > 2 * live_ + 8) Compact();
        return node;
    }

    void Grow() {
        const size_t n = f_.size() * 2 + kPad;
        f_.resize(n, kGone);
        h_.resize(n, kGone);
        node_.resize(n);
    }

    void Compact() {
        size_t out = 0;
        for (size_t i = head_; i < end_; ++i) {
            if (f_[i] == kGone) continue;
            f_[out] = f_[i];
            h_[out] = h_[i];
            node_[out] = node_[i];
            slot_[static_cast<size_t>(node_[i])] = static_cast<int>(out);
            ++out;
        }
        std::fill_n(f_.begin() + static_cast<long>(out), kPad, kGone);
        std::fill_n(h_.begin() + static_cast<long>(out), kPad, kGone);
        end_ = out;
        head_ = 0;
    }
};

}  // namespace twd::ai
