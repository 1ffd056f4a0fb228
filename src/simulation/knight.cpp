/*
 * Moves a knight from tile to tile and settles what happens on the way: merging, fighting,
 * farming, collecting, boarding and laying road. SetTarget starts a path search and Run is the
 * frame's step. Whenever the knight stands still with a path left, Run calls Move, which changes
 * the logical tile at once and sets move_vector for the following frames to walk to. The tile's
 * unit pointer and the knight lists of castles, player and match all refer back to the knight, so
 * Setup makes these links and Destroyed undoes them.
 */
#include "simulation/knight.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ai/knight_ai.h"
#include "ai/node.h"
#include "ai/pathfinder.h"
#include "platform/log.h"
#include "platform/random.h"
#include "simulation/castle.h"
#include "simulation/match.h"
#include "simulation/match_online.h"
#include "simulation/player.h"
#include "simulation/team.h"
#include "world/game_data.h"
#include "world/map.h"

namespace twd {

namespace {
// Removes at most one entry and keeps the order of the rest; an item that is not listed is no
// error.
template <typename T>
void EraseFirst(std::vector<T*>& _list, const T* _item) {
    auto it = std::find(_list.begin(), _list.end(), _item);
    if (it != _list.end()) _list.erase(it);
}

// False when either side is null, so something without an owner is nobody's enemy.
bool Enemy(const Player* _a, const Player* _b) {
    return _a && _b && _a->team != _b->team;
}
}  // namespace

Knight::Knight(Match& _app, Node* _node) : MapObject(_app, _node, nullptr, this) {
    // Made here and not in Setup, because the rest of the class reads pathfinder->path without a
    // null test.
    pathfinder = std::make_unique<Pathfinder>();
}

Knight::~Knight() {
    // Stops a search that may still be under way for this knight.
    if (pathfinder) pathfinder->Cancel();
}

// Gives the last part of the key that SpriteUpdate looks up. Down leaves the switch and shares the
// final return.
const char* DirectionName(Direction _direction) {
    switch (_direction) {
        case Direction::Up:
            return "up";
        case Direction::Right:
            return "right";
        case Direction::Left:
            return "left";
        case Direction::Down:
            break;
    }
    return "down";
}

bool Knight::path_empty() const {
    return pathfinder->path.empty();
}

bool Knight::OnScreen() const {
    return app->OnScreen(position());
}

void Knight::Play(const std::string& _sound) const {
    app->SoundPlay(_sound, position());
}

// The node must already stand at its starting place, as the tile is read from its position, and
// the player must not be null. The owning castle may be null: the knight then has no owners and
// counts against no castle's knight_max.
void Knight::Setup(Player* _player, Coord _move_target, Castle* _owner, bool _road, int _id) {
    IdSet(_id);
    const Vec3 p = node->position;
    coord = Coord(static_cast<int>(p.x), static_cast<int>(p.y), app->map.get());
    node->position = {static_cast<float>(coord.x), static_cast<float>(coord.y), -0.6f};
    graphic = node->Find("Graphic");
    mast = graphic ? graphic->Find("boat-mast") : nullptr;
    sail = mast ? mast->Find("sail") : nullptr;
    guard_indicator = node->Find("Guard Indicator");
    icon_flag = node->Find("Banner");
    player = _player;
    road_builder = _road;
    if (coord.tile && !coord.tile->land) direction = Direction::Left;
    // Until SetTarget accepts an order the target is the knight's own tile, so a refused order
    // still leaves a valid one for Export.
    move_target = coord;
    z = -0.6f;
    settle_wood_cost = app->gamedata().knight.settle_wood_cost;
    if (_owner) {
        owners.push_back(_owner);
        _owner->knights.push_back(this);
    }
    app->knights.push_back(this);
    player->knights.push_back(this);
    // Run does nothing for a knight without health, so a new one gets at least 1.
    if (health == 0) health = 1;
    // A unit already on the tile is not pushed out; the newcomer shares the tile without being its
    // unit.
    if (coord.tile && !coord.tile->unit) TileSet(coord.tile);
    if (!app->editor) {
        // Prep comes before SetTarget, which starts a search at once.
        pathfinder->Prep(app, this);
        if (!app->online) SetTarget(_move_target);
    }
    if (player->cpu()) {
        ai = std::make_unique<KnightAI>(this);
        ai->enabled = true;
        // A new cpu knight goes farming when its castle is below farms_max and FarmCheck finds a
        // tile.
        if (!app->map->tech_disabled && !owners.empty() &&
            owners.front()->farms < owners.front()->farms_max) {
            ai->farm_location = owners.front()->FarmCheck();
            if (ai->farm_location) ai->farming = true;
        }
    }
    const bool local_team = app->local_player && player->team == app->local_player->team;
    if (app->map->fog && player == app->local_player) app->ctx.draw->KnightFogUpdate(this, nullptr);
    // On a fogged map a knight of another team that starts on a fogged tile does not get its alpha
    // raised here.
    if (!app->map->fog || (coord.tile && !coord.tile->fog) || local_team) alpha_target = 1;
    sprites = app->SpriteLists(node);
    if (icon_flag) icon_flag->colour = MyExtensions::Alpha(PaletteColour(player->colour_id), 0);
    if (app->editor && sprite_renderer) sprite_renderer->colour.a = 255;
    SpriteUpdate();
}

// The result tells whether the order was accepted, not whether a route exists, as the search only
// begins here. Online the order is just passed on and counts as accepted.
bool Knight::SetTarget(Coord _target) {
    if (app->online) {
        app->online->KnightMove(id, _target);
        return true;
    }
    GameTile* t = app->map->TileGet(_target);
    if (!t || (!t->Targetable() && !t->Sailable(this, false))) {
        if (player == app->local_player) app->ctx.ui->IconFade(false, _target.WorldPos());
        return false;
    }
    // Comes after the refusal above, so an order to an impossible tile does not interrupt farming
    // or the present path.
    if (farming) FarmStop(true);
    move_target = t->coord;
    pathfinder->Start(coord, move_target, nullptr, coord.tile && !coord.tile->land, false);
    return true;
}

// Closes the gap to the online position: beyond 0.6 the knight jumps, below that move_online
// alters its pace. A gap of 0.35 gives 0.8 when the client is closer and 1.2 when it is not; at
// 0.1 or less the pace is normal.
void Knight::OnlineDifference(bool _client_closer) {
    const float d = position_difference;
    if (d > 0.6f) {
        if (!node) return;
        GameTile* before = coord.tile;
        node->position = move_vector;
        const Coord at(static_cast<int>(std::floor(move_vector.x)),
                       static_cast<int>(std::floor(move_vector.y)));
        // A jump bypasses Move, so the logical tile has to be brought along here, followed by fog
        // and visibility.
        if (GameTile* t = app->map ? app->map->TileGet(at) : nullptr) {
            coord = t->coord;
            coord.tile = t;
        }
        if (player == app->local_player) app->ctx.draw->KnightFogUpdate(this, before);
        app->ctx.draw->VisibilityCheck(this);
        position_difference = 0;
        return;
    }
    if (d > 0.4f)
        move_online = _client_closer ? 0.7f : 1.3f;
    else if (d > 0.3f)
        move_online = _client_closer ? 0.8f : 1.2f;
    else if (d > 0.1f)
        move_online = _client_closer ? 0.94f : 1.06f;
    else
        move_online = 1;
}

// Makes the knight the tile's unit and settles the stronghold bonus, given below 4 health and
// withdrawn on stepping off. The second case reads tile_last, so Move has to store the old tile
// there before calling.
void Knight::TileSet(GameTile* _tile) {
    if (!_tile) return;
    _tile->unit = this;
    if (_tile->land && _tile->feature.kind() == Feature::kStronghold) {
        if (health < 4) health_bonus = true;
    } else if (tile_last && tile_last->feature.kind() == Feature::kStronghold) {
        health_bonus = false;
        // The bonus may have been all that kept the knight alive, since Run counts it together
        // with health. Losing it then leaves 1 health instead of none.
        if (health <= 0) health = 1;
    }
    DrawHealth(false, farming);
}

// Pays the wood and raises embarking, which Move uses up at the step from land to water. Refusing
// while the flag is up keeps a second call from paying again.
bool Knight::Embark() {
    if (ai && ai->settling) return false;
    if (embarking) return false;
    const int price = app->gamedata().knight.embark_wood;
    if (player->resources.wood < price) return false;
    player->resources.wood -= price;
    embarking = true;
    return true;
}

// Marks the knight, starts its fade and asks for its removal after the delay. The links from
// tiles, castles and players stay until Destroyed, so other code tests `terminating` in the
// meantime, as Move does before merging.
void Knight::Terminate(float _delay) {
    terminating = true;
    alpha_target = 0;
    if (app->ctx.ui->focus() == this) app->ctx.ui->FocusClear();
    BattleIndicator(false, nullptr);
    app->ObjectDestroy(this, _delay);
}

// Takes the knight out of the lists and pointers that lead to it. It leaves the match's list
// early, so the loop over app->knights visits only the others.
void Knight::Destroyed() {
    for (Castle* o : owners) EraseFirst(o->knights, this);
    owners.clear();
    EraseFirst(app->knights, this);
    if (player) {
        EraseFirst(player->knights, this);
        EraseFirst(player->knights_idle, this);
        idle_listed = false;
    }
    // Another unit may have taken the tile, and its entry must stay.
    if (coord.tile && coord.tile->unit == this) coord.tile->unit = nullptr;
    if (app->map && app->map->fog && app->local_player && player && player->team == app->local_player->team)
        app->ctx.draw->KnightFogUpdate(this, nullptr);
    if (ai && ai->merge_partner && ai->merge_partner->ai && ai->merge_partner->ai->merge_partner == this)
        ai->merge_partner->ai->merge_partner = nullptr;
    // Nothing may keep pointing at a knight that is gone.
    for (Knight* o : app->knights) {
        if (o->battle_other == this) o->battle_other = nullptr;
        if (o->ai && o->ai->merge_partner == this) o->ai->merge_partner = nullptr;
        if (o->merge_path_target_ == this) o->merge_path_target_ = nullptr;
    }
    // A castle left in battle with no opponent is released by Castle::BattleCatch in its next
    // offline step.
    for (Castle* castle : app->castles)
        if (castle->battle_other == this) castle->battle_other = nullptr;
    if (app->sound_walk_holder == this) app->sound_walk_holder = nullptr;
    if (app->sound_sail_holder == this) app->sound_sail_holder = nullptr;
    if (app->ctx.ui->focus() == this) app->ctx.ui->FocusClear();
}

// Only asks: the land must be unclaimed and no village, and the wood must be there, but nothing is
// paid.
bool Knight::settle_check() const {
    const GameTile* t = coord.tile;
    return player->can_build && t && t->land && !t->claim_castle && t->feature.kind() != Feature::kVillage &&
           player->resources.wood >= settle_wood_cost;
}

// First come the effects of the present tile, then thinking and the battle clock, then walking,
// the choice of the next action, idling and animation. The tile is read again between these
// stages, because a stage may have changed it.
void Knight::Run() {
    if (app->paused || health + (health_bonus ? 1 : 0) <= 0) return;  // health_total(), in line
    if (ai && !ai->started) ai->Start();
    const float gs = app->GameSeconds();
    app->ctx.draw->VisibilityUpdate(this, true);
    GameTile* t = coord.tile;
    if (!t) return;
    // The village leaves the other players' lists before it joins this one, so two players never
    // hold it through this step. The search in the player's own list keeps the capture from
    // repeating every frame.
    if (t->feature.kind() == Feature::kVillage && !battle &&
        std::find(player->villages.begin(), player->villages.end(), t) == player->villages.end()) {
        for (auto& p : app->players) EraseFirst(p->villages, t);
        player->villages.push_back(t);
        t->village_progress = 0;
        if (!app->online) t->VillageSwitch(player);
    }
    if (farming) FarmProgress(gs);
    if (!treasure.empty()) TreasureHandOver();
    if (!app->online && app->gametime > 0.5f && ai && !app->editor) ai->Think();
    if (battle && battle_attacker) BattleClock(gs);
    t = coord.tile;
    if (moving) {
        float speed = app->gamedata().knight.move_speed;
        // One factor applies at most: battle comes first, then road, then grass. A base speed of 1
        // becomes 1.35 on a road even where the tile also has grass, and 0.6 on grass alone. On
        // water it stays 1.
        if (battle)
            speed *= 1.7f;
        else if (t->land) {
            if (t->road)
                speed *= 1.35f;
            else if (t->feature.kind() == Feature::kGrass || t->feature.kind() == Feature::kLongGrass)
                speed *= 0.6f;
        }
        float step = app->DeltaModify(speed);
        if (app->online) step *= move_online;
        // With move_online at 0.8 and a plain step of 0.05, the step is 0.04 and the gap shrinks
        // by 0.01. A factor below 1 was chosen for a client that is closer, so the side is read
        // back from it.
        if (app->online && move_online != 1) {
            // What this step gained on (or lost to) the plain walk closes the gap to the room.
            position_difference -= std::fabs(step - step / move_online);
            OnlineDifference(move_online < 1);
        }
        Vec3& pos = node->position;
        const float dx = move_vector.x - pos.x, dy = move_vector.y - pos.y, dz = move_vector.z - pos.z;
        const float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Landing exactly on the target avoids overshooting it, and the zero test keeps the
        // division below from dividing by zero.
        if (dist <= step || dist == 0.0f) {
            pos = move_vector;
        } else {
            pos.x += dx / dist * step;
            pos.y += dy / dist * step;
            pos.z += dz / dist * step;
        }
        const float rx = move_vector.x - pos.x, ry = move_vector.y - pos.y, rz = move_vector.z - pos.z;
        // The limit is a squared distance, so arrival means within 0.00001 units.
        if (rx * rx + ry * ry + rz * rz < 1e-10f) {
            // Collecting waits until the knight arrives, although coord changed when the step
            // began.
            if (t->land && t->collectable) TileCollect(t, this);
            moving = false;
            // One knight at a time holds each of these sounds; letting go allows the next to take
            // it.
            if (app->sound_walk_holder == this) app->sound_walk_holder = nullptr;
            if (app->sound_sail_holder == this) app->sound_sail_holder = nullptr;
        }
    }
    t = coord.tile;
    // An enemy on the knight's own tile is fought before the path goes on. Online, no battle is
    // started from here.
    if (!moving && !battle && !farming) {
        Castle* castle = t->castle;
        Knight* u = t->unit;
        if (!app->online && castle && Enemy(castle->player, player) && !castle->battle) {
            BattleStart(castle);
        } else if (!app->online && u && u != this && Enemy(u->player, player) && !u->battle) {
            BattleStart(u);
        } else if (player->team->grid && !pathfinder->path.empty()) {
            if (!terminating || app->online) Move();
        }
    }
    t = coord.tile;
    if (!moving && t->land) direction = Direction::Down;
    if (battle && !t->land) direction = Direction::Down;
    // Any of these counts as busy and restarts the idle time, so a knight on water is never listed
    // as idle.
    if (!t->land || moving || battle || farming || guarding || terminating || !pathfinder->path.empty()) {
        idle_timer = 0;
        if (idle_listed) player->KnightIdleSet(this, false);
    } else {
        idle_timer += gs;
        if (!idle_listed) player->KnightIdleSet(this, true);
        if (!app->online && idle_timer > 0.1f && t->feature.kind() == Feature::kFarm && t->claim_castle &&
            Enemy(t->claim_castle->player, player)) {
            FarmStart();
        } else if (player == app->local_player && idle_timer >= 5.0f) {
            if (const RallyPoint rally = app->ctx.ui->rally(); rally.set()) {
                // Restarting the timer gives the order five seconds before it can be repeated.
                idle_timer = 0;
                if (coord.x != rally.x || coord.y != rally.y) SetTarget(Coord(rally.x, rally.y));
            }
        }
    }
    ani_time += gs;
    if (ani_time > (moving ? ani_walk_delta : ani_idle_delta)) {
        if (moving && !battle && t->land && OnScreen() && !t->fog && !app->sound_walk_holder) {
            app->sound_walk_holder = this;
            Play("walk");
        }
        SpriteUpdate();
        ani_time = 0;
    }
    // The frame in which a knight boards skips the sail once.
    if (!coord.tile->land && !boarding_step_) SailUpdate();
    boarding_step_ = false;
    // Move raises path_redraw when its way is blocked. The new search waits until here, when Move
    // has finished with the old path.
    if (!app->online && path_redraw) {
        path_redraw = false;
        SetTarget(move_target);
    }
}

// Takes the next node of the path. It first checks whether the tile can be entered, then how water
// is crossed and who stands there, and only then commits: the knight belongs to the new tile
// before its node has moved. A branch that empties the path calls the step off.
void Knight::Move() {
    auto& path = pathfinder->path;
    if ((terminating && !app->online) || path.empty()) return;
    ai::Node* first = path.front();
    GameTile* T = first->tile;
    GameTile* here = coord.tile;
    const int team = player->team->id;
    if (ai) {
        ai->SearchesRearm();
        // When a cpu path ends on water, one unit of land is spent to turn that last tile into
        // land.
        if (path.size() == 1 && !T->land && player->resources.land > 0) {
            T->LandSet(true);
            player->resources.land -= 1;
        }
    }
    if (T->Walkable(team, false) || T->Targetable() || T->Sailable(this, false)) {
        // From land to water a knight needs embarking. Without it a cpu knight turns the tile into
        // land for one unit, or gives up when it has none; any other knight gives up at once.
        if (here->land && !T->land) {
            if (ai && !embarking) {
                if (player->resources.land <= 0) {
                    path.clear();
                    return;
                }
                T->LandSet(true);
                player->resources.land -= 1;
            } else if (!ai && !embarking) {
                path.clear();
                return;
            }
            // Asked again, because the branch above may have just made the tile land, and then
            // nobody boards.
            if (!T->land) {
                embarking = false;
                boarding_step_ = true;
            }
        }
        if (T->land && T->collectable && T->collectable->name == "Chest" && OnScreen()) {
            Play("chest");
            T->collectable->animator.SetTrigger("collect");
        }
        Knight* u = T->unit;
        if (u && u != this) {
            // f is the knight that the unit ahead is fighting, if there is one. An enemy busy with
            // one of this player's knights is not attacked; the knight may join f instead. Merging
            // needs a combined health of 4 or less: 1 and 3 merge, 2 and 3 do not.
            Knight* f = (u->battle_other && u->battle_other->k) ? u->battle_other->k : nullptr;
            if (u->player == player && health + u->health <= 4 && !u->terminating) {
                Merge(u);
            } else if (Enemy(u->player, player) && u->battle && f && f->player == player &&
                       f->health + health <= 4 && !f->terminating) {
                Merge(f);
            } else if (!Enemy(u->player, player) || u->battle || u->terminating) {
                // The way is blocked by a unit that is no enemy, is in battle or is going away.
                // The path is dropped for a fresh search, unless one is already running or asked
                // for.
                if (!path_redraw && !pathfinder->active) {
                    path_redraw = true;
                    path.clear();
                    moving = false;
                }
            } else {
                BattleStart(u);
            }
        } else if (T->castle && Enemy(T->castle->player, player) && !T->castle->battle) {
            BattleStart(T->castle);
        } else if (ai && T->feature.kind() == Feature::kFarm && T->claim_castle &&
                   Enemy(T->claim_castle->player, player) &&
                   (health == 1 || health < player->cpu_attack_hitpoints) && Random::Shared().Below(2) == 0) {
            // Reached on an even chance, so that weak cpu knights turn to some of the enemy farms
            // on their way and pass others by.
            FarmStart();
        }
        // The redraw above empties the path, and then the knight stays where it is.
        if (path.empty()) return;
        moving = true;
        steps += 1;
        move_vector = {first->x + battle_offset.x, first->y + battle_offset.y, z};
        if (!here->land && T->land && graphic) graphic->position.y = 0;
        if (here->unit == this) here->unit = nullptr;
        if (player == app->local_player) app->ctx.draw->KnightFogUpdate(this, T);
        // Compared before coord changes below. A step along x decides the facing first; larger y
        // is up.
        if (first->x != coord.x)
            direction = first->x < coord.x ? Direction::Left : Direction::Right;
        else
            direction = first->y < coord.y ? Direction::Down : Direction::Up;
        tile_last = here;
        coord = T->coord;
        coord.tile = T;
        // An occupied tile keeps its unit. Once the knight arrives, Run deals with an enemy found
        // there.
        if (!T->unit) TileSet(T);
        RoadBuild(T);
        app->ctx.draw->VisibilityCheck(this);
        path.erase(path.begin());
        // If the merge partner's path begins with the node just taken, the node is dropped there
        // too. The link serves for a single step.
        if (merge_path_target_) {
            auto& other = merge_path_target_->pathfinder->path;
            if (!other.empty() && other.front() == first) other.erase(other.begin());
            merge_path_target_ = nullptr;
        }
        if (!T->land && OnScreen() && !app->sound_sail_holder) {
            app->sound_sail_holder = this;
            Play("boat");
        }
        return;
    }
    // The tile is water that cannot be entered. A cpu knight turns it into land and keeps its
    // path, so a later frame can take the step; an embarking one waits.
    if (ai && !T->land) {
        if (embarking) return;
        if (player->resources.land > 0) {
            T->LandSet(true);
            player->resources.land -= 1;
            return;
        }
    }
    path.clear();
}

// Move calls this after counting the step, so steps is at least 1 for a knight that walked here.
// The first suitable tile uses up road_builder, whether or not its road gets finished.
void Knight::RoadBuild(GameTile* _t) {
    if (!_t->land || !road_builder || steps < 1 || (ai && ai->farming) || _t->road ||
        _t->feature.kind() == Feature::kFarm || _t->feature.kind() == Feature::kVillage ||
        (_t->unit && _t->unit->farming))
        return;
    road_builder = false;
    // A longer walk adds less: 2 or 3 steps give 1, 4 or 5 give 0.5, 6 or 7 give a third, and from
    // 8 on the quarter or less is raised to 0.34. Three shares of 0.34 complete a road.
    const int half = steps / 2;
    // A first step finishes the road outright; 1 keeps the stored progress finite.
    float step = half == 0 ? 1.0f : 1.0f / static_cast<float>(half);
    if (step < 0.33f) step = 0.34f;
    _t->road_progress += step;
    if (_t->road_progress >= 1.0f) {
        if (app->OnScreen(_t->coord.WorldPos())) app->SoundPlay("road", _t->coord.WorldPos());
        _t->RoadSet(true);
        // The road replaces the tile's feature; farms and villages were turned away above.
        _t->FeatureSet("", -1);
        app->ctx.draw->ItemHide(_t, true);
        app->ctx.draw->TileUpdateRoad(_t, true);
    }
}

// On land it alternates between two frames of the list for skin, movement and direction. On water
// the direction alone picks the boat frame: 0 up, 1 right, 2 left, 3 down.
void Knight::SpriteUpdate() {
    if (!graphic) return;
    if (coord.tile && coord.tile->land) {
        if (mast) mast->active = false;
        const std::vector<std::string>* list = nullptr;
        // The list found last time is reused until sprites, movement, direction or skin change,
        // which saves building the key. land_frames_ points into the sprites map, so that entry
        // has to stay in place.
        if (land_frames_ && land_frames_in_ == sprites && land_frames_moving_ == moving &&
            land_frames_direction_ == direction && land_frames_skin_ == skin) {
            list = land_frames_;
        } else {
            land_frames_ = nullptr;
            if (sprites) {
                auto it =
                    sprites->find(skin + "-" + (moving ? "walk" : "idle") + "-" + DirectionName(direction));
                if (it != sprites->end()) list = &it->second;
            }
            if (list && !list->empty()) {
                land_frames_ = list;
                land_frames_in_ = sprites;
                land_frames_skin_ = skin;
                land_frames_moving_ = moving;
                land_frames_direction_ = direction;
            }
        }
        if (!list || list->empty()) {
            Log::App(std::to_string(id) +
                     " WARNING: this should not happen, count: " + std::to_string(list ? list->size() : 0) +
                     " --  " + skin + "-" + (moving ? "walk" : "idle") + "-" + DirectionName(direction));
            return;
        }
        // The name on show tells which frame is next. Anything but the first frame, a boat sprite
        // included, leads back to the first, so a third entry would not be shown.
        if (graphic->sprite.name == (*list)[0] && list->size() > 1)
            graphic->sprite.name = (*list)[1];
        else
            graphic->sprite.name = (*list)[0];
        return;
    }
    if (mast) mast->active = true;
    int frame = 0;
    bool mirror = false;
    if (direction == Direction::Right)
        frame = 1;
    else if (direction == Direction::Left) {
        frame = 2;
        mirror = true;
    } else if (direction == Direction::Down)
        frame = 3;
    if (mast) mast->mirror_x = mirror;
    if (sprites) {
        auto it = sprites->find(skin_boat + "-" + skin_boat_colour);
        if (it != sprites->end() && static_cast<int>(it->second.size()) > frame)
            graphic->sprite.name = it->second[frame];
    }
    graphic->sprite_frame = frame;
}

void Knight::SailUpdate() {
    if (graphic) {
        float tide = app->ctx.draw->TideTime();
        // w is a triangle wave over each tide: 0 at p 0, 0.5 at 0.25, 1 at 0.5 and 0.5 again at
        // 0.75. The boat's target height thus swings between 0 and -0.07.
        float p = tide - std::floor(tide);
        float w = p < 0.5f ? 2.0f * p : 1.0f - 2.0f * std::fmod(p, 0.5f);
        float target = -0.07f * w;
        float& gy = graphic->position.y;
        // The height changes by at most about 0.001 a call, so a knight that has just boarded
        // sinks in gradually.
        if (std::fabs(target - gy) <= 0.001f)
            gy = target;
        else
            gy += target > gy ? 0.001f : -0.001f;
    }
    if (!mast || !mast->active || !sail) return;
    sail_ani_time += app->FrameTime();
    if (sail_ani_time < sail_ani_gap) return;
    sail_ani_time -= sail_ani_gap;
    const bool vertical = direction == Direction::Up || direction == Direction::Down;
    const std::vector<std::string>* list = nullptr;
    if (sprites) {
        auto it = sprites->find(vertical ? "sail-vertical" : "sail-horizontal");
        if (it != sprites->end()) list = &it->second;
    }
    const int last = list ? static_cast<int>(list->size()) - 1 : 0;
    // A turn only resets the sail's place. Otherwise moving unfurls it frame by frame up to the
    // last, and a battle or an empty path takes it back to 0.
    if (direction != sail_direction) {
        sail_direction = direction;
        sail->position = {0, vertical ? 0.0f : 0.02f, direction == Direction::Up ? 0.1f : -0.1f};
    } else if (moving) {
        sail_ani_frame = std::min(sail_ani_frame + 1, std::max(0, last));
    } else if (battle || pathfinder->path.empty()) {
        sail_ani_frame = std::max(sail_ani_frame - 1, 0);
    }
    // The vertical and horizontal lists may differ in length, so a frame kept through a turn is
    // cut to the new list.
    sail_ani_frame = std::min(sail_ani_frame, std::max(0, last));
    if (list && !list->empty()) sail->sprite.name = (*list)[static_cast<size_t>(sail_ani_frame)];
    sail->sprite_frame = sail_ani_frame;
}

// Owners are written as castle ids. The path and the position between two tiles are left out; only
// the logical tile and the target are written.
KnightExport Knight::Export() const {
    KnightExport e;
    e.id = id;
    e.x = coord.x;
    e.y = coord.y;
    e.target_x = move_target.x;
    e.target_y = move_target.y;
    e.health = health;
    e.player_id = player ? player->id : 0;
    for (const Castle* o : owners) e.castles.push_back(o->id);
    e.stat_wins = stat_wins;
    e.road = road_builder;
    e.health_bonus = health_bonus;
    return e;
}

}  // namespace twd
