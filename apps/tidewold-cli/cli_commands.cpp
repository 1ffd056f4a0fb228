/*
 * Holds the table that ties command names to their help texts and functions, together with the
 * helpers that commands share for reading numbers and reporting errors. A command's function
 * returns an int, and a failing command can return Fail's 1 directly after the reason is printed.
 * The parsers only return false and print nothing, so the caller words the message, for whole
 * numbers with IntegerWanted.
 */
#include "cli_commands.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli_campaign.h"
#include "cli_match.h"
#include "cli_picture.h"
#include "cli_tournament.h"

namespace twd::cli {

int Fail(const std::string& _reason) {
    std::string line = _reason;
    // Reasons can carry text from files or parsers. Line breaks become spaces so that one failure
    // stays one line.
    for (char& ch : line)
        if (ch == '\n' || ch == '\r') ch = ' ';
    std::fprintf(stderr, "%s\n", line.c_str());
    return 1;
}

bool ParseInteger(const std::string& _text, long long _lo, long long _hi, long long& _out) {
    const char* b = _text.data();
    const char* e = b + _text.size();
    if (b == e || !(std::isdigit(static_cast<unsigned char>(*b)) || *b == '-')) return false;
    long long v = 0;
    auto [end, ec] = std::from_chars(b, e, v);
    // "12x" parses as 12 but stops at the x, so the end has to be checked as well as the error
    // code, which catches numbers too large for long long. _out keeps its old value on failure.
    if (ec != std::errc() || end != e || v < _lo || v > _hi) return false;
    _out = v;
    return true;
}

bool ParseReal(const std::string& _text, double& _out) {
    const char* b = _text.data();
    const char* e = b + _text.size();
    if (b == e || !(std::isdigit(static_cast<unsigned char>(*b)) || *b == '-' || *b == '.')) return false;
    double v = 0;
    // from_chars ignores the locale: "." is the decimal point everywhere.
    auto [end, ec] = std::from_chars(b, e, v, std::chars_format::general);
    // "-inf" gets past the first-character test and from_chars accepts it, so infinity is refused
    // here.
    if (ec != std::errc() || end != e || !std::isfinite(v)) return false;
    _out = v;
    return true;
}

std::string IntegerWanted(const std::string& _option, long long _lo, long long _hi,
                          const std::string& _text) {
    return _option + " must be a whole number from " + std::to_string(_lo) + " to " + std::to_string(_hi) +
           ": \"" + _text + "\"";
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
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<Command> commands = {
        {"version", "print the program version",
         "usage: tidewold-cli version\n\nPrints {\"name\", \"version\"} as JSON.\n", Version},
        {"generate", "generate a skirmish island map document", kGenerateHelp, Generate},
        {"check", "load a map or save document and report what it holds", kCheckHelp, Check},
        {"simulate", "run a match of computer players to its end", kSimulateHelp, Simulate},
        {"resave", "load a document and write it back as a save", kResaveHelp, Resave},
        {"tournament", "seeded matches between computer difficulties", TournamentHelp(), Tournament},
        {"campaign", "how often each campaign mission is won by computer difficulties", kCampaignHelp,
         Campaign},
        {"picture", "build a map document from a text picture", kPictureHelp, Picture},
    };
    return commands;
}

}  // namespace twd::cli
