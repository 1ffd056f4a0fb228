/*
 * Carries out what a knight does on its tile: fighting, farming, guarding, settling, merging and
 * picking things up. A fight is a loop in which BattleStart links both sides, BattleClock counts
 * the blows, and BattleDecide takes one health from the loser, then starts another round or has
 * BattleStop unlink the pair. Farming likewise runs from FarmStart through FarmProgress to
 * FarmStop. Loot from a chest waits in the treasure list until TreasureHandOver pays it out piece
 * by piece. When the match is online, the code here mostly limits itself to display and links, and
 * leaves health, resources and outcomes alone.
 */
#include <algorithm>
#include <cmath>

#include "ai/knight_ai.h"
#include "ai/pathfinder.h"
#include "platform/random.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/match.h"
#include "simulation/match_online.h"
#include "simulation/player.h"
#include "simulation/team.h"
#include "world/game_data.h"
#include "world/map.h"

namespace twd {

namespace {
// Removes one entry at most. A castle can list the same knight several times after a merge, once
// for each owner entry, so erasing every match would drop too many.
template <typename T>
void EraseFirst(std::vector<T*>& _list, const T* _item) {
    auto it = std::find(_list.begin(), _list.end(), _item);
    if (it != _list.end()) _list.erase(it);
}
}  // namespace

// Serves both for the first clash and for each later round, since BattleDecide calls it again
// while the loser still has health. It therefore has to reset the blow counter and tolerate a pair
// that is already linked.
void Knight::BattleStart(MapObject* _other) {
    if (terminating || !_other) return;
    if (!app->online) {
        // Farming is cancelled before the battle flags go up; FarmStop may give the defender its
        // wood back.
        if (_other->k && _other->k->farming) _other->k->FarmStop(true);
    }
    // The upgrade display is hidden during the fight; BattleStop shows it again if the castle
    // holds out.
    if (_other->c && _other->c->upgrading && _other->progress) _other->progress->active = false;
    const float now = app->Now();
    // Warns the local player of an attack out of view, at most once in 15 seconds across all
    // battles, because the time is kept on the match.
    if (_other->player && _other->player == app->local_player && now - app->battle_alert > 15.0f &&
        !app->OnScreen(_other->coord.WorldPos())) {
        app->SoundPlay("battle_alert", _other->coord.WorldPos());
        app->battle_alert = now;
        app->battle_alert_position = _other->coord.WorldPos();
    }
    battle = true;
    battle_attacker = true;
    battle_other = _other;
    _other->battle = true;
    _other->battle_attacker = false;
    _other->battle_other = this;
    if (visible_full()) BattleIndicator(true, _other);
    if (_other->k) app->ctx.draw->VisibilityCheck(_other);
    battle_ani_time = 0;
    battle_ani_next = 0;
    battle_ani_count = -1;
    // Two knights step a quarter tile apart. With both at x = 5 the attacker goes to 5.25 and the
    // defender to 4.75. A castle stays put, so no offset is set against one.
    if (Knight* o = _other->k) {
        const float side = coord.x < o->coord.x ? -0.25f : 0.25f;
        battle_offset = {side, 0, 0};
        o->battle_offset = {-side, 0, 0};
        move_vector = {coord.x + battle_offset.x, static_cast<float>(coord.y), z};
        o->move_vector = {o->coord.x + o->battle_offset.x, static_cast<float>(o->coord.y), o->z};
        moving = true;
        o->moving = true;
    }
    DrawHealth(false, farming);
    _other->DrawHealth(false, _other->k && _other->k->farming);
}

// Advances the blow animation. The counter starts at -1, which only paints the indicator, and then
// alternates 0.24 for even blows with 0.176 for odd ones. Blows 0 to 15 bring it to 16, and
// offline the next call decides the round, after roughly 3.15 of accumulated time.
void Knight::BattleClock(float _gs) {
    battle_ani_time += _gs;
    if (!app->online && battle_ani_count > 15) {
        BattleDecide();
        return;
    }
    if (battle_ani_time < battle_ani_next) return;
    if (!battle_other) return;
    // The battle may have begun out of sight, so the indicator is made here once the knight is
    // fully visible.
    if (visible_full() && !battle_indicator) BattleIndicator(true, battle_other);
    const Colour mine = PaletteColour(player->colour_id);
    const Colour theirs = battle_other->player ? PaletteColour(battle_other->player->colour_id) : Colour{};
    auto paint = [&](Colour _a, Colour _b) {
        if (battle_indicator_a) battle_indicator_a->colour = _a;
        if (battle_indicator_b) battle_indicator_b->colour = _b;
    };
    if (battle_ani_count == -1) {
        if (battle_indicator) paint(mine, theirs);
    } else if (battle_ani_count % 2 != 0) {
        paint(theirs, mine);
        if (battle_indicator) battle_indicator->scale.x = 1;
        if (OnScreen()) Play("battle_b");
        battle_ani_next += 0.176f;
    } else {
        paint(mine, theirs);
        if (battle_indicator) battle_indicator->scale.x = -1;
        if (OnScreen()) Play("battle_a");
        battle_ani_next += 0.24f;
    }
    battle_ani_count += 1;
}

// Settles one round offline. The attacker wins when the roll reaches the defender's share of the
// combined strength: with a = 3 and d = 1 the threshold is 0.25, so a roll of 0.25 or more wins.
void Knight::BattleDecide() {
    MapObject* other = battle_other;
    if (!other) {
        BattleStop();
        return;
    }
    float v = Random::Shared().Value();
    // A tutorial can fix the roll. The override is phrased from the local player's side, so it is
    // inverted when someone else attacks: 1 becomes 0, and anything else becomes 1.
    if (app->tutorial_no() > 0 && app->tutorial_override > -1) {
        if (player == app->local_player)
            v = app->tutorial_override;
        else
            v = app->tutorial_override != 1 ? 1.0f : 0.0f;
    }
    const float a = static_cast<float>(health_total()) * player->modifier_battle();
    const float d = static_cast<float>(other->health_total()) * other->player->modifier_battle();
    // Two sides without strength would divide by zero, so the attacker is given the win.
    const bool attacker_wins = a + d <= 0 ? true : v >= d / (a + d);
    MapObject* loser = attacker_wins ? other : static_cast<MapObject*>(this);
    loser->HealthSet(loser->health - 1);
    if (loser->k && loser->health == -1 && loser->k->health_bonus) loser->k->health_bonus = false;
    if (attacker_wins && other->k) player->stat_knights_defeated += 1;
    if (!attacker_wins) other->player->stat_knights_defeated += 1;
    if (app->tutorial_no() == 2 && loser->player == app->local_player) app->tutorial_losses += 1;
    if (loser->health_total() < 1) {
        BattleStop();
        return;
    }
    // A knight reduced in battle gives up one owner castle while more than 1 health remains. An
    // attacker thrown back by a castle keeps its owners.
    if (loser->k && loser->health > 1 && (loser != this || other->k)) loser->k->OwnerFirstDrop();
    if (loser->battle_damage) loser->battle_damage->animator.SetTrigger("damage");
    // Both are still standing, so the next round begins with a fresh counter.
    BattleStart(other);
}

// Ends the fight and reads the outcome from this knight's own health, so the loss must be applied
// before the call. Without an opponent it just clears this knight's state.
void Knight::BattleStop() {
    MapObject* other = battle_other;
    BattleIndicator(false, other);
    battle = false;
    battle_attacker = false;
    if (other) {
        other->battle = false;
        other->battle_other = nullptr;
        if (health_total() >= 1) {
            if (Knight* o = other->k) {
                battle_offset = {};
                // The winner walks back from its battle offset to the middle of its tile.
                move_vector = {static_cast<float>(coord.x), static_cast<float>(coord.y), z};
                moving = true;
                if (!app->online) o->Terminate(0);
            } else if (Castle* castle = other->c) {
                castle->SwitchOwner(player);
            }
            TileSet(coord.tile);
        } else {
            if (Knight* o = other->k) {
                o->battle_offset = {};
                o->move_vector = {static_cast<float>(o->coord.x), static_cast<float>(o->coord.y), o->z};
                o->TileSet(o->coord.tile);
                o->moving = true;
            } else if (Castle* castle = other->c) {
                if (castle->upgrading && castle->progress) castle->progress->active = true;
            }
            other->DrawHealth(false, other->k && other->k->farming);
            if (!app->online) Terminate(0);
        }
    }
    battle_other = nullptr;
    if (!app->online && !app->editor) app->CheckState();
}

// Offline, the tile must be farmable and the wood available, though land claimed by another team's
// castle can be worked without having the price. Online these checks are skipped.
bool Knight::FarmStart() {
    GameTile* t = coord.tile;
    if (!t) return false;
    const int price = app->gamedata().farm.cost_wood;
    if (!app->online) {
        if (farming || !t->farmable()) return false;
        const bool raid = t->claim_castle && t->claim_castle->player->team != player->team;
        if (player->resources.wood < price && !raid) return false;
    }
    farming = true;
    // Wood is taken only for a tile with no feature on it yet.
    if (!app->online && t->feature.empty()) player->resources.wood -= price;
    DrawHealth(false, true);
    if (!progress) {
        const Prefab* p = app->ctx.scene->GetPrefab("progress");
        progress = app->ctx.scene->Instantiate(*p, node, {0.5f, 0, -1.0f});
        progress_bar = progress->FindDeep("progress-bar");
        if (progress_bar) progress_bar->scale.x = 0;
    }
    if (OnScreen()) Play("farm_start");
    return true;
}

// Serves both completion and cancellation. The old farming flag is saved before it is cleared,
// because the refund below depends on it.
void Knight::FarmStop(bool _cancelled) {
    const bool was_farming = farming;
    farming = false;
    farm_progress = 0;
    DrawHealth(false, false);
    if (!app->online && ai) ai->farming = false;
    GameTile* t = coord.tile;
    // Only a farm that was actually started can be refunded.
    if (!app->online && _cancelled && was_farming && t && t->claim_castle &&
        t->claim_castle->player == player && t->feature.kind() != Feature::kFarm)
        player->resources.wood += app->gamedata().farm.cost_wood;
    if (progress) {
        app->ctx.scene->Destroy(progress, 0);
        progress = progress_bar = nullptr;
    }
    if (!_cancelled && OnScreen()) Play("farm_complete");
}

// Losing the claim on the tile cancels the work, and with no claiming castle there is no refund.
void Knight::FarmProgress(float _gs) {
    GameTile* t = coord.tile;
    if (!t->claim_castle) {
        FarmStop(true);
        return;
    }
    const float time = app->gamedata().farm.time;
    if (farm_progress < time) {
        farm_progress += _gs;
        if (progress_bar)
            progress_bar->scale.x = std::nearbyint(time > 0 ? farm_progress / time * 22.0f : 22.0f);
    }
    if (!app->online && farm_progress >= time) {
        Castle* castle = t->claim_castle;
        // A castle at its farm limit turns the finished work into a cancellation, which can refund
        // the wood. A tile that already holds a farm is still switched, as that needs no free
        // place.
        const bool cancelled = castle->farms >= castle->farms_max;
        FarmStop(cancelled);
        if (castle->farms < castle->farms_max || t->feature.kind() == Feature::kFarm) t->FarmSwitch();
    }
}

// Pays out the oldest item, at most one every 0.3 seconds. The list must not be empty when this is
// called.
void Knight::TreasureHandOver() {
    const float now = app->Now();
    if (now - treasure_time < 0.3f) return;
    const std::string item = treasure.front();
    const bool wood = item == "loose-wood";
    const Prefab* p = app->ctx.scene->GetPrefab(wood ? "treasure-wood" : "treasure-stone");
    Node* pop = app->ctx.scene->Instantiate(*p, node, {0, 0.55f, -1.0f});
    pop->name = wood ? "treasure-wood" : "treasure-stone";
    if (!app->online) {
        if (wood)
            player->resources.wood += 1;
        else if (item == "loose-stone")
            player->resources.stone += 1;
    }
    pop->animator.SetTrigger("collect");
    if (OnScreen()) Play(wood ? "wood" : "stone");
    app->ctx.scene->Destroy(pop, 1.0f);
    treasure_time = now;
    treasure.erase(treasure.begin());
}

// Taking up guard drops the remaining path, so the knight does not walk on, and releases the focus
// if it was on this knight.
void Knight::GuardSet(bool _guarding) {
    guarding = _guarding;
    if (_guarding) pathfinder->path.clear();
    if (guard_indicator) guard_indicator->active = _guarding;
    if (app->ctx.ui->focus() == this) {
        if (_guarding)
            app->ctx.ui->FocusClear();
        else
            app->ctx.ui->FocusRefresh();
    }
}

// Cuts the link on both sides, so the castle's list and the knight's owners stay in step.
void Knight::OwnerFirstDrop() {
    if (owners.empty()) return;
    Castle* first = owners.front();
    EraseFirst(first->knights, this);
    owners.erase(owners.begin());
}

// Founds a castle at the cost of wood and one health. True means the request was accepted; online
// it has merely been passed on.
bool Knight::Settle() {
    if (!settle_check() || battle || terminating) return false;
    GameTile* t = coord.tile;
    if (t->collectable) {
        TileCollect(t, this);
        // A chest may have built a castle here already; never stack a second one on it.
        if (!app->online && (t->castle || !settle_check())) return false;
    }
    if (app->online) {
        app->online->KnightSettle(this);
        return true;
    }
    player->stat_castles_built += 1;
    player->resources.wood -= settle_wood_cost;
    Castle* castle = app->CastleCreate(coord.WorldPos());
    castle->Setup(player, coord, 0, 0, false, -1);
    castle->knight_progress = 25;
    // A knight with its last health is used up, so the focus moves to the castle before it goes.
    if (health == 1) {
        if (app->ctx.ui->focus() == this) app->ctx.ui->FocusSet(castle);
        Terminate(0);
    } else {
        HealthSet(health - 1);
    }
    // Health is read after the deduction: going from 3 to 2 drops an owner, going from 2 to 1 does
    // not.
    if (health != 1) OwnerFirstDrop();
    return true;
}

// Folds this knight into the target, which takes over its owner castles and, offline, its health:
// 2 joining 3 makes 5.
void Knight::Merge(Knight* _target) {
    if (!_target) return;
    if (coord.tile && !coord.tile->fog && OnScreen()) app->SoundPlay("merge", position(), app->speed);
    for (Castle* o : owners) {
        _target->owners.push_back(o);
        o->knights.push_back(_target);
    }
    if (app->online) return;
    if (!ai) {
        // The path is passed on only if the target has none of its own and is not farming, so its
        // current orders survive.
        if (!pathfinder->path.empty() && _target->pathfinder->path.empty() && !_target->farming) {
            _target->pathfinder->path = pathfinder->path;
            merge_path_target_ = _target;
        }
    }
    _target->HealthSet(_target->health + health);
    // The partner's pointer is cleared only if it still points here, so it keeps no link to a
    // knight about to vanish.
    if (ai && ai->merge_partner && ai->merge_partner->ai && ai->merge_partner->ai->merge_partner == this)
        ai->merge_partner->ai->merge_partner = nullptr;
    Terminate(0.75f);
}

// The pickup leaves the match list and the tile first, so it cannot be collected again while its
// node lingers for the delayed destruction.
void TileCollect(GameTile* _tile, Knight* _k) {
    if (!_tile || !_k || !_tile->collectable) return;
    Match& m = *_k->app;
    Node* p = _tile->collectable;
    m.collectables.erase(std::remove(m.collectables.begin(), m.collectables.end(), p), m.collectables.end());
    _tile->collectable = nullptr;
    const bool on_screen = m.OnScreen(_tile->coord.WorldPos());
    if (p->name == "Chest") {
        if (!m.online) {
            // Resources are always possible; the others depend on the tile and the knight. On
            // unclaimed land with health 2, all three are in the draw.
            std::vector<std::string> options{"resources"};
            if (!_tile->claim_castle) options.push_back("settle");
            if (_k->health <= 3) options.push_back("knight");
            Random& rng = Random::Shared();
            const std::string& pick =
                options[static_cast<size_t>(rng.Below(static_cast<int>(options.size())))];
            if (pick == "resources") {
                int added = 0;
                while (true) {
                    // The limit is rolled anew before each item. With 3 items added a roll of 3
                    // ends the loop; with 4, a roll of 3 or 4 does.
                    const int n = rng.Range(3, 6);
                    if (added >= n) break;
                    _k->treasure.push_back(rng.Below(4) == 0 ? "loose-wood" : "loose-stone");
                    ++added;
                }
            } else if (pick == "knight") {
                _k->health += 1;
                _k->DrawHealth(false, _k->farming);
                if (on_screen) m.SoundPlay("merge", _tile->coord.WorldPos());
            } else {
                Castle* c = m.CastleCreate(_tile->coord.WorldPos());
                c->Setup(_k->player, _tile->coord, 0, 1, false, -1);
                MapObject* f = m.ctx.ui->focus();
                if (f && f->k && f->coord.tile == _tile) m.ctx.ui->FocusRefresh();
            }
        }
        m.ctx.scene->Destroy(p, 3.0f);
        return;
    }
    if (!m.online) {
        if (p->name == "wood")
            _k->player->resources.wood += 1;
        else if (p->name == "stone")
            _k->player->resources.stone += 1;
    }
    if (on_screen) m.SoundPlay(p->name, _tile->coord.WorldPos());
    p->animator.SetTrigger("collect");
    m.ctx.scene->Destroy(p, 1.0f);
}

}  // namespace twd
