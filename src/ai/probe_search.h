#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ai/open_list.h"

namespace twd {

class GameTile;
class Knight;

namespace ai {

class NodeGrid;

// The brains' probes ask only how long a path would be, from one tile to many goals in one
// frame. This runs the very same search as the knight's path search (same selection rule,
// neighbour order, costs and first-step rule) on compact arrays, so a probe touches a few
// kilobytes instead of the grid's nodes and the map's tiles, and a tile's entry rule is
// asked once per batch of probes rather than once per probe.
class ProbeSearch {
public:
    // Everything the entry rule and the costs read is fixed for the batch: the same computer
    // knight, the same rule (`Pathfinder::Enterable` with these flags), nothing in the world
    // changes between its probes.
    void BeginBatch(NodeGrid* _grid, const Knight* _knight, bool _ignore_water, bool _sea_allowed);
    void EndBatch() { grid_ = nullptr; }
    bool active(const NodeGrid* _grid) const { return grid_ && grid_ == _grid; }

    // Steps of the path the search finds from `_start` to `_goal` (grid indices), or −1
    // when it finds none.
    int Steps(int _start, int _goal);
    // Breadth first from `_start` under the same rules: for every node, whether a search
    // from `_start` to it would succeed (`_reach`) and the fewest steps of any such path
    // (`_steps`, −1 where none). A failed search walks exactly this region.
    void Flood(int _start, std::vector<uint8_t>& _reach, std::vector<int>& _steps);

private:
    NodeGrid* grid_ = nullptr;
    const Knight* knight_ = nullptr;
    int team_ = 0;
    bool ignore_water_ = false, sea_allowed_ = false;
    bool sail_ = false;  // the batch's knight may sail where the sea lets it
    int width_ = 0, height_ = 0;

    // Per node.
    std::vector<int> g_, h_, parent_;
    std::vector<uint32_t> mark_;      // search generation << 2 | open 1, closed 2, refused 3
    std::vector<uint32_t> cell_gen_;  // `cell_` holds this batch's answer when equal to batch_
    std::vector<uint8_t> cell_;       // bit 0 passable, bit 1 road
    std::vector<int16_t> x_, y_;      // each node's coordinates
    // The flood's bit sets over the nodes: inner (for the grid's size), may be stepped onto,
    // passable, reached, the last ring entered, the next ring.
    std::vector<uint64_t> inner_, open_to_, passable_, seen_, ring_, next_;
    uint32_t gen_ = 0, batch_ = 0;

    OpenList open_;

    uint8_t Cell(int _index) {
        const size_t i = static_cast<size_t>(_index);
        return cell_gen_[i] == batch_ ? cell_[i] : CellWork(_index);
    }
    uint8_t CellWork(int _index);
    // The friends beside `_start` a first step refuses (at most four); returns how many.
    int Excluded(int _start, int (&_out)[4]);
};

}  // namespace ai
}  // namespace twd
