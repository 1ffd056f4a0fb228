/*
 * Applies a map editor tool, given by name, to a tile, knight or castle of the match. Apply turns
 * down tiles on the map's outer ring, then changes the tile's data and afterwards asks the match
 * to redraw, since the drawing reads that data. Most tile tools work as toggles, so using one
 * again takes its result away. Castles and knights are set up for the player of the chosen colour,
 * who is added if missing. NewMap and Generate prepare a map's size, camera start and, for a
 * generated one, its players.
 */
#include "editor/editor_tools.h"

#include <algorithm>
#include <array>

#include "generation/generator.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/match.h"
#include "simulation/player.h"
#include "world/game_tile.h"
#include "world/map.h"
#include "world/palette.h"
#include "world/records.h"

namespace twd {

namespace {

constexpr std::array<const char*, 8> kFeatureTools{"wood",       "stone", "rock",    "grass",
                                                   "long-grass", "farm",  "village", "stronghold"};

// Takes the tile's pickup away; answers its name ("" when there was none).
std::string PickupRemove(Match& _m, GameTile* _t) {
    Node* p = _t->collectable;
    if (!p) return "";
    // The name is copied before the node is handed to Destroy. The match's list and the tile both
    // point at the node, so both must let go of it.
    std::string name = p->name;
    _m.collectables.erase(std::remove(_m.collectables.begin(), _m.collectables.end(), p),
                          _m.collectables.end());
    _t->collectable = nullptr;
    if (_m.ctx.scene) _m.ctx.scene->Destroy(p);
    return name;
}

void FeatureRemove(Match& _m, GameTile* _t) {
    if (_t->feature.empty()) return;
    _t->FeatureSet("", -1);
    _m.ItemHide(_t, true);
}

// Each tile's picture depends on the tiles around it, so the neighbours are redrawn as well.
// CheckNeighbours comes before UpdateSprite, which reads the links.
void Redraw(Match& _m, GameTile* _t) {
    _t->CheckNeighbours();
    _m.UpdateSprite(_t);
    for (GameTile* n : _t->neighbours) {
        n->CheckNeighbours();
        _m.UpdateSprite(n);
    }
}

bool PlacePickup(Match& _m, GameTile* _t, const std::string& _name) {
    const std::string had = PickupRemove(_m, _t);
    // The same tool again takes its pickup away.
    if (had == _name) return true;
    // The tools here do not leave a pickup and a feature on one tile, so a feature needs removing
    // only when no pickup was there.
    if (had.empty()) FeatureRemove(_m, _t);
    Node* n = _m.PickupCreate(_name, _t);
    if (!n) return false;
    if (_name == "Chest") {
        n->position.x = static_cast<float>(_t->coord.x) + 0.5f;
        n->position.y = static_cast<float>(_t->coord.y) + 0.5f;
        // In front of the feature layer (8.0) and both claim outlines (7.6 and 7.5).
        n->position.z = 7.1f;
        _m.ItemShow(_t, false);
        // Over sea the chest is shown dimmed.
        if (!_t->land) _m.ItemHide(_t, false);
    } else {
        n->sprite.name = _name == "stone" ? "resource-1" : "resource-0";
        _m.ItemShow(_t, false);
    }
    return true;
}

// Toggles a feature: the one already there is removed, any other replaces it. A pickup on the tile
// goes first.
bool PlaceFeature(Match& _m, GameTile* _t, const std::string& _feature) {
    PickupRemove(_m, _t);
    if (_t->feature == _feature) {
        FeatureRemove(_m, _t);
        return true;
    }
    const bool rock = _feature == "rock";
    // Rocks stand in the sea; everything else on land (shown there once land comes).
    if (rock && _t->land) return false;
    // A castle's tile takes no land feature.
    if (_t->castle && !rock) return false;
    // A village and a road do not share a tile, so the road goes and its neighbours are redrawn
    // without the join.
    if (_feature == "village" && _t->road) {
        _t->RoadSet(false);
        _m.TileUpdateRoad(_t, false);
    }
    _t->FeatureSet(_feature, -1);
    // Animated on land only. Over sea the piece must be in its cell at once, because ItemHide dims
    // only a cell that is filled; an animated one would still be empty.
    _m.ItemShow(_t, _t->land);
    if (!_t->land && !rock) _m.ItemHide(_t, false);
    return true;
}

}  // namespace

bool EditorTools::FeatureTool(const std::string& _tool) {
    return std::find(kFeatureTools.begin(), kFeatureTools.end(), _tool) != kFeatureTools.end();
}

// Leaves out the outermost ring, where the map's frame is drawn: a width of 10 allows x from 1 to
// 8. A tile without a map is refused.
bool EditorTools::Editable(const GameTile& _tile) {
    const Map* m = _tile.map;
    if (!m) return false;
    return _tile.coord.x >= 1 && _tile.coord.x <= m->width - 2 && _tile.coord.y >= 1 &&
           _tile.coord.y <= m->height - 2;
}

Player* EditorTools::PlayerFor(Match& _m, int _colour_no, bool _for_castle) {
    if (Player* p = _m.PlayerGetByColour(_colour_no)) return p;
    // The new id is the current number of players, so ids follow the order of adding.
    const int id = static_cast<int>(_m.players.size());
    const int limit = _for_castle ? -1 : 0;
    return _m.PlayerAdd(PlayerExport(id, _colour_no, id, "", 5, 5, 5, 5, limit, limit));
}

EditorTools::Result EditorTools::Apply(Match& _m, GameTile* _t, const std::string& _tool, int _colour_no) {
    if (!_t || !Editable(*_t)) return Result::refused;
    auto done = [](bool _ok) { return _ok ? Result::done : Result::refused; };
    if (_tool == "land") {
        // Deep water is taken off first, with a redraw of its own, so that land never carries the
        // deep flag.
        if (_t->deep) {
            _t->deep = false;
            Redraw(_m, _t);
        }
        return done(_t->LandSet(!_t->land));
    }
    if (_tool == "deep") {
        // Land has to become sea before it can be deep; if LandSet fails, the tool stops there.
        if (_t->land && !_t->LandSet(false)) return Result::refused;
        if (_t->feature.kind() == Feature::kRock || _t->collectable) return Result::refused;
        _t->deep = !_t->deep;
        Redraw(_m, _t);
        return Result::done;
    }
    if (_tool == "road") {
        // The flag is set before the redraw, which reads it. Roads may be laid over sea, where the
        // editor draws them half transparent.
        _t->RoadSet(!_t->road);
        _m.TileUpdateRoad(_t, false);
        return Result::done;
    }
    if (_tool == "clear") {
        // A castle is not cleared through its tile; CastleTap handles that.
        if (_t->castle) return Result::refused;
        if (_t->road) {
            _t->RoadSet(false);
            _m.TileUpdateRoad(_t, false);
        }
        PickupRemove(_m, _t);
        FeatureRemove(_m, _t);
        if (_t->land) _t->LandSet(false);
        // Empties the feature cell in any case, also when FeatureRemove found nothing to remove.
        _m.ItemHide(_t, true);
        return Result::done;
    }
    if (_tool == "loose-wood" || _tool == "loose-stone") {
        if (_t->castle) return Result::refused;
        return done(PlacePickup(_m, _t, _tool == "loose-wood" ? "wood" : "stone"));
    }
    if (_tool == "chest") {
        if (_t->castle) return Result::refused;
        return done(PlacePickup(_m, _t, "Chest"));
    }
    if (FeatureTool(_tool)) return done(PlaceFeature(_m, _t, _tool));
    if (_tool == "castle") {
        // A castle needs land that holds no castle or unit and that no castle has claimed.
        if (!_t->land || _t->castle || _t->claim_castle || _t->unit) return Result::refused;
        Player* p = PlayerFor(_m, _colour_no, true);
        Castle* c = _m.CastleCreate(_t->coord.WorldPos(-0.5f));
        // The flag is coloured only if the castle has a node with one. The remainder keeps the
        // index within four colours: 5 picks colour 1.
        if (c->node)
            if (Node* flag = c->node->FindDeep("Flag"))
                flag->colour = Palette::Get(Palette::CurrentNo())[_colour_no % 4];
        c->Setup(p, _t->coord, 0, 0, false, -1);
        return Result::done;
    }
    if (_tool == "knight") {
        // Knights may stand on an empty tile or in either kind of grass, but not on other
        // features.
        const bool ground = _t->feature.empty() || _t->feature == "grass" || _t->feature == "long-grass";
        if (_t->castle || _t->unit || !ground) return Result::refused;
        Player* p = PlayerFor(_m, _colour_no, false);
        Knight* k = _m.KnightCreate(_t->coord.WorldPos());
        k->Setup(p, _t->coord, nullptr, false, -1);
        return Result::done;
    }
    // Accepted without changing the map, so it is not logged as unknown.
    if (_tool == "more") return Result::done;
    Log::App("!! Attempting to add unknown item in editor.. " + _tool);
    return Result::unknown;
}

// Answers whether the tool applied to the knight; with false, nothing was changed.
bool EditorTools::KnightTap(Match& /*_m*/, Knight* _k, const std::string& _tool) {
    if (!_k) return false;
    if (_tool == "clear") {
        _k->Terminate(0);
        return true;
    }
    if (_tool == "knight") {
        // Steps health up by one and wraps round: 3 becomes 4, then 4 becomes 1.
        _k->HealthSet(_k->health >= 4 ? 1 : _k->health + 1);
        _k->DrawHealth(true, false);
        return true;
    }
    return false;
}

// Only the clear tool acts on a castle; any other returns false and leaves it alone.
bool EditorTools::CastleTap(Match& /*_m*/, Castle* _c, const std::string& _tool) {
    if (!_c || _tool != "clear") return false;
    _c->Terminate();
    return true;
}

void EditorTools::NewMap(Map& _map, int _width, int _height) {
    _map.fog = false;
    _map.width = _width;
    _map.height = _height;
    // Whole-number division puts the camera start on a whole coordinate: a width of 25 gives 12.
    _map.cam_start_x = static_cast<float>(_width / 2);
    _map.cam_start_y = static_cast<float>(_height / 2);
}

void EditorTools::Generate(Map& _map, int _width, int _height) {
    NewMap(_map, _width, _height);
    constexpr int kPlayers = 4;
    MapGenerator(_map).Generate(_width, _height, kPlayers);
    // Players 0 to 3 take their own number as colour too. The records are added after generation,
    // behind whatever the list holds by then.
    for (int p = 0; p < kPlayers; ++p)
        _map.obj_players.push_back(PlayerExport(p, p, p, "", 5, 5, 5, 5, -1, -1));
}

}  // namespace twd
