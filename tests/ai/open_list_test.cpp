#include "ai/open_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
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

// Random pushes, cost changes and takes, on lists long enough for the wide and the narrow
// scan, the compaction and the taken entries left in place all to matter, with keys that fit
// in 16 bits and keys that outgrow them partway. Costs usually only fall (a cheaper way to an
// open node); a search resumed after a yield may also see a road appear or vanish, so some
// cases move both keys anywhere.
TEST(OpenList, ChoosesWhatThePlainListChooses) {
    struct Case {
        int nodes, key_range, pushes_per_take;
        bool any_change = false;
    };
    for (const ai::OpenList::Scan scan : {ai::OpenList::Scan::kWidest, ai::OpenList::Scan::kNarrow})
        for (const Case c : {Case{40, 6, 1}, Case{600, 40, 2}, Case{1600, 400, 3}, Case{1600, 3000, 5},
                             Case{1600, 40000, 3}, Case{40, 6, 1, true}, Case{600, 40, 2, true},
                             Case{1600, 400, 3, true}, Case{600, 40000, 2, true}}) {
            SCOPED_TRACE(std::to_string(c.nodes) + " " + std::to_string(c.key_range) +
                         (c.any_change ? " any change" : "") +
                         (scan == ai::OpenList::Scan::kNarrow ? " narrow" : " widest"));
            Random rng(static_cast<uint64_t>(c.nodes + c.key_range));
            ai::OpenList open(scan);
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
                        PlainList::Entry& e = plain.entries[static_cast<size_t>(
                            rng.Below(static_cast<int>(plain.entries.size())))];
                        if (c.any_change) {
                            e.h = rng.Below(c.key_range);
                            e.f = e.h + rng.Below(c.key_range);
                        } else {
                            // A cheaper way to an open node: its f falls, its h stays.
                            e.f -= std::min(e.f - e.h, rng.Below(c.key_range / 2 + 1));
                        }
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
