#pragma once
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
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
// below the one chosen so far.
//
// Entries sit in compact key arrays scanned many at a time (with AVX2 where the processor has
// it, else SSE2, else one by one). The keys are kept in 16 bits (f less the first entry's f)
// while they fit, which a search over a map of some fifty tiles square always does, so that
// a scan step reads twice as many; a key that does not fit moves the set to 32-bit keys for
// the rest of the search. Every node knows its entry's position, so a cost change is a store;
// a taken entry keeps its place with both keys at their largest value (no choice can pick it)
// until the arrays are compacted, which keeps the order.
class OpenList {
public:
    // Which scan: the widest this processor runs, or the narrow one every processor runs
    // (for the tests, so that both are checked wherever they run).
    enum class Scan { kWidest, kNarrow };
    explicit OpenList(Scan _scan = Scan::kWidest) {
        follow16_ = &Follow16Narrow;
        follow32_ = &Follow32Narrow;
#if defined(TWD_OPEN_LIST_AVX2)
        if (_scan == Scan::kWidest && Avx2()) {
            follow16_ = &Follow16Avx2;
            follow32_ = &Follow32Avx2;
        }
#else
        (void)_scan;
#endif
    }

    // Empties the set for a search over `_nodes` nodes.
    void Reset(size_t _nodes) {
        // A node enters at most once per search, so the arrays never outgrow the node count.
        if (slot_.size() != _nodes) {
            slot_.assign(_nodes, 0);
            f16_.assign(_nodes + kPad, kGone16);
            h16_.assign(_nodes + kPad, kGone16);
            node_.assign(_nodes + kPad, 0);
            room_ = _nodes;
        }
        std::fill_n(f16_.begin(), kPad, kGone16);
        std::fill_n(h16_.begin(), kPad, kGone16);
        chain_.resize(_nodes + 1);
        depth_ = 0;
        wide_ = false;
        end_ = 0;
        head_ = 0;
        live_ = 0;
    }
    bool empty() const {
        return live_ == 0;
    }
    size_t size() const {
        return live_;
    }

    [[gnu::always_inline]] void Push(int _node, int _f, int _h) {
        if (end_ == room_) [[unlikely]]
            Grow();  // only should a node enter twice
        if (end_ == 0) base_ = _f;
        const int f = _f - base_;
        if (wide_ | !Fits(f) | !Fits(_h)) [[unlikely]] {
            PushWide(_node, _f, _h);
            return;
        }
        const size_t p = end_++;
        slot_[static_cast<size_t>(_node)] = static_cast<int>(p);
        f16_[p] = static_cast<int16_t>(f);
        h16_[p] = static_cast<int16_t>(_h);
        node_[p] = _node;
        // The places a scan may read past the last entry hold nothing.
        f16_[p + kPad] = kGone16;
        h16_[p + kPad] = kGone16;
        ++live_;
    }
    // The keys are in 16 bits (until one does not fit).
    bool narrow() const {
        return !wide_;
    }
    // Push and Update for a caller that knows its keys fit in 16 bits, on a set that has them
    // in 16 bits, and that pushes no node twice.
    [[gnu::always_inline]] void PushNarrow(int _node, int _f, int _h) {
        const size_t p = end_++;
        slot_[static_cast<size_t>(_node)] = static_cast<int>(p);
        f16_[p] = static_cast<int16_t>(_f - base_);
        h16_[p] = static_cast<int16_t>(_h);
        node_[p] = _node;
        f16_[p + kPad] = kGone16;
        h16_[p + kPad] = kGone16;
        ++live_;
    }
    void UpdateNarrow(int _node, int _f, int _h) {
        const size_t s = static_cast<size_t>(slot_[static_cast<size_t>(_node)]);
        Back(s);
        f16_[s] = static_cast<int16_t>(_f - base_);
        h16_[s] = static_cast<int16_t>(_h);
    }
    // New keys for a node that is in the set.
    void Update(int _node, int _f, int _h) {
        const size_t s = static_cast<size_t>(slot_[static_cast<size_t>(_node)]);
        Back(s);
        const int f = _f - base_;
        if (!wide_ && (!Fits(f) || !Fits(_h))) Widen();
        if (wide_) {
            f32_[s] = _f;
            h32_[s] = _h;
        } else {
            f16_[s] = static_cast<int16_t>(f);
            h16_[s] = static_cast<int16_t>(_h);
        }
    }

