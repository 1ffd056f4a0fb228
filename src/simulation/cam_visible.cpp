/*
 * Decides whether something at a world position may be shown, testing the camera first and then
 * the fog and discovery state of the tile beneath it.
 */
#include "simulation/cam_visible.h"

#include <cmath>

#include "simulation/match.h"
#include "world/game_tile.h"
#include "world/map.h"

namespace twd {

bool CamVisible(const Match& _match, Vec3 _pos, bool _check_fog, bool _check_discovered) {
    if (!_match.ctx.cam || !_match.ctx.cam->OnScreen(_pos.x, _pos.y)) return false;
    if (!_check_fog && !_check_discovered) return true;
    // Floor, not a bare cast: -0.4 has to give tile -1, not tile 0.
    const GameTile* t = _match.map ? _match.map->TileGet(static_cast<int>(std::floor(_pos.x)),
                                                         static_cast<int>(std::floor(_pos.y)))
                                   : nullptr;
    if (!t) return false;
    const bool fog_on = _match.map->fog;
    if (_check_fog && _check_discovered) return t->discovered;
    if (_check_fog) return !t->fog || !fog_on;
    return t->discovered || !fog_on;
}

}  // namespace twd
