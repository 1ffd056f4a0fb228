#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/routine.h"
#include "world/coord.h"
#include "world/settle_target.h"

namespace twd {

class GameTile;
class Knight;
class Map;
class MapObject;
class Match;
struct GameData;
namespace ai {
class Node;

// The order of repeated passes that each move every remaining candidate at the pass's
// smallest distance, in list order, to the end of the ordered list, where a pass's smallest
// distance is found by scanning the rest in order and taking a candidate's distance whenever
// the one held is 0 or larger. Returns list positions in that order.
//
// Worked out without the passes: with no 0 among the distances they amount to a stable sort.
// A 0 (the knight's own tile) resets the scan, so while it remains a pass takes the smallest
// distance after it, and takes it from the whole list; once nothing is left after it the 0 goes
// next, and the rest follow sorted. More than one 0 (no job lists one tile twice) runs the
// passes as stated.
std::vector<size_t> DistanceOrder(const std::vector<float>& _d);
}  // namespace ai

// One candidate of a targeting cycle: exactly one of the three references is set.
class KnightAI_Target {
public:
    GameTile* gametile = nullptr;
    MapObject* mapobj = nullptr;
    std::shared_ptr<KnightAI_SettleTarget> settletarget;
    float distance_direct = 0;
    // Steps of the probed path; 0 when none was found (or the knight is already there).
    int distance_path = 0;

    KnightAI_Target() = default;
    KnightAI_Target(MapObject* _mapobj, std::shared_ptr<KnightAI_SettleTarget> _settletarget,
                    GameTile* _gametile);
    Coord coord() const;

private:
    friend class KnightAI;
    // The cycle this candidate belongs to; late answers of an abandoned cycle are ignored.
    uint64_t cycle_ = 0;
};

// The brain of a computer-owned knight: picks a job, probes its candidates with the
// knight's path search, chooses one and sends the knight there.
class KnightAI {
public:
    Match* app = nullptr;
    Knight* knight = nullptr;
    // Filled only while `debug_ai` is on.
    std::vector<std::string> history;
    bool targeting = false;
    float target_last = 0;
    float target_gap = 3;
    bool think_merge = false;
    bool think_village = false;
    Knight* merge_knight = nullptr;
    // The simulation's name for the same partner.
    Knight*& merge_partner = merge_knight;
    bool thinking = false;
    // Game seconds until the next think.
    float think_delay = 0;
    double think_start = 0;
    bool explore = false;
    int target_count = 0;
    std::vector<std::shared_ptr<KnightAI_Target>> targets;
    bool settling = false;
    std::optional<Coord> settle_target;
    int settle_score = -1;
    float settle_last = 0;
    float settle_gap = 4;
    bool farming = false;
    GameTile* farm_location = nullptr;
    bool search_stronghold = true;
    bool search_village = true;
    bool enabled = false;
    // Whether Start has run.
    bool started = false;

    // Developer switches, set by the shell from the application's own.
    static inline bool debug_ai = false;
    static inline bool debug_control = false;

    explicit KnightAI(Knight* _knight);
    ~KnightAI();
    KnightAI(const KnightAI&) = delete;
    KnightAI& operator=(const KnightAI&) = delete;

    // The brain's first look, on its knight's first frame rather than at its creation: a loaded
    // knight only gets its saved health after it is set up, and a settler is chosen by health.
    void Start();
    void Think();
    void ThinkReset();
    bool SettleCheck();
    // `_ordered`: the list is already in probe order, no longer than the probes, with each
    // candidate's straight-line distance set (the settler's, from SettleCandidates).
    Routine TargetOrder(std::vector<std::shared_ptr<KnightAI_Target>> _potential, bool _ordered = false);
    void TargetPathfinding(bool _ignore_water);
    void TargetCallback(const std::shared_ptr<KnightAI_Target>& _target, bool _success);
    std::optional<Coord> TargetSelect();
    void TargetEnd();
    void PrintHistory() const;
    // Arms the stronghold and village searches again (each step the knight takes).
    void SearchesRearm();
    // The goals a probe from the knight's tile can reach under the search's own rules, by
    // grid node index (1 = reachable). A probe of any other goal fails without a search;
    // one flood answers for all of a cycle's hopeless candidates at once.
    // The answer lives in the brain until the next call (empty when the knight is off the grid).
    const std::vector<uint8_t>& ProbeReach(bool _ignore_water, bool _ai_settler);
    // After ProbeReach: the fewest steps from the knight's tile to each goal it reaches (−1
    // elsewhere). No path the search finds is shorter.
    const std::vector<int>& ProbeSteps() const { return reach_steps_; }

    // A settler's candidates from the knight's tile, in the order the cycle probes them (at
    // most the probe limit, each with its straight-line distance); returns how many sites
    // the map has.
    size_t SettleCandidates(std::vector<std::shared_ptr<KnightAI_Target>>& _out);

    // The stall watchdog's clocks (debug builds only report).
    float stall_path = 0;
    float stall_brain = 0;

private:
    // Every candidate this brain has made: one that nobody else holds any more (its cycle is
    // over) is made again for a new cycle rather than a new one allocated. Scanned from
    // pool_next_ on while a cycle's list is built.
    std::vector<std::shared_ptr<KnightAI_Target>> target_pool_;
    size_t pool_next_ = 0;
    std::shared_ptr<KnightAI_Target> TargetNew(MapObject* _mapobj,
                                               const std::shared_ptr<KnightAI_SettleTarget>& _site,
                                               GameTile* _tile);
    uint64_t cycle_ = 0;
    uint64_t order_routine_ = 0;
    // ProbeReach's answers, kept between calls.
    std::vector<uint8_t> reach_;
    std::vector<int> reach_steps_;  // the fewest steps to each goal the flood reached, else -1
    Coord stall_coord_;
    bool stall_reported_ = false;

    // The line is only built when the trace is on: most brains never show theirs.
    template <typename Line>
    void Trace(Line&& _line) {
        if (debug_ai) history.push_back(_line());
    }
    std::string Clock() const;
    // The think itself, once the delay is over and the knight is free.
    void ThinkNow();
    double FrameClock() const;
    // `_listed`: how many candidates the job found, when only the nearest were passed on.
    void CycleStart(std::vector<std::shared_ptr<KnightAI_Target>> _list, size_t _listed = 0,
                    bool _ordered = false);
    void Watchdog();
};

}  // namespace twd