    // Removes the entry the rule chooses and returns its node. Not on an empty set.
    [[gnu::always_inline]] int Take() {
        // The choice goes on from where the last one left off: the entries it passed through
        // before the one taken are still the same ones, and nothing between them and the
        // taken one beat them. Only when it starts afresh does it need the first entry.
        if (depth_ == 0) {
            head_ = wide_ ? FirstLive(f32_.data(), head_, kGone32) : FirstLive16(f16_.data(), head_);
            chain_[0] = static_cast<int>(head_);
            depth_ = 1;
            resume_ = head_ + 1;
        }
        depth_ = wide_ ? follow32_(f32_.data(), h32_.data(), chain_.data(), depth_, resume_, end_)
                       : follow16_(f16_.data(), h16_.data(), chain_.data(), depth_, resume_, end_);
        const size_t best = static_cast<size_t>(chain_[--depth_]);
        resume_ = best + 1;
        const int node = node_[best];
        if (wide_)
            f32_[best] = h32_[best] = kGone32;
        else
            f16_[best] = h16_[best] = kGone16;
        --live_;
        // (`head_` may lag behind the first entry, which only makes compaction come sooner.)
        if (end_ - head_ > 3 * live_ + 16) Compact();
        return node;
    }

private:
    static constexpr int16_t kGone16 = INT16_MAX;
    static constexpr int kGone32 = INT_MAX;
    // Places past the last entry that hold nothing, so a scan needs no tail.
    static constexpr size_t kPad = 32;

    // Follows the rule from the last entry of `chain` (of `depth` entries) through the entries
    // [`from`, `end`), adding each replacement to `chain`; returns the new depth.
    using FollowFn16 = size_t (*)(const int16_t*, const int16_t*, int*, size_t, size_t, size_t);
    using FollowFn32 = size_t (*)(const int*, const int*, int*, size_t, size_t, size_t);
    FollowFn16 follow16_;
    FollowFn32 follow32_;
    // The entries the last choice passed through, first entry first; the next choice goes on
    // from the last of them at `resume_` (none: from the first entry).
    std::vector<int> chain_;
    size_t depth_ = 0, resume_ = 0;
    bool wide_ = false;  // the keys are in f32_ and h32_, f16_ and h16_ unused
    int base_ = 0;       // in 16 bits, f is kept less this
    std::vector<int16_t> f16_, h16_;
    std::vector<int> f32_, h32_;
    std::vector<int> node_;
    std::vector<int> slot_;                 // per node: its entry's position while it is in the set
    size_t end_ = 0, head_ = 0, live_ = 0;  // entries [head_, end_) hold the live ones
    size_t room_ = 0;                       // entries the arrays hold, less the places past the last

    // The choice passed the entry at `_s` by with its old keys: it looks again from there.
    void Back(size_t _s) {
        if (_s < resume_) {
            while (depth_ > 0 && static_cast<size_t>(chain_[depth_ - 1]) >= _s) --depth_;
            resume_ = _s;
        }
    }

    // Fits in 16 bits below the mark of a taken entry.
    static bool Fits(int _v) {
        return static_cast<unsigned>(_v + 32768) < 65535u;
    }

#if defined(TWD_OPEN_LIST_AVX2)
    static bool Avx2() {
        static const bool has = [] {
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx2") != 0;
        }();
        return has;
    }
#endif

    // Each replacement is the first later entry that beats the one chosen so far.
    template <typename K>
    static size_t FollowOneByOne(const K* _f, const K* _h, int* _chain, size_t _depth, size_t _from,
                                 size_t _end) {
        size_t best = static_cast<size_t>(_chain[_depth - 1]);
        for (size_t i = _from; i < _end; ++i)
            if (_f[i] <= _f[best] && _h[i] < _h[best]) {
                best = i;
                _chain[_depth++] = static_cast<int>(i);
            }
        return _depth;
    }

