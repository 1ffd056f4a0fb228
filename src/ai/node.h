#pragma once
#include <string>
#include <vector>

#include "world/coord.h"

namespace twd {

class GameTile;

namespace ai {

class NodeGrid;

// One inner map tile in a team's search grid. Lives in its own namespace because the
// scene already owns the name `Node` one layer down.
class Node {
public:
    int g_cost = 0;
    int h_cost = 0;
    Node* parent = nullptr;
    GameTile* tile = nullptr;
    int x = 0;
    int y = 0;
    // Position in the grid's flat storage.
    int index = 0;

    Node() = default;
    Node(const Coord& _coord, NodeGrid* _grid);

    int f_cost() const { return g_cost + h_cost; }
    std::string text() const { return Coord::Key(x, y); }
    // Orthogonal neighbours (x-1, y), (x, y-1), (x, y+1), (x+1, y) inside the inner area.
    std::vector<Node*> neighbours() const;
    NodeGrid* grid() const { return grid_; }

private:
    NodeGrid* grid_ = nullptr;
};

}  // namespace ai
}  // namespace twd
