// campaign: how winnable each mission is, with its local seat played by the computer.
#include "cli_campaign.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "ai/player_ai.h"
#include "cli_commands.h"
#include "cli_workers.h"
#include "persistence/document.h"
#include "persistence/headless_match.h"
#include "platform/files.h"
#include "platform/random.h"
#include "simulation/player.h"
#include "world/map.h"

namespace twd::cli {

// The defaults named in this text are the initial values in Campaign: Medium and Insane, 10 seeds,
// 60 minutes. Change both together.
const char* const kCampaignHelp =
    "usage: tidewold-cli campaign [--difficulties D[,D...]] [--seeds N] [--jobs J] [--cap MINUTES]\n"
    "                             [--json] [MISSION...]\n\n"
    "Plays each mission headless with the seat of the person (player 0) taken by a computer\n"
    "player of each difficulty (default Medium,Insane), N seeds each (default 10, from the\n"
    "global --seed on), for at most MINUTES of game time (default 60). The opponents play as\n"
    "the map sets them. The lessons are off: they wait for a person's taps; the seat starts\n"
    "allowed to attack, build, upgrade and raise land, as the lessons end up allowing.\n"
    "MISSION is a map file or a mission name of the package (quest-02, raid-01, ...); with\n"
    "none, every campaign map of the package in series order. Prints a table of wins per\n"
    "mission and difficulty and the median length of the runs, or all runs with --json.\n";

namespace {

using Json = nlohmann::ordered_json;

// One planned match. The mission is an index into Campaign's list of paths, and the position of a
// Run in its vector is also the index of its result.
struct Run {
    size_t mission = 0;
    std::string difficulty;
    uint64_t seed = 0;
};

// Cuts the text at its commas and keeps empty pieces. "Medium,Insane" has its comma at 6, so the
// second piece starts at 7.
std::vector<std::string> SplitList(const std::string& _text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t comma; (comma = _text.find(',', start)) != std::string::npos; start = comma + 1)
        out.push_back(_text.substr(start, comma - start));
    // The piece after the last comma is added even when it is empty, so "Medium," gives "Medium"
    // and "". Campaign then refuses the empty name as an unknown difficulty.
    out.push_back(_text.substr(start));
    return out;
}

// Quests, then raids, then sieges, each by number: the order of campaign numbers.
std::vector<std::string> PackageMissions() {
    std::vector<std::pair<int, std::string>> found;
    std::error_code ec;
    // With the error code a missing directory gives an empty loop instead of an exception, and
    // Campaign reports that it found no maps.
    for (const auto& e : std::filesystem::directory_iterator(Files::AssetPath("maps"), ec)) {
        if (e.path().extension() != ".map") continue;
        auto text = Files::ReadText(e.path().string());
        Map map;
        // A map that cannot be read, or that has no campaign number, is passed over without a
        // message.
        if (text && Document::ReadMap(*text, map) && map.tutorial_no > 0)
            found.emplace_back(map.tutorial_no, e.path().string());
    }
    // Directory order is unspecified. Pairs compare by number first and by path when numbers are
    // equal, so the list has a fixed order.
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (auto& f : found) out.push_back(f.second);
    return out;
}

// Plays one match and returns its result as JSON. A failure comes back as an "error" field,
// because the result reaches Campaign as text from RunInWorkers and is only judged there. The map
// is read afresh in each call, since the seat is edited and the map is then handed over to the
// match.
Json Play(const std::string& _path, const std::string& _difficulty, uint64_t _seed, float _cap_seconds,
          const GameData& _data) {
    Json out{{"difficulty", _difficulty}, {"seed", _seed}};
    std::string why;
    auto text = Files::ReadText(_path, &why);
    auto map = std::make_unique<Map>();
    if (!text || !Document::ReadMap(*text, *map, &why) || map->obj_players.empty()) {
        // A failed read brings its own full message, while a failed parse gets the path put in
        // front.
        out["error"] = text ? _path + ": " + why : why;
        return out;
    }
    // The lesson is off, so the mission is a plain match of its map.
    map->tutorial_no = 0;
    // The first listed player is the seat under test. The reference edits the map in place, and
    // the entries of the opponents stay as the map has them.
    PlayerExport& seat = map->obj_players.front();
    const DifficultyPreset d = DifficultyGet(_difficulty);
    seat.type = "cpu";
    seat.limit_castles = d.limit_castles;
    seat.limit_knights = d.limit_knights;
    seat.modifier = d.modifier;
    seat.cpu_attack_hitpoints = d.cpu_attack_hitpoints;
    seat.cpu_attack_timer = d.cpu_attack_timer;
    seat.cpu_gap = d.cpu_gap;
    seat.can_attack = seat.can_build = seat.can_upgrade = seat.can_land = true;
    // The id is copied now because Load takes the map away, and the seat reference must not be
    // used after that.
    const int seat_id = seat.id;

    // Seeding comes before the match is built and loaded, so random draws during the load start
    // from this run's seed too.
    Random::Shared().Seed(_seed);
    // Declared before the match, so it is destroyed after it: the match context keeps a pointer to
    // this shell.
    NullShell quiet;
    HeadlessMatch h(_data);
    h.match->ctx.shell = &quiet;
    h.autosave = false;
    LoadOptions options;
    options.client_player = false;
    // For a bare file name find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
    // kept.
    std::string stem = _path.substr(_path.find_last_of('/') + 1);
    // "quest-02.map" has 12 characters and is cut to the 8 of "quest-02". The size test keeps a
    // file called just ".map" from ending up with an empty name.
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".map") == 0) stem.resize(stem.size() - 4);
    std::string err;
    if (!h.Load(std::move(map), stem, options, &err)) {
        out["error"] = _path + ": " + err;
        return out;
    }
    h.RunFor(_cap_seconds);
    const Player* p = h.match->PlayerGet(seat_id);
    bool decided = false;
    // All players are looked at, not just the seat, to tell a loss from a match without a result:
    // won false with decided true is a loss, both false means that nobody had won when the run
    // stopped.
    for (const auto& q : h.match->players) decided |= q->winner;
    out["won"] = p && p->winner;
    out["decided"] = decided;
    // The game clock counts seconds. 1830 seconds are reported as 30.5 minutes.
    out["minutes"] = h.match->gametime / 60.0;
    return out;
}

}  // namespace

