#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "simulation/match.h"
#include "world/game_data.h"

namespace twd {

class Castle;
class GameTile;
class Knight;
class Player;

// A small match built from a text picture, stepped with a fixed frame time and seed.
//
// Picture, one character per tile, top row first:
//   .  land          ~  shallow sea     #  deep sea      =  road (land)
//   T  forest        S  stone deposit   F  farm          V  village
//   H  stronghold    g  grass           L  long grass    R  rock (sea)
//   $  chest         w  loose wood      x  loose stone   (all on land)
//   A B C D  a level-0 castle of player 0, 1, 2, 3 (on land)
//   a b c d  a knight of health 1 of player 0, 1, 2, 3 (on land)
//   1 2 3 4  a knight of player 0 … 3 on shallow sea
struct ScenarioPlayer {
    int id = 0;
    int team_id = 0;
    std::string type = "player";
    int land = 0, wood = 0, stone = 0, corn = 0;
    int limit_castles = -1, limit_knights = -1;
};

struct ScenarioOptions {
    std::vector<std::string> picture;
    std::vector<ScenarioPlayer> players;
    uint64_t seed = 1;
    double frame_time = 1.0 / 60.0;
    bool boats = true;
    bool fog = false;
    bool tech_disabled = false;
    int tutorial_no = 0;
    std::string load_name = "scenario";
    // Id of the player at this device; -1 for none.
    int local_player = 0;
    // Begin the match once built (unpaused).
    bool begin = true;
    // The balance table; `Scenario::TestData()` when left empty.
    GameData data;
    // The match's seams; do-nothing ones where left empty (tests give recording ones).
    MatchSeams seams;
};

class Scenario {
public:
    GameData data;
    Clock clock;
    Scene scene;
    Routines routines;
    std::unique_ptr<Match> match;
    double frame_time = 1.0 / 60.0;

    explicit Scenario(ScenarioOptions _options);
    ~Scenario();
    Scenario(const Scenario&) = delete;
    Scenario& operator=(const Scenario&) = delete;

    // A balance table with round numbers that tests can reason about.
    static GameData TestData();

    // One frame: the clock ticks, the match runs, routines resume, the scene updates.
    void Step(int _frames = 1);
    // Steps until the condition holds or the frames run out; returns whether it held.
    bool StepUntil(const std::function<bool()>& _done, int _max_frames);
    // Steps for about this many game seconds.
    void StepSeconds(double _seconds);

    GameTile* tile(int _x, int _y) const;
    Castle* castle(int _x, int _y) const;
    Knight* knight(int _x, int _y) const;
    Player* player(int _id) const;
    // A knight placed by hand (set up like a loaded one: no owner castle, no road).
    Knight* KnightAdd(int _player, int _x, int _y, int _health = 1);
    Castle* CastleAdd(int _player, int _x, int _y, int _level = 0, int _health = 0);
};

}  // namespace twd
