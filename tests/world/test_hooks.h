#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "world/game_tile.h"
#include "world/map.h"
#include "world/world_hooks.h"

namespace twd::test {

// Opaque stand-ins: the world never dereferences castles, knights or players, so the
// address of any local object serves as one.
template <typename T, typename U>
T* Fake(U& _anything) {
    return reinterpret_cast<T*>(&_anything);
}

// Answers team and water questions from tables and writes every other hook call as a
// line ("UpdateSprite 3:4"), so a test can compare the whole sequence.
class TestHooks : public WorldHooks {
public:
    std::map<const Castle*, int> teams;
    std::set<const Knight*> afford_water;
    std::map<const Castle*, std::string> castle_names;
    std::map<std::string, int> art_counts;
    bool editor = false, quiet = false, on_screen = false;
    std::vector<std::string> calls;

    int CastleTeam(const Castle* _c) const override {
        auto it = teams.find(_c);
        return it == teams.end() ? -1 : it->second;
    }
    bool KnightAffordsWater(const Knight* _k) const override { return afford_water.count(_k) > 0; }
    bool EditorOpen() const override { return editor; }
    bool QuietLandSound() const override { return quiet; }
    bool VisibleOnScreen(const GameTile*) const override { return on_screen; }
    int FeatureArtCount(const std::string& _f) const override {
        auto it = art_counts.find(_f);
        return it == art_counts.end() ? 1 : it->second;
    }

    void CastleFarmLeft(Castle* _c, GameTile* _t) override { Note("FarmLeft " + Name(_c), _t); }
    void CastleFarmJoined(Castle* _c, GameTile* _t) override { Note("FarmJoined " + Name(_c), _t); }
    void StrongholdAdded(GameTile* _t) override { Note("StrongholdAdded", _t); }
    void VillageAdded(GameTile* _t) override { Note("VillageAdded", _t); }
    void VillageOwnerSet(GameTile* _t, Player*) override { Note("VillageOwnerSet", _t); }
    void VillageFlagDestroy(GameTile* _t) override { Note("VillageFlagDestroy", _t); }
    void FarmSwitched(GameTile* _t) override { Note("FarmSwitched", _t); }
    void UpdateSprite(GameTile* _t) override { Note("UpdateSprite", _t); }
    void TileUpdateRoad(GameTile* _t, bool _ripple) override {
        Note(_ripple ? "TileUpdateRoad ripple" : "TileUpdateRoad", _t);
    }
    void ItemShow(GameTile* _t, bool _animate) override {
        Note(_animate ? "ItemShow animated" : "ItemShow", _t);
    }
    void ItemHide(GameTile* _t, bool _full) override { Note(_full ? "ItemHide full" : "ItemHide", _t); }
    void FogPaint(GameTile* _t) override { Note("FogPaint", _t); }
    void FogCheck(GameTile* _t) override { Note("FogCheck", _t); }
    void FogUpdate(GameTile* _t) override { Note("FogUpdate", _t); }
    void PlaySound(const std::string& _name, const GameTile* _t) override { Note("PlaySound " + _name, _t); }

private:
    std::string Name(const Castle* _c) const {
        auto it = castle_names.find(_c);
        return it == castle_names.end() ? "?" : it->second;
    }
    void Note(const std::string& _what, const GameTile* _t) {
        calls.push_back(_t ? _what + " " + _t->coord.text() : _what + " none");
    }
};

// A w × h map of land tiles (or sea where `_sea` says so), linked the way the loader links
// them: every tile first, then every tile's neighbours.
template <typename Sea>
void BuildMap(Map& _map, int _w, int _h, Sea _sea) {
    _map.width = _w;
    _map.height = _h;
    for (int x = 0; x < _w; ++x)
        for (int y = 0; y < _h; ++y) _map.TileAdd(Coord(x, y), !_sea(x, y), false, true);
    _map.LinkAll();
}
inline void BuildMap(Map& _map, int _w, int _h) {
    BuildMap(_map, _w, _h, [](int, int) { return false; });
}

}  // namespace twd::test
