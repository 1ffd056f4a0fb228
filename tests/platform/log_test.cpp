/*
 * Checks, through captured sinks, that application lines gain a prefix and obey the debug switch
 * while developer lines ignore it.
 */
#include "platform/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace twd {
namespace {

TEST(LogTest, AppLinesCarryThePrefixAndOnlyWhileDebugLogIsOn) {
    std::vector<std::string> app, dev;
    Log::SetAppSink([&](std::string_view _l) { app.emplace_back(_l); });
    Log::SetDevSink([&](std::string_view _l) { dev.emplace_back(_l); });
    // The switch and sinks outlive the test, and the lambdas refer to local vectors, so both are
    // put back at the end.
    bool was = Log::DebugLog();

    Log::SetDebugLog(false);
    Log::App("hidden");
    Log::Dev("report");
    Log::SetDebugLog(true);
    EXPECT_TRUE(Log::DebugLog());
    Log::App("shown");
    Log::Dev("again");

    EXPECT_EQ(app, std::vector<std::string>{"Twd: shown"});
    EXPECT_EQ(dev, (std::vector<std::string>{"report", "again"})) << "the developer log ignores the switch";

    Log::SetDebugLog(was);
    Log::SetAppSink(nullptr);
    Log::SetDevSink(nullptr);
}

}  // namespace
}  // namespace twd
