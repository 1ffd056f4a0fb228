#pragma once
#include "platform/scene.h"

namespace twd {

class Match;

// Whether a world position may be shown: on screen and, when asked, on a tile in view or
// discovered (a map without fog shows everything on screen). Effects and sounds ask it.
bool CamVisible(const Match& _match, Vec3 _pos, bool _check_fog, bool _check_discovered);

}  // namespace twd
