#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace twd {

// One user waiting for a match: the connection that asked, so the answer goes back to it.
struct Searcher {
    std::int64_t user_id = 0;
    std::uint64_t connection = 0;
    std::string kind;  // "quick" or "ranked"
    std::int64_t rating = 0;
    double since = 0;  // seconds, on the clock given to Form
};

struct MatchGroup {
    std::string kind;
    std::vector<Searcher> players;
};

struct MatchmakerRules {
    int quick_players = 2;
    int ranked_players = 2;
    // After this wait the longest waiter starts with whoever there is, two at least.
    double fill_seconds = 30;
    // Ranked players pair within this rating difference at first, and the allowed
    // difference grows by `ranked_widen` for each second they have waited.
    double ranked_window = 100;
    double ranked_widen = 10;
};

// The quick and ranked queues. Quick groups players in the order they came; ranked groups
// the longest waiter with the players nearest its rating. Not thread-safe: one owner.
class Matchmaker {
public:
    explicit Matchmaker(MatchmakerRules _rules) : rules(_rules) {}

    // False when the user already waits (in either queue).
    bool Add(const Searcher& _searcher);
    bool Remove(std::int64_t _user_id);
    const Searcher* Find(std::int64_t _user_id) const;
    // Every waiting searcher, quick first, each queue in arrival order.
    std::vector<Searcher> Waiting() const;
    // Takes the groups that can start at `_now` out of the queues.
    std::vector<MatchGroup> Form(double _now);

private:
    void FormQuick(double _now, std::vector<MatchGroup>& _out);
    void FormRanked(double _now, std::vector<MatchGroup>& _out);

    MatchmakerRules rules;
    std::vector<Searcher> quick;
    std::vector<Searcher> ranked;
};

}  // namespace twd
