// tidewold-cli: headless tools. Every command prints JSON on stdout and, on bad input,
// exits 1 with a one-line reason on stderr.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli_commands.h"
#include "platform/files.h"
#include "platform/random.h"

namespace {

// The caller picks the stream: stdout when help was asked for, stderr when the command is missing.
void Usage(FILE* _out) {
    std::fputs("usage: tidewold-cli [--seed S] [--data-dir D] <command> [options]\n\ncommands:\n", _out);
    for (const auto& c : twd::cli::Commands()) std::fprintf(_out, "  %-10s %s\n", c.name, c.summary);
    std::fputs("\nEvery command accepts --help.\n", _out);
}

}  // namespace

int main(int argc, char** argv) {
    twd::Files::SetExecutable(argv[0]);
    std::string seed_error;
    // Scans the full argument list for the seed before any command runs, so commands can read it
    // from the shared generator.
    if (!twd::Random::SeedSharedFromArgs(argc, argv, &seed_error)) {
        std::fprintf(stderr, "%s\n", seed_error.c_str());
        return 1;
    }
    // Global options may stand anywhere; the rest goes to the command.
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Both options are dropped together with their value, so commands do not see them. The
        // seed was already applied above; only the data directory is set here.
        if (a == "--seed" || a == "--data-dir") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", a.c_str());
                return 1;
            }
            if (a == "--data-dir") twd::Files::SetDataDir(argv[i + 1]);
            ++i;
            continue;
        }
        args.push_back(a);
    }
    // Asking for help succeeds with 0, while giving no command at all is an error and returns 1.
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        Usage(args.empty() ? stderr : stdout);
        return args.empty() ? 1 : 0;
    }
    for (const auto& c : twd::cli::Commands()) {
        if (args[0] != c.name) continue;
        std::vector<std::string> rest(args.begin() + 1, args.end());
        // Looks through all remaining arguments before running, so --help wins even beside invalid
        // options.
        for (const auto& a : rest) {
            if (a == "--help" || a == "-h") {
                std::fputs(c.help, stdout);
                return 0;
            }
        }
        return c.run(rest);
    }
    std::fprintf(stderr, "unknown command: %s (try --help)\n", args[0].c_str());
    return 1;
}