// Reads the options, lists every combination of mission, difficulty and seed, plays them through
// RunInWorkers and then gathers the results per mission and difficulty. Nothing is printed to
// stdout until all runs have succeeded.
int Campaign(const std::vector<std::string>& _args) {
    std::vector<std::string> difficulties = {"Medium", "Insane"};
    std::vector<std::string> missions;
    int seeds = 10, jobs = 1;
    double cap_minutes = 60;
    bool json = false;
    static const std::set<std::string> kKnown = {"Easy", "Medium", "Hard", "Insane"};
    for (size_t i = 0; i < _args.size(); ++i) {
        const std::string& a = _args[i];
        // An option that needs a value but stands last matches none of the value branches and ends
        // in the "unknown or incomplete option" message.
        const bool has_value = i + 1 < _args.size();
        long long v = 0;
        if (a == "--json") {
            json = true;
        } else if (a == "--difficulties" && has_value) {
            difficulties = SplitList(_args[++i]);
            for (const auto& d : difficulties)
                if (!kKnown.count(d))
                    return Fail("unknown difficulty \"" + d + "\" (Easy, Medium, Hard, Insane)");
        } else if (a == "--seeds" && has_value) {
            if (!ParseInteger(_args[++i], 1, 1000, v)) return Fail(IntegerWanted(a, 1, 1000, _args[i]));
            seeds = static_cast<int>(v);
        } else if (a == "--jobs" && has_value) {
            if (!ParseInteger(_args[++i], 1, 64, v)) return Fail(IntegerWanted(a, 1, 64, _args[i]));
            jobs = static_cast<int>(v);
        } else if (a == "--cap" && has_value) {
            if (!ParseReal(_args[++i], cap_minutes) || cap_minutes <= 0 || cap_minutes > 600)
                return Fail("--cap must be a number of minutes above 0 and at most 600");
        } else if (a.rfind("--", 0) == 0) {
            return Fail("unknown or incomplete option " + a);
        } else {
            // A slash or ".map" marks a path, which is used as given. A bare "quest-02" becomes
            // maps/quest-02.map among the assets.
            const bool path = a.find('/') != std::string::npos || a.find(".map") != std::string::npos;
            missions.push_back(path ? a : Files::AssetPath("maps/" + a + ".map"));
        }
    }
    if (missions.empty()) missions = PackageMissions();
    if (missions.empty()) return Fail("no campaign maps found");
    GameData data;
    std::string why;
    if (!HeadlessMatch::PackageData(data, &why)) return Fail(why);

    // Play reseeds this same generator, so the base seed has to be taken before the first run.
    const uint64_t base = Random::Shared().seed();
    std::vector<Run> runs;
    // The seed varies fastest. With 2 difficulties and 10 seeds, run 25 is mission 1, the first
    // difficulty, seed base + 5. Each mission and difficulty gets the same row of seeds, which
    // keeps their results comparable.
    for (size_t m = 0; m < missions.size(); ++m)
        for (const auto& d : difficulties)
            for (int s = 0; s < seeds; ++s) runs.push_back({m, d, base + static_cast<uint64_t>(s)});
    const float cap = static_cast<float>(cap_minutes * 60);
    const auto lines = RunInWorkers(
        runs.size(), jobs,
        [&](size_t _k) {
            // dump without an indent gives a single line, since line breaks inside strings are
            // escaped. That keeps one run to one line even when it carries an error text.
            return Play(missions[runs[_k].mission], runs[_k].difficulty, runs[_k].seed, cap, data).dump();
        },
        why);
    if (!lines) return Fail(why);

    Json table = Json::array();
    std::vector<Json> all(runs.size());
    for (size_t k = 0; k < runs.size(); ++k) {
        // Exceptions are off here, so bad text gives a discarded value. That has to be tested
        // before the fields are looked up.
        all[k] = Json::parse((*lines)[k], nullptr, false);
        // One failed run ends the whole command with the first error in run order, since wins
        // counted over fewer runs would mislead.
        if (all[k].is_discarded() || all[k].contains("error"))
            return Fail(all[k].is_discarded() ? "a run was reported unreadably"
                                              : all[k]["error"].get<std::string>());
    }
    for (size_t m = 0; m < missions.size(); ++m) {
        std::string name = missions[m].substr(missions[m].find_last_of('/') + 1);
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".map") == 0) name.resize(name.size() - 4);
        Json row{{"mission", name}};
        for (const auto& d : difficulties) {
            int wins = 0, undecided = 0;
            std::vector<double> minutes;
            Json detail = Json::array();
            for (size_t k = 0; k < runs.size(); ++k) {
                if (runs[k].mission != m || runs[k].difficulty != d) continue;
                wins += all[k]["won"].get<bool>() ? 1 : 0;
                undecided += all[k]["decided"].get<bool>() ? 0 : 1;
                minutes.push_back(all[k]["minutes"].get<double>());
                detail.push_back(all[k]);
            }
            std::sort(minutes.begin(), minutes.end());
            const size_t n = minutes.size();
            // For sorted lengths 10, 20, 60 the median is the entry at index 1, 20. For 10, 20,
            // 30, 60 it is the mean of indexes 1 and 2, 25. The zero case keeps an empty list from
            // being indexed.
            const double median = n == 0  ? 0
                                  : n % 2 ? minutes[n / 2]
                                          : (minutes[n / 2 - 1] + minutes[n / 2]) / 2;
            // Runs stopped by the cap count in the median with the time they reached. Losses are
            // what remains: 10 runs with 6 wins and 1 undecided have 3.
            Json cell{{"wins", wins}, {"runs", n}, {"undecided", undecided}, {"median_minutes", median}};
            if (json) cell["matches"] = detail;
            row[d] = cell;
        }
        table.push_back(row);
    }
    if (json) {
        std::printf("%s\n",
                    Json{{"seed", base}, {"cap_minutes", cap_minutes}, {"missions", table}}.dump(2).c_str());
        return 0;
    }
    std::printf("%-12s", "mission");
    for (const auto& d : difficulties) std::printf("  %-8s wins  undecided  median min", d.c_str());
    std::printf("\n");
    for (const Json& row : table) {
        std::printf("%-12s", row["mission"].get<std::string>().c_str());
        // The empty text padded to 8 characters stands under the difficulty name of the heading,
        // so the numbers line up with their titles.
        for (const auto& d : difficulties)
            std::printf("  %-8s %2d/%-2d %9d  %10.1f", "", row[d]["wins"].get<int>(),
                        row[d]["runs"].get<int>(), row[d]["undecided"].get<int>(),
                        row[d]["median_minutes"].get<double>());
        std::printf("\n");
    }
    return 0;
}

}  // namespace twd::cli
