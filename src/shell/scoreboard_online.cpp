/*
 * Steps the experience bar and the rank bar of a score page. Start works out the first band, then
 * each Step moves the bar towards its target and, when the end of a band is reached, goes on into
 * the next one until the final value lies inside.
 */
#include "shell/scoreboard_online.h"

#include <algorithm>
#include <cctype>

namespace twd {

namespace {

float Towards(float _from, float _to, float _step) {
    return _from < _to ? std::min(_to, _from + _step) : std::max(_to, _from - _step);
}

// The list runs from the highest points down, so the first entry below the rating is the best rank
// it exceeds. With points 2000, 1500 and 1000 a rating of 1600 gives index 1; -1 means that no
// rank lies below.
int IndexOf(const std::vector<RankData>& _ranks, int _elo) {
    for (std::size_t i = 0; i < _ranks.size(); ++i)
        if (_ranks[i].points < _elo) return static_cast<int>(i);
    return -1;
}

}  // namespace

void XpAnimation::Start(long long _before, long long _after, int _per_level) {
    per_level = std::max(1, _per_level);
    before = _before;
    // A final value below the starting one is raised to it, so this bar does not run backwards.
    after = std::max(_before, _after);
    level = static_cast<int>(before / per_level);
    flashes = 0;
    running = true;
    Band();
}

// With 100 per level, going from 250 to 420 starts at 0.5 with target 1. After two level-ups
// before is 400, and the last target is 0.2.
void XpAnimation::Band() {
    bar = static_cast<float>(before % per_level) / static_cast<float>(per_level);
    // A higher level ahead: fill this one first, the rest is counted after the flash.
    if (after / per_level > before / per_level)
        target = 1;
    else
        target = static_cast<float>(after % per_level) / static_cast<float>(per_level);
}

bool XpAnimation::Step(float _step) {
    if (!running) return false;
    bar = Towards(bar, target, _step);
    // Exact comparison works because Towards returns the target itself once a step would pass it.
    if (bar != target) return false;
    if (after / per_level > before / per_level) {
        ++level;
        ++flashes;
        before = static_cast<long long>(level) * per_level;
        Band();
        return true;
    }
    running = false;
    return false;
}

void RankAnimation::Start(const std::vector<RankData>& _ranks, int _before, int _after) {
    ranks = _ranks;
    before = _before;
    after = _after;
    moved = 0;
    index = IndexOf(ranks, before);
    running = index >= 0;
    if (!running) return;
    Band(false);
    bar = std::clamp(static_cast<float>(before - lower) / static_cast<float>(upper - lower), 0.0f, 1.0f);
}

void RankAnimation::Band(bool _from_top) {
    lower = ranks[static_cast<std::size_t>(index)].points;
    const bool top = index == 0;
    upper = top ? kNone : ranks[static_cast<std::size_t>(index) - 1].points;
    // The top rank has no neighbour above to bound it, so its bar covers a fixed 3000 points.
    const int band = top ? 3000 : std::max(1, upper - lower);
    if (top) upper = lower + band;
    if (_from_top) bar = 1;
    change = (after >= upper && !top) || (after <= lower && index + 1 < static_cast<int>(ranks.size()));
    if (after >= upper && !top)
        target = 1;
    else if (after <= lower && change)
        target = 0;
    else
        target = std::clamp(static_cast<float>(after - lower) / static_cast<float>(band), 0.0f, 1.0f);
}

bool RankAnimation::Step(float _step) {
    if (!running) return false;
    bar = Towards(bar, target, _step);
    if (bar != target) return false;
    if (!change) {
        running = false;
        return false;
    }
    // Out of the band: into the next rank, up from its bottom or down from its top.
    const bool up = bar >= 1;
    // Ranks run from the highest down, so a promotion lowers the index while moved goes up.
    index += up ? -1 : 1;
    moved += up ? 1 : -1;
    Band(!up);
    if (up) bar = 0;
    return true;
}

std::string RankAnimation::name() const {
    if (index < 0 || index >= static_cast<int>(ranks.size())) return {};
    std::string n = ranks[static_cast<std::size_t>(index)].name;
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
    return n;
}

}  // namespace twd
