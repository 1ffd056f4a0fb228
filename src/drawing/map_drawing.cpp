/*
 * Turns the state of the match's tiles into pieces on the scene's tile-map layers. Attach must run
 * first with a match that has a scene: it finds the layers and sets their depth, and the methods
 * that paint through them return early until then. Ground, tide, deep water, roads and claim
 * outlines share one path, in which a predicate over a tile's neighbours gives a mask, the mask
 * picks a piece and Cell paints it. Tile data must therefore be changed before the matching draw
 * call. Features can instead appear through a short-lived node, with a routine that paints the
 * final piece later.
 */
#include "drawing/map_drawing.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "drawing/piece.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/routine.h"
#include "simulation/cam_visible.h"
#include "simulation/castle.h"
#include "simulation/match.h"
#include "simulation/player.h"
#include "world/layer_set.h"
#include "world/layers.h"
#include "world/map.h"
#include "world/palette.h"

namespace twd {

using draw::Piece;

namespace {

// The bag must hold at least as many pieces as one tile has lit glint layers, or a cell could show
// the same piece twice.
constexpr int kDeepAniPieces = 16;
constexpr float kTidePeriod = 4.0f;  // seconds of one rise and fall of the tide

bool IsLand(const GameTile* _n) {
    return _n && _n->land;
}
// A missing neighbour counts as sea, so for any pointer exactly one of IsLand and IsSea holds.
// Land at the map's edge gets a coast, while sea there runs on.
bool IsSea(const GameTile* _n) {
    return !_n || !_n->land;
}
// The map's edge continues the deep water rather than drawing a shore along it.
bool IsDeep(const GameTile* _n) {
    return !_n || GameTile::NeighbourDeep(_n);
}

void Cell(Tilemap& _layer, const GameTile& _t, const std::string& _list, const Piece& _p) {
    draw::Paint(_layer, _t.coord.x, _t.coord.y, _list, _p);
}

// Paints a feature's piece once the frame clock reaches `_end`. The list name is taken by value
// because the routine outlives the call that starts it.
Routine FeatureAppear(Match* _match, Map* _map, Coord _at, std::string _list, int _piece, double _end) {
    while (_match->ctx.clock->frame_clock < _end) co_await NextFrame{};
    // The map may have been replaced during the wait; its coordinates would then mean a tile of
    // another map.
    if (_match->map.get() != _map) co_return;
    GameTile* t = _map->TileGet(_at.x, _at.y);
    // A feature removed during the animation must not come back, so the cell stays empty.
    if (!t || t->feature.empty()) co_return;
    draw::Paint(_match->ctx.scene->Layer(layers::kFeatures), _at.x, _at.y, _list, {_piece, 0});
}

}  // namespace

MapDrawing::MapDrawing(Match* _match) : match_(_match) {}

void MapDrawing::Attach(Match* _match) {
    match_ = _match;
    if (!match_ || !match_->ctx.scene) return;
    Scene& s = *match_->ctx.scene;
    layers_.Find(s);
    // Smaller z draws on top; knights and castles stand at about -0.6.
    s.Layer(layers::kLand).z = 10.0f;
    s.Layer(layers::kDeep).z = 9.8f;
    // Steps of 0.01 down from 9.7 keep the glints in front of the deep layer (9.8) and behind the
    // tide (9.4) for up to 30 layers.
    for (int i = 0; i < layers::kDeepAnimated; ++i)
        s.Layer(layers::kDeepAnimatedPrefix + std::to_string(i)).z = 9.7f - 0.01f * static_cast<float>(i);
    s.Layer(layers::kTide).z = 9.4f;
    s.Layer(layers::kTideRocks).z = 9.3f;
    s.Layer(layers::kRoads).z = 9.0f;
    s.Layer(layers::kFeatures).z = 8.0f;
    // The territory of whole players lies just behind the single castle's outline, so ShowClaims
    // stays visible over it.
    s.Layer(layers::kClaimsAll).z = 7.6f;
    s.Layer(layers::kClaims).z = 7.5f;
    // The overlays cover castles too: only knights fade by themselves.
    s.Layer(layers::kFog).z = -2.0f;
    s.Layer(layers::kHidden).z = -2.1f;
}

bool MapDrawing::Editor() const {
    return match_ && match_->EditorOpen();
}

// Takes the last number of the shuffled bag. An empty bag is refilled with 0 to 15 first, so 16
// draws in a row from a full bag have no repeats.
int MapDrawing::NextDeepAni() {
    if (deep_bag_.empty()) {
        deep_bag_.resize(kDeepAniPieces);
        std::iota(deep_bag_.begin(), deep_bag_.end(), 0);
        MyExtensions::Shuffle(deep_bag_);
    }
    const int piece = deep_bag_.back();
    deep_bag_.pop_back();
    return piece;
}

// Redraws one tile's ground, tide and deep cells from its neighbour links, which must be up to
// date. Neighbours are not touched, so a caller that changes land or deep has to update them as
// well.
void MapDrawing::UpdateSprite(GameTile* _t) {
    if (!_t || !layers_.found()) return;
    const int x = _t->coord.x, y = _t->coord.y;
    const unsigned land_mask = draw::MaskOf(*_t, IsLand);
    Tilemap& ground = *layers_.land;
    if (_t->land) {
        const Piece p = draw::JoinedPiece(land_mask);
        if (p.piece < 0) {
            Log::App("Error: Unable to determine sprite for map tile (" + std::to_string(x) + ", " +
                     std::to_string(y) + ")");
            return;
        }
        Cell(ground, *_t, draw::lists::kLand, p);
    } else {
        // Sea joins sea and the map's edge. A tile in the map's corner with only sea around it has
        // all eight bits set and gets piece 5.
        Piece p = draw::JoinedPiece(draw::MaskOf(*_t, IsSea));
        if (p.piece < 0) {
            Log::App("Error: Tile error, using default " + std::to_string(x) + ":" + std::to_string(y));
            p = {5, 0};
        }
        Cell(ground, *_t, draw::lists::kSea, p);
    }

    Tilemap& tide = *layers_.tide;
    // Land takes the empty piece, which clears foam left from when the tile was sea.
    const Piece tide_piece = _t->land ? Piece{} : draw::TidePiece(land_mask);
    if (tide_piece.piece < 0)
        tide.Clear(x, y);
    else
        Cell(tide, *_t, draw::lists::kTide, tide_piece);

    if (_t->land || !_t->deep) {
        // What GameTile::DeepRemove does, through the layers at hand; glints never outlive
        // the deep cell they were drawn with.
        if (layers_.deep->Has(x, y)) {
            layers_.deep->Clear(x, y);
            for (Tilemap* ani : layers_.deep_ani) ani->Clear(x, y);
        }
        return;
    }
    Cell(*layers_.deep, *_t, draw::lists::kDeep, draw::DeepPiece(draw::MaskOf(*_t, IsDeep)));
    // Under a shore only half the glints play, so the water calms near land.
    const int lit = IsLand(_t->top_mid) ? layers::kDeepAnimated / 2 : layers::kDeepAnimated;
    // One tile's glints must come from a single shuffle. If 8 are needed and 5 are left, those 5
    // are dropped and NextDeepAni shuffles 16 new ones; using them up first could repeat a piece
    // within the cell.
    if (static_cast<int>(deep_bag_.size()) < lit) deep_bag_.clear();
    for (int i = 0; i < layers::kDeepAnimated; ++i) {
        Tilemap& ani = *layers_.deep_ani[static_cast<size_t>(i)];
        if (i >= lit) {
            ani.Clear(x, y);
            continue;
        }
        // Mirroring varies the pieces by layer: 0 to 3 are flipped sideways, 4 to 7 are plain, 8
        // to 11 are upside down, and from 12 on both flips apply.
        Cell(ani, *_t, draw::lists::kDeepAni, {NextDeepAni(), 0, i <= 3 || i >= 12, i >= 8});
    }
}

// Draws or clears the road on a tile after its road flag has been set. With `_ripple` false the
// four side neighbours are redrawn too, even when this tile has lost its road, so that they open
// or close their ends. They are called with `_ripple` true, which stops the recursion after one
// step.
void MapDrawing::TileUpdateRoad(GameTile* _t, bool _ripple) {
    if (!_t || !layers_.found()) return;
    Tilemap& roads = *layers_.roads;
    const bool editor = Editor();
    // In a match only roads on land are drawn and joined; the editor also shows roads laid over
    // sea.
    auto joins = [editor](const GameTile* _n) { return _n && _n->road && (_n->land || editor); };
    if (!_ripple)
        for (GameTile* n : {_t->top_mid, _t->right, _t->bottom_mid, _t->left})
            if (joins(n)) TileUpdateRoad(n, true);
    const int x = _t->coord.x, y = _t->coord.y;
    if ((!_t->land && !editor) || !_t->road) {
        roads.Clear(x, y);
        return;
    }
    const unsigned sides = draw::MaskOf(*_t, joins) & draw::kOrthogonal;
    // The lone patch and the crossing have no side that fixes their direction, so only they take a
    // random quarter turn.
    const bool random_turn = sides == 0 || sides == draw::kOrthogonal;
    Cell(roads, *_t, draw::lists::kRoad, draw::RoadPiece(sides, random_turn ? Random::Shared().Below(4) : 0));
    // A road over sea shows at about half strength in the editor. Land sets the full 255 again,
    // which undoes an earlier dimming.
    if (editor) roads.SetColour(x, y, MyExtensions::Alpha(Colour{}, _t->land ? 255.0f : 127.0f));
}

std::string MapDrawing::FeatureList(const std::string& _feature) {
    if (_feature == "farm" || _feature == "grass" || _feature == "long-grass" || _feature == "stone" ||
        _feature == "stronghold" || _feature == "village")
        return _feature;
    if (_feature == "rock") return "sea-rock";
    return "wood";
}

// Counts by piece list, so a name that FeatureList does not know has the 3 pictures of wood.
int MapDrawing::FeatureArtCount(const std::string& _feature) const {
    const std::string list = FeatureList(_feature);
    if (list == "wood") return 3;
    if (list == "stronghold") return 1;
    return 2;
}

// Brings the tile's feature and pickup into view. It also serves to refresh a tile without a
// feature, whose cell is cleared.
void MapDrawing::ItemShow(GameTile* _t, bool _animate) {
    if (!_t || !layers_.found()) return;
    Scene& s = *match_->ctx.scene;
    Tilemap& features = *layers_.features;
    const int x = _t->coord.x, y = _t->coord.y;
    Node* pickup = _t->collectable;
    const bool chest = pickup && pickup->name == "Chest";
    if (chest) pickup->animator.SetTrigger("out");
    if (!_t->feature.empty()) {
        // The flag is made once per tile; later calls find `village_flag` set and leave it alone.
        if (_t->feature.kind() == Feature::kVillage && !_t->village_flag)
            _t->village_flag = s.Instantiate(*s.GetPrefab("village-flag"), match_->Container("Items"),
                                             {x + 0.5f, y + 0.5f, -0.55f});
        // The cell is emptied so that the animated node is seen alone until FeatureAppear paints
        // the piece.
        if (_animate) {
            features.Clear(x, y);
            MapFeatureAni(_t->coord, _t->feature, _t->feature_no);
        } else {
            Cell(features, *_t, FeatureList(_t->feature), {_t->feature_no, 0});
        }
    } else {
        features.Clear(x, y);
    }
    if (pickup) {
        pickup->active = true;
        // Undoes the dimming ItemHide gives a chest.
        if (chest) pickup->colour.a = 255;
    }
}

// With `_full` the feature's cell is emptied. Otherwise the item is only dimmed to an alpha of 153
// (0.6 of 255): the chest if there is one, else the feature's piece.
void MapDrawing::ItemHide(GameTile* _t, bool _full) {
    if (!_t || !layers_.found()) return;
    Tilemap& features = *layers_.features;
    const int x = _t->coord.x, y = _t->coord.y;
    Node* pickup = _t->collectable;
    const Colour dim = MyExtensions::Alpha(Colour{}, 0.6f * 255.0f);
    if (_full) {
        features.Clear(x, y);
    } else if (pickup && pickup->name == "Chest") {
        pickup->animator.enabled = false;
        pickup->colour = dim;
    } else if (features.Has(x, y)) {
        features.SetColour(x, y, dim);
    }
    // In the editor a hidden pickup stays on screen, so that it can still be seen and edited.
    if (pickup && !Editor()) pickup->active = false;
}

void MapDrawing::MapFeatureAni(Coord _coord, const std::string& _feature, int _feature_no) {
    if (!match_ || !match_->ctx.scene) return;
    Scene& s = *match_->ctx.scene;
    const std::string list = FeatureList(_feature);
    Node* ani = match_->Container("Items")->AddChild("Feature Appear");
    ani->position = {_coord.x + 0.5f, _coord.y + 0.5f, -0.5f};
    ani->sprite.name = list + "-" + std::to_string(_feature_no);
    ani->animator.SetTrigger("in");
    s.Destroy(ani, kFeatureAppear);
    // With no routine runner or clock nothing could paint the piece later, so it is placed at
    // once.
    if (!match_->ctx.routines || !match_->ctx.clock) {
        draw::Paint(s.Layer(layers::kFeatures), _coord.x, _coord.y, list, {_feature_no, 0});
        return;
    }
    // The routine ends after the same 0.3 seconds as the node's life, so the piece takes over as
    // the sprite goes. The map pointer lets it notice a change of map.
    match_->ctx.routines->Start(FeatureAppear(match_, match_->map.get(), _coord, list, _feature_no,
                                              match_->ctx.clock->frame_clock + kFeatureAppear));
}

// Must be called while the tile still has its feature, since the icon is chosen by the feature's
// kind; anything but wood and stone gets "resource-2". A spot that CamVisible turns down gets
// neither icon nor sound.
void MapDrawing::HarvestEffects(GameTile* _t) {
    if (!_t || !match_ || !match_->ctx.scene) return;
    const Vec3 at{_t->coord.x + 0.5f, _t->coord.y + 0.5f, -1.0f};
    if (!CamVisible(*match_, at, true, false)) return;
    Node* pop = match_->Container("Other")->AddChild("Resource Pop");
    pop->position = at;
    pop->sprite.name = _t->feature.kind() == Feature::kWood    ? "resource-0"
                       : _t->feature.kind() == Feature::kStone ? "resource-1"
                                                               : "resource-2";
    pop->TweenTo(TweenTarget::Position, {at.x, at.y + 0.6f, at.z}, 0.6f);
    match_->SoundPlay("harvest", at);
    match_->ctx.scene->Destroy(pop, kHarvestStay);
}

void MapDrawing::BorderDraw() {
    if (!match_ || !match_->ctx.scene || !match_->map) return;
    const int w = match_->map->width, h = match_->map->height;
    // The four corners need separate cells, which takes at least two columns and two rows.
    if (w < 2 || h < 2) return;
    // The frame is part of the feature layer, so the fog covers it like any feature.
    Tilemap& border = *layers_.features;
    constexpr int kCorner = 0, kStraight = 1;
    // The straight pieces leave the corners out: a width of 5 paints x from 1 to 3. ItemShow or a
    // full ItemHide on an outer tile would wipe its frame piece, as they share the layer;
    // EditorTools::Editable keeps edits off that ring.
    for (int x = 1; x < w - 1; ++x) {
        draw::Paint(border, x, h - 1, draw::lists::kEdge, {kStraight, 90});
        draw::Paint(border, x, 0, draw::lists::kEdge, {kStraight, 270});
    }
    for (int y = 1; y < h - 1; ++y) {
        draw::Paint(border, 0, y, draw::lists::kEdge, {kStraight, 0});
        draw::Paint(border, w - 1, y, draw::lists::kEdge, {kStraight, 180});
    }
    draw::Paint(border, 0, h - 1, draw::lists::kEdge, {kCorner, 90});
    draw::Paint(border, w - 1, h - 1, draw::lists::kEdge, {kCorner, 180});
    draw::Paint(border, 0, 0, draw::lists::kEdge, {kCorner, 0});
    draw::Paint(border, w - 1, 0, draw::lists::kEdge, {kCorner, 270});
}

namespace {
// Paints each tile's joined claim piece in one colour. Neighbours that `_own` accepts are joined,
// so lines appear only where the area ends.
template <typename Pred>
void Outline(Tilemap& _layer, const std::vector<GameTile*>& _tiles, Pred _own, Colour _colour) {
    for (GameTile* t : _tiles) {
        if (!t) continue;
        Cell(_layer, *t, draw::lists::kClaim, draw::JoinedPiece(draw::MaskOf(*t, _own)));
        _layer.SetColour(t->coord.x, t->coord.y, _colour);
    }
}
}  // namespace

// Clears the layer first, so one castle's claims show at a time. A castle without a player takes
// colour 0.
void MapDrawing::ShowClaims(Castle* _c) {
    if (!_c || !layers_.found()) return;
    Tilemap& claims = *layers_.claims;
    claims.ClearAll();
    const Colour colour = Palette::ColourOf(_c->player ? _c->player->colour_id : 0);
    Outline(
        claims, _c->claim_tiles, [_c](const GameTile* _n) { return _n && _n->claim_castle == _c; }, colour);
}

// Ownership is tested by player rather than by castle, so touching claims of two castles merge
// into one area. The layer is not cleared here; Territory does that once before it draws all
// players.
void MapDrawing::TerritoryShow(Player* _p) {
    if (!_p || !layers_.found()) return;
    std::vector<GameTile*> tiles;
    for (Castle* c : _p->castles) tiles.insert(tiles.end(), c->claim_tiles.begin(), c->claim_tiles.end());
    auto own = [_p](const GameTile* _n) { return _n && _n->claim_castle && _n->claim_castle->player == _p; };
    Outline(*layers_.claims_all, tiles, own, Palette::ColourOf(_p->colour_id));
}

void MapDrawing::Territory(bool _redraw) {
    if (!layers_.found()) return;
    layers_.claims_all->ClearAll();
    // `_redraw` forces the view on, even if it was hidden; without it the state flips.
    territory_shown_ = _redraw || !territory_shown_;
    if (territory_shown_)
        for (auto& p : match_->players) TerritoryShow(p.get());
    MapObject* focus = match_->ctx.ui->focus();
    if (focus && focus->c) match_->ctx.ui->FocusRefresh();
}

void MapDrawing::TerritoryHide() {
    territory_shown_ = false;
    if (layers_.found()) layers_.claims_all->ClearAll();
}

// The layers are switched off, not emptied, so their cells are kept.
void MapDrawing::FogLayersHide() {
    if (!layers_.found()) return;
    layers_.fog->visible = false;
    layers_.hidden->visible = false;
}

// The tide's phase, from 0 up to but not including 1: at 10 seconds, 10 / 4 = 2.5 gives 0.5.
// Without a clock it stays at 0.
float MapDrawing::TideTime() const {
    if (!match_ || !match_->ctx.clock) return 0.0f;
    return static_cast<float>(std::fmod(match_->ctx.clock->real_time / kTidePeriod, 1.0));
}

void ClaimSeaRemove(Player& _player, GameTile* _tile) {
    auto it = std::find(_player.claim_sea.begin(), _player.claim_sea.end(), _tile);
    // Erasing at end() is undefined, so a tile that is not listed must be skipped.
    if (it != _player.claim_sea.end()) _player.claim_sea.erase(it);
}

}  // namespace twd
