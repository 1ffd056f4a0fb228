#include "ai/open_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/random.h"

namespace twd {
namespace {

// The rule on a plain list: the first entry, replaced by every later one whose f is not
// above and whose h is below the one chosen so far; the chosen entry is erased.
struct PlainList {
    struct Entry {
        int node, f, h;
    };
    std::vector<Entry> entries;

    int Take() {
        size_t best = 0;
        for (size_t i = 1; i < entries.size(); ++i)
            if (entries[i].f <= entries[best].f && entries[i].h < entries[best].h) best = i;
        const int node = entries[best].node;
        entries.erase(entries.begin() + static_cast<long>(best));
        return node;
    }
    Entry* Find(int _node) {
        for (Entry& e : entries)
            if (e.node == _node) return &e;
        return nullptr;
    }
};

// Random pushes, cost changes and takes, on lists long enough for the runs that are passed
// whole, the compaction and the taken entries left in place all to matter.
TEST(OpenList, ChoosesWhatThePlainListChooses) {
    struct Case {
        int nodes, key_range, pushes_per_take;
    };
    for (const Case c : {Case{40, 6, 1}, Case{600, 40, 2}, Case{1600, 400, 3}, Case{1600, 3000, 5}}) {
        SCOPED_TRACE(c.nodes);
        Random rng(static_cast<uint64_t>(c.nodes + c.key_range));
        ai::OpenList open;
        PlainList plain;
        for (int search = 0; search < 4; ++search) {
            open.Reset(static_cast<size_t>(c.nodes));
            plain.entries.clear();
            std::vector<char> used(static_cast<size_t>(c.nodes), 0);
            int taken = 0;
            for (int step = 0; step < 4 * c.nodes; ++step) {
                const int roll = rng.Below(c.pushes_per_take + 2);
                if (roll < c.pushes_per_take) {
                    const int n = rng.Below(c.nodes);
                    if (used[static_cast<size_t>(n)]) continue;
                    used[static_cast<size_t>(n)] = 1;
                    const int h = rng.Below(c.key_range), f = h + rng.Below(c.key_range);
                    open.Push(n, f, h);
                    plain.entries.push_back({n, f, h});
                } else if (roll == c.pushes_per_take && !plain.entries.empty()) {
                    // A cheaper way to an open node: its f falls, its h stays.
                    PlainList::Entry& e =
                        plain.entries[static_cast<size_t>(rng.Below(static_cast<int>(plain.entries.size())))];
                    e.f -= std::min(e.f - e.h, rng.Below(c.key_range / 2 + 1));
                    open.Update(e.node, e.f, e.h);
                } else if (!plain.entries.empty()) {
                    ASSERT_EQ(open.Take(), plain.Take()) << "take " << taken;
                    ++taken;
                }
                ASSERT_EQ(open.size(), plain.entries.size());
            }
            while (!plain.entries.empty()) ASSERT_EQ(open.Take(), plain.Take());
            EXPECT_TRUE(open.empty());
        }
    }
}

}  // namespace
}  // namespace twd
