/*
 * Reads map documents, captures log lines and builds recorded matches for the load tests. The read
 * helpers report a failed read as a non-fatal test failure and still return a map, so the calling
 * test runs on. LogLines changes static log settings for as long as it lives.
 */
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "persistence/document.h"
#include "persistence/headless_match.h"
#include "platform/files.h"
#include "platform/log.h"
#include "simulation/scenario.h"
#include "support/recording_seams.h"
#include "world/map.h"

namespace twd::load_test {

inline std::string Fixture(const std::string& _name) {
    return std::string(TIDEWOLD_FIXTURES) + "/load/" + _name;
}

inline std::unique_ptr<Map> ReadFixture(const std::string& _name) {
    auto text = Files::ReadText(Fixture(_name));
    EXPECT_TRUE(text) << _name;
    auto map = std::make_unique<Map>();
    std::string why;
    // The text is tested first, so a file that cannot be read is never dereferenced and fails here
    // with an empty reason.
    EXPECT_TRUE(text && Document::ReadMap(*text, *map, &why)) << _name << ": " << why;
    return map;
}

inline std::unique_ptr<Map> ReadText(const std::string& _text) {
    auto map = std::make_unique<Map>();
    std::string why;
    EXPECT_TRUE(Document::ReadMap(_text, *map, &why)) << why;
    return map;
}

// The game log of a test, without its prefix.
class LogLines {
public:
    LogLines() {
        Log::SetDebugLog(true);
        // Cuts the first five characters; a shorter line would make substr throw.
        Log::SetAppSink([this](std::string_view _l) { lines.emplace_back(_l.substr(5)); });
        Log::SetDevSink([this](std::string_view _l) { dev.emplace_back(_l); });
    }
    ~LogLines() {
        Log::SetAppSink(nullptr);
        Log::SetDevSink(nullptr);
        Log::SetDebugLog(false);
    }
    // The sinks hold this object's address, so a copy would not receive any lines.
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
    std::vector<std::string> lines, dev;
};

// A temporary data directory for the test's saves.
class DataDir {
public:
    DataDir();
    ~DataDir();
    DataDir(const DataDir&) = delete;
    DataDir& operator=(const DataDir&) = delete;
    std::string path;

private:
    std::string previous_;
};

inline std::unique_ptr<test::RecordedHeadless> NewMatch(MatchDraw* _draw = nullptr) {
    auto h = std::make_unique<test::RecordedHeadless>(Scenario::TestData());
    // The drawer stays the caller's and must outlive the match.
    if (_draw) h->match->ctx.draw = _draw;
    return h;
}

}  // namespace twd::load_test
