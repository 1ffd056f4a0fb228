// tidewold-server: the online service, or the Socket.IO layer alone for conformance suites.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/files.h"
#include "server/protocol_echo.h"
#include "server/service_run.h"

namespace {

// Turns the command line into two sets of options, one for the full service and one for the
// Socket.IO echo mode, and runs exactly one of them, with its result as the exit code. The loop
// only records what was given and the checks after it refuse mixtures, so options may come in any
// order. A bad command line returns 2 with a message on stderr, while --help prints to stdout and
// returns 0 as soon as it is reached.
constexpr const char* kUsage =
    "usage: tidewold-server [--data DIR] [--config FILE]\n"
    "       tidewold-server --protocol-echo [--port N] [--address A] [--tls-certificate F --tls-key F]\n"
    "  --data DIR       the folder holding the service's database (default ./data; made if missing)\n"
    "  --config FILE    the settings file (JSON; see docs/SERVER.md); without one, the defaults\n"
    "  --protocol-echo  serve only the Socket.IO layer, set up for protocol conformance suites\n"
    "  --port N         the echo mode's port (default 3000; 0 picks a free port)\n"
    "  --address A      the echo mode's address (default localhost: both loopback addresses)\n"
    "  --tls-certificate F, --tls-key F\n"
    "                   serve the echo mode over TLS with this PEM certificate chain and key\n";

}  // namespace

int main(int argc, char** argv) {
    twd::Files::SetExecutable(argv[0]);
    twd::ProtocolEchoOptions echo_options;
    twd::ServiceRunOptions service;
    bool echo = false;
    // Two flags are kept because the mode is not settled until the loop ends: --port may stand
    // before --protocol-echo.
    bool echo_only = false;  // an option that only the echo mode takes
    bool service_only = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--protocol-echo") {
            echo = true;
        } else if (arg == "--port" && i + 1 < argc) {
            const std::string_view value = argv[++i];
            unsigned port = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
            // from_chars accepts no sign or leading space here and stops at the first character
            // that is no digit, so the end check refuses "80x". 65536 does parse, but without the
            // range check the cast below would turn it into 0.
            if (ec != std::errc() || end != value.data() + value.size() || port > 65535) {
                std::fprintf(stderr, "not a port: %s\n", argv[i]);
                return 2;
            }
            echo_options.port = static_cast<std::uint16_t>(port);
            echo_only = true;
        } else if (arg == "--address" && i + 1 < argc) {
            echo_options.address = argv[++i];
            echo_only = true;
        } else if (arg == "--tls-certificate" && i + 1 < argc) {
            echo_options.tls_certificate_file = argv[++i];
            echo_only = true;
        } else if (arg == "--tls-key" && i + 1 < argc) {
            echo_options.tls_key_file = argv[++i];
            echo_only = true;
        } else if (arg == "--data" && i + 1 < argc) {
            service.data_dir = argv[++i];
            service_only = true;
        } else if (arg == "--config" && i + 1 < argc) {
            service.config_file = argv[++i];
            service_only = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            // An option given last without its value lands here too, since its own branch asks for
            // i + 1 < argc.
            std::fprintf(stderr, "unknown argument: %s\n%s", argv[i], kUsage);
            return 2;
        }
    }
    // The mismatch depends on the mode: --port 80 alone is refused, --port 80 --protocol-echo is
    // accepted.
    if (echo ? service_only : echo_only) {
        std::fputs(echo ? "--data and --config are for the service, not --protocol-echo\n"
                        : "--port, --address and --tls-* are for --protocol-echo; the service reads them "
                          "from --config\n",
                   stderr);
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Unequal means that just one of the two is empty; both empty or both set pass.
    if (echo_options.tls_certificate_file.empty() != echo_options.tls_key_file.empty()) {
        std::fputs("--tls-certificate and --tls-key go together\n", stderr);
        return 2;
    }
    return echo ? twd::RunProtocolEcho(echo_options) : twd::RunService(service);
}
