// tidewold-server: the online service. For now it serves the protocol conformance mode.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "server/protocol_echo.h"

namespace {

constexpr const char* kUsage =
    "usage: tidewold-server --protocol-echo [--port N] [--address A]\n"
    "  --protocol-echo  serve only the Socket.IO layer, set up for protocol conformance suites\n"
    "  --port N         listen on port N (default 3000; 0 picks a free port)\n"
    "  --address A      listen on address A (default localhost: both loopback addresses)\n";

}  // namespace

int main(int argc, char** argv) {
    twd::ProtocolEchoOptions options;
    bool echo = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--protocol-echo") {
            echo = true;
        } else if (arg == "--port" && i + 1 < argc) {
            const std::string_view value = argv[++i];
            unsigned port = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
            if (ec != std::errc() || end != value.data() + value.size() || port > 65535) {
                std::fprintf(stderr, "not a port: %s\n", argv[i]);
                return 2;
            }
            options.port = static_cast<std::uint16_t>(port);
        } else if (arg == "--address" && i + 1 < argc) {
            options.address = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            std::fprintf(stderr, "unknown argument: %s\n%s", argv[i], kUsage);
            return 2;
        }
    }
    if (!echo) {
        std::fputs("only --protocol-echo is served so far\n", stderr);
        std::fputs(kUsage, stderr);
        return 2;
    }
    return twd::RunProtocolEcho(options);
}
