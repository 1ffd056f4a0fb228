/*
 * Ties a castle or knight to its display node and draws its health pips and battle marker. The
 * constructor looks up the pip nodes once; after that HealthSet stores a new value and redraws
 * through DrawHealth, which reads owner, battle state, opacity and tile afresh. Nothing here
 * watches those fields, so code that changes one must call DrawHealth again for the pips to
 * follow. BattleIndicator works apart from this and swaps the two fighters' flag icons for a
 * shared marker.
 */
#include "simulation/map_object.h"

#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/match.h"
#include "simulation/player.h"
#include "world/game_tile.h"

namespace twd {

MapObject::MapObject(Match& _app, Node* _node, Castle* _c, Knight* _k)
    : app(&_app), c(_c), k(_k), node(_node) {
    // Without a node the display pointers stay null. The accessors cope with that, but PipsFind
    // does not, hence the early return.
    if (!node) return;
    node->name = std::string(k ? "Knight " : "Castle ") + std::to_string(_app.Now());
    if (k) {
        Node* graphic = node->Find("Graphic");
        sprite_renderer = graphic ? graphic : node;
    } else {
        sprite_renderer = node;
    }
    battle_damage = sprite_renderer;
    PipsFind();
}

void MapObject::PipsFind() {
    health_1 = node->Find("Health 1");
    health_2 = node->Find("Health 2");
    health_3 = node->Find("Health 3");
    health_4 = node->Find("Health 4");
}

Node* MapObject::Pip(int _i) const {
    switch (_i) {
        case 1:
            return health_1;
        case 2:
            return health_2;
        case 3:
            return health_3;
        case 4:
            return health_4;
        default:
            return nullptr;
    }
}

// Any index outside 1 to 3 falls to the fourth colour, because a reference must refer to
// something; Pip can answer null instead.
Colour& MapObject::PipColour(int _i) {
    switch (_i) {
        case 1:
            return health_1_colour;
        case 2:
            return health_2_colour;
        case 3:
            return health_3_colour;
        default:
            return health_4_colour;
    }
}

float MapObject::alpha() const {
    return sprite_renderer ? sprite_renderer->colour.a / 255.0f : 1.0f;
}

const std::string& MapObject::name() const {
    static const std::string kNone;
    return node ? node->name : kNone;
}

void MapObject::IdSet(int _id) {
    if (_id == -1) {
        id = app->object_id();
    } else {
        id = _id;
        app->ObjectIdClaim(_id);
    }
}

int MapObject::health_total() const {
    return health + (k && k->health_bonus ? 1 : 0);
}

void MapObject::HealthSet(int _h) {
    health = _h;
    // At 4 the bonus is dropped, so the total stays 4 instead of becoming 5, for which there is
    // neither a pip nor a layout row.
    if (k && health == 4) k->health_bonus = false;
    DrawHealth(false, k && k->farming);
}

void MapObject::DrawHealth(bool, bool _hide) {
    const int n = health_total();
    const float x0 = k ? 0.0f : -0.5f;
    const float y = (k && battle && battle_attacker) ? x0 - 0.2f : x0;
    const Colour owner = player ? PaletteColour(player->colour_id) : Colour{};
    const float a = alpha() * 255.0f;
    // Battle swaps the two colours: outside it the pips take the default colour and the bonus pip
    // the owner's, in it the reverse.
    const Colour base = MyExtensions::Alpha(battle ? owner : Colour{}, a);
    const Colour other = MyExtensions::Alpha(battle ? Colour{} : owner, a);
    static const float kLayout[4][4] = {
        {0.5f, 0, 0, 0}, {0.375f, 0.625f, 0, 0}, {0.25f, 0.5f, 0.75f, 0}, {0.125f, 0.375f, 0.625f, 0.875f}};
    // A total of 3 picks row 2 and spreads the pips at 0.25, 0.5 and 0.75. Totals outside 1 to 4
    // are clamped to stay inside the table.
    const int row = n < 1 ? 0 : (n > 4 ? 3 : n - 1);
    int bonus_pip = -1;
    // With health 2 on a stronghold, pip 3 gets the other colour; it shows only if the knight's
    // bonus lifts the total to 3.
    if (k && coord.tile && coord.tile->unit == k && coord.tile->feature.kind() == Feature::kStronghold &&
        health >= 0 && health <= 3)
        bonus_pip = health + 1;
    for (int i = 1; i <= 4; ++i) {
        Node* pip = Pip(i);
        Colour col = (i == bonus_pip) ? other : base;
        PipColour(i) = col;
        if (!pip) continue;
        pip->active = !_hide && n >= i;
        pip->colour = col;
        pip->position = {x0 + kLayout[row][i - 1] - battle_offset.x, y, 0};
    }
}

void MapObject::BattleIndicator(bool _show, MapObject* _defender) {
    if (battle_indicator) {
        app->ctx.scene->Destroy(battle_indicator, 0);
        battle_indicator = battle_indicator_a = battle_indicator_b = nullptr;
        if (icon_flag) icon_flag->active = true;
        // With no defender given, the opponent comes from battle_other, so hide the marker before
        // clearing that field or the opponent's flag stays hidden.
        MapObject* other = _defender ? _defender : battle_other;
        if (other && other->icon_flag) other->icon_flag->active = true;
    }
    if (!_show || !_defender) return;
    const Prefab* p = app->ctx.scene->GetPrefab("battle-indicator");
    Vec3 at{_defender->coord.x + 0.5f, _defender->coord.y + 1.1f, -5.0f};
    battle_indicator = app->ctx.scene->Instantiate(*p, app->Container("Other"), at);
    battle_indicator_a = battle_indicator->FindDeep("FightInsideA");
    battle_indicator_b = battle_indicator->FindDeep("FightInsideB");
    if (icon_flag) icon_flag->active = false;
    if (_defender->icon_flag) _defender->icon_flag->active = false;
}

}  // namespace twd
