#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "ai/node.h"
#include "ai/open_list.h"
#include "ai/probe_search.h"

namespace twd {

class Map;
class Team;

namespace ai {

// Per-search bookkeeping over a grid. Each node's mark holds the search's generation
// with an open (1) or closed (2) flag, so a new search starts clean without clearing.
struct SearchMarks {
    std::vector<uint32_t> mark;
    uint32_t generation = 0;
    OpenList open;
    // Per node, valid while it is open or closed in this search: whether its tile is a road.
    // Its own byte type rather than a character type, whose stores the compiler would have
    // to assume change any memory at all.
    enum class Cell : uint8_t { kPlain, kRoad };
    std::vector<Cell> cell;
    // Per node, valid while it is open or closed in this search: its cost from the start.
    std::vector<int> g;
    // Tiles refused at the first step (a handful at most).
    std::vector<Node*> excluded;
    // Per node: the generation of the last look around the goal that saw it.
    std::vector<uint32_t> pocket;
    uint32_t pocket_generation = 0;

    // Starts a search; returns its generation.
    uint32_t Begin(size_t _size);
};

// A team's search grid: one node per inner tile; the outer ring stays empty.
class NodeGrid {
public:
    int width = 0;
    int height = 0;
    Team* team = nullptr;
    // The brains' probes over this grid.
    ProbeSearch probes;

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
    // The tile of the node at the index (null where no node).
    GameTile* TileAt(int _index) const { return tiles_[static_cast<size_t>(_index)]; }
    // Column and row of the slot at the index.
    int XAt(int _index) const { return xs_[static_cast<size_t>(_index)]; }
    int YAt(int _index) const { return ys_[static_cast<size_t>(_index)]; }
    size_t size() const { return nodes_.size(); }
    // The map's search facts for these slots (Map::TileFacts), or null when the map's tiles are
    // no longer the ones this grid was made from.
    const uint8_t* facts() const;
    // Whether the facts say what the tiles say (for checks).
    bool FactsMatch() const;

    // Searches that overlap across frames each hold their own marks.
    std::unique_ptr<SearchMarks> MarksTake();
    void MarksGive(std::unique_ptr<SearchMarks> _marks);
    // Marks taken and not given back: more than one while a search waits for a later frame
    // and another runs.
    int marks_out() const { return marks_out_; }

private:
    std::vector<Node> storage_;
    std::vector<Node*> nodes_;      // [x * height + y], null where no node
    std::vector<GameTile*> tiles_;  // the same slots' tiles, so a search need not visit the node
    std::vector<int16_t> xs_, ys_;
    std::vector<std::unique_ptr<SearchMarks>> pool_;
    int marks_out_ = 0;
    const Map* map_ = nullptr;
    size_t tiles_seen_ = 0;  // the map's tile count when the grid was made
};

}  // namespace ai

using NodeGrid = ai::NodeGrid;

}  // namespace twd
