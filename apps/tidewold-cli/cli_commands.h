#pragma once
#include <functional>
#include <string>
#include <vector>

namespace twd::cli {

struct Command {
    const char* name;
    const char* summary;
    const char* help;
    std::function<int(const std::vector<std::string>&)> run;
};

const std::vector<Command>& Commands();

// Prints the reason on one line to stderr and returns 1.
int Fail(const std::string& _reason);

}  // namespace twd::cli
