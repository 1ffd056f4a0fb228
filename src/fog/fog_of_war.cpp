/*
 * Decides which tiles the viewer's team has in view, draws the two overlay layers to match and
 * fades knights in or out. A knight's move only queues tiles on the match's `fog_clear`,
 * `fog_check` and `fog_update` lists, while a castle change is worked through on the spot.
 * FogCheck finds the answer; FogSet stores it on the tile, queues the redraw and rechecks the unit
 * there. FogUpdate picks pieces from the state of the neighbours, so their flags have to be
 * settled first. VisibilityCheck chooses a knight's state, SetVisibility starts the fade and
 * VisibilityUpdate advances it.
 */
#include "fog/fog_of_war.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "fog/fog_pieces.h"
#include "platform/clock.h"
#include "simulation/cam_visible.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/match.h"
#include "simulation/player.h"
#include "simulation/team.h"
#include "world/layer_set.h"
#include "world/layers.h"
#include "world/map.h"
#include "world/tile_piece.h"

namespace twd {

namespace {

// A null object or one without a player matches no team. A null `_team` would match a player who
// has none, so FogCheck leaves early without a viewer and VisibilityCheck ignores the answer.
bool OfTeam(const MapObject* _o, const Team* _team) {
    return _o && _o->player && _o->player->team == _team;
}

// A knight of the team, or one fighting an object of it (`_knights_only`: a knight of it).
bool Reveals(const Knight* _k, const Team* _team, bool _knights_only) {
    if (!_k) return false;
    if (OfTeam(_k, _team)) return true;
    if (!_k->battle || !_k->battle_other) return false;
    // A foe fighting something of the team that is not a knight shows its own tile but not the
    // tiles around it, since FogCheck asks for knights only when it looks at neighbours.
    if (_knights_only && !_k->battle_other->k) return false;
    return OfTeam(_k->battle_other, _team);
}

// `kKeep` takes neither branch, so the cell stays as it was last painted.
void Apply(Tilemap& _layer, const GameTile& _t, const std::string& _list, const fog::Overlay& _o) {
    if (_o.kind == fog::Overlay::kSet)
        draw::Paint(_layer, _t.coord.x, _t.coord.y, _list, _o.piece);
    else if (_o.kind == fog::Overlay::kEmpty)
        _layer.Clear(_t.coord.x, _t.coord.y);
}

struct Offset {
    int forward, side;
};

// A step to smaller x, written ahead (+) and across; the other directions turn it.
constexpr Offset kClearAhead[] = {{1, 1}, {1, 0}, {1, -1}};
// These three fall out of the knight's 3 by 3 view. They are checked rather than fogged outright,
// because a castle, a village or another knight may still show them.
constexpr Offset kCheckBehind[] = {{-1, 1}, {-1, 0}, {-1, -1}};
// Two rings around the newly cleared tiles. The fog pieces of the first ring change and can make
// those tiles discovered, which in turn alters the undiscovered pieces of the second.
constexpr Offset kUpdateAhead[] = {{1, 2}, {2, 2}, {2, 1}, {2, 0}, {2, -1}, {2, -2}, {1, -2}, {2, 3},
                                   {3, 3}, {3, 2}, {3, 1}, {3, 0}, {3, -1}, {3, -2}, {3, -3}, {2, -3}};
// One ring is enough here: returning fog changes the neighbours' fog pieces but leaves
// `discovered` as it is.
constexpr Offset kUpdateBehind[] = {{-1, 2}, {-2, 2}, {-2, 1}, {-2, 0}, {-2, -1}, {-2, -2}, {-1, -2}};

}  // namespace

Team* FogOfWar::Viewer() const {
    return match_ && match_->local_player ? match_->local_player->team : nullptr;
}

// Searches again on each call until the layers are found; until then FogPaint and FogUpdate leave
// without drawing.
bool FogOfWar::Layers() {
    if (!layers_.found() && match_ && match_->ctx.scene) layers_.Find(*match_->ctx.scene);
    return layers_.found();
}

// No match or no map counts as no fog, so knights are then shown in full.
bool FogOfWar::FogOn() const {
    return match_ && match_->map && match_->map->fog;
}

// Any one ground is enough: a village held by a team member, the claim of a team castle, a
// revealing unit on the tile, or a revealing knight beside it. Without a viewer the tile keeps its
// state.
void FogOfWar::FogCheck(GameTile* _t) {
    if (!_t || !match_) return;
    const Team* team = Viewer();
    if (!team) return;
    bool view = false;
    if (_t->feature.kind() == Feature::kVillage)
        for (Player* p : team->players)
            if (std::find(p->villages.begin(), p->villages.end(), _t) != p->villages.end()) view = true;
    if (!view && _t->claim_castle && OfTeam(_t->claim_castle, team)) view = true;
    if (!view && Reveals(_t->unit, team, false)) view = true;
    if (!view)
        for (const GameTile* n : _t->neighbours)
            if (Reveals(n->unit, team, true)) {
                view = true;
                break;
            }
    FogSet(_t, !view);
}

void FogOfWar::FogSet(GameTile* _t, bool _state) {
    // A request for the state the tile already has ends here, before the tile is queued again.
    if (!_t || !match_ || _state == _t->fog) return;
    // On a map without fog even a request for fog leaves the tile clear, and it then counts as
    // discovered.
    _t->fog = FogOn() && _state;
    if (!_t->fog) _t->discovered = true;
    match_->fog_update.push_back(_t);
    // Comes after both flags are set, because VisibilityCheck reads them to show or hide the unit.
    if (_t->unit) VisibilityCheck(_t->unit);
}

void FogOfWar::FogPaint(GameTile* _t) {
    if (!_t || !Layers()) return;
    // A new tile means a new map: the last one's game over may have hidden the overlays.
    layers_.fog->visible = layers_.hidden->visible = true;
    if (_t->fog)
        draw::Paint(*layers_.fog, _t->coord.x, _t->coord.y, draw::lists::kFog, {0, 0});
    else
        layers_.fog->Clear(_t->coord.x, _t->coord.y);
    if (!_t->discovered) draw::Paint(*layers_.hidden, _t->coord.x, _t->coord.y, draw::lists::kHidden, {0, 0});
}

void FogOfWar::FogUpdate(GameTile* _t) {
    if (!_t || !Layers()) return;
    _t->CheckNeighbours();
    Tilemap& hidden = *layers_.hidden;
    Tilemap& fog = *layers_.fog;
    // One neighbour in view is enough to lift the undiscovered cover; the edge is then left to the
    // fog piece.
    if (!_t->discovered && _t->fog && _t->visible_neighbour == 0 && _t->visible_diagonal == 0)
        Apply(hidden, *_t, draw::lists::kHidden,
              fog::HiddenPiece(draw::MaskOf(*_t, GameTile::NeighbourDiscovered)));
    else
        hidden.Clear(_t->coord.x, _t->coord.y);
    if (!_t->fog) {
        fog.Clear(_t->coord.x, _t->coord.y);
        return;
    }
    // A missing neighbour counts as fogged, so the border of the map gets no clear edge.
    const fog::Overlay o =
        fog::FogPiece(draw::MaskOf(*_t, [](const GameTile* _n) { return _n && !_n->fog; }));
    Apply(fog, *_t, draw::lists::kFog, o);
    // Piece 0 is the full cover. Any other piece leaves part of the tile open, so it becomes
    // discovered while still fogged, and neighbours drawn later see that in their masks.
    if (o.kind == fog::Overlay::kSet && o.piece.piece != 0) _t->discovered = true;
}

void FogOfWar::KnightFogUpdate(Knight* _k, GameTile* _next) {
    if (!_k || !match_ || !match_->map) return;
    GameTile* c = _k->coord.tile;
    if (!c) return;
    const Map& map = *match_->map;
    auto put = [&](std::vector<GameTile*>& _list, const GameTile* _from, int _dx, int _dy) {
        if (GameTile* t = map.TileGet(_from->coord.x + _dx, _from->coord.y + _dy)) _list.push_back(t);
    };
    // Of the 49 tiles in the block, the inner 9 may change view and the other 40 are only redrawn.
    // Arrival clears the 9 directly; removal has them checked, as something else may still show
    // them.
    auto around = [&](const GameTile* _centre, bool _removing) {
        for (int dx = -3; dx <= 3; ++dx)
            for (int dy = -3; dy <= 3; ++dy) {
                const int ring = std::max(std::abs(dx), std::abs(dy));
                if (ring <= 1)
                    put(_removing ? match_->fog_check : match_->fog_clear, _centre, dx, dy);
                else
                    put(match_->fog_update, _centre, dx, dy);
            }
    };
    if (!_next) {
        around(c, _k->terminating);
        return;
    }
    const int fx = _next->coord.x - c->coord.x, fy = _next->coord.y - c->coord.y;
    // A single step gives a sum of 1. A diagonal gives 2 and the same tile gives 0, and both take
    // the full route below.
    if (std::abs(fx) + std::abs(fy) != 1) {
        // Not one step (an online correction): leave the old place and arrive at the new one.
        around(c, true);
        around(_next, false);
        return;
    }
    // Exactly one of `fx` and `fy` is non-zero here, and the side axis is the other one. For a
    // step to smaller x, fx = -1 and sy = 1, so the offset {1, -1} lands at (-1, -1) from its base
    // tile.
    const int sx = fy != 0 ? 1 : 0, sy = fx != 0 ? 1 : 0;
    auto each = [&](std::vector<GameTile*>& _list, const GameTile* _from, const auto& _offsets) {
        for (const Offset& o : _offsets)
            put(_list, _from, o.forward * fx + o.side * sx, o.forward * fy + o.side * sy);
    };
    each(match_->fog_clear, _next, kClearAhead);
    each(match_->fog_check, c, kCheckBehind);
    each(match_->fog_update, _next, kUpdateAhead);
    each(match_->fog_update, c, kUpdateBehind);
}

void FogOfWar::CastleFogUpdate(Castle* _c) {
    if (!_c || !match_ || !match_->map) return;
    const Map& map = *match_->map;
    const int cx = _c->coord.x, cy = _c->coord.y;
    std::vector<GameTile*> check, update;
    for (int dx = -4; dx <= 4; ++dx)
        for (int dy = -4; dy <= 4; ++dy) {
            const int x = cx + dx, y = cy + dy;
            if (x < 0 || y < 0 || x >= map.width || y >= map.height) continue;
            GameTile* t = map.TileGet(x, y);
            if (!t) continue;
            // Tiles up to 2 steps away are checked, and the rest of the 7 by 7 block plus the four
            // tips are redrawn. So (1, 1) is checked, (2, 1) and (4, 0) are redrawn, and (4, 1) is
            // left alone.
            const int manhattan = std::abs(dx) + std::abs(dy), ring = std::max(std::abs(dx), std::abs(dy));
            if (manhattan <= 2)
                check.push_back(t);
            else if (ring <= 3 || (manhattan == 4 && (dx == 0 || dy == 0)))
                update.push_back(t);
        }
    // All checks finish before the first redraw, because a piece depends on the fog of the
    // neighbours; mixing the passes would draw edges from stale flags.
    for (GameTile* t : check) FogCheck(t);
    for (GameTile* t : check) FogUpdate(t);
    for (GameTile* t : update) FogUpdate(t);
}

void FogOfWar::VisibilityCheck(MapObject* _o) {
    if (!_o || !match_) return;
    const GameTile* t = _o->coord.tile;
    const bool long_grass = t && t->feature.kind() == Feature::kLongGrass;
    const Team* team = Viewer();
    // An opponent fighting something of the viewer's team is shown even in fog or long grass.
    const bool fights_viewer = _o->battle && OfTeam(_o->battle_other, team);
    if (team && !OfTeam(_o, team)) {
        const bool seen = t && !long_grass && t->discovered && !t->fog;
        SetVisibility(_o, fights_viewer || seen ? "visible" : "hidden");
    } else if (long_grass) {
        // The team's own knight in long grass is drawn veiled, but a battle gives it away. With no
        // viewer every object is handled like an own one.
        SetVisibility(_o, _o->battle ? "visible" : "stealth");
    } else {
        SetVisibility(_o, "visible");
    }
}

void FogOfWar::SetVisibility(MapObject* _o, const std::string& _type) {
    Knight* k = _o ? _o->k : nullptr;
    if (!k || k->terminating || !match_) return;
    // Starts from the alpha shown now, so a fade turned round halfway does not jump.
    k->alpha_origin = k->alpha();
    k->alpha_start = static_cast<float>(match_->ctx.clock->frame_clock);
    k->alpha_progress = 0;
    // In the editor and on maps without fog this overrides both "stealth" and "hidden".
    if (_type == "visible" || match_->editor || !FogOn())
        k->alpha_target = 1;
    else if (_type == "stealth")
        k->alpha_target = 0.8f;
    else
        k->alpha_target = 0;
    // A knight that is fading out must not stay selected.
    if (k->alpha_target == 0 && match_->ctx.ui->focus() == k) match_->ctx.ui->FocusClear();
}

void FogOfWar::VisibilityUpdate(MapObject* _o, bool _animate) {
    if (!_o || !_o->sprite_renderer || !match_) return;
    auto byte = [](float _a) { return static_cast<int>(std::lround(std::clamp(_a, 0.0f, 1.0f) * 255.0f)); };
    // Compared as bytes, the form the sprite's colour holds: a target of 0.8 is reached at 204.
    if (_o->sprite_renderer->colour.a == byte(_o->alpha_target)) return;
    _o->alpha_progress += match_->FrameTime();
    const bool fading_in = _o->alpha_target > _o->alpha_origin;
    const float duration = fading_in ? _o->alpha_in_duration : _o->alpha_out_duration;
    // A duration of zero or less jumps to the end, which also avoids dividing by it.
    const float t = !_animate || duration <= 0 ? 1.0f : std::clamp(_o->alpha_progress / duration, 0.0f, 1.0f);
    const float body = _o->alpha_origin + (_o->alpha_target - _o->alpha_origin) * t;
    // Markings fade towards full where the body only takes on the stealth veil, so a knight in
    // long grass stays readable; they start from wherever the body starts.
    const float marks_target = std::fabs(_o->alpha_target - 0.8f) < 0.01f ? 1.0f : _o->alpha_target;
    // Animated from hidden to stealth, the body is at 0.4 and the markings at 0.5 halfway, ending
    // at 0.8 and 1.
    const float marks = _animate ? _o->alpha_origin + (marks_target - _o->alpha_origin) * t : 1.0f;
    const Colour white = MyExtensions::Alpha(Colour{}, body * 255.0f);
    _o->sprite_renderer->colour = white;
    if (Knight* k = _o->k) {
        for (Node* n : {k->sail, k->mast, k->guard_indicator})
            if (n) n->colour = white;
    }
    if (_o->icon_flag && _o->player)
        _o->icon_flag->colour = MyExtensions::Alpha(PaletteColour(_o->player->colour_id), marks * 255.0f);
    for (int i = 1; i <= 4; ++i)
        if (Node* pip = _o->Pip(i)) pip->colour = MyExtensions::Alpha(pip->colour, marks * 255.0f);
}

bool FogOfWar::CamVisible(Vec3 _pos, bool _check_fog, bool _check_discovered) const {
    // The `twd::` is needed because the member's own name hides the free function.
    return match_ && twd::CamVisible(*match_, _pos, _check_fog, _check_discovered);
}

}  // namespace twd
