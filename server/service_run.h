#pragma once
#include <string>

namespace twd {

struct ServiceRunOptions {
    std::string data_dir = "data";
    std::string config_file;  // empty: the defaults
};

// Opens the store under the data folder and serves the web service until SIGINT or
// SIGTERM. Prints one JSON line with the port once listening, and a JSON line per request
// on stderr. Returns the exit status.
int RunService(const ServiceRunOptions& _options);

}  // namespace twd
