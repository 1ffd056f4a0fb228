/*
 * Sends two kinds of log line to replaceable sinks and falls back to stderr while none is set. The
 * loggers and setters share one function-local state object, built on first use, so other static
 * initialisers can log too.
 */
#include "platform/log.h"

#include <cstdio>
#include <string>

namespace twd {

namespace {
struct LogState {
    bool debug_log = false;
    Log::Sink app;
    Log::Sink dev;
};
LogState& State() {
    static LogState s;
    return s;
}
void Stderr(std::string_view _line) {
    std::fwrite(_line.data(), 1, _line.size(), stderr);
    std::fputc('\n', stderr);
}
}  // namespace

void Log::App(std::string_view _message) {
    auto& s = State();
    if (!s.debug_log) return;
    std::string line = "Twd: ";
    line += _message;
    // An empty std::function tests false, so setting an empty sink brings stderr back.
    if (s.app)
        s.app(line);
    else
        Stderr(line);
}

void Log::Dev(std::string_view _message) {
    auto& s = State();
    if (s.dev)
        s.dev(_message);
    else
        Stderr(_message);
}

void Log::SetDebugLog(bool _on) {
    State().debug_log = _on;
}
bool Log::DebugLog() {
    return State().debug_log;
}
void Log::SetAppSink(Sink _sink) {
    State().app = std::move(_sink);
}
void Log::SetDevSink(Sink _sink) {
    State().dev = std::move(_sink);
}

}  // namespace twd
