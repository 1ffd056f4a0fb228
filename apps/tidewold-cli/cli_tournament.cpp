// tournament: many seeded matches between computer difficulties, in parallel processes.
#include "cli_tournament.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "cli_commands.h"
#include "cli_workers.h"
#include "persistence/skirmish_runner.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/random.h"

namespace twd::cli {

namespace {

// Parse refuses a command line without difficulties or matches, so the empty list and the 0 here
// do not reach a run. The seed is overwritten from the shared generator before Parse is called.
struct Options {
    int size = 30;
    int players = 2;
    std::vector<std::string> difficulties;
    int matches = 0;
    uint64_t seed = 1;
    int jobs = 1;
    bool json = false;
    bool boats = false;
    // Counted in game minutes; Tournament multiplies by 60 for each match, so 90 becomes a cap of
    // 5400 seconds.
    float cap_minutes = 90;
};

// Keeps empty pieces instead of dropping them, so a stray comma reaches the name check in Parse
// and is refused there.
std::vector<std::string> SplitList(const std::string& _text) {
    std::vector<std::string> out;
    size_t start = 0;
    // The <= matters for a trailing comma: in "Easy," the comma is at 4, start becomes 5, which
    // equals the size, and one more pass adds the empty last piece. An empty text likewise gives
    // one empty piece.
    while (start <= _text.size()) {
        const size_t comma = _text.find(',', start);
        const size_t end = comma == std::string::npos ? _text.size() : comma;
        out.push_back(_text.substr(start, end - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

// Fills _o in argument order, so a repeated option overwrites its earlier value. On false, _error
// holds the reason and _o may be half filled. There is no --seed branch because main removes that
// option before the command sees its arguments.
bool Parse(const std::vector<std::string>& _args, Options& _o, std::string& _error) {
    static const std::set<std::string> kKnown = {"Easy", "Medium", "Hard", "Insane"};
    bool have_d = false, have_m = false;
    for (size_t i = 0; i < _args.size(); ++i) {
        const std::string& a = _args[i];
        if (a == "--json") {
            _o.json = true;
            continue;
        }
        if (a == "--boats") {
            _o.boats = true;
            continue;
        }
        // The two flags without a value are handled above, so whatever gets here must be followed
        // by one. An unknown option in last place is therefore reported as needing a value, not as
        // unknown.
        if (i + 1 >= _args.size()) {
            _error = a + " needs a value";
            return false;
        }
        const std::string& v = _args[++i];
        long long n = 0;
        if (a == "--size") {
            // The range check alone would let 25 through, so the three allowed sizes are also
            // compared one by one.
            if (!ParseInteger(v, 20, 40, n) || (n != 20 && n != 30 && n != 40)) {
                _error = "--size must be 20, 30 or 40: \"" + v + "\"";
                return false;
            }
            _o.size = static_cast<int>(n);
        } else if (a == "--players") {
            if (!ParseInteger(v, 2, 4, n)) {
                _error = IntegerWanted(a, 2, 4, v);
                return false;
            }
            _o.players = static_cast<int>(n);
        } else if (a == "--difficulties") {
            // Replaces the list as a whole, so a second --difficulties does not add to the first.
            // Names must match in exact case, with no spaces around the commas.
            _o.difficulties = SplitList(v);
            for (const auto& d : _o.difficulties)
                if (!kKnown.count(d)) {
                    _error = "unknown difficulty \"" + d + "\" (Easy, Medium, Hard or Insane)";
                    return false;
                }
            have_d = true;
        } else if (a == "--matches") {
            if (!ParseInteger(v, 1, 100000, n)) {
                _error = IntegerWanted(a, 1, 100000, v);
                return false;
            }
            _o.matches = static_cast<int>(n);
            have_m = true;
        } else if (a == "--jobs") {
            if (!ParseInteger(v, 1, 64, n)) {
                _error = IntegerWanted(a, 1, 64, v);
                return false;
            }
            _o.jobs = static_cast<int>(n);
        } else if (a == "--cap") {
            if (!ParseInteger(v, 1, 100000, n)) {
                _error = IntegerWanted("--cap (game minutes)", 1, 100000, v);
                return false;
            }
            _o.cap_minutes = static_cast<float>(n);
        } else {
            _error = "unknown option " + a;
            return false;
        }
    }
    // Counts list entries, not distinct names.
    if (!have_d || _o.difficulties.size() < 2) {
        _error = "--difficulties needs at least two names, comma separated";
        return false;
    }
    if (!have_m) {
        _error = "--matches is required";
        return false;
    }
    return true;
}

// Used twice: a worker sends its result to the parent in this form, and the --json output prints
// the same form. FromJson reads these keys back, so a key renamed here must be renamed there too.
nlohmann::ordered_json MatchJson(const SkirmishResult& _r) {
    nlohmann::ordered_json j;
    j["seed"] = _r.seed;
    j["size"] = _r.size;
    j["difficulties"] = _r.difficulties;
    // A negative team means nobody won and is written as null, which FromJson turns back into -1.
    j["winner_team"] =
        _r.winner_team >= 0 ? nlohmann::ordered_json(_r.winner_team) : nlohmann::ordered_json();
    j["winner_difficulties"] = _r.winner_difficulties;
    j["gametime"] = _r.gametime;
    // Left out when empty, so ordinary matches carry no error key; FromJson then falls back to an
    // empty string.
    if (!_r.error.empty()) j["error"] = _r.error;
    return j;
}

// The inverse of MatchJson, run in the parent on each worker line. Absent keys take the defaults
// given below; false means the text was not a JSON object.
bool FromJson(const std::string& _line, SkirmishResult& _r) {
    // The last argument turns parse exceptions off, so broken text comes back as a discarded value
    // that the next line can test.
    auto j = nlohmann::json::parse(_line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return false;
    _r.seed = j.value("seed", uint64_t{0});
    _r.size = j.value("size", 0);
    _r.difficulties = j.value("difficulties", std::vector<std::string>{});
    // j must stay non-const: indexing a missing key then inserts null, which is not an integer, so
    // a missing and a null winner both become -1.
    _r.winner_team = j["winner_team"].is_number_integer() ? j["winner_team"].get<int>() : -1;
    _r.winner_difficulties = j.value("winner_difficulties", std::vector<std::string>{});
    _r.gametime = j.value("gametime", 0.0f);
    _r.error = j.value("error", std::string());
    return true;
}

}  // namespace

// Needs a non-empty list, since its size is the divisor, and a _match of zero or more. With
// Easy,Medium,Hard and two players, match 0 seats Easy and Medium, match 1 Medium and Hard, match
// 2 Hard and Easy. After as many matches as there are names, each entry has held each seat once.
std::vector<std::string> SeatsFor(const std::vector<std::string>& _difficulties, int _players, int _match) {
    std::vector<std::string> seats;
    const size_t d = _difficulties.size();
    for (int i = 0; i < _players; ++i) seats.push_back(_difficulties[static_cast<size_t>(i + _match) % d]);
    return seats;
}

int Tournament(const std::vector<std::string>& _args) {
    Options o;
    // The program's global --seed (or TIDEWOLD_SEED) has seeded the shared generator already.
    o.seed = Random::Shared().seed();
    std::string error;
    if (!Parse(_args, o, error)) return Fail(error);
    // Loaded once before any worker is forked, so each child inherits the finished table in its
    // memory instead of reading the file again.
    GameData data;
    if (!GameData::LoadFile(Files::AssetPath("game-data.json"), data, error))
        return Fail("balance table: " + error);

    // All matches are laid out up front, and the index k ties together a spec, its worker line and
    // its result.
    std::vector<SkirmishSpec> specs;
    for (int k = 0; k < o.matches; ++k) {
        SkirmishSpec s;
        s.size = o.size;
        s.difficulties = SeatsFor(o.difficulties, o.players, k);
        // Depends only on the base seed and k, so the number of jobs does not change which seed a
        // match gets.
        s.seed = o.seed + static_cast<uint64_t>(k);
        s.cap_seconds = o.cap_minutes * 60;
        s.boats = o.boats;
        specs.push_back(s);
    }

    // Processes, not threads: the whole simulation draws from the one process-wide generator.
    std::string worker_error;
    // The lambda runs in a forked child, where changes to captured variables would be lost to the
    // parent; the returned text is the only way back.
    const auto lines = RunInWorkers(
        specs.size(), o.jobs, [&](size_t _k) { return MatchJson(RunSkirmish(specs[_k], data)).dump(); },
        worker_error);
    if (!lines) return Fail(worker_error);
    std::vector<SkirmishResult> results(specs.size());
    for (size_t k = 0; k < specs.size(); ++k)
        if (!FromJson((*lines)[k], results[k]))
            return Fail("match " + std::to_string(k) + " (seed " + std::to_string(specs[k].seed) +
                        ") was reported unreadably");

    std::map<std::string, int> wins;
    // Enters each listed difficulty at 0, so one without a win still has an entry.
    for (const auto& d : o.difficulties) wins[d] = 0;
    std::vector<int> seat_wins(static_cast<size_t>(o.players), 0);
    std::vector<uint64_t> unfinished;
    std::vector<float> lengths;
    for (const SkirmishResult& r : results) {
        // Unfinished matches count towards the lengths too, because this comes before the check
        // for a winner.
        lengths.push_back(r.gametime / 60.0f);
        if (r.winner_team < 0) {
            unfinished.push_back(r.seed);
            continue;
        }
        // Each seat is its own team, numbered by seat.
        if (r.winner_team < o.players) seat_wins[static_cast<size_t>(r.winner_team)] += 1;
        // The set counts a difficulty once per match, even if its name appears several times among
        // the winners.
        for (const auto& d :
             std::set<std::string>(r.winner_difficulties.begin(), r.winner_difficulties.end()))
            wins[d] += 1;
    }
    std::vector<float> sorted = lengths;
    std::sort(sorted.begin(), sorted.end());
    // Odd counts take the middle value, even ones the mean of the two middle values: 10, 20, 30
    // and 50 minutes give (20 + 30) / 2 = 25.
    const float median = sorted.empty() ? 0
                         : sorted.size() % 2
                             ? sorted[sorted.size() / 2]
                             : (sorted[sorted.size() / 2 - 1] + sorted[sorted.size() / 2]) / 2;
    const float longest = sorted.empty() ? 0 : sorted.back();

    if (o.json) {
        // The ordered type keeps keys in insertion order, so matches, wins and unfinished print in
        // that sequence.
        nlohmann::ordered_json j;
        j["matches"] = nlohmann::ordered_json::array();
        for (const auto& r : results) j["matches"].push_back(MatchJson(r));
        j["wins"] = nlohmann::ordered_json::object();
        for (const auto& d : o.difficulties) j["wins"][d] = wins[d];
        j["unfinished"] = unfinished;
        std::printf("%s\n", j.dump().c_str());
        return 0;
    }
    // Win shares are taken over decided matches only: 10 matches with 2 unfinished and 6 wins give
    // 6 / 8 = 75.0%. If none was decided, the table prints 0.0 and avoids dividing by zero.
    const int decided = o.matches - static_cast<int>(unfinished.size());
    std::printf("tournament: %d matches, %d players, size %d, seeds %llu-%llu\n", o.matches, o.players,
                o.size, static_cast<unsigned long long>(o.seed),
                static_cast<unsigned long long>(o.seed + o.matches - 1));
    std::printf("\n%-10s %6s %8s\n", "difficulty", "wins", "decided");
    for (const auto& d : o.difficulties)
        std::printf("%-10s %6d %7.1f%%\n", d.c_str(), wins[d], decided ? 100.0 * wins[d] / decided : 0.0);
    std::printf("\n%-10s %6s\n", "seat", "wins");
    for (int s = 0; s < o.players; ++s) std::printf("%-10d %6d\n", s, seat_wins[static_cast<size_t>(s)]);
    std::printf("\nmatch length (game minutes): median %.1f, longest %.1f\n", median, longest);
    std::printf("unfinished within %.0f game minutes: %zu\n", o.cap_minutes, unfinished.size());
    // Lists the seeds that need a second look, each followed by the error text if the match
    // reported one.
    for (const SkirmishResult& r : results)
        if (r.winner_team < 0)
            std::printf("  seed %llu%s%s\n", static_cast<unsigned long long>(r.seed),
                        r.error.empty() ? "" : ": ", r.error.c_str());
    return 0;
}

// Lists --seed although Parse does not know it, because main handles it for all commands. The
// defaults quoted here repeat those in Options and must be changed along with them.
const char* TournamentHelp() {
    return "usage: tidewold-cli tournament --size S --players N --difficulties D1,D2[,...] --matches M\n"
           "                              [--seed S] [--jobs J] [--cap MINUTES] [--boats] [--json]\n\n"
           "Plays M matches between computer players on freshly generated S x S maps (20, 30 or 40);\n"
           "match k uses seed S+k (default S = 1) and seat i plays difficulty D[(i+k) mod count], so\n"
           "every difficulty plays every seat equally often. Each seat is its own team. Matches run in\n"
           "J worker processes (default 1), each match deterministic for its seed. A match still\n"
           "undecided after --cap game minutes (default 90) is reported as unfinished. --boats turns\n"
           "the map's boats switch on (the skirmish page starts with it off).\n\n"
           "Prints wins per difficulty and per seat, the median and longest match length and the seeds\n"
           "of unfinished matches; with --json one object: {\"matches\": [{\"seed\", \"size\",\n"
           "\"difficulties\", \"winner_team\", \"winner_difficulties\", \"gametime\"}], \"wins\",\n"
           "\"unfinished\"}.\n";
}

}  // namespace twd::cli
