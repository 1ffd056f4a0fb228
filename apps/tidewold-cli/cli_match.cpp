/*
 * Generates, loads, runs and writes matches without a window and prints the outcome to stdout.
 * Check, Resave and Simulate share Runner, which joins a headless match to a map camera; its Start
 * has to succeed before a map can be loaded into the match. Check and Resave load through LoadFile
 * with default options, while Simulate reads the map itself, makes a list of seats and loads it as
 * a skirmish of computer players. Generate needs no match, only a map and the document writer.
 * Failures are passed up as a reason and end in Fail.
 */
#include "cli_match.h"

#include <cstdio>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "cam_view.h"
#include "cli_commands.h"
#include "generation/generator.h"
#include "persistence/data_lists.h"
#include "persistence/document.h"
#include "persistence/headless_match.h"
#include "persistence/match_writer.h"
#include "platform/files.h"
#include "platform/log.h"
#include "shell/cam.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/player.h"
#include "simulation/team.h"
#include "world/map.h"
#include "world/record_reader.h"

namespace twd::cli {

const char* const kGenerateHelp =
    "usage: tidewold-cli generate --width W --height H --players N [--seed S] [--out FILE]\n\n"
    "Generates a skirmish island map (W and H from 10 to 200 tiles, 1 to 4 players) and prints\n"
    "the map document, or writes it to FILE and prints {\"out\": FILE}.\n";
const char* const kCheckHelp =
    "usage: tidewold-cli check FILE\n\n"
    "Reads a map or save document as the game does (a UTF-8 byte-order mark is allowed), loads\n"
    "it to the end without a window and prints what it holds: size, land, deep sea, features,\n"
    "pickups, players, castles, knights, roads, settle targets, the camera start and every log\n"
    "line the load wrote. Exits 1 when the document cannot be read or loaded.\n";
// The defaults stated here are set in Simulate: Medium, 3600 seconds, frames of 1/60 and no
// automatic save.
const char* const kSimulateHelp =
    "usage: tidewold-cli simulate (FILE | --generate W:H:N) [--difficulty D[,D...]] [--seed S]\n"
    "                             [--seconds T] [--speed 1|1.5] [--frame-time F] [--save OUT]\n"
    "                             [--autosave]\n\n"
    "Loads the map with every player a computer player (difficulties Easy, Medium, Hard, Insane,\n"
    "given per player in order, the last one repeating; Medium by default) and no player at this\n"
    "device, then runs frames of F seconds (default 1/60) until one team is left or T game\n"
    "seconds (default 3600) have passed. Prints the winner, the clocks, the frame count and\n"
    "each player's castles, knights and statistics. --save writes the final state as a save\n"
    "document; --autosave lets the match's automatic save write \"load-auto\" into the data\n"
    "directory (off by default, so a run never replaces the game's own autosave).\n";
const char* const kResaveHelp =
    "usage: tidewold-cli resave IN OUT\n\n"
    "Loads the document IN as the game does and writes the match back to OUT as a save\n"
    "document. Prints {\"out\": OUT}.\n";

namespace {

using Json = nlohmann::ordered_json;

void Print(const Json& _j) {
    std::printf("%s\n", _j.dump(2).c_str());
}

// ParseInteger for int options. The bounds are ints themselves, so the cast cannot lose anything,
// and _out is only written on success.
bool IntArg(const std::string& _text, int _lo, int _hi, int& _out) {
    long long v = 0;
    if (!ParseInteger(_text, _lo, _hi, v)) return false;
    _out = static_cast<int>(v);
    return true;
}

// A real in (0, _hi].
bool PositiveArg(const std::string& _text, double _hi, double& _out) {
    double v = 0;
    // "0" and "-1" are refused and _hi itself is accepted. _out keeps the caller's default when
    // the text is refused.
    if (!ParseReal(_text, v) || !(v > 0) || v > _hi) return false;
    _out = v;
    return true;
}

bool WriteFile(const std::string& _path, const std::string& _text, std::string& _why) {
    return Files::WriteTextAtomic(_path, _text, &_why);
}

// Reads a document as the game reads a map file.
std::unique_ptr<Map> ReadDocument(const std::string& _path, std::string& _why) {
    // The reason of a failed read is passed on as it is. A parse error gets the path added below,
    // so the user sees which document is meant.
    auto text = Files::ReadText(_path, &_why);
    if (!text) return nullptr;
    auto map = std::make_unique<Map>();
    std::string err;
    if (!Document::ReadMap(*text, *map, &err)) {
        _why = _path + ": " + err;
        return nullptr;
    }
    return map;
}

// A headless match whose camera is the real map camera.
struct Runner {
    // The order of these members matters. The camera and clock come before cam, which takes their
    // addresses, and the view comes before the match, which gets a pointer to it. Destruction runs
    // in reverse, so the match goes first and its pointer stays valid until then. Copying or
    // moving a Runner would leave those pointers aimed at the old object.
    Camera camera;
    Clock cam_clock;
    Cam cam{&camera, &cam_clock};
    CamView view{cam};
    std::unique_ptr<HeadlessMatch> match;

