#pragma once
#include <string>
#include <vector>

#include "world/game_data.h"

namespace twd {

// The experience bar of the online score page: fills from the experience before the match
// to the experience after it, one level at a time.
struct XpAnimation {
    int per_level = 1;
    long long before = 0, after = 0;
    float bar = 0, target = 0;
    int level = 0;
    bool running = false;
    // How many times the level went up (each one flashes).
    int flashes = 0;

    void Start(long long _before, long long _after, int _per_level);
    // One frame's move of `_step` (the bar is 0 … 1); true on the frame a level is reached.
    bool Step(float _step);

private:
    void Band();
};

// The rank bar of a ranked online score page: the rating moves through its rank's band and
// on into the next when it leaves it.
struct RankAnimation {
    // Ranks from the highest points down.
    std::vector<RankData> ranks;
    int before = 0, after = 0;
    int index = -1;
    float bar = 0, target = 0;
    int lower = 0, upper = 0;
    bool change = false;
    bool running = false;
    // +1 per rank gained, -1 per rank lost.
    int moved = 0;
    static constexpr int kNone = 100000;

    void Start(const std::vector<RankData>& _ranks, int _before, int _after);
    bool Step(float _step);
    // The rank shown now, lower case ("gold-2"); empty when there is none.
    std::string name() const;

private:
    void Band(bool _from_top);
};

}  // namespace twd
