#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "ai/node.h"

namespace twd {

class Map;
class Team;

namespace ai {

// Per-search bookkeeping over a grid: membership marks stamped with a generation, so a
// new search starts clean without clearing anything.
struct SearchMarks {
    std::vector<uint32_t> open;
    std::vector<uint32_t> closed;
    std::vector<uint32_t> excluded;
    uint32_t generation = 0;
    // The open set in insertion order, with each entry's f and h beside it.
    std::vector<Node*> open_nodes;
    std::vector<int> open_f;
    std::vector<int> open_h;

    void Begin(size_t _size);
};

// A team's search grid: one node per inner tile; the outer ring stays empty.
class NodeGrid {
public:
    int width = 0;
    int height = 0;
    Team* team = nullptr;

    NodeGrid(Team* _team, const Map& _map);
    NodeGrid(const NodeGrid&) = delete;
    NodeGrid& operator=(const NodeGrid&) = delete;

    // The node at the coordinate, or null outside the grid and on its outer ring.
    Node* GetNode(const Coord& _coord) { return GetNode(_coord.x, _coord.y); }
    Node* GetNode(int _x, int _y) {
        if (_x <= 0 || _x >= width || _y <= 0 || _y >= height) return nullptr;
        return nodes_[static_cast<size_t>(_x) * height + _y];
    }
    Node* At(int _index) { return nodes_[static_cast<size_t>(_index)]; }
    size_t size() const { return nodes_.size(); }

    // Searches that overlap across frames each hold their own marks.
    std::unique_ptr<SearchMarks> MarksTake();
    void MarksGive(std::unique_ptr<SearchMarks> _marks);

private:
    std::vector<Node> storage_;
    std::vector<Node*> nodes_;  // [x * height + y], null where no node
    std::vector<std::unique_ptr<SearchMarks>> pool_;
};

}  // namespace ai

using NodeGrid = ai::NodeGrid;

}  // namespace twd
