/*
 * Builds a playable match from a text picture and a seed, then drives it frame by frame. The
 * constructor works in a fixed order: sea and land tiles, links between them, features and roads,
 * players, castles, and last knights and pickups, since each stage looks up what earlier ones
 * made. The match works through pointers to the clock, scene, routines and balance table held
 * here, so those must outlive it. Afterwards the caller advances time with the stepping methods
 * and reads the result through the lookups by tile or player id.
 */
#include "simulation/scenario.h"

#include <algorithm>

#include "platform/random.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/player.h"
#include "world/map.h"

namespace twd {

// Costs and limits grow evenly with the level so results can be worked out by hand. Level 0 is
// free and takes no build time; level 2 costs 20 wood and 10 stone, has 5 health, holds 4 knights
// and takes 20 to build.
GameData Scenario::TestData() {
    GameData d;
    d.version = 1;
    d.xp_level = 100;
    d.ai = {6, 5, 3};
    const char* names[] = {"Camp", "Hut", "Outpost", "Castle", "Fortress"};
    for (int i = 0; i < 5; ++i) {
        CastleData c;
        c.name = names[i];
        c.cost_wood = i * 10;
        c.cost_stone = i * 5;
        c.health_max = 3 + i;
        c.knight_max = 2 + i;
        c.farms_max = 2 + i;
        c.health_rate = 10;
        c.knight_rate = 5;
        c.resource_rate = 8;
        c.land_rate = 1;
        c.build_time = i == 0 ? 0 : 10.0f * static_cast<float>(i);
        d.castle.push_back(c);
    }
    d.farm = {5.0f, 3};
    d.knight.move_speed = 0.05f;
    d.knight.embark_wood = 2;
    d.knight.settle_wood_cost = 5;
    const std::pair<const char*, float> techs[] = {
        {"farming-1", 0.2f},  {"farming-2", 0.4f},    {"farming-3", 0.6f}, {"building-1", 0.25f},
        {"building-2", 0.5f}, {"building-3", 0.75f},  {"combat-1", 0.1f},  {"combat-2", 0.2f},
        {"combat-3", 0.3f},   {"efficiency-1", 0.3f}, {"tactics-1", 0.2f}, {"spying-1", 0.0f}};
    // Prices follow the order of the list: farming-1 costs 2, building-1 costs 5 and spying-1
    // costs 13. Inserting a tech in the middle raises the price of those after it.
    int price = 2;
    for (auto& [n, b] : techs) d.tech.push_back({n, price++, b});
    // Highest threshold first, because RankIndex returns the first entry below the rating. A
    // rating of 1500 gives index 1.
    d.rank = {{"grandmaster-1", 2000}, {"knight-2", 1000}, {"squire-3", 0}};
    d.village.resource_rate = 10;
    return d;
}

// The castle list alone decides which table is used: a table without castles is replaced whole,
// including any other values it carries.
Scenario::Scenario(ScenarioOptions _o)
    : data(_o.data.castle.empty() ? TestData() : _o.data), frame_time(_o.frame_time) {
    // Seeding comes before the match is built, so random draws made while building it repeat from
    // run to run. The generator is shared, so creating another scenario restarts its sequence.
    Random::Shared().Seed(_o.seed);
    scene.SetScenesFolder(std::string(TIDEWOLD_SOURCE_ASSETS) + "/scenes");
    MatchContext ctx;
    // These are addresses of members, which is why a Scenario cannot be copied.
    ctx.gamedata = &data;
    ctx.clock = &clock;
    ctx.scene = &scene;
    ctx.routines = &routines;
    ctx.shell = _o.seams.shell;
    ctx.ui = _o.seams.ui;
    ctx.sound = _o.seams.sound;
    ctx.cam = _o.seams.cam;
    ctx.draw = _o.seams.draw;
    match = std::make_unique<Match>(ctx);
    match->MapLoadNameSet(_o.load_name);
    Map& m = *match->map;
    m.height = static_cast<int>(_o.picture.size());
    m.width = 0;
    // The longest row sets the width; shorter rows are filled up with shallow sea by the lookup
    // below.
    for (auto& row : _o.picture) m.width = std::max(m.width, static_cast<int>(row.size()));
    m.boats = _o.boats;
    // A new tile copies the map's fog flag, so this must be set before the tiles are added.
    m.fog = _o.fog;
    m.tech_disabled = _o.tech_disabled;
    m.tutorial_no = _o.tutorial_no;
    // Flips the picture, whose first row is the top while y counts from the bottom. With three
    // rows, y = 0 reads row 2 and y = 2 reads row 0.
    auto at = [&](int _x, int _y) -> char {
        const std::string& row = _o.picture[static_cast<size_t>(m.height - 1 - _y)];
        return _x < static_cast<int>(row.size()) ? row[static_cast<size_t>(_x)] : '~';
    };
    for (int x = 0; x < m.width; ++x) {
        for (int y = 0; y < m.height; ++y) {
            const char ch = at(x, y);
            // Any character not listed here becomes land, unknown ones included. Digits stand on
            // sea because they mark knights afloat.
            const bool sea = ch == '~' || ch == '#' || ch == 'R' || (ch >= '1' && ch <= '4');
            m.TileAdd(Coord(x, y), !sea, ch == '#', true);
        }
    }
    // Tiles find their neighbours by looking them up in the map, so linking waits until the whole
    // grid exists.
    m.LinkAll();
    m.loaded = true;
    for (int x = 0; x < m.width; ++x) {
        for (int y = 0; y < m.height; ++y) {
            GameTile* t = m.TileGet(x, y);
            switch (at(x, y)) {
                case 'T':
                    // A fixed feature number of 0 keeps FeatureSet from drawing a random one, so
                    // the picture's features use up none of the seeded sequence.
                    t->FeatureSet("wood", 0);
                    break;
                case 'S':
                    t->FeatureSet("stone", 0);
                    break;
                case 'F':
                    t->FeatureSet("farm", 0);
                    break;
                case 'V':
                    t->FeatureSet("village", 0);
                    break;
                case 'H':
                    t->FeatureSet("stronghold", 0);
                    break;
                case 'g':
                    t->FeatureSet("grass", 0);
                    break;
                case 'L':
                    t->FeatureSet("long-grass", 0);
                    break;
                case 'R':
                    t->FeatureSet("rock", 0);
                    break;
                case '=':
                    t->RoadSet(true);
                    break;
                default:
                    break;
            }
        }
    }
    // Without a list there are two players, 0 and 1, on opposing teams.
    if (_o.players.empty()) _o.players = {ScenarioPlayer{0, 0}, ScenarioPlayer{1, 1}};
    for (const ScenarioPlayer& p : _o.players) {
        PlayerExport pe(p.id, p.id, p.team_id, p.type, p.land, p.wood, p.stone, p.corn, p.limit_castles,
                        p.limit_knights);
        match->PlayerAdd(pe);
    }
    match->local_player = _o.local_player >= 0 ? match->PlayerGet(_o.local_player) : nullptr;
    // Castles first, so their land is claimed before anything stands on it.
    for (int x = 0; x < m.width; ++x)
        for (int y = 0; y < m.height; ++y) {
            const char ch = at(x, y);
            // The letter's distance from 'A' is the player id, so 'C' asks for player 2. If that
            // player is not found, CastleAdd places nothing.
            if (ch >= 'A' && ch <= 'D') CastleAdd(ch - 'A', x, y);
        }
    for (int x = 0; x < m.width; ++x)
        for (int y = 0; y < m.height; ++y) {
            const char ch = at(x, y);
            if (ch >= 'a' && ch <= 'd') KnightAdd(ch - 'a', x, y);
            if (ch >= '1' && ch <= '4') KnightAdd(ch - '1', x, y);
            if (ch == '$') match->PickupCreate("Chest", tile(x, y));
            if (ch == 'w') match->PickupCreate("wood", tile(x, y));
            if (ch == 'x') match->PickupCreate("stone", tile(x, y));
        }
    if (_o.begin) match->Begin();
}

// The match is destroyed before the members it points to, whatever order they are declared in.
Scenario::~Scenario() {
    match.reset();
}

// Returns null when the player is unknown. Health is assigned before Setup so that Setup already
// finds the requested value.
Knight* Scenario::KnightAdd(int _player, int _x, int _y, int _health) {
    Player* p = player(_player);
    if (!p) return nullptr;
    Knight* k = match->KnightCreate({static_cast<float>(_x), static_cast<float>(_y), -0.6f});
    k->health = _health;
    k->Setup(p, Coord(_x, _y), nullptr, false, -1);
    return k;
}

Castle* Scenario::CastleAdd(int _player, int _x, int _y, int _level, int _health) {
    Player* p = player(_player);
    if (!p) return nullptr;
    // The world position is shifted by half a tile, while Setup gets the whole tile coordinate.
    Castle* c = match->CastleCreate({_x + 0.5f, _y + 0.5f, -0.6f});
    c->Setup(p, Coord(_x, _y), _level, _health, true, -1);
    return c;
}

void Scenario::Step(int _frames) {
    for (int i = 0; i < _frames; ++i) {
        // The clock moves first, so the match and the routines both run at the new time.
        clock.Tick(frame_time);
        match->Run();
        routines.Tick();
        scene.Update(static_cast<float>(frame_time));
    }
}

// The condition is tested before each frame and once more after the last, so one that already
// holds costs no frames and one met by the final frame still counts.
bool Scenario::StepUntil(const std::function<bool()>& _done, int _max_frames) {
    for (int i = 0; i < _max_frames; ++i) {
        if (_done()) return true;
        Step();
    }
    return _done();
}

// Converts game seconds to whole frames, rounded to the nearest. At 60 frames a second and speed
// 2, one game second is 30 frames. The speed is read once, so a change during these steps does not
// alter the count.
void Scenario::StepSeconds(double _seconds) {
    const double per_frame = frame_time * match->speed;
    Step(static_cast<int>(_seconds / per_frame + 0.5));
}

// Null when there is no map; castle() and knight() pass that on as null.
GameTile* Scenario::tile(int _x, int _y) const {
    return match->map ? match->map->TileGet(_x, _y) : nullptr;
}

Castle* Scenario::castle(int _x, int _y) const {
    GameTile* t = tile(_x, _y);
    return t ? t->castle : nullptr;
}

Knight* Scenario::knight(int _x, int _y) const {
    GameTile* t = tile(_x, _y);
    return t ? t->unit : nullptr;
}

Player* Scenario::player(int _id) const {
    return match->PlayerGet(_id);
}

}  // namespace twd
