/*
 * Keeps waiting searchers in two vectors and turns them into match groups each time Form is called
 * with the current time. Add only appends, so the front of each queue is the earliest arrival, and
 * both forming passes rely on that order. A searcher put into a group leaves its queue in the same
 * pass, so it is handed out once.
 */
#include "server/matchmaker.h"

#include <algorithm>
#include <cstdlib>

namespace twd {

bool Matchmaker::Add(const Searcher& _searcher) {
    if (Find(_searcher.user_id)) return false;
    (_searcher.kind == "ranked" ? ranked : quick).push_back(_searcher);
    return true;
}

bool Matchmaker::Remove(std::int64_t _user_id) {
    const auto same = [_user_id](const Searcher& _s) { return _s.user_id == _user_id; };
    // The sum runs both erasures; Add admits a user once, so it comes to 0 or 1.
    return std::erase_if(quick, same) + std::erase_if(ranked, same) > 0;
}

// The pointer goes into a queue vector and holds only until the queues next change.
const Searcher* Matchmaker::Find(std::int64_t _user_id) const {
    for (const auto* queue : {&quick, &ranked})
        for (const auto& searcher : *queue)
            if (searcher.user_id == _user_id) return &searcher;
    return nullptr;
}

std::vector<Searcher> Matchmaker::Waiting() const {
    std::vector<Searcher> out = quick;
    out.insert(out.end(), ranked.begin(), ranked.end());
    return out;
}

std::vector<MatchGroup> Matchmaker::Form(double _now) {
    std::vector<MatchGroup> out;
    FormQuick(_now, out);
    FormRanked(_now, out);
    return out;
}

void Matchmaker::FormQuick(double _now, std::vector<MatchGroup>& _out) {
    // The floor of two also ends the loop below: a size of 0 would never stop matching.
    const auto size = static_cast<std::size_t>(std::max(2, rules.quick_players));
    while (quick.size() >= size) {
        _out.push_back({"quick", {quick.begin(), quick.begin() + static_cast<std::ptrdiff_t>(size)}});
        quick.erase(quick.begin(), quick.begin() + static_cast<std::ptrdiff_t>(size));
    }
    // With quick_players 4 and fill_seconds 30, three searchers start together once the first has
    // waited 30 seconds.
    if (quick.size() >= 2 && _now - quick.front().since >= rules.fill_seconds) {
        _out.push_back({"quick", quick});
        quick.clear();
    }
}

void Matchmaker::FormRanked(double _now, std::vector<MatchGroup>& _out) {
    const auto size = static_cast<std::size_t>(std::max(2, rules.ranked_players));
    // The queue is in arrival order, so the first anchor tried is the longest waiter and
    // has the widest window: a later one never takes a player it would have missed.
    for (std::size_t i = 0; i < ranked.size();) {
        const Searcher& anchor = ranked[i];
        const double waited = _now - anchor.since;
        // By default a five-second wait gives 100 + 10 * 5 = 150.
        const double window = rules.ranked_window + rules.ranked_widen * std::max(0.0, waited);
        std::vector<std::size_t> near;
        for (std::size_t j = 0; j < ranked.size(); ++j) {
            if (j != i && static_cast<double>(std::llabs(ranked[j].rating - anchor.rating)) <= window)
                near.push_back(j);
        }
        // Nearest rating first; among equals, who waited longer.
        std::stable_sort(near.begin(), near.end(), [&](std::size_t _a, std::size_t _b) {
            return std::llabs(ranked[_a].rating - anchor.rating) <
                   std::llabs(ranked[_b].rating - anchor.rating);
        });
        if (near.size() + 1 < size && !(waited >= rules.fill_seconds && !near.empty())) {
            ++i;
            continue;
        }
        if (near.size() + 1 > size) near.resize(size - 1);
        near.push_back(i);
        // Ascending order keeps the group in arrival order and lets the erasure below run from the
        // back, so remaining indices stay right.
        std::sort(near.begin(), near.end());
        MatchGroup group{"ranked", {}};
        for (const std::size_t at : near) group.players.push_back(ranked[at]);
        for (auto it = near.rbegin(); it != near.rend(); ++it)
            ranked.erase(ranked.begin() + static_cast<std::ptrdiff_t>(*it));
        _out.push_back(std::move(group));
        // The erasures shifted the queue and ended the anchor reference, so the scan restarts.
        i = 0;
    }
}

}  // namespace twd
