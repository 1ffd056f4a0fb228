#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace twd {

// Two logs: the game's diagnostic log ("Twd: " lines, only while debug_log is on)
// and the developer log for reports that bypass that switch.
class Log {
public:
    using Sink = std::function<void(std::string_view)>;

    static void App(std::string_view _message);
    static void Dev(std::string_view _message);

    static void SetDebugLog(bool _on);
    static bool DebugLog();
    // Both default to stderr; tests capture them.
    static void SetAppSink(Sink _sink);
    static void SetDevSink(Sink _sink);
};

}  // namespace twd
