/*
 * Gives a team its search grid, but only when the map has a size.
 */
#include "simulation/team.h"

#include "ai/node_grid.h"
#include "world/map.h"

namespace twd {

Team::Team(int _id, const Map* _map) : id(_id) {
    if (_map && _map->width > 0 && _map->height > 0) grid = std::make_unique<ai::NodeGrid>(this, *_map);
}

// Defined here because deleting the grid needs the complete NodeGrid type.
Team::~Team() = default;

}  // namespace twd
