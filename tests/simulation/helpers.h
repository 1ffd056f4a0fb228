/*
 * Gives the simulation tests a short way to describe a map and a means of checking what the game
 * logged.
 */
#pragma once
#include <string>
#include <vector>

#include "platform/log.h"
#include "simulation/scenario.h"

namespace twd::test {

// Leaves the other options at their defaults, so a test can still set them before it builds the
// scenario.
inline ScenarioOptions Picture(std::vector<std::string> _picture, std::vector<ScenarioPlayer> _players = {}) {
    ScenarioOptions o;
    o.picture = std::move(_picture);
    o.players = std::move(_players);
    return o;
}

// Collects the game's log lines while alive.
class LogCapture {
public:
    std::vector<std::string> lines;
    // The sinks hold a pointer to this object, so it must stay where it is until the destructor
    // removes them.
    LogCapture() {
        was_on_ = Log::DebugLog();
        Log::SetDebugLog(true);
        Log::SetAppSink([this](std::string_view _l) { lines.emplace_back(_l); });
        Log::SetDevSink([this](std::string_view _l) { lines.emplace_back(_l); });
    }
    // Sinks are cleared, not restored: an inner capture would end an outer one too.
    ~LogCapture() {
        Log::SetAppSink(nullptr);
        Log::SetDevSink(nullptr);
        Log::SetDebugLog(was_on_);
    }
    // Compares whole lines, prefix included.
    bool Has(const std::string& _line) const {
        for (auto& l : lines)
            if (l == _line) return true;
        return false;
    }

private:
    bool was_on_ = false;
};

}  // namespace twd::test
