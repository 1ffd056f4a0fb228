#pragma once
#include <cstdint>
#include <string>

namespace twd {

// The Socket.IO layer alone, set up the way protocol conformance suites expect: pings every
// 300 ms with 200 ms to answer, 1,000,000-byte payloads, a one-second connect timeout and
// the namespaces "/" and "/custom". Each connection is greeted with an "auth" event holding
// its handshake payload, every "message" comes back as "message-back" with the same
// arguments, and "message-with-ack" is acknowledged with its own arguments. Plain
// Engine.IO sessions under "/engine.io/" get every message echoed.
struct ProtocolEchoOptions {
    // "localhost" listens on both loopback addresses.
    std::string address = "localhost";
    std::uint16_t port = 3000;
    // PEM files: with both, the echo is served over TLS (https and wss).
    std::string tls_certificate_file;
    std::string tls_key_file;
};

// Serves until SIGINT or SIGTERM. Prints one JSON line with the port once listening, and a
// JSON line per refused or closed connection on stderr. Returns the exit status.
int RunProtocolEcho(const ProtocolEchoOptions& _options);

}  // namespace twd
