/*
 * Turns a text source of settings and map rows into a map document. Picture first gathers the
 * settings, then takes the castle and knight characters out of the rows and leaves the ground in
 * their place. A Scenario is built from the cleaned rows, and the player fields, castles and
 * knights are set on its match in that order. The match is saved as JSON, given its name and
 * camera start, and read back as a test. The output file is written last, once every check has
 * passed.
 */
#include "cli_picture.h"

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ai/player_ai.h"
#include "cli_commands.h"
#include "persistence/document.h"
#include "persistence/headless_match.h"
#include "persistence/match_writer.h"
#include "platform/files.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/player.h"
#include "simulation/scenario.h"
#include "world/map.h"

namespace twd::cli {

// The keys and row characters listed here are the ones Picture accepts. It refuses others, so a
// new one has to be added in both places.
const char* const kPictureHelp =
    "usage: tidewold-cli picture SOURCE --out FILE\n\n"
    "Builds a map document from a text picture, so prepared maps (the campaign's missions)\n"
    "are kept as readable sources. SOURCE has settings lines, then \"picture\" and the rows:\n"
    "  # comment            (blank lines are ignored too)\n"
    "  name NAME            the map's name (default: SOURCE's file name without extension)\n"
    "  tutorial_no N        the campaign number (quest n = n, raid n = 24+n, siege n = 48+n)\n"
    "  fog 0|1              fog of war (default 1)\n"
    "  boats 0|1            knights may sail (default 1)\n"
    "  cam X Y              where the camera starts (default: player 0's first castle or knight)\n"
    "  player ID KEY VALUE ...   one line per player, ids 0, 1, ... in order; player 0 plays at\n"
    "                       this device. Keys: team, type (player|cpu), difficulty (Easy|Medium|\n"
    "                       Hard|Insane: that preset's fields first), colour, wood, stone, corn,\n"
    "                       land, limit_castles, limit_knights, can_attack, can_build,\n"
    "                       can_upgrade, can_land (0|1), modifier, cpu_gap, cpu_attack_timer,\n"
    "                       cpu_attack_hitpoints\n"
    "  tech ID NAME         player ID starts with this research done\n"
    "  castle X Y KEY VALUE ...  a castle of the picture: level, health, knight_progress\n"
    "  knight X Y KEY VALUE ...  a knight of the picture: health\n"
    "  picture              the rows follow, the top row first (it is the highest y)\n"
    "Row characters: . land  ~ shallow sea  # deep sea  = road  T forest  S stone deposit\n"
    "F farm  V village  H stronghold  g grass  L long grass  R rock (sea)  $ chest\n"
    "w loose wood  x loose stone  A-D a castle of player 0-3  a-d a knight of player 0-3 on\n"
    "land  1-4 a knight of player 0-3 at sea. Castles and knights are listed x outer, y inner.\n"
    "Prints {\"out\": FILE, \"castles\": [...], \"knights\": [...]} with each object's place.\n";

namespace {

using Json = nlohmann::ordered_json;

// A castle or knight found in the rows, with the values of its settings line. The keys are empty
// when it has no such line, and defaults are used when it is set down.
struct Placed {
    int player = 0, x = 0, y = 0;
    std::map<std::string, double> keys;
};

// Splits at runs of white space, so leading, trailing and doubled spaces make no empty words.
std::vector<std::string> Words(const std::string& _line) {
    std::istringstream in(_line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

bool Number(const std::string& _text, double& _out) {
    return ParseReal(_text, _out);
}

}  // namespace

int Picture(const std::vector<std::string>& _args) {
    std::string source, out;
    for (size_t i = 0; i < _args.size(); ++i) {
        if (_args[i] == "--out" && i + 1 < _args.size())
            out = _args[++i];
        else if (source.empty() && _args[i].rfind("--", 0) != 0)
            source = _args[i];
        else
            return Fail("usage: tidewold-cli picture SOURCE --out FILE");
    }
    if (source.empty() || out.empty()) return Fail("usage: tidewold-cli picture SOURCE --out FILE");
    std::string why;
    auto text = Files::ReadText(source, &why);
    if (!text) return Fail(why);

    // "maps/quest-02.txt" gives "quest-02": the path goes first, then everything from the last
    // dot. A name line in the source replaces it.
    std::string name = source.substr(source.find_last_of('/') + 1);
    if (const size_t dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
    int tutorial_no = 0;
    bool fog = true, boats = true, has_cam = false;
    double cam_x = 0, cam_y = 0;
    // Keeps a player line until the match exists. The keys stay apart from the difficulty so that
    // they can be applied after its preset, wherever they stood on the line.
    struct PlayerLine {
        ScenarioPlayer base;
        std::string difficulty;
        std::map<std::string, double> keys;
        std::vector<std::string> tech;
    };
    std::vector<PlayerLine> players;
    // Settings per place, with {x, y} as the key. They are gathered before the rows are read, so
    // whether such a castle or knight exists is only checked later.
    std::map<std::pair<int, int>, std::map<std::string, double>> castle_keys, knight_keys;
    std::vector<std::string> rows;
    bool in_picture = false;
    int line_no = 0;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        ++line_no;
        // getline leaves the carriage return of a CRLF file on the line, where it would count as
        // an unknown picture character.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string at = source + ":" + std::to_string(line_no) + ": ";
        // From the picture line on, every line that is not blank is a row. Comments end there as
        // well, since "#" then means deep sea.
        if (in_picture) {
            if (!line.empty()) rows.push_back(line);
            continue;
        }
        const auto w = Words(line);
        if (w.empty() || w[0][0] == '#') continue;
        double v = 0;
        if (w[0] == "picture" && w.size() == 1) {
            in_picture = true;
        } else if (w[0] == "name" && w.size() == 2) {
            name = w[1];
        } else if ((w[0] == "tutorial_no" || w[0] == "fog" || w[0] == "boats") && w.size() == 2 &&
                   Number(w[1], v)) {
            if (w[0] == "tutorial_no") tutorial_no = static_cast<int>(v);
            if (w[0] == "fog") fog = v != 0;
            if (w[0] == "boats") boats = v != 0;
        } else if (w[0] == "cam" && w.size() == 3 && Number(w[1], cam_x) && Number(w[2], cam_y)) {
            // Noted separately, because 0 0 is a place the source may really ask for.
            has_cam = true;
        } else if (w[0] == "player" && w.size() >= 2 && w.size() % 2 == 0 && Number(w[1], v) &&
                   static_cast<int>(v) == static_cast<int>(players.size())) {
            // The line has an even number of words, such as "player 0 team 1", and its id must
            // equal the number of players so far. Position and id are therefore the same, which
            // the code below relies on when it indexes players and m.players.
            PlayerLine p;
            p.base.id = static_cast<int>(v);
            // Without a team key each player is a team of its own.
            p.base.team_id = p.base.id;
            for (size_t i = 2; i + 1 < w.size(); i += 2) {
                if (w[i] == "type") {
                    if (w[i + 1] != "player" && w[i + 1] != "cpu") return Fail(at + "type is player or cpu");
                    p.base.type = w[i + 1];
                } else if (w[i] == "difficulty") {
                    // Only the name is kept here. The preset is looked up once the match exists.
                    p.difficulty = w[i + 1];
                    if (p.difficulty != "Easy" && p.difficulty != "Medium" && p.difficulty != "Hard" &&
                        p.difficulty != "Insane")
                        return Fail(at + "difficulty is Easy, Medium, Hard or Insane");
                } else if (Number(w[i + 1], v)) {
                    // Each name here has a matching get call below. A name added to this list
                    // alone would be accepted but have no effect.
                    static const char* const kKeys[] = {"team",
                                                        "colour",
                                                        "wood",
                                                        "stone",
                                                        "corn",
                                                        "land",
                                                        "limit_castles",
                                                        "limit_knights",
                                                        "can_attack",
                                                        "can_build",
                                                        "can_upgrade",
                                                        "can_land",
                                                        "modifier",
                                                        "cpu_gap",
                                                        "cpu_attack_timer",
                                                        "cpu_attack_hitpoints"};
                    bool known = false;
                    for (const char* k : kKeys) known |= w[i] == k;
                    if (!known) return Fail(at + "unknown player key \"" + w[i] + "\"");
                    p.keys[w[i]] = v;
                } else {
                    return Fail(at + "\"" + w[i] + "\" needs a number");
                }
            }
            players.push_back(p);
        } else if (w[0] == "tech" && w.size() == 3 && Number(w[1], v) && v >= 0 && v < players.size()) {
            // The id is checked against the players read so far, so a tech line must come after
            // the line of its player.
            players[static_cast<size_t>(v)].tech.push_back(w[2]);
        } else if ((w[0] == "castle" || w[0] == "knight") && w.size() >= 3 && w.size() % 2 == 1) {
            double x = 0, y = 0;
            if (!Number(w[1], x) || !Number(w[2], y)) return Fail(at + "castle and knight take X Y first");
            // The entry is created even when no pairs follow, so a bare "castle 3 4" must also
            // match a castle in the picture. Two lines for one place share an entry, and the later
            // value wins.
            auto& keys =
                (w[0] == "castle" ? castle_keys : knight_keys)[{static_cast<int>(x), static_cast<int>(y)}];
            for (size_t i = 3; i + 1 < w.size(); i += 2) {
                const bool known = w[0] == "castle"
                                       ? (w[i] == "level" || w[i] == "health" || w[i] == "knight_progress")
                                       : w[i] == "health";
                if (!known || !Number(w[i + 1], v)) return Fail(at + "bad " + w[0] + " key \"" + w[i] + "\"");
                keys[w[i]] = v;
            }
        } else {
            return Fail(at + "cannot read \"" + line + "\"");
        }
    }
    if (rows.empty()) return Fail(source + ": no picture");
    if (players.size() < 2) return Fail(source + ": a map needs at least two players");

    // Castles and knights are set down after the tiles, with their own fields; the
    // picture keeps only the ground under them.
    const int height = static_cast<int>(rows.size());
    std::vector<Placed> castles, knights;
    int width = 0;
    // Rows may differ in length. The longest one sets the width, and the loop skips the places
    // that a shorter row lacks.
    for (auto& r : rows) width = std::max(width, static_cast<int>(r.size()));
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            // The top row has the highest y. With 5 rows, y = 0 reads rows[4] and y = 4 reads
            // rows[0].
            std::string& row = rows[static_cast<size_t>(height - 1 - y)];
            if (x >= static_cast<int>(row.size())) continue;
            char& ch = row[static_cast<size_t>(x)];
            if (ch >= 'A' && ch <= 'D') {
                // The settings are copied and then erased, so that only lines without a matching
                // castle are left over. Knights are treated the same way.
                castles.push_back({ch - 'A', x, y, castle_keys[{x, y}]});
                castle_keys.erase({x, y});
                ch = '.';
            } else if ((ch >= 'a' && ch <= 'd') || (ch >= '1' && ch <= '4')) {
                const bool sea = ch >= '1' && ch <= '4';
                // Both "b" and "2" stand for player 1. The digit only says that shallow sea, not
                // land, is left under the knight.
                knights.push_back({sea ? ch - '1' : ch - 'a', x, y, knight_keys[{x, y}]});
                knight_keys.erase({x, y});
                ch = sea ? '~' : '.';
            } else if (std::string(".~#=TSFVHgLR$wx").find(ch) == std::string::npos) {
                // A space is not in the list either, so rows must not be padded with spaces.
                return Fail(source + ": unknown picture character '" + std::string(1, ch) + "' at " +
                            std::to_string(x) + ":" + std::to_string(y));
            }
        }
    // What is left over names a place without such an object, most likely a mistyped coordinate. A
    // castle line is reported before a knight line.
    if (!castle_keys.empty() || !knight_keys.empty()) {
        const auto& k = !castle_keys.empty() ? castle_keys.begin()->first : knight_keys.begin()->first;
        return Fail(source + ": a castle or knight line names " + std::to_string(k.first) + ":" +
                    std::to_string(k.second) + ", where the picture has none");
    }
    // The letters reach player 3 whatever the source lists. A "C" with only two players listed
    // would index past the end, so it is refused here.
    for (const Placed& p : castles)
        if (p.player >= static_cast<int>(players.size()))
            return Fail(source + ": a castle of a player not listed");
    for (const Placed& p : knights)
        if (p.player >= static_cast<int>(players.size()))
            return Fail(source + ": a knight of a player not listed");

    ScenarioOptions o;
    // By now the rows hold ground only, as the objects have been replaced.
    o.picture = rows;
    o.fog = fog;
    o.boats = boats;
    o.tutorial_no = tutorial_no;
    o.load_name = name;
    o.begin = false;
    if (!HeadlessMatch::PackageData(o.data, &why)) return Fail(why);
    for (const PlayerLine& p : players) o.players.push_back(p.base);
    // The options are moved into the scenario, so o must not be used after this.
    Scenario s(std::move(o));
    Match& m = *s.match;
    for (size_t i = 0; i < players.size(); ++i) {
        const PlayerLine& line = players[i];
        Player& p = *m.players[i];
        // The preset comes first and single keys override it. "limit_knights 3 difficulty Hard"
        // ends with a limit of 3.
        if (!line.difficulty.empty()) {
            const DifficultyPreset d = DifficultyGet(line.difficulty);
            p.limit_castles = d.limit_castles;
            p.limit_knights = d.limit_knights;
            p.modifier = d.modifier;
            p.cpu_attack_hitpoints = d.cpu_attack_hitpoints;
            p.cpu_attack_timer = d.cpu_attack_timer;
            p.cpu_gap = d.cpu_gap;
        }
        // Copies a key into a field if the line had it, and otherwise leaves the preset or default
        // value. The number is converted to the type of the field: 2.7 becomes 2 in an int, and a
        // bool is true for anything but 0.
        auto get = [&](const char* _key, auto& _field) {
            if (auto it = line.keys.find(_key); it != line.keys.end())
                _field = static_cast<std::decay_t<decltype(_field)>>(it->second);
        };
        get("team", p.team_id);
        get("colour", p.colour_id);
        get("wood", p.resources.wood);
        get("stone", p.resources.stone);
        get("corn", p.resources.corn);
        get("land", p.resources.land);
        get("limit_castles", p.limit_castles);
        get("limit_knights", p.limit_knights);
        get("can_attack", p.can_attack);
        get("can_build", p.can_build);
        get("can_upgrade", p.can_upgrade);
        get("can_land", p.can_land);
        get("modifier", p.modifier);
        get("cpu_gap", p.cpu_gap);
        get("cpu_attack_timer", p.cpu_attack_timer);
        get("cpu_attack_hitpoints", p.cpu_attack_hitpoints);
        for (const std::string& t : line.tech) p.TechUnlock(t);
    }
    Json placed_castles = Json::array(), placed_knights = Json::array();
    for (const Placed& c : castles) {
        // Looks up a setting of this castle and gives the default when the line did not name it.
        auto key = [&](const char* _k, double _d) {
            auto it = c.keys.find(_k);
            return it == c.keys.end() ? _d : it->second;
        };
        // The scenario may refuse the place, and the null result then ends the command before
        // anything is written.
        Castle* made = s.CastleAdd(c.player, c.x, c.y, static_cast<int>(key("level", 0)),
                                   static_cast<int>(key("health", 0)));
        if (!made)
            return Fail(source + ": no castle can stand on " + std::to_string(c.x) + ":" +
                        std::to_string(c.y));
        // The progress is not among the arguments of CastleAdd, so it is set on the finished
        // castle.
        made->knight_progress = static_cast<float>(key("knight_progress", 0));
        // The level is read from the castle, so the report shows what it has rather than what was
        // asked for.
        placed_castles.push_back({{"player", c.player}, {"x", c.x}, {"y", c.y}, {"level", made->level}});
    }
    for (const Placed& k : knights) {
        auto it = k.keys.find("health");
        // A knight without a health setting gets 1.
        const int health = it == k.keys.end() ? 1 : static_cast<int>(it->second);
        if (!s.KnightAdd(k.player, k.x, k.y, health))
            return Fail(source + ": no knight can stand on " + std::to_string(k.x) + ":" +
                        std::to_string(k.y));
        placed_knights.push_back({{"player", k.player}, {"x", k.x}, {"y", k.y}, {"health", health}});
    }
    if (!has_cam) {
        const Player& me = *m.players[0];
        // The first castle of player 0 is preferred, then the first knight. With neither, the
        // camera start stays at 0, 0.
        if (!me.castles.empty()) {
            cam_x = me.castles.front()->coord.x;
            cam_y = me.castles.front()->coord.y;
        } else if (!me.knights.empty()) {
            cam_x = me.knights.front()->coord.x;
            cam_y = me.knights.front()->coord.y;
        }
    }

    // The writer gets no camera, so the start position is put into the document below. The saved
    // text is parsed again to make those changes.
    Json doc = Json::parse(MatchWriter::Save(m, nullptr), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return Fail("the built map could not be written");
    doc["name"] = name;
    doc["date"] = "";
    doc["cam_start_x"] = cam_x;
    doc["cam_start_y"] = cam_y;
    const std::string document = doc.dump(2) + "\n";
    Map check;
    std::string err;
    // The finished text, with its changed fields, must pass the map reader before it replaces
    // anything at the output path.
    if (!Document::ReadMap(document, check, &err)) return Fail("the built map does not read back: " + err);
    if (!Files::WriteTextAtomic(out, document, &why)) return Fail("cannot write " + out + ": " + why);
    Json report;
    report["out"] = out;
    report["castles"] = placed_castles;
    report["knights"] = placed_knights;
    std::printf("%s\n", report.dump(2).c_str());
    return 0;
}

}  // namespace twd::cli
