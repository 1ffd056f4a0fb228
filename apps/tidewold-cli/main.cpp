#include <cstdio>
#include <cstring>
#include <string>

#include "platform/random.h"

namespace {
void Usage(FILE* _out) {
    std::fputs(
        "usage: tidewold-cli [--seed S] <command> [options]\n"
        "commands:\n"
        "  version    print the program version as JSON\n"
        "Every command accepts --help.\n",
        _out);
}
}  // namespace

int main(int argc, char** argv) {
    twd::Random::SeedSharedFromArgs(argc, argv);
    std::string cmd;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--seed") { ++i; continue; }
        if (a == "--help" || a == "-h") {
            if (cmd.empty()) { Usage(stdout); return 0; }
        }
        if (cmd.empty()) cmd = a;
    }
    if (cmd.empty()) {
        Usage(stderr);
        return 1;
    }
    if (cmd == "version") {
        std::printf("{\"name\": \"tidewold\", \"version\": \"%s\"}\n", TIDEWOLD_VERSION);
        return 0;
    }
    std::fprintf(stderr, "unknown command: %s\n", cmd.c_str());
    return 1;
}
