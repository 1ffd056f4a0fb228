#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/log.h"
#include "shell/game_text_list.h"

namespace twd::test {

// Collects both logs for one test and puts stderr back afterwards.
class LogCapture {
public:
    LogCapture() {
        was_on_ = Log::DebugLog();
        Log::SetDebugLog(true);
        Log::SetAppSink([this](std::string_view _l) { app.emplace_back(_l); });
        Log::SetDevSink([this](std::string_view _l) { dev.emplace_back(_l); });
    }
    ~LogCapture() {
        Log::SetAppSink(nullptr);
        Log::SetDevSink(nullptr);
        Log::SetDebugLog(was_on_);
    }
    std::vector<std::string> app, dev;

private:
    bool was_on_;
};

class FakeApp : public GameTextHost {
public:
    std::string language = "English";
    bool debug_translations = false;
    std::string Language() const override { return language; }
    bool DebugTranslations() const override { return debug_translations; }
};

// A scratch folder removed with the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }
    void Write(const std::string& _name, const std::string& _text) const;

private:
    std::filesystem::path path_;
};

std::filesystem::path SourceRoot();
// Every translation file of the game, parsed as the game parses it.
const GameTextList& ShippedTable();

}  // namespace twd::test
