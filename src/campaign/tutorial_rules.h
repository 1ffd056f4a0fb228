/*
 * Gives the scripts short lookups and actions on knights, castles, tiles, fog and the focus. When
 * a player, map, tile or object is missing, the lookups answer null or false and the actions do
 * nothing, so a waiting step can call them without checks of its own. Knights and castles are
 * numbered by their place in the player's list, so a number can come to mean another one when the
 * list changes.
 */
#pragma once
// What the mission scripts ask of a match, shared by the missions' files.
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/match.h"
#include "simulation/player.h"
#include "world/game_tile.h"
#include "world/map.h"

namespace twd::lesson {

inline Knight* KnightNo(const Player* _p, size_t _no) {
    // Numbers start at 1, and 0 must not be passed. With two knights, 2 gives knights[1] and 3
    // gives null.
    return _p && _p->knights.size() >= _no ? _p->knights[_no - 1] : nullptr;
}

inline Castle* CastleNo(const Player* _p, size_t _no) {
    return _p && _p->castles.size() >= _no ? _p->castles[_no - 1] : nullptr;
}

inline bool On(const Knight* _k, int _x, int _y) {
    return _k && _k->coord.x == _x && _k->coord.y == _y;
}

inline bool OnFeature(const Knight* _k, const char* _feature) {
    return _k && _k->coord.tile && _k->coord.tile->feature == _feature;
}

inline GameTile* TileAt(const Match& _m, int _x, int _y) {
    return _m.map ? _m.map->TileGet(_x, _y) : nullptr;
}

inline bool Occupied(const Match& _m, int _x, int _y) {
    GameTile* t = TileAt(_m, _x, _y);
    return t && t->unit;
}

inline bool IsLand(const Match& _m, int _x, int _y) {
    GameTile* t = TileAt(_m, _x, _y);
    return t && t->land;
}

// A castle trains a knight straight onto the tile beside it (−1 left, +1 right).
inline void Train(Match& _m, Castle* _c, int _dx) {
    if (!_c) return;
    GameTile* from = TileAt(_m, _c->coord.x, _c->coord.y);
    GameTile* to = TileAt(_m, _c->coord.x + _dx, _c->coord.y);
    if (from && to && to->land && !to->unit) _c->SpawnKnight(from, to, _m.object_id());
}

inline void RaiseLand(Match& _m, int _x, int _y) {
    if (GameTile* t = TileAt(_m, _x, _y)) t->LandSet(true);
}

// The tile and its eight neighbours are seen from now on.
inline void FogClear(Match& _m, int _x, int _y) {
    GameTile* t = TileAt(_m, _x, _y);
    // A tile was found, so the map exists and can be read here.
    if (!t || !_m.map->fog) return;
    _m.fog_clear.push_back(t);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (GameTile* n = TileAt(_m, _x + dx, _y + dy)) _m.fog_update.push_back(n);
}

inline MapObject* Focus(const Match& _m) {
    return _m.ctx.ui ? _m.ctx.ui->focus() : nullptr;
}

inline bool Idle(const Knight* _k) {
    // Null is not idle, so a caller may use the knight once this is true.
    return _k && !_k->moving && !_k->battle;
}

}  // namespace twd::lesson
