/*
 * Runs a castle through a match: it claims land around itself, then each frame heals, earns land
 * points, trains knights, harvests its resource tiles and carries an upgrade forward. Setup has to
 * come before the frame step, as it supplies the owner, the tile and the level's rates. Harvesting
 * works on slots_, which runs parallel to resource_tiles, and on a block of progress lanes, so
 * tiles are added and removed through ResourceAttach and ResourceRemove. When the map's change
 * count moves, the step copies land and feature kind from the tiles again before using them.
 */
#include "simulation/castle.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "ai/knight_ai.h"
#include "platform/log.h"
#include "platform/random.h"
#include "simulation/knight.h"
#include "simulation/match.h"
#include "simulation/player.h"
#include "simulation/team.h"
#include "world/game_data.h"
#include "world/map.h"

namespace twd {

namespace {
std::string Lower(std::string _s) {
    // The cast to unsigned char keeps tolower within its allowed input; a negative char would be
    // undefined behaviour.
    for (char& ch : _s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return _s;
}
}  // namespace

// The base receives this object as the castle and null as the knight; Knight's constructor fills
// the same two arguments the other way round.
Castle::Castle(Match& _app, Node* _node) : MapObject(_app, _node, this, nullptr) {
    if (node) flag_spr = node->Find("Flag");
    icon_flag = flag_spr;
}

// Puts the castle on the map for its owner. The owner is set before SetLevel, which reads the
// owner's loadout, and before the claims, which ask whether the owner is a cpu. With no tile at
// the coordinate the castle is still listed and has its level, but gets no spawns and no claims.
void Castle::Setup(Player* _player, Coord _coord, int _level, int _health, bool _loading, int _id) {
    if (!_player) {
        Log::App("Player was null in Castle.Setup()");
        return;
    }
    IdSet(_id);
    coord = Coord(_coord.x, _coord.y, app->map.get());
    node->position = {_coord.x + 0.5f, _coord.y + 0.5f, -0.6f};
    z = -0.6f;
    player = _player;
    if (flag_spr) flag_spr->colour = PaletteColour(player->colour_id);
    SetLevel(_level, _loading);
    GameTile* tile = coord.tile;
    if (tile && !tile->feature.empty()) {
        tile->FeatureSet("", -1);
        app->ctx.draw->ItemHide(tile, true);
    }
    app->castles.push_back(this);
    player->CastleAdd(this);
    if (tile) {
        tile->CastleSet(this);
        tile->RoadSet(true);
        app->ctx.draw->TileUpdateRoad(tile, false);
    }
    // Zero or less leaves the health as it stands.
    if (_health > 0) HealthSet(_health);
    DrawHealth(false, false);
    if (!tile) return;
    // Train tries the spawns in this order, so knights leave by the bottom tile as long as it is
    // walkable.
    for (GameTile* s : {tile->bottom_mid, tile->left, tile->right, tile->top_mid})
        if (s) spawns.push_back(s);
    // Claim takes a tile two steps out in a straight line only when the one between is already
    // this castle's, so the order of claim_region decides what this single pass can reach.
    for (GameTile* t : tile->claim_region())
        if (t) Claim(t);
    if (app->local_player && player->team == app->local_player->team) app->ctx.draw->CastleFogUpdate(this);
    if (app->ctx.draw->territory_shown()) app->ctx.draw->TerritoryRedraw();
}

// Returns false for a null tile, one that a castle already claims, one on the map's outermost
// ring, or one that is cut off. On a map 20 wide, x may run from 1 to 18.
bool Castle::Claim(GameTile* _tile) {
    if (!_tile || _tile->claim_castle) return false;
    const Map& m = *app->map;
    const int x = _tile->coord.x, y = _tile->coord.y;
    if (x < 1 || y < 1 || x >= m.width - 1 || y >= m.height - 1) return false;
    const int dx = x - coord.x, dy = y - coord.y;
    // With the castle at (5, 5) and the tile at (7, 5), dx is 2 and the tile between is (6, 5),
    // which this castle must already hold. Tiles off the straight line, such as dx 2 with dy 1,
    // are not held to this.
    if ((std::abs(dx) == 2 && dy == 0) || (dx == 0 && std::abs(dy) == 2)) {
        GameTile* mid = m.TileGet(coord.x + dx / 2, coord.y + dy / 2);
        if (!mid || mid->claim_castle != this) return false;
    }
    _tile->claim_castle = this;
    claim_tiles.push_back(_tile);
    if (_tile->feature.kind() == Feature::kWood || _tile->feature.kind() == Feature::kStone ||
        _tile->feature.kind() == Feature::kFarm)
        ResourceAttach(_tile);
    if (player->cpu() && !_tile->land && !_tile->deep && _tile->feature.kind() != Feature::kRock)
        player->claim_sea.push_back(_tile);
    // Settling needs an unclaimed tile (see Knight::settle_check), so this one leaves the settle
    // targets, and those in the region around it are scored again.
    app->map->SettleTargetErase(_tile->coord);
    if (!app->map->settle_targets.empty()) {
        for (GameTile* t : _tile->claim_region()) {
            if (!t) continue;
            auto it = app->map->settle_targets.find(t->coord.text());
            if (it != app->map->settle_targets.end() && it->second) it->second->ScoreCheck();
        }
    }
    return true;
}

// The tile and its slot are pushed at the same index, which all code pairing resource_tiles[i]
// with slots_[i] relies on. LanesPlace then gives the progress its lane and repoints the slots.
void Castle::ResourceAttach(GameTile* _tile) {
    resource_tiles.push_back(_tile);
    // Staggered starts, so a castle's resource tiles do not all yield on the same frame.
    if (_tile->resource_progress == -0.1f)
        _tile->resource_progress = 2.0f * static_cast<float>(resource_tiles.size());
    slots_.push_back({_tile->resource_progress.get(), _tile->feature.kind(), _tile->land});
    LanesPlace();
}

// Entries are matched by tile in one list and by progress address in the other, so both lose the
// same ones and stay parallel; a tile listed twice loses both entries. The slots have to go before
// the progress moves home, while its address is still the one they hold.
void Castle::ResourceRemove(GameTile* _tile) {
    resource_tiles.erase(std::remove(resource_tiles.begin(), resource_tiles.end(), _tile),
                         resource_tiles.end());
    slots_.erase(
        std::remove_if(slots_.begin(), slots_.end(),
                       [&](const ResourceSlot& _s) { return _s.progress == _tile->resource_progress.get(); }),
        slots_.end());
    // The tile leaves its lane before LanesPlace hands the lanes out again; otherwise it would
    // share a float with whichever tile gets that lane next.
    _tile->resource_progress.MoveTo(_tile->progress_home());
    LanesPlace();
}

// Refreshes the copies and notes the map count they belong to. The lane masks are built from these
// copies, so LanesMark has to follow. The progress pointers are LanesPlace's business and stay as
// they are.
void Castle::SlotsRead() {
    for (size_t i = 0; i < slots_.size(); ++i) {
        slots_[i].kind = resource_tiles[i]->feature.kind();
        slots_[i].land = resource_tiles[i]->land;
    }
    slots_seen_ = app->map->tile_changes;
    LanesMark();
}

// Works in three passes: gather up to kLanes distinct tiles with their values, write the values
// and bind the tiles, then repoint the slots. With 17 distinct tiles the last gets no lane,
// lanes_ok_ turns false and the step takes the slots one by one.
void Castle::LanesPlace() {
    // Step reads this block through 16-byte vectors, so it has to be aligned to 16 bytes.
    if (!lanes_) lanes_ = app->map->ProgressBlock();
    // The values first: a tile's new lane may still hold another tile's value.
    float value[kLanes];
    GameTile* tile[kLanes];
    size_t n = 0;
    lanes_ok_ = true;
    for (size_t i = 0; i < resource_tiles.size(); ++i) {
        GameTile* t = resource_tiles[i];
        if (std::find(resource_tiles.begin(), resource_tiles.begin() + static_cast<long>(i), t) !=
            resource_tiles.begin() + static_cast<long>(i)) {
            lanes_ok_ = false;  // listed twice: its one lane serves both slots
            continue;
        }
        if (n == kLanes) {
            lanes_ok_ = false;
            // No lane left: the tile keeps its progress at home.
            const float* p = t->resource_progress.get();
            // The tile may still hold one of these lanes from an earlier placing, and that lane is
            // about to receive another tile's value.
            if (p >= lanes_ && p < lanes_ + kLanes) t->resource_progress.MoveTo(t->progress_home());
            continue;
        }
        value[n] = t->resource_progress;
        tile[n++] = t;
    }
    for (size_t j = 0; j < n; ++j) {
        lanes_[j] = value[j];
        tile[j]->resource_progress.Bind(&lanes_[j]);
    }
    // Binding may have changed any of the addresses, so each slot takes its tile's current one.
    // Two slots of the same tile end up on the same float.
    for (size_t i = 0; i < slots_.size(); ++i)
        slots_[i].progress = resource_tiles[i]->resource_progress.get();
    LanesMark();
}

// A mask of -1 has every bit set. Lanes beyond the last slot get zero, and so do all lanes while
// lanes_ok_ is false, so a group of four that is only partly used leaves its spare lanes
// unchanged.
void Castle::LanesMark() {
    for (size_t j = 0; j < kLanes; ++j) {
        const bool slot = lanes_ok_ && j < slots_.size();
        land_lanes_[j] = slot && slots_[j].land ? -1 : 0;
        farm_lanes_[j] = slot && slots_[j].kind == Feature::kFarm ? -1 : 0;
    }
}

// Picks the art for a level and copies the level's rates and limits into the castle. In a table of
// five levels, a request for 7 is logged and becomes 4. An empty table leaves the castle
// unchanged.
void Castle::SetLevel(int _level, bool _loading) {
    const auto& table = app->gamedata().castle;
    if (table.empty()) return;
    if (_level < 0 || _level >= static_cast<int>(table.size())) {
        Log::App("Castle level out of range: " + std::to_string(_level));
        _level = std::clamp(_level, 0, static_cast<int>(table.size()) - 1);
    }
    level = _level;
    const CastleData& d = table[static_cast<size_t>(level)];
    const std::string slot = Lower(d.name);
    std::string s;
    // Online, the castle's own style names the art. Otherwise the owner's loadout for this level
    // does, and off the menu map a saved preference of player 0 for this slot wins over the
    // loadout. Where nothing is set, "classic" is used.
    if (app->online) {
        s = style.empty() ? "classic" : style;
    } else {
        s = player && static_cast<int>(player->loadout.castles.size()) > level
                ? player->loadout.castles[static_cast<size_t>(level)]
                : "classic";
        if (!app->menu_map() && player && player->id == 0) {
            std::string pref = app->ctx.shell->LoadoutGet(slot);
            if (!pref.empty()) s = pref;
        }
    }
    // The key joins the style and the lower-case level name: style "classic" and a level named
    // "Castle" give "classic-castle", which is also the fallback when the key has no sprite.
    std::string art = s + "-" + slot;
    if (!app->ctx.shell->LoadoutSpriteExists("castle", art)) {
        Log::App("Asset name: " + art + ", slot-type: castle, not found.");
        art = "classic-castle";
    }
    sprite_name = art;
    if (sprite_renderer) sprite_renderer->sprite.name = art;
    // Castles that get their level while loading, or before runtime passes 0.1, make no sound or
    // puff.
    if (!_loading && app->OnScreen(position()) && app->runtime > 0.1f) {
        app->SoundPlay("upgrade", position());
        const Prefab* puff = app->ctx.scene->GetPrefab("build-puff");
        Node* p = app->ctx.scene->Instantiate(*puff, app->Container("Other"), position());
        app->ctx.scene->Destroy(p, 0.25f);
    }
    farms_max = d.farms_max;
    health_max = d.health_max;
    health_rate = d.health_rate;
    knight_max = d.knight_max;
    knight_rate = d.knight_rate;
    land_rate = d.land_rate;
    resource_rate = d.resource_rate;
    // Has to follow the new health_max, so that in the editor the castle stands at full health for
    // the level just set.
    if (app->editor) HealthSet(health_max);
}

// The bar hangs under the castle's node, so the world position is turned into an offset. For a
// castle at (4, 9) the node is at (4.5, 9.5, -0.6) and the bar at (4.5, 9, 7), which gives (0,
// -0.5, 7.6).
void Castle::ProgressBarCreate() {
    if (progress) return;
    const Prefab* p = app->ctx.scene->GetPrefab("progress");
    Vec3 world{coord.x + 0.5f, static_cast<float>(coord.y), 7.0f};
    Vec3 local{world.x - node->position.x, world.y - node->position.y, world.z - node->position.z};
    progress = app->ctx.scene->Instantiate(*p, node, local);
    progress_bar = progress->FindDeep("progress-bar");
    if (progress_bar) progress_bar->scale.x = 0;
}

// Both pointers are cleared, as progress_bar lies inside the destroyed node. StepUpgrade takes a
// null progress as the sign that a bar must be made.
void Castle::ProgressBarRemove() {
    if (!progress) return;
    app->ctx.scene->Destroy(progress, 0);
    progress = progress_bar = nullptr;
}

// Starts or stops an upgrade and returns whether the request took effect. An ordinary start needs
// a next level and enough wood and stone, and pays at once; an online or loading start only raises
// the flag and makes the bar. Stopping pays nothing back. In the editor both requests just change
// the level.
bool Castle::UpgradeSet(bool _start, bool _loading) {
    if (app->editor) {
        Upgrade();
        return true;
    }
    if (!_start) {
        UpgradeEnd();
        return true;
    }
    if (app->online) {
        upgrading = true;
    } else if (_loading) {
        upgrading = true;
    } else {
        // A second request during a running upgrade would otherwise charge the owner again and
        // reset the progress.
        if (upgrading) return false;
        const auto& table = app->gamedata().castle;
        const size_t next = static_cast<size_t>(level) + 1;
        if (next >= table.size()) return false;
        if (player->resources.wood < table[next].cost_wood ||
            player->resources.stone < table[next].cost_stone)
            return false;
        upgrade_progress = 0;
        upgrading = true;
        player->resources.wood -= table[next].cost_wood;
        player->resources.stone -= table[next].cost_stone;
    }
    ProgressBarCreate();
    if (app->runtime > 1.0f && coord.tile && !coord.tile->fog && app->OnScreen(position()))
        app->SoundPlay("build_start", position());
    return true;
}

// Moves the castle up one level at no cost, the price having been paid in UpgradeSet. The editor
// wraps from the top level back to 0.
void Castle::Upgrade() {
    const int top = static_cast<int>(app->gamedata().castle.size()) - 1;
    if (top < 0) return;
    if (app->editor) {
        SetLevel(level >= top ? 0 : level + 1, false);
        return;
    }
    if (player->can_upgrade && level < top) {
        SetLevel(level + 1, false);
        // Here level is already the new one: going from 1 to 2 adds a point of health, going from
        // 0 to 1 does not.
        if (level >= 2 && health < health_max) HealthSet(health + 1);
    }
    if (!app->online && player->cpu() && level >= top) {
        auto& up = player->castles_upgradable;
        up.erase(std::remove(up.begin(), up.end(), this), up.end());
    }
}

// The progress is dropped, not kept for a later start. The focus is refreshed when it lies on this
// castle or on a knight standing on land the castle claims.
void Castle::UpgradeEnd() {
    ProgressBarRemove();
    upgrading = false;
    upgrade_progress = 0;
    MapObject* f = app->ctx.ui->focus();
    if (f && (f == this || (f->k && f->coord.tile && f->coord.tile->claim_castle == this)))
        app->ctx.ui->FocusRefresh();
}

// Returns null when either tile is missing. Knight::Setup enters the knight in the lists of the
// castle, the player and the match, so callers must not add it again.
Knight* Castle::SpawnKnight(GameTile* _spawn_start, GameTile* _spawn_target, int _id) {
    if (!_spawn_start || !_spawn_target) return nullptr;
    Vec3 at{static_cast<float>(_spawn_start->coord.x), static_cast<float>(_spawn_start->coord.y), -3.0f};
    if (app->OnScreen(at)) app->SoundPlay("train", at);
    player->stat_knights_trained += 1;
    Knight* knight = app->KnightCreate(at);
    knight->Setup(player, _spawn_target->coord, this, true, _id);
    return knight;
}

// The castle has to leave the old owner's list while `player` still names that owner. Knights
// trained here keep their player but lose this castle as an owner, so they no longer count towards
// its knight_max. Healing and training start from zero with health 1, while land_progress carries
// over.
void Castle::SwitchOwner(Player* _new_owner) {
    UpgradeSet(false);
    _new_owner->stat_castles_captured += 1;
    player->CastleRemove(this);
    _new_owner->CastleAdd(this);
    player = _new_owner;
    health_progress = 0;
    knight_progress = 0;
    if (flag_spr)
        flag_spr->colour = MyExtensions::Alpha(PaletteColour(player->colour_id), flag_spr->colour.a);
    for (Knight* kn : knights)
        kn->owners.erase(std::remove(kn->owners.begin(), kn->owners.end(), this), kn->owners.end());
    knights.clear();
    HealthSet(1);
    app->ctx.draw->CastleFogUpdate(this);
    if (app->ctx.draw->territory_shown()) app->ctx.draw->TerritoryRedraw();
    if (app->ctx.ui->focus() == this) app->ctx.draw->ShowClaims(this);
}

// Shuffles a copy, so claim_tiles keeps its order, and returns the first farmable tile, which
// makes it a random pick among those that qualify. Null when there is none.
GameTile* Castle::FarmCheck() {
    std::vector<GameTile*> shuffled = claim_tiles;
    MyExtensions::Shuffle(shuffled);
    for (GameTile* t : shuffled)
        if (t->farmable()) return t;
    return nullptr;
}

// Cuts the links that Setup and Claim made before the object is destroyed. The comparisons with
// `this` leave alone a tile that by now belongs to another castle.
void Castle::Terminate() {
    if (app->ctx.ui->focus() == this) app->ctx.ui->FocusClear();
    if (player) player->CastleRemove(this);
    app->castles.erase(std::remove(app->castles.begin(), app->castles.end(), this), app->castles.end());
    if (coord.tile && coord.tile->castle == this) coord.tile->CastleSet(nullptr);
    for (GameTile* t : claim_tiles)
        if (t->claim_castle == this) t->claim_castle = nullptr;
    // Knights must not keep counting against a castle that is gone.
    for (Knight* kn : knights)
        kn->owners.erase(std::remove(kn->owners.begin(), kn->owners.end(), this), kn->owners.end());
    knights.clear();
    app->ObjectDestroy(this, 0);
}

CastleFrame CastleFrame::Of(const Match& _match, const Player& _owner, float _gs) {
    CastleFrame f;
    f.gs = _gs;
    f.land_step = _gs * _owner.modifier;
    f.build_step = _gs * _owner.modifier_build();
    f.farm_step = _gs * _owner.modifier_farm();
    f.other_step = _gs * _owner.modifier_resource();
    // The address is kept, not the count, because the count may rise during the frame and
    // SlotsStep has to notice.
    f.tile_changes = &_match.map->tile_changes;
    f.editor = _match.editor;
    f.online = static_cast<bool>(_match.online);
    return f;
}

// The frame's step keeps only the work of every frame in line; what happens now and then
// (an upgrade, a knight trained, a harvest) is called out.
template <bool kPlain>
[[gnu::always_inline]] inline void Castle::Step(const CastleFrame _f, int& _knights_count) {
    // kPlain: neither the editor nor an online match (the frame says so for every castle).
    const bool editor = !kPlain && _f.editor, online = !kPlain && _f.online;
    // A castle in battle stands still: its upgrade, healing, land, training and harvest all wait.
    if (editor || battle) {
        if (!app->online && battle && !battle_other) BattleCatch();
        return;
    }
    if (upgrading) StepUpgrade(_f.build_step, online);
    if (online) return;
    if (health < health_max) {
        health_progress += _f.gs;
        // Taking the rate off, instead of resetting to zero, keeps the overshoot: 10.3 at a rate
        // of 10 leaves 0.3. At most one point is gained per frame.
        if (health_progress >= health_rate) {
            HealthSet(health + 1);
            health_progress -= health_rate;
        }
    }
    land_progress += _f.land_step;
    if (land_progress >= land_rate) {
        player->land_points += 1;
        land_progress -= land_rate;
    }
    // Training progress grows only below both the castle's knight_max and the owner's
    // limit_knights, where -1 means no limit. At a limit it is held, not lost.
    if (static_cast<int>(knights.size()) < knight_max) {
        const Player& owner = *player;
        bool below_limit = true;
        if (owner.limit_knights != -1) {
            if (_knights_count < 0) _knights_count = owner.knights_count();
            below_limit = _knights_count < owner.limit_knights;
        }
        if (below_limit) {
            // Full progress is spent before more is added, so the knight appears the frame after
            // the progress fills.
            if (knight_progress >= knight_rate) {
                // Nowhere to put the knight: the progress stays full and the castle does
                // nothing more this frame (its resource tiles wait too).
                if (!Train()) return;
                _knights_count = -1;
            } else if (owner.can_attack) {
                knight_progress += _f.land_step;
            }
        }
    }
    // A tile listed twice is two slots on the same progress, as it was two entries.
    if (slots_seen_ != *_f.tile_changes) SlotsRead();
    // Four lanes at a time: each sum is the one the slot's own step makes; a lane off land
    // keeps its bits. They are kept only when none on land reaches the rate (else the slots
    // go one at a time from these four on, yields and all).
    size_t from = 0;
    if (lanes_ok_) {
        using F4 = float __attribute__((vector_size(16)));
        using I4 = int32_t __attribute__((vector_size(16)));
        const float o = _f.other_step, fa = _f.farm_step, r = resource_rate;
        // The steps are held as raw bits so that the farm mask can pick one per lane without a
        // branch.
        const I4 other = reinterpret_cast<I4>(F4{o, o, o, o}),
                 farm = reinterpret_cast<I4>(F4{fa, fa, fa, fa});
        const F4 rate = {r, r, r, r};
        // With 6 slots the groups start at 0 and 4, and the second also covers lanes 6 and 7,
        // whose land mask is zero. Since kLanes is a multiple of four, no group runs past the
        // block.
        for (const size_t n = slots_.size(); from < n; from += 4) {
            F4* lanes = reinterpret_cast<F4*>(lanes_ + from);
            const I4 land = *reinterpret_cast<const I4*>(land_lanes_ + from);
            const I4 is_farm = *reinterpret_cast<const I4*>(farm_lanes_ + from);
            const F4 p = *lanes;
            const F4 sum = p + reinterpret_cast<F4>((farm & is_farm) | (other & ~is_farm));
            // At a rate of 10, a progress of 9.97 and a step of 0.05 make 10.02, which is due. The
            // loop then stops before storing, and SlotsStep adds the 0.05 to the untouched 9.97,
            // leaving 0.02 after the yield.
            const I4 due = (sum >= rate) & land;
#if defined(__SSE__)
            if (_mm_movemask_ps(reinterpret_cast<__m128>(due))) [[unlikely]]
                break;
#else
            if (due[0] | due[1] | due[2] | due[3]) [[unlikely]]
                break;
#endif
            *lanes =
                reinterpret_cast<F4>((reinterpret_cast<I4>(sum) & land) | (reinterpret_cast<I4>(p) & ~land));
        }
    }
    if (from < slots_.size()) [[unlikely]]
        SlotsStep(from, _f.other_step, _f.farm_step, _f.tile_changes);
}

// Makes the same sums through each slot's own pointer, so it also serves progress kept at home and
// a tile listed twice, which gains twice.
void Castle::SlotsStep(size_t _from, float _other_step, float _farm_step, const uint64_t* _tile_changes) {
    const float rate = resource_rate;
    for (size_t i = _from; i < slots_.size(); ++i) {
        const ResourceSlot& r = slots_[i];
        if (!r.land) continue;
        float& p = *r.progress;
        p += r.kind == Feature::kFarm ? _farm_step : _other_step;
        if (p >= rate) {
            p -= rate;
            Harvest(i);
            // The effects only draw; should they ever change a tile, read the copies again.
            if (slots_seen_ != *_tile_changes) SlotsRead();
        }
    }
}

void Castle::Run() {
    if (!player) return;
    int knights_count = -1;
    Step<false>(CastleFrame::Of(*app, *player, app->GameSeconds()), knights_count);
}

// The castles must all belong to the player the frame was made for, because the steps and the
// shared knight count are that owner's.
void Castle::RunAll(const std::vector<Castle*>& _castles, const CastleFrame& _f) {
    // A copy whose address is never given away, so the compiler keeps it in registers: the
    // progress written through a slot could otherwise be any of its floats, as far as it knows.
    const CastleFrame f = _f;
    int knights_count = -1;
    if (f.editor || f.online) {
        for (Castle* c : _castles) c->Step<false>(f, knights_count);
    } else {
        for (Castle* c : _castles) c->Step<true>(f, knights_count);
    }
}

// Fills the progress up to the next level's build time. The frame after it is full, an offline
// castle takes the level; online the level is not raised here.
void Castle::StepUpgrade(float _build_step, bool _online) {
    const auto& table = app->gamedata().castle;
    if (static_cast<size_t>(level) + 1 >= table.size()) return;
    const float bt = table[static_cast<size_t>(level) + 1].build_time;
    if (upgrade_progress < bt) {
        // The loading form of UpgradeSet makes the missing bar without charging for the upgrade
        // again.
        if (!progress) UpgradeSet(true, true);
        upgrade_progress += _build_step;
        // The bar grows in whole units up to 22: at 20 of 60 the value 7.33 becomes 7.
        if (progress_bar) progress_bar->scale.x = std::nearbyint(upgrade_progress / bt * 22.0f);
    } else if (!_online) {
        Upgrade();
        UpgradeSet(false);
    }
}

// The knight starts on the castle's own tile and walks to the free one. On failure knight_progress
// is untouched, so Step tries again next frame.
bool Castle::Train() {
    GameTile* spawn = nullptr;
    for (GameTile* s : spawns)
        if (s->Walkable(player->team->id, false)) {
            spawn = s;
            break;
        }
    if (!spawn) return false;
    SpawnKnight(coord.tile, spawn, -1);
    knight_progress -= knight_rate;
    return true;
}

// Adds one unit unless the stock has reached 99: 98 still becomes 99, but at 99 the yield is lost.
// The effects are shown either way.
void Castle::Harvest(size_t _slot) {
    const Feature::Kind kind = slots_[_slot].kind;
    PlayerResources& res = player->resources;
    if (kind == Feature::kWood && res.wood <= 98)
        res.wood += 1;
    else if (kind == Feature::kStone && res.stone <= 98)
        res.stone += 1;
    else if (kind == Feature::kFarm && res.corn <= 98)
        res.corn += 1;
    app->ctx.draw->HarvestEffects(resource_tiles[_slot]);
}

// Reached when battle is set but battle_other is null, as after Knight::Destroyed has cleared it.
// Without this the castle would stay frozen, because Step returns early during a battle.
void Castle::BattleCatch() {
    Log::App("!! Battle catch: " + name());
    battle = false;
    battle_attacker = false;
    battle_other = nullptr;
    if (upgrading && progress) progress->active = true;
    DrawHealth(false, false);
}

// A castle without an owner is written with player id 0.
CastleExport Castle::Export() const {
    CastleExport e;
    e.health = health;
    e.health_progress = health_progress;
    e.id = id;
    e.knight_progress = knight_progress;
    e.land_progress = land_progress;
    e.level = level;
    e.player_id = player ? player->id : 0;
    e.style = style;
    e.upgrade_progress = upgrade_progress;
    e.upgrading = upgrading;
    e.x = coord.x;
    e.y = coord.y;
    return e;
}

}  // namespace twd
