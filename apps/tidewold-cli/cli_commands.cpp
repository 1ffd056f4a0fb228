#include "cli_commands.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli_match.h"
#include "cli_tournament.h"

namespace twd::cli {

int Fail(const std::string& _reason) {
    std::string line = _reason;
    for (char& ch : line)
        if (ch == '\n' || ch == '\r') ch = ' ';
    std::fprintf(stderr, "%s\n", line.c_str());
    return 1;
}

namespace {

int Version(const std::vector<std::string>& _args) {
    if (!_args.empty()) return Fail("version takes no arguments");
    nlohmann::ordered_json j;
    j["name"] = "tidewold";
    j["version"] = TIDEWOLD_VERSION;
    std::printf("%s\n", j.dump().c_str());
    return 0;
}

}  // namespace

const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"version", "print the program version",
         "usage: tidewold-cli version\n\nPrints {\"name\", \"version\"} as JSON.\n", Version},
        {"generate", "generate a skirmish island map document", kGenerateHelp, Generate},
        {"check", "load a map or save document and report what it holds", kCheckHelp, Check},
        {"simulate", "run a match of computer players to its end", kSimulateHelp, Simulate},
        {"resave", "load a document and write it back as a save", kResaveHelp, Resave},
        {"tournament", "seeded matches between computer difficulties", TournamentHelp(), Tournament},
    };
    return commands;
}

}  // namespace twd::cli
