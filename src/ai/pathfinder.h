#pragma once
#include <memory>
#include <vector>

#include "platform/routine.h"
#include "world/coord.h"
#include "world/game_tile.h"

namespace twd {

class Knight;
class Match;
class KnightAI_Target;

namespace ai {
class Node;
}

// A knight's A* search over its team's grid, spread over frames when it runs long.
class Pathfinder {
public:
    // A movement search (one without a probe target) is running.
    bool active = false;
    Match* app = nullptr;
    Knight* knight = nullptr;
    // Still to walk: first step first, goal last; the start tile is not in it.
    std::vector<ai::Node*> path;
    ai::Node* start_node = nullptr;
    ai::Node* target_node = nullptr;
    // Searches of this knight that found no path, so far.
    uint64_t failures = 0;

    Pathfinder() = default;
    Pathfinder(const Pathfinder&) = delete;
    Pathfinder& operator=(const Pathfinder&) = delete;
    ~Pathfinder();

    void Prep(Match* _app, Knight* _knight);

    // The search: runs at once, and only a search that runs out of its time budget goes on
    // as a routine over the next frames. `_target` set makes it a probe for the brain.
    void Start(Coord _start, Coord _finish, std::shared_ptr<KnightAI_Target> _target, bool _ignore_water,
               bool _ai_settler);
    // `_known_steps`: a probe's path length when already counted (the path is then not built).
    void FindFinished(bool _success, const std::shared_ptr<KnightAI_Target>& _target, int _known_steps = -1);
    // Drops every search this knight has running (the knight is leaving the match).
    void Cancel();

    // Whether a search may step onto the tile. A player's knight walks when the search starts
    // on land and sails otherwise; a computer knight walks on land and at sea sails or, with
    // shallow water allowed, wades, but only once `_sea_allowed` (settling, or past its
    // player's attack time).
    // Inline: asked for nearly every tile a search looks at.
    static bool Enterable(const GameTile* _t, const Knight* _k, int _team, bool _cpu, bool _start_land,
                          bool _ignore_water, bool _sea_allowed) {
        if (!_t) return false;
        if (!_cpu) return _start_land ? _t->Walkable(_team, _ignore_water) : _t->Sailable(_k, _ignore_water);
        if (_t->land) return _t->Walkable(_team, _ignore_water);
        if (_sea_allowed) return _t->Sailable(_k, _ignore_water) || _t->Walkable(_team, _ignore_water);
        return _t->Walkable(_team, _ignore_water);
    }
    static int GetDistance(const ai::Node* _node_a, const ai::Node* _node_b);

private:
    std::vector<uint64_t> routine_ids_;
};

}  // namespace twd