    static size_t Follow16Narrow(const int16_t* _f, const int16_t* _h, int* _chain, size_t _depth,
                                 size_t _from, size_t _end) {
#if defined(__SSE2__)
        size_t best = static_cast<size_t>(_chain[_depth - 1]), i = _from;
        for (;;) {
            const __m128i vf = _mm_set1_epi16(_f[best]), vh = _mm_set1_epi16(_h[best]);
            int bits = 0;
            for (; i < _end; i += 8) {
                const __m128i ef = _mm_loadu_si128(reinterpret_cast<const __m128i*>(_f + i));
                const __m128i eh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(_h + i));
                bits = _mm_movemask_epi8(_mm_andnot_si128(_mm_cmpgt_epi16(ef, vf), _mm_cmpgt_epi16(vh, eh)));
                if (bits) break;
            }
            if (!bits) return _depth;
            best = i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(bits))) / 2;
            _chain[_depth++] = static_cast<int>(best);
            i = best + 1;
        }
#else
        return FollowOneByOne(_f, _h, _chain, _depth, _from, _end);
#endif
    }

    static size_t Follow32Narrow(const int* _f, const int* _h, int* _chain, size_t _depth, size_t _from,
                                 size_t _end) {
#if defined(__SSE2__)
        size_t best = static_cast<size_t>(_chain[_depth - 1]), i = _from;
        for (;;) {
            const __m128i vf = _mm_set1_epi32(_f[best]), vh = _mm_set1_epi32(_h[best]);
            int bits = 0;
            for (; i < _end; i += 4) {
                const __m128i ef = _mm_loadu_si128(reinterpret_cast<const __m128i*>(_f + i));
                const __m128i eh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(_h + i));
                bits = _mm_movemask_ps(
                    _mm_castsi128_ps(_mm_andnot_si128(_mm_cmpgt_epi32(ef, vf), _mm_cmpgt_epi32(vh, eh))));
                if (bits) break;
            }
            if (!bits) return _depth;
            best = i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(bits)));
            _chain[_depth++] = static_cast<int>(best);
            i = best + 1;
        }
#else
        return FollowOneByOne(_f, _h, _chain, _depth, _from, _end);
#endif
    }

#if defined(TWD_OPEN_LIST_AVX2)
    [[gnu::target("avx2")]] static size_t Follow16Avx2(const int16_t* _f, const int16_t* _h, int* _chain,
                                                       size_t _depth, size_t _from, size_t _end) {
        size_t best = static_cast<size_t>(_chain[_depth - 1]), i = _from;
        for (;;) {
            const __m256i vf = _mm256_set1_epi16(_f[best]), vh = _mm256_set1_epi16(_h[best]);
            uint64_t bits = 0;
            // Thirty-two at a time: what is left after the last choice mostly fits in one step.
            for (; i < _end; i += 32) {
                const __m256i* const fp = reinterpret_cast<const __m256i*>(_f + i);
                const __m256i* const hp = reinterpret_cast<const __m256i*>(_h + i);
                const unsigned lo = static_cast<unsigned>(_mm256_movemask_epi8(
                    _mm256_andnot_si256(_mm256_cmpgt_epi16(_mm256_loadu_si256(fp), vf),
                                        _mm256_cmpgt_epi16(vh, _mm256_loadu_si256(hp)))));
                const unsigned hi = static_cast<unsigned>(_mm256_movemask_epi8(
                    _mm256_andnot_si256(_mm256_cmpgt_epi16(_mm256_loadu_si256(fp + 1), vf),
                                        _mm256_cmpgt_epi16(vh, _mm256_loadu_si256(hp + 1)))));
                bits = lo | uint64_t{hi} << 32;
                if (bits) break;
            }
            if (!bits) return _depth;
            best = i + static_cast<size_t>(__builtin_ctzll(bits)) / 2;
            _chain[_depth++] = static_cast<int>(best);
            i = best + 1;
        }
    }

    [[gnu::target("avx2")]] static size_t Follow32Avx2(const int* _f, const int* _h, int* _chain,
                                                       size_t _depth, size_t _from, size_t _end) {
        size_t best = static_cast<size_t>(_chain[_depth - 1]), i = _from;
        for (;;) {
            const __m256i vf = _mm256_set1_epi32(_f[best]), vh = _mm256_set1_epi32(_h[best]);
            int bits = 0;
            for (; i < _end; i += 8) {
                const __m256i ef = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(_f + i));
                const __m256i eh = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(_h + i));
                bits = _mm256_movemask_ps(_mm256_castsi256_ps(
                    _mm256_andnot_si256(_mm256_cmpgt_epi32(ef, vf), _mm256_cmpgt_epi32(vh, eh))));
                if (bits) break;
            }
            if (!bits) return _depth;
            best = i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(bits)));
            _chain[_depth++] = static_cast<int>(best);
            i = best + 1;
        }
    }
