#pragma once
#include <climits>
#include <cstddef>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace twd::ai {

// The open set of a path search, kept in insertion order because the choice depends on it:
// the first entry, replaced by any later one whose f is not above and whose h is strictly
// below the one chosen so far. Entries sit in three compact arrays scanned four at a time;
// every node knows its entry's position, so a cost change is a store; a taken entry keeps
// its place with both keys at the largest int (no choice can pick it) until the arrays are
// compacted, which keeps the order.
class OpenList {
public:
    // Empties the set for a search over `_nodes` nodes.
    void Reset(size_t _nodes) {
        // A node enters at most once per search, so the arrays never outgrow the node count.
        if (slot_.size() != _nodes) {
            slot_.assign(_nodes, 0);
            f_.assign(_nodes, 0);
            h_.assign(_nodes, 0);
            node_.assign(_nodes, 0);
        }
        end_ = 0;
        head_ = 0;
        live_ = 0;
    }
    bool empty() const { return live_ == 0; }
    size_t size() const { return live_; }

    void Push(int _node, int _f, int _h) {
        if (end_ == f_.size()) [[unlikely]]
            Grow();  // only should a node enter twice
        slot_[static_cast<size_t>(_node)] = static_cast<int>(end_);
        f_[end_] = _f;
        h_[end_] = _h;
        node_[end_] = _node;
        ++end_;
        ++live_;
    }
    // New keys for a node that is in the set.
    void Update(int _node, int _f, int _h) {
        const size_t s = static_cast<size_t>(slot_[static_cast<size_t>(_node)]);
        f_[s] = _f;
        h_[s] = _h;
    }

    // Removes the entry the rule chooses and returns its node. Not on an empty set.
    [[gnu::always_inline]] int Take() {
        size_t best = head_;
        int bf = f_[best], bh = h_[best];
        const size_t end = end_;
        const int* const f = f_.data();
        const int* const h = h_.data();
        size_t i = best + 1;
        // Each replacement is the first later entry that beats the one chosen so far.
        for (;;) {
#if defined(__SSE2__)
            const __m128i vf = _mm_set1_epi32(bf), vh = _mm_set1_epi32(bh);
            bool hit = false;
            for (; i + 4 <= end; i += 4) {
                const __m128i ef = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + i));
                const __m128i eh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
                const __m128i ok = _mm_andnot_si128(_mm_cmpgt_epi32(ef, vf), _mm_cmpgt_epi32(vh, eh));
                const int bits = _mm_movemask_ps(_mm_castsi128_ps(ok));
                if (bits) {
                    i += static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(bits)));
                    hit = true;
                    break;
                }
            }
            if (!hit)
#endif
                for (; i < end; ++i)
                    if (f[i] <= bf && h[i] < bh) break;
            if (i >= end) break;
            best = i;
            bf = f[i];
            bh = h[i];
            ++i;
        }
        const int node = node_[best];
        f_[best] = h_[best] = kGone;
        --live_;
        if (best == head_)
            while (head_ < end && f_[head_] == kGone) ++head_;
        if (end - head_ > 2 * live_ + 8) Compact();
        return node;
    }

private:
    static constexpr int kGone = INT_MAX;

    std::vector<int> f_, h_, node_;
    std::vector<int> slot_;                 // per node: its entry's position while it is in the set
    size_t end_ = 0, head_ = 0, live_ = 0;  // entries [head_, end_) hold the live ones

    void Grow() {
        const size_t n = f_.size() * 2 + 8;
        f_.resize(n);
        h_.resize(n);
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
        end_ = out;
        head_ = 0;
    }
};

}  // namespace twd::ai
