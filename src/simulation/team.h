#pragma once
#include <memory>
#include <vector>

namespace twd {

class Map;
class Player;
namespace ai {
class NodeGrid;
}

// Friend and foe are decided by team, never by player. The team owns its members' search grid.
class Team {
public:
    int id = 0;
    std::vector<Player*> players;
    std::unique_ptr<ai::NodeGrid> grid;

    Team(int _id, const Map* _map);
    ~Team();
    Team(const Team&) = delete;
    Team& operator=(const Team&) = delete;
};

}  // namespace twd
