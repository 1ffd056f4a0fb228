#include "persistence/match_load.h"

#include <memory>
#include <unordered_set>

#include "ai/knight_ai.h"
#include "ai/player_ai.h"
#include "persistence/cam_seam.h"
#include "persistence/data_lists.h"
#include "persistence/document.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/match.h"
#include "simulation/match_online.h"
#include "simulation/player.h"
#include "simulation/team.h"
#include "world/layers.h"
#include "world/map.h"

namespace twd {

std::string DifficultyFromSprite(std::string_view _sprite_name) {
    return _sprite_name.size() > 13 ? std::string(_sprite_name.substr(13)) : std::string();
}

namespace {

constexpr Colour kFogBackground{28, 49, 58, 255};
constexpr Colour kFoglessBackground{128, 218, 255, 255};

// First palette index showing this colour; 0 when none does.
int PaletteIndex(Colour _colour) {
    for (int i = 0; i < 64; ++i)
        if (PaletteColour(i) == _colour) return i;
    return 0;
}

void Fail(Match& _m, LoadOutcome* _outcome, const std::string& _reason) {
    Log::App("Match.Load: Map could not be loaded: " + _reason);
    // A half-built match must never run: take it down and send the player back to a menu map.
    const bool menu = _m.menu_map();
    _m.MatchUnload(false);
    _m.ctx.ui->OverlayConfirm(MatchLoader::kLoadErrorText, "ok");
    if (!menu) _m.ctx.shell->LoadMenuMap(false);
    if (_outcome) {
        _outcome->failed = true;
        _outcome->error = _reason;
    }
}

void PreparationDisplay(Match& _m) {
    const Map& map = *_m.map;
    _m.load_detail = "Waiting for map..";
    _m.load_map_name = _m.menu_map() ? std::string() : _m.map_load_name;
    _m.load_icon = _m.menu_map() ? -1 : map.tutorial_no > 0 ? 0 : _m.editor ? 1 : 2;
    _m.ctx.scene->camera.background = map.fog ? kFogBackground : kFoglessBackground;
}

void SkirmishPlayers(Match& _m, const SkirmishSetup& _setup) {
    for (size_t row = 0; row < _setup.rows.size(); ++row) {
        const SkirmishRow& r = _setup.rows[row];
        const bool computer = row != 0 || _setup.all_computer;
        const int colour_id = PaletteIndex(r.colour);
        const int team_id = r.team_icon >= 0 ? r.team_icon : 0;
        const int id = _setup.generated ? static_cast<int>(row) : colour_id;
        if (!computer) {
            _m.PlayerAdd(PlayerExport(id, colour_id, team_id, "player", 9, 9, 9, 5, -1, -1));
            continue;
        }
        // The player is made from the record, which copies only some fields: the rest by hand.
        const PlayerExport pe = SkirmishCpuPlayer(id, colour_id, team_id, r.difficulty);
        Player* p = _m.PlayerAdd(pe);
        p->modifier = pe.modifier;
        p->cpu_attack_hitpoints = pe.cpu_attack_hitpoints;
        p->cpu_attack_timer = pe.cpu_attack_timer;
        p->cpu_gap = pe.cpu_gap;
    }
}

void LegacyPlayers(Match& _m) {
    const auto& list = _m.map->data_players;
    for (size_t i = 0; i < list.size(); ++i) {
        const PlayerExport pe = DataLists::ParseLegacyPlayer(list[i]);
        Player* p = _m.PlayerAdd(pe);
        p->modifier = pe.modifier;
        p->can_attack = pe.can_attack;
        p->can_build = pe.can_build;
        p->can_land = pe.can_land;
        p->can_upgrade = pe.can_upgrade;
        p->cpu_attack_timer = pe.cpu_attack_timer;
        p->cpu_attack_hitpoints = pe.cpu_attack_hitpoints;
        p->resources.corn = 0;
        p->name = i == 0 ? "You" : i == 1 ? "Enemy" : "Enemy " + std::to_string(i);
    }
}

void RecordPlayers(Match& _m) {
    for (const PlayerExport& r : _m.map->obj_players) {
        Player* p = _m.PlayerAdd(r);
        p->online_id = r.online_id;
        p->name = r.name;
        p->rank_name = r.rank_name;
        p->loadout = r.loadout;
        p->ready = r.ready;
        p->stat_castles_built = r.stat_castles_built;
        p->stat_castles_captured = r.stat_castles_captured;
        p->stat_castles_max = r.stat_castles_max;
        p->stat_knights_defeated = r.stat_knights_defeated;
        p->stat_knights_max = r.stat_knights_max;
        p->stat_knights_trained = r.stat_knights_trained;
        p->modifier = r.modifier;
        p->cpu_next = r.cpu_next;
        p->cpu_attack_timer = r.cpu_attack_timer;
        p->cpu_gap = r.cpu_gap;
        p->cpu_attack_hitpoints = r.cpu_attack_hitpoints;
        p->land_points = r.land_points;
        p->can_attack = r.can_attack;
        p->can_build = r.can_build;
        p->can_land = r.can_land;
        p->can_upgrade = r.can_upgrade;
    }
}

void CameraStart(Match& _m, CamSeam* _cam) {
    if (!_cam) return;
    const Map& map = *_m.map;
    _cam->LimitSet(map);
    Vec3 pos = _cam->position();
    const Player* client = _m.local_player;
    if (!client || (map.cam_start_x != -1 && map.cam_start_y != -1)) {
        pos.x = map.cam_start_x;
        pos.y = map.cam_start_y;
    } else {
        if (!client->castles.empty()) {
            const Vec3 p = client->castles.front()->position();
            pos.x = p.x;
            pos.y = p.y;
        } else if (!client->knights.empty()) {
            const Vec3 p = client->knights.front()->position();
            pos.x = p.x;
            pos.y = p.y;
        } else {
            pos.x = 3;
            pos.y = 3;
        }
        if (map.name == "quest-01" || map.name == "quest-02" || map.name == "quest-03") {
            pos.x += 2;
            pos.y += 2;
        }
    }
    _cam->SetPosition(pos);
    _cam->TargetSet(_cam->position(), false);
}

std::unordered_set<std::string> KeySet(const std::vector<std::string>& _list) {
    return std::unordered_set<std::string>(_list.begin(), _list.end());
}

}  // namespace

Routine MatchLoader::Load(Match& _m, LoadOptions _options, LoadOutcome* _outcome) {
    if (!_m.map) {
        Fail(_m, _outcome, "no map to load");
        co_return;
    }
    if (_m.map->width < 1 || _m.map->height < 1 || _m.map->width > kMaxSide || _m.map->height > kMaxSide) {
        Fail(_m, _outcome,
             "map size " + std::to_string(_m.map->width) + "x" + std::to_string(_m.map->height) +
                 " is out of range");
        co_return;
    }
    _m.MapAdopt();
    Map* const map = _m.map.get();
    const Clock* clock = _m.ctx.clock;
    double slice_start = clock ? clock->Now() : 0.0;
    auto slice_due = [&]() {
        if (!clock || clock->Now() - slice_start <= kSlice) return false;
        slice_start = clock->Now();
        return true;
    };
    // The match may be unloaded while the routine waits for its next frame.
    auto gone = [&]() { return _m.map.get() != map; };
    const bool editor = _m.editor;
    const bool skirmish = _m.ctx.ui->sub_menu() == "skirmish" && _options.skirmish.has_value();
    const int width = map->width, height = map->height;

    // Preparation.
    PreparationDisplay(_m);
    _m.load_total = static_cast<int>(map->data_items.size()) + width * height + 20;
    _m.load_display = 0.01f;
    {
        const auto land = KeySet(map->data_land);
        const auto deep = KeySet(map->data_deep);
        const auto discovered = KeySet(map->data_discovered);
        for (int x = 0; x < width; ++x) {
            for (int y = 0; y < height; ++y) {
                const std::string key = Coord::Key(x, y);
                map->TileAdd(Coord(x, y), land.count(key) > 0, deep.count(key) > 0,
                             discovered.count(key) > 0);
                _m.LoadProgress(1);
            }
        }
    }
    map->LinkAll();
    _m.runtime = Document::MatchClock(map->runtime);
    _m.autosave_time = _m.runtime;
    _m.gametime = Document::MatchClock(map->gametime);
    _m.tutorial_step = static_cast<float>(map->tutorial_step);
    {
        const bool fog_layers = !editor && map->fog;
        _m.ctx.scene->Layer(layers::kFog).visible = fog_layers;
        _m.ctx.scene->Layer(layers::kHidden).visible = fog_layers;
    }

    if (skirmish)
        SkirmishPlayers(_m, *_options.skirmish);
    else if (!map->data_players.empty())
        LegacyPlayers(_m);
    else
        RecordPlayers(_m);

    if (!_m.menu_map() && !_m.players.empty()) {
        _m.local_player = nullptr;
        if (_options.client_player) {
            if (_m.online) {
                for (auto& p : _m.players)
                    if (p->online_id == _options.signed_in_user_id) {
                        _m.local_player = p.get();
                        break;
                    }
            } else {
                _m.local_player = _m.players.front().get();
            }
        }
        _m.ReadyUpdate();
    }

    for (const std::string& element : map->data_players_tech) {
        std::string why;
        auto tech = DataLists::ParseTech(element, &why);
        if (!tech) {
            Fail(_m, _outcome, "data_players_tech \"" + element + "\": " + why);
            co_return;
        }
        Player* p = _m.PlayerGet(tech->player_id);
        if (!p) continue;
        for (const std::string& name : tech->techs) p->TechUnlock(name);
    }

    _m.PowerBarReset();

    for (const std::string& key : map->data_roads)
        if (GameTile* t = map->TileGet(key)) t->road = true;
    for (const std::string& key : map->data_roads)
        if (GameTile* t = map->TileGet(key)) _m.TileUpdateRoad(t, true);

    // Items.
    for (const std::string& element : map->data_items) {
        std::string why;
        auto item = DataLists::ParseItem(element, &why);
        if (!item) {
            Fail(_m, _outcome, "data_items \"" + element + "\": " + why);
            co_return;
        }
        GameTile* t = map->TileGet(item->x, item->y);
        if (!t) {
            Log::App("Match.Load: Map feature not within map limits: " + item->key() + " (" + item->code +
                     ")");
        } else {
            const std::string_view feature = DataLists::FeatureOfItemCode(item->code);
            const std::string_view pickup = DataLists::PickupOfItemCode(item->code);
            if (!feature.empty()) {
                t->FeatureSet(std::string(feature), -1);
            } else if (pickup == "Chest") {
                if (Node* n = _m.PickupCreate("Chest", t)) {
                    n->position.x = static_cast<float>(t->coord.x) + 0.5f;
                    n->position.y = static_cast<float>(t->coord.y) + 0.5f;
                }
                if (!t->land) _m.ItemHide(t, !editor);
            } else if (!pickup.empty()) {
                if (Node* n = _m.PickupCreate(std::string(pickup), t)) {
                    n->sprite.name = pickup == "stone" ? "resource-1" : "resource-0";
                    if (!t->land) n->active = false;
                }
            }
            if (t->land || t->feature.kind() == Feature::kRock || editor) {
                _m.ItemShow(t, false);
                if (editor && !t->land && item->code != "r") _m.ItemHide(t, false);
            }
            if (item->field_count == 4 && item->progress) t->resource_progress = *item->progress;
        }
        _m.LoadProgress(1);
        if (slice_due()) {
            co_await NextFrame{};
            if (gone()) co_return;
        }
    }

    // Castles.
    const int player_count = static_cast<int>(_m.players.size());
    if (!map->data_castles.empty()) {
        for (const std::string& element : map->data_castles) {
            std::string why;
            auto lc = DataLists::ParseLegacyCastle(element, &why);
            if (!lc) {
                Fail(_m, _outcome, "data_castles \"" + element + "\": " + why);
                co_return;
            }
            GameTile* t = map->TileGet(lc->x, lc->y);
            if (lc->player_id >= 0 && lc->player_id < player_count && t) {
                if (t->castle || t->claim_castle) {
                    Log::App(
                        "Castle placement error, either conflict (Existing castle or claim) or outside map "
                        "limits.");
                } else {
                    Castle* c = _m.CastleCreate(t->coord.WorldPos());
                    c->Setup(_m.players[static_cast<size_t>(lc->player_id)].get(), Coord(lc->x, lc->y),
                             lc->level, lc->health, true, -1);
                }
            }
            if (slice_due()) {
                co_await NextFrame{};
                if (gone()) co_return;
            }
        }
    } else {
        for (const CastleExport& r : map->obj_castles) {
            Player* owner = _m.PlayerGet(r.player_id);
            GameTile* t = map->TileGet(r.x, r.y);
            if (!owner) {
                Log::App("Match.Load: Castles player not in match.");
            } else if (t) {
                if (t->castle || t->claim_castle) {
                    Log::App(
                        "Castle placement error, either conflict (Existing castle or claim) or outside map "
                        "limits.");
                } else {
                    Castle* c = _m.CastleCreate(t->coord.WorldPos(-0.5f));
                    c->style = r.style;
                    c->Setup(owner, Coord(r.x, r.y), r.level, r.health, true, r.id);
                    c->land_progress = r.land_progress;
                    c->knight_progress = r.knight_progress;
                    c->health_progress = r.health_progress;
                    c->upgrading = r.upgrading;
                    c->upgrade_progress = r.upgrade_progress;
                }
            }
            if (slice_due()) {
                co_await NextFrame{};
                if (gone()) co_return;
            }
        }
    }

    KnightAI_SettleTarget::Fill(*map, _m.gamedata());

    // Fog.
    for (GameTile* t : map->TilesInOrder()) {
        _m.FogUpdate(t);
        if (slice_due()) {
            co_await NextFrame{};
            if (gone()) co_return;
        }
    }

    // Knights.
    if (!map->data_knights.empty()) {
        Log::Dev("Legacy knight import code. Should not be used anymore.");
        for (const std::string& element : map->data_knights) {
            std::string why;
            auto lk = DataLists::ParseLegacyKnight(element, &why);
            if (!lk) {
                Fail(_m, _outcome, "data_knights \"" + element + "\": " + why);
                co_return;
            }
            GameTile* t = map->TileGet(lk->x, lk->y);
            if (lk->player_id < 0 || lk->player_id >= player_count || !t) {
                Log::App("Player (" + std::to_string(lk->player_id) + " / " + std::to_string(player_count) +
                         ") not in match, ignoring..");
            } else {
                Player* owner = _m.players[static_cast<size_t>(lk->player_id)].get();
                Knight* k = _m.KnightCreate(t->coord.WorldPos());
                k->health = 0;
                for (int index : lk->owner_indexes) {
                    k->health += 1;
                    if (index >= 0 && index < static_cast<int>(_m.castles.size())) {
                        Castle* c = _m.castles[static_cast<size_t>(index)];
                        k->owners.push_back(c);
                        c->knights.push_back(k);
                    } else {
                        Log::App("Castle owner outside of range.. not sure why.");
                    }
                }
                k->Setup(owner, Coord(lk->target_x, lk->target_y), nullptr, false, -1);
                if (lk->health && *lk->health > 0) k->HealthSet(*lk->health);
                if (map->cam_start_x == -1 && owner == _m.local_player && owner->knights.size() == 1) {
                    map->cam_start_x = static_cast<float>(lk->x);
                    map->cam_start_y = static_cast<float>(lk->y);
                }
            }
            if (slice_due()) {
                co_await NextFrame{};
                if (gone()) co_return;
            }
        }
    } else {
        for (const KnightExport& r : map->obj_knights) {
            Player* owner = _m.PlayerGet(r.player_id);
            GameTile* t = map->TileGet(r.x, r.y);
            if (!owner || !t) {
                Log::App("Player (" + std::to_string(r.player_id) + " / " + std::to_string(player_count) +
                         ") not in match, or tile does not exist..ignoring..");
            } else {
                Knight* k = _m.KnightCreate(t->coord.WorldPos());
                for (int id : r.castles) {
                    if (Castle* c = _m.CastleGet(id)) {
                        k->owners.push_back(c);
                        c->knights.push_back(k);
                    } else {
                        Log::App("Match.Load: Castle owner not found.");
                    }
                }
                k->Setup(owner, Coord(r.target_x, r.target_y), nullptr, r.road, r.id);
                k->HealthSet(r.health);
            }
            if (slice_due()) {
                co_await NextFrame{};
                if (gone()) co_return;
            }
        }
    }

    // Finish.
    for (Knight* k : _m.knights) _m.ctx.draw->VisibilityCheck(k);
    _m.LoadProgress(10);
    // The map's frame: corner and straight edge pieces all round.
    _m.ctx.draw->BorderDraw();
    CameraStart(_m, _options.cam);
    _m.map->loaded = true;
    _m.LoadProgress(10);
    if (_outcome) _outcome->finished = true;
}

Routines::Id AppMatchLoad(Match& _match, Routines& _routines, LoadOptions _options, LoadOutcome* _outcome) {
    return _routines.Start(MatchLoader::Load(_match, std::move(_options), _outcome));
}

}  // namespace twd