    // Creates the match, which is null until this has returned true. On failure _why holds the
    // reason and the match stays null.
    bool Start(double _frame_time, std::string& _why) {
        GameData data;
        if (!HeadlessMatch::PackageData(data, &_why)) return false;
        match = std::make_unique<HeadlessMatch>(std::move(data), _frame_time, &view);
        return true;
    }
};

Json Resources(const PlayerResources& _r) {
    return Json{{"corn", _r.corn}, {"land", _r.land}, {"stone", _r.stone}, {"wood", _r.wood}};
}

// Describes a loaded match without changing it. The camera comes from the view, as the match is
// not asked for it, and the log lines are those gathered by the caller.
Json Report(const Match& _m, const CamSeam& _view, const std::vector<std::string>& _log) {
    const Map& map = *_m.map;
    int land = 0, deep = 0, roads = 0;
    std::map<std::string, int> features;
    for (const GameTile* t : map.TilesInOrder()) {
        // Land is tested first, so a tile counts once at most. Shallow sea is in neither count:
        // land and deep together can be less than width times height.
        if (t->land)
            ++land;
        else if (t->deep)
            ++deep;
        if (t->road) ++roads;
        if (!t->feature.empty()) ++features[t->feature];
    }
    Json feature_json = Json::object();
    // The std::map hands the names over in sorted order and ordered_json keeps it, so the output
    // does not depend on the order of the tiles.
    for (auto& [name, n] : features) feature_json[name] = n;
    // The three kinds start at 0 so that they are listed even when the map has none.
    Json pickups{{"Chest", 0}, {"wood", 0}, {"stone", 0}};
    // Only names already in the table are counted, and empty entries are skipped. A collectable
    // with another name does not add a field.
    for (const Node* n : _m.collectables)
        if (n && pickups.contains(n->name)) pickups[n->name] = pickups[n->name].get<int>() + 1;
    Json players = Json::array();
    for (const auto& p : _m.players) {
        players.push_back({{"id", p->id},
                           {"colour_id", p->colour_id},
                           {"team_id", p->team_id},
                           {"type", p->type},
                           {"name", p->name},
                           {"resources", Resources(p->resources)},
                           {"tech_complete", p->tech_complete}});
    }
    Json castles = Json::array();
    for (const Castle* c : _m.castles) {
        // A castle without a player is reported with player_id -1. The knights below follow the
        // same rule.
        castles.push_back({{"id", c->id},
                           {"player_id", c->player ? c->player->id : -1},
                           {"level", c->level},
                           {"health", c->health},
                           {"x", c->coord.x},
                           {"y", c->coord.y},
                           {"claim_tiles", c->claim_tiles.size()}});
    }
    Json knights = Json::array();
    for (const Knight* k : _m.knights) {
        // A knight can have several owning castles, so their ids are given as a list, which may be
        // empty.
        Json owners = Json::array();
        for (const Castle* c : k->owners) owners.push_back(c->id);
        knights.push_back({{"id", k->id},
                           {"player_id", k->player ? k->player->id : -1},
                           {"health", k->health},
                           {"x", k->coord.x},
                           {"y", k->coord.y},
                           {"target_x", k->move_target.x},
                           {"target_y", k->move_target.y},
                           {"castles", owners}});
    }
    const Vec3 cam = _view.position();
    Json out;
    out["width"] = map.width;
    out["height"] = map.height;
    out["land"] = land;
    out["deep"] = deep;
    out["features"] = feature_json;
    out["pickups"] = pickups;
    out["players"] = players;
    out["castles"] = castles;
    out["knights"] = knights;
    out["roads"] = roads;
    out["settle_targets"] = map.settle_targets.size();
    out["camera"] = {{"x", cam.x}, {"y", cam.y}};
    out["log"] = _log;
    return out;
}

// Collects the game log of a load, without its "Twd: " prefix.
class LogCapture {
public:
    LogCapture() {
        // The old setting is read before the log is switched on, so the destructor can put it
        // back.
        was_on_ = Log::DebugLog();
        Log::SetDebugLog(true);
        // The sink holds this object's address, which is why copying is forbidden and why the
        // destructor takes the sink away.
        Log::SetAppSink([this](std::string_view _line) {
            constexpr std::string_view kPrefix = "Twd: ";
            // A line without the prefix is kept whole.
            if (_line.substr(0, kPrefix.size()) == kPrefix) _line.remove_prefix(kPrefix.size());
            // The line is copied into a string of its own, since a string_view does not keep its
            // text alive.
            lines.emplace_back(_line);
        });
    }
    ~LogCapture() {
        // The sink goes first, so no line can reach this object once its destruction has begun.
        Log::SetAppSink(nullptr);
        Log::SetDebugLog(was_on_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::vector<std::string> lines;

private:
    bool was_on_ = false;
};

// Loads a document file the way the file loader does.
bool LoadFile(Runner& _r, const std::string& _path, std::string& _why) {
    auto map = ReadDocument(_path, _why);
    if (!map) return false;
    // The document is read before this, so an unreadable one is refused before the package data is
    // loaded.
    if (!_r.Start(1.0 / 60.0, _why)) return false;
    std::string stem = _path.substr(_path.find_last_of('/') + 1);
    // "maps/raid-01.map" is loaded under the name "raid-01". Other extensions stay in the name.
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".map") == 0) stem.resize(stem.size() - 4);
    std::string err;
    if (!_r.match->Load(std::move(map), stem, LoadOptions{}, &err)) {
        _why = _path + ": " + err;
        return false;
    }
    return true;
}

}  // namespace

// Checks the options, generates the map and writes its document either to stdout or to a file. In
// the file case stdout only gets the small JSON with the path.
int Generate(const std::vector<std::string>& _args) {
    int width = -1, height = -1, players = -1;
    std::string out;
    for (size_t i = 0; i < _args.size(); ++i) {
        const std::string& a = _args[i];
        const bool has_value = i + 1 < _args.size();
        if (a == "--width" || a == "--height" || a == "--players" || a == "--out") {
            if (!has_value) return Fail(a + " needs a value");
            const std::string& v = _args[++i];
            // Each condition below does the parsing and stores the number, and its body runs only
            // when that fails. A good value therefore falls through the chain without entering a
            // body.
            if (a == "--out")
                out = v;
            else if (a == "--players" && !IntArg(v, 1, 4, players))
                return Fail(IntegerWanted(a, 1, 4, v));
            else if (a == "--width" && !IntArg(v, 10, 200, width))
                return Fail(IntegerWanted(a, 10, 200, v));
            else if (a == "--height" && !IntArg(v, 10, 200, height))
                return Fail(IntegerWanted(a, 10, 200, v));
        } else {
            return Fail("generate: unexpected argument " + a);
        }
    }
    // The sizes and the player count start at -1, which no accepted value can be, so a negative
    // one was not given.
    if (width < 0 || height < 0 || players < 0) return Fail("generate needs --width, --height and --players");
    Map map;
    MapGenerator(map).Generate(width, height, players);
    // The cast makes the writer receive the map as a MapExport.
    const std::string text = Document::Write(static_cast<const MapExport&>(map));
    if (out.empty()) {
        std::printf("%s\n", text.c_str());
        return 0;
    }
    std::string why;
    if (!WriteFile(out, text, why)) return Fail("cannot write " + out + ": " + why);
    Print(Json{{"out", out}});
    return 0;
}

int Check(const std::vector<std::string>& _args) {
    // An argument starting with "--" gets the usage line instead of being opened as a file.
    if (_args.size() != 1 || _args[0].rfind("--", 0) == 0) return Fail("usage: tidewold-cli check FILE");
    Runner r;
    std::string why;
    // Declared after the Runner and so destroyed before it. The capture starts before the load,
    // and lines logged while the Runner is torn down no longer reach it.
    LogCapture log;
    if (!LoadFile(r, _args[0], why)) return Fail(why);
    Print(Report(*r.match->match, r.view, log.lines));
    return 0;
}

int Resave(const std::vector<std::string>& _args) {
    if (_args.size() != 2) return Fail("usage: tidewold-cli resave IN OUT");
    Runner r;
    std::string why;
    if (!LoadFile(r, _args[0], why)) return Fail(why);
    // The view is passed along so that the writer can take the camera from it.
    if (!WriteFile(_args[1], MatchWriter::Save(*r.match->match, &r.view), why))
        return Fail("cannot write " + _args[1] + ": " + why);
    Print(Json{{"out", _args[1]}});
    return 0;
}

// Works in stages: options, a map with a list of seats, one skirmish row per seat, the load, the
// run and the report. Every player is run by the computer, whatever type the map gave it.
int Simulate(const std::vector<std::string>& _args) {
    std::string file, save_out;
    int gen_w = -1, gen_h = -1, gen_n = -1;
    std::vector<std::string> difficulties;
    double seconds = 3600, frame_time = 1.0 / 60.0;
    float speed = 1;
    bool autosave = false;
    for (size_t i = 0; i < _args.size(); ++i) {
        const std::string& a = _args[i];
        if (a == "--autosave") {
            autosave = true;
            continue;
        }
        if (a.rfind("--", 0) != 0) {
            if (!file.empty()) return Fail("simulate takes one FILE");
            file = a;
            continue;
        }
        // The flag and the file name have been dealt with above, so whatever is left must have a
        // value. An unknown option in last place is therefore told that it needs one.
        if (i + 1 >= _args.size()) return Fail(a + " needs a value");
        const std::string& v = _args[++i];
        if (a == "--generate") {
            const auto parts = RecordReader::Split(v, ':');
            // The minimum is 2 players here, while Generate accepts 1: the run goes on until one
            // team is left, which needs opponents.
            if (parts.size() != 3 || !IntArg(parts[0], 10, 200, gen_w) || !IntArg(parts[1], 10, 200, gen_h) ||
                !IntArg(parts[2], 2, 4, gen_n))
                return Fail("--generate wants W:H:N (sizes 10 to 200, 2 to 4 players): " + v);
        } else if (a == "--difficulty") {
            // Names are added to the list, so "--difficulty Easy --difficulty Hard" is the same as
            // "Easy,Hard".
            for (const std::string& d : RecordReader::Split(v, ',')) {
                if (d != "Easy" && d != "Medium" && d != "Hard" && d != "Insane")
                    return Fail("unknown difficulty \"" + d + "\" (Easy, Medium, Hard, Insane)");
                difficulties.push_back(d);
            }
        } else if (a == "--seconds") {
            if (!PositiveArg(v, 1e6, seconds))
                return Fail("--seconds must be a number above 0 and at most 1000000: \"" + v + "\"");
        } else if (a == "--speed") {
            // The text itself is compared, so "1.0" is refused.
            if (v != "1" && v != "1.5") return Fail("--speed must be 1 or 1.5: \"" + v + "\"");
            speed = v == "1" ? 1.0f : 1.5f;
        } else if (a == "--frame-time") {
            if (!PositiveArg(v, 1, frame_time))
                return Fail("--frame-time must be a number above 0 and at most 1: \"" + v + "\"");
        } else if (a == "--save") {
            save_out = v;
        } else {
            return Fail("simulate: unexpected argument " + a);
        }
    }
    // The two tests are equal when neither source was given (both true) or when both were (both
    // false), and either case is an error. gen_n is the last part parsed, so it shows that
    // --generate succeeded.
    if (file.empty() == (gen_n < 0)) return Fail("simulate needs FILE or --generate W:H:N");
    if (difficulties.empty()) difficulties.push_back("Medium");

    std::string why;
    std::unique_ptr<Map> map;
    std::string load_name;
    SkirmishSetup setup;
    setup.all_computer = true;
    struct Seat {
        int colour_id, team_id;
    };
    // Only colour and team are carried over from the map's players. The difficulty comes from the
    // command line.
    std::vector<Seat> seats;
    if (!file.empty()) {
        map = ReadDocument(file, why);
        if (!map) return Fail(why);
        load_name = file.substr(file.find_last_of('/') + 1);
        // The players the map was made for, else one per castle owner.
        if (!map->obj_players.empty()) {
            for (const PlayerExport& p : map->obj_players) seats.push_back({p.colour_id, p.team_id});
        } else if (!map->data_players.empty()) {
            // Used only when the first list is empty: here each player is a text entry that has to
            // be parsed.
            for (const std::string& e : map->data_players) {
                const PlayerExport p = DataLists::ParseLegacyPlayer(e);
                seats.push_back({p.colour_id, p.team_id});
            }
        } else {
            // With no player list at all, seat i gets colour i and team i, so everyone plays
            // alone.
            for (int i = 0; i < Document::CastleSeats(*map); ++i) seats.push_back({i, i});
        }
        // Only files need this test, since --generate has already asked for at least 2 players.
        if (seats.size() < 2) return Fail(file + ": a simulation needs at least two players");
    } else {
        map = std::make_unique<Map>();
        MapGenerator(*map).Generate(gen_w, gen_h, gen_n);
        load_name = "gen-" + std::to_string(gen_w) + "-" + std::to_string(gen_h);
        setup.generated = true;
        for (int i = 0; i < gen_n; ++i) seats.push_back({i, i});
    }
    for (size_t i = 0; i < seats.size(); ++i) {
        SkirmishRow row;
        row.colour = PaletteColour(seats[i].colour_id);
        row.team_icon = seats[i].team_id;
        // The last difficulty repeats. "Easy,Hard" with 4 seats gives Easy, Hard, Hard, Hard. The
        // list holds at least Medium by now, so size() - 1 cannot wrap.
        row.difficulty = difficulties[std::min(i, difficulties.size() - 1)];
        setup.rows.push_back(row);
    }

    Runner r;
    if (!r.Start(frame_time, why)) return Fail(why);
    HeadlessMatch& h = *r.match;
    h.autosave = autosave;
    // The menu is "skirmish" for the load and is cleared before the first frame runs.
    h.match->ctx.ui->MenuSet("skirmish");
    LoadOptions options;
    options.skirmish = setup;
    options.client_player = false;
    std::string err;
    if (!h.Load(std::move(map), load_name, options, &err)) return Fail("cannot load the map: " + err);
    h.match->ctx.ui->MenuSet("");
    if (speed != 1) h.match->SpeedSet(speed, -1);
    const int frames_run = h.RunFor(seconds);

    Match& m = *h.match;
    Json players = Json::array();
    std::optional<int> winner;
    for (const auto& p : m.players) {
        // The first winning player names the team, as several players can share it. With no winner
        // by the time limit, winner_team is printed as null.
        if (p->winner && !winner) winner = p->team_id;
        players.push_back({{"id", p->id},
                           {"team_id", p->team_id},
                           {"castles", p->castles.size()},
                           {"knights", p->knights.size()},
                           {"stat_castles_built", p->stat_castles_built},
                           {"stat_castles_captured", p->stat_castles_captured},
                           {"stat_knights_defeated", p->stat_knights_defeated},
                           {"stat_knights_trained", p->stat_knights_trained}});
    }
    // The state is saved before anything is printed, so a failed write leaves stdout empty.
    if (!save_out.empty() && !WriteFile(save_out, MatchWriter::Save(m, &r.view), why))
        return Fail("cannot write " + save_out + ": " + why);
    Json out;
    out["winner_team"] = winner ? Json(*winner) : Json(nullptr);
    out["gametime"] = m.gametime;
    out["runtime"] = m.runtime;
    out["frames"] = frames_run;
    out["players"] = players;
    // The run itself has finished, so its report is still printed, with the failures added. The
    // exit code is 1 all the same, to let a script notice.
    if (!h.save_failures.empty()) {
        out["save_failures"] = h.save_failures;
        Print(out);
        return Fail("the automatic save failed " + std::to_string(h.save_failures.size()) +
                    " times; first: " + h.save_failures.front());
    }
    Print(out);
    return 0;
}

}  // namespace twd::cli
