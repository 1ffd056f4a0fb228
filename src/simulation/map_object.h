#pragma once
#include "platform/colour.h"
#include "platform/scene.h"
#include "world/coord.h"

namespace twd {

class Castle;
class Knight;
class Match;
class Player;

// What castles and knights share: identity, place, owner, health and battle state, and
// the pips and markers drawn over them.
class MapObject {
public:
    Match* app = nullptr;
    int id = 0;
    Castle* c = nullptr;
    Knight* k = nullptr;
    Player* player = nullptr;
    Coord coord;
    float z = 0;
    int health = 1;
    bool battle = false;
    bool battle_attacker = false;
    MapObject* battle_other = nullptr;
    Vec3 battle_offset;
    bool moving = false;

    // The display object this is attached to.
    Node* node = nullptr;
    Node* sprite_renderer = nullptr;
    Node* battle_damage = nullptr;
    Node* battle_indicator = nullptr;
    Node* battle_indicator_a = nullptr;
    Node* battle_indicator_b = nullptr;
    Node* health_1 = nullptr;
    Node* health_2 = nullptr;
    Node* health_3 = nullptr;
    Node* health_4 = nullptr;
    Colour health_1_colour, health_2_colour, health_3_colour, health_4_colour;
    Node* icon_flag = nullptr;
    Node* progress = nullptr;
    Node* progress_bar = nullptr;
    float alpha_origin = 0, alpha_target = 1, alpha_start = 0, alpha_progress = 0;
    float alpha_in_duration = 0.2f, alpha_out_duration = 0.3f;

    // Real seconds until the object leaves the match; negative while it stays. Set through
    // Match::ObjectDestroy (the sweep looks only when that has been asked).
    float destroy_in = -1;

    MapObject(Match& _app, Node* _node, Castle* _c, Knight* _k);
    virtual ~MapObject() = default;
    MapObject(const MapObject&) = delete;
    MapObject& operator=(const MapObject&) = delete;

    int health_total() const;
    void HealthSet(int _h);
    void DrawHealth(bool _colour, bool _hide);
    void BattleIndicator(bool _show, MapObject* _defender);

    Node* Pip(int _i) const;
    Colour& PipColour(int _i);
    // The main sprite's opacity, 0 … 1.
    float alpha() const;
    bool visible_full() const { return alpha() >= 1.0f; }
    Vec3 position() const { return node ? node->position : Vec3{}; }
    const std::string& name() const;
    // Takes an id: -1 draws the next free one, an explicit one keeps later ids clear of it.
    void IdSet(int _id);

protected:
    void PipsFind();
};

}  // namespace twd