#endif

    [[gnu::noinline]] void PushWide(int _node, int _f, int _h) {
        if (!wide_) Widen();
        const size_t p = end_++;
        slot_[static_cast<size_t>(_node)] = static_cast<int>(p);
        f32_[p] = _f;
        h32_[p] = _h;
        node_[p] = _node;
        f32_[p + kPad] = kGone32;
        h32_[p + kPad] = kGone32;
        ++live_;
    }

    // The keys move to 32 bits, in the same places.
    [[gnu::noinline]] void Widen() {
        f32_.assign(node_.size(), kGone32);
        h32_.assign(node_.size(), kGone32);
        for (size_t i = head_; i < end_; ++i) {
            if (f16_[i] == kGone16) continue;
            f32_[i] = f16_[i] + base_;
            h32_[i] = h16_[i];
        }
        wide_ = true;
    }

    void Grow() {
        const size_t n = node_.size() * 2 + 2 * kPad;
        room_ = n - kPad;
        f16_.resize(n, kGone16);
        h16_.resize(n, kGone16);
        node_.resize(n);
        if (wide_) {
            f32_.resize(n, kGone32);
            h32_.resize(n, kGone32);
        }
    }

    // The first entry still open at or after `_from` (the set is not empty).
    template <typename K>
    static size_t FirstLive(const K* _f, size_t _from, K _gone) {
        while (_f[_from] == _gone) ++_from;
        return _from;
    }

    // The same, eight at a time where the processor can (the places past the last entry hold
    // nothing, and an open entry comes before them).
    static size_t FirstLive16(const int16_t* _f, size_t _from) {
#if defined(__SSE2__)
        const __m128i gone = _mm_set1_epi16(kGone16);
        for (;; _from += 8) {
            const unsigned open = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(_f + _from)), gone))) ^
                                  0xFFFFu;
            if (open) return _from + static_cast<size_t>(__builtin_ctz(open)) / 2;
        }
#else
        return FirstLive(_f, _from, kGone16);
#endif
    }

    // Copies every entry and keeps the open ones, without branching on which they are.
    template <typename K>
    size_t CompactKeys(std::vector<K>& _f, std::vector<K>& _h, K _gone) {
        size_t out = 0;
        for (size_t i = head_; i < end_; ++i) {
            const bool keep = _f[i] != _gone;
            _f[out] = _f[i];
            _h[out] = _h[i];
            node_[out] = node_[i];
            int& slot = slot_[static_cast<size_t>(node_[i])];
            slot = keep ? static_cast<int>(out) : slot;
            out += keep;
        }
        std::fill_n(_f.begin() + static_cast<long>(out), kPad, _gone);
        std::fill_n(_h.begin() + static_cast<long>(out), kPad, _gone);
        return out;
    }
    [[gnu::noinline]] void Compact() {
        depth_ = 0;  // the places move
        end_ = wide_ ? CompactKeys(f32_, h32_, kGone32) : CompactKeys(f16_, h16_, kGone16);
        head_ = 0;
    }
};

}  // namespace twd::ai
