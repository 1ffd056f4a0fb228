/*
 * Builds a playable match from a map document in a fixed order, because later steps look up what
 * earlier ones made: castles need tiles and players, knights need castles. Tiles, players, techs
 * and roads are made without a pause; items, castles, fog and knights are walked by coroutines
 * that share one time budget and give way to the next frame when it is spent. After each walk the
 * load asks whether it was stopped before it touches the match again. A failure takes the match
 * down and fills the outcome with a reason.
 */
#include "persistence/match_load.h"

#include <memory>
#include <optional>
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

// Drops the first 13 characters and keeps the rest; a name of 13 characters or fewer gives an
// empty text instead of an out-of-range substr.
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
    // A menu map that failed is not followed by another one, which could fail the same way again
    // and again.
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
    // The tests run in order, so a map with a tutorial number keeps icon 0 even in the editor; -1
    // goes with the empty name of a menu map.
    _m.load_icon = _m.menu_map() ? -1 : map.tutorial_no > 0 ? 0 : _m.editor ? 1 : 2;
    _m.ctx.scene->camera.background = map.fog ? kFogBackground : kFoglessBackground;
}

void SkirmishPlayers(Match& _m, const SkirmishSetup& _setup) {
    for (size_t row = 0; row < _setup.rows.size(); ++row) {
        const SkirmishRow& r = _setup.rows[row];
        // Row 0 is the human seat unless the setup gives all seats to the computer.
        const bool computer = row != 0 || _setup.all_computer;
        const int colour_id = PaletteIndex(r.colour);
        const int team_id = r.team_icon >= 0 ? r.team_icon : 0;
        // Castle records find their owner by this id, so it has to follow the map's numbering: row
        // 2 with palette colour 5 becomes id 2 on a generated map and id 5 on any other.
        const int id = _setup.generated ? static_cast<int>(row) : colour_id;
        _m.PlayerAdd(computer ? SkirmishCpuPlayer(id, colour_id, team_id, r.difficulty)
                              : PlayerExport(id, colour_id, team_id, "player", 9, 9, 9, 5, -1, -1));
    }
}

void LegacyPlayers(Match& _m) {
    const auto& list = _m.map->data_players;
    for (size_t i = 0; i < list.size(); ++i) {
        PlayerExport pe = DataLists::ParseLegacyPlayer(list[i]);
        // The name comes from the position in the list and replaces the parsed one: the third
        // entry, index 2, becomes "Enemy 2".
        pe.name = i == 0 ? "You" : i == 1 ? "Enemy" : "Enemy " + std::to_string(i);
        _m.PlayerAdd(pe);
    }
}

void CameraStart(Match& _m, CamSeam* _cam) {
    if (!_cam) return;
    const Map& map = *_m.map;
    _cam->LimitSet(map);
    Vec3 pos = _cam->position();
    const Player* client = _m.local_player;
    // A stored start counts only when both coordinates differ from -1. Without a local player
    // there is nothing to derive a start from, so the stored values are used as they are.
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
        // The shift applies only to a start worked out here; one stored in the map is used
        // unshifted.
        if (map.name == "quest-01" || map.name == "quest-02" || map.name == "quest-03") {
            pos.x += 2;
            pos.y += 2;
        }
    }
    _cam->SetPosition(pos);
    // The position is read back from the camera, so the target matches where it stands after the
    // move.
    _cam->TargetSet(_cam->position(), false);
}

std::unordered_set<std::string> KeySet(const std::vector<std::string>& _list) {
    return std::unordered_set<std::string>(_list.begin(), _list.end());
}

// A castle is built only on a tile that neither holds a castle nor lies in another's claim.
bool CastleTileFree(const GameTile& _t) {
    if (!_t.castle && !_t.claim_castle) return true;
    Log::App("Castle placement error, either conflict (Existing castle or claim) or outside map limits.");
    return false;
}

// One run of the load over a match whose map has been checked and adopted. The steps run
// in order; the walked ones are routines that share the frame budget.
class Loader {
public:
    // The match must already have its map, since map_ binds to it. `options_` is declared before
    // `skirmish_` and so is filled first; the parameter `_options` has been moved from by then,
    // which is why the test reads the member.
    Loader(Match& _match, LoadOptions _options, LoadOutcome* _outcome)
        : match_(_match),
          options_(std::move(_options)),
          outcome_(_outcome),
          map_(*_match.map),
          slice_(_match),
          editor_(_match.editor),
          skirmish_(_match.ctx.ui->sub_menu() == "skirmish" && options_.skirmish.has_value()) {}

    // The load ends early: a list held a field that does not parse, or the match was unloaded
    // while the routine waited for a frame.
    bool stopped() const { return failed_ || !slice_.present(); }

    // On the first frame: tiles, clocks, players, techs, the power bar and roads. False when
    // the document failed.
    bool Preparation();
    Routine Items();
    Routine Castles();
    void SettleTargets() { KnightAI_SettleTarget::Fill(map_, match_.gamedata()); }
    Routine Fog();
    Routine Knights();
    void Finish();

private:
    Match& match_;
    LoadOptions options_;
    LoadOutcome* outcome_;
    // Refers to the map the load began with. An unload can end that map's life during a pause, so
    // after a wait nothing may use it until stopped() has answered false.
    Map& map_;
    // One slice serves all the walks, so a new list goes on with the budget the previous one left
    // instead of starting a fresh one.
    MatchLoader::Slice slice_;
    const bool editor_;
    const bool skirmish_;
    bool failed_ = false;

    void Failed(const std::string& _reason) {
        failed_ = true;
        Fail(match_, outcome_, _reason);
    }
    // An element of a strictly read list; none (and the load failed) when it does not parse.
    template <typename T>
    std::optional<T> Parsed(const char* _list, const std::string& _element,
                            std::optional<T> (*_parse)(std::string_view, std::string*)) {
        std::string why;
        std::optional<T> parsed = _parse(_element, &why);
        // The reason is put together before Failed runs, because the element belongs to the map
        // that Failed takes down. A caller that gets an empty result must leave at once without
        // touching the match.
        if (!parsed) Failed(std::string(_list) + " \"" + _element + "\": " + why);
        return parsed;
    }
    // Walks a list of text elements with the frame budget; the walk ends at one that does not
    // parse. `_elements` must outlive the walk.
    template <typename T>
    Routine Elements(const char* _list, const std::vector<std::string>& _elements,
                     std::optional<T> (*_parse)(std::string_view, std::string*),
                     void (Loader::*_add)(const T&)) {
        for (const std::string& element : _elements) {
            auto parsed = Parsed(_list, element, _parse);
            if (!parsed) co_return;
            (this->*_add)(*parsed);
            // The list belongs to the map, so when the answer is false the walk ends before it
            // reads another element.
            if (!co_await slice_) co_return;
        }
    }
    // Walks a document's records with the frame budget. `_records` must outlive the walk.
    template <typename R>
    Routine Records(const std::vector<R>& _records, void (Loader::*_add)(const R&)) {
        for (const R& r : _records) {
            (this->*_add)(r);
            if (!co_await slice_) co_return;
        }
    }
    int player_count() const { return static_cast<int>(match_.players.size()); }

    void Tiles();
    void ClientPlayer();
    bool Techs();
    void Roads();
    // Each element is one unit of progress, whether or not it lies on the map.
    void ItemAdd(const DataLists::Item& _item);
    void ItemPlace(GameTile* _t, const DataLists::Item& _item);
    void LegacyCastleAdd(const DataLists::LegacyCastle& _c);
    void RecordCastleAdd(const CastleExport& _r);
    void LegacyKnightAdd(const DataLists::LegacyKnight& _k);
    void RecordKnightAdd(const KnightExport& _r);
};

bool Loader::Preparation() {
    PreparationDisplay(match_);
    // One unit for each item and each tile, plus 20 for the two steps of 10 in Finish: a 30 by 20
    // map with 50 items has 50 + 600 + 20 = 670.
    match_.load_total = static_cast<int>(map_.data_items.size()) + map_.width * map_.height + 20;
    match_.load_display = 0.01f;
    Tiles();
    match_.runtime = Document::MatchClock(map_.runtime);
    match_.autosave_time = match_.runtime;
    match_.gametime = Document::MatchClock(map_.gametime);
    match_.tutorial_step = static_cast<float>(map_.tutorial_step);
    // The editor shows the whole map, so both layers stay hidden there even when the map has fog.
    const bool fog_layers = !editor_ && map_.fog;
    match_.ctx.scene->Layer(layers::kFog).visible = fog_layers;
    match_.ctx.scene->Layer(layers::kHidden).visible = fog_layers;

    // Only one source of players is used: skirmish rows replace whatever the document names, and a
    // legacy list that is not empty wins over the records.
    if (skirmish_)
        SkirmishPlayers(match_, *options_.skirmish);
    else if (!map_.data_players.empty())
        LegacyPlayers(match_);
    else
        for (const PlayerExport& r : map_.obj_players) match_.PlayerAdd(r);
    ClientPlayer();
    // Runs after the players are added, since each entry is looked up by player id. On false the
    // failure has been reported and the match unloaded, so nothing more may be done here.
    if (!Techs()) return false;
    match_.PowerBarReset();
    Roads();
    return true;
}

void Loader::Tiles() {
    // Each tile asks all three lists; sets keep that from becoming a search through whole lists
    // for each tile.
    const auto land = KeySet(map_.data_land);
    const auto deep = KeySet(map_.data_deep);
    const auto discovered = KeySet(map_.data_discovered);
    for (int x = 0; x < map_.width; ++x) {
        for (int y = 0; y < map_.height; ++y) {
            const std::string key = Coord::Key(x, y);
            map_.TileAdd(Coord(x, y), land.count(key) > 0, deep.count(key) > 0, discovered.count(key) > 0);
            match_.LoadProgress(1);
        }
    }
    // Comes after the loops so that all tiles exist when they are linked.
    map_.LinkAll();
}

void Loader::ClientPlayer() {
    if (match_.menu_map() || match_.players.empty()) return;
    match_.local_player = nullptr;
    if (options_.client_player) {
        // Online, the local player is the one whose online id equals the signed-in user's; when
        // none matches it stays null, which CameraStart allows for. Offline it is the first player
        // added.
        if (match_.online) {
            for (auto& p : match_.players)
                if (p->online_id == options_.signed_in_user_id) {
                    match_.local_player = p.get();
                    break;
                }
        } else {
            match_.local_player = match_.players.front().get();
        }
    }
    match_.ReadyUpdate();
}

bool Loader::Techs() {
    for (const std::string& element : map_.data_players_tech) {
        auto tech = Parsed("data_players_tech", element, DataLists::ParseTech);
        if (!tech) return false;
        Player* p = match_.PlayerGet(tech->player_id);
        // Techs of a player who is not in the match are skipped, while an entry that does not
        // parse fails the whole load.
        if (!p) continue;
        for (const std::string& name : tech->techs) p->TechUnlock(name);
    }
    return true;
}

void Loader::Roads() {
    // All road flags are set before the first tile is updated, so an update that looks at other
    // tiles finds the complete road. Keys that name no tile are skipped.
    for (const std::string& key : map_.data_roads)
        if (GameTile* t = map_.TileGet(key)) t->RoadSet(true);
    for (const std::string& key : map_.data_roads)
        if (GameTile* t = map_.TileGet(key)) match_.TileUpdateRoad(t, true);
}

Routine Loader::Items() {
    // The walk keeps a reference to its list across frames, so it is given a member of the map and
    // not a temporary.
    return Elements("data_items", map_.data_items, DataLists::ParseItem, &Loader::ItemAdd);
}

void Loader::ItemAdd(const DataLists::Item& _item) {
    if (GameTile* t = map_.TileGet(_item.x, _item.y))
        ItemPlace(t, _item);
    else
        Log::App("Match.Load: Map feature not within map limits: " + _item.key() + " (" + _item.code + ")");
    match_.LoadProgress(1);
}

void Loader::ItemPlace(GameTile* _t, const DataLists::Item& _item) {
    const std::string_view feature = DataLists::FeatureOfItemCode(_item.code);
    const std::string_view pickup = DataLists::PickupOfItemCode(_item.code);
    if (!feature.empty()) {
        _t->FeatureSet(std::string(feature), -1);
    } else if (pickup == "Chest") {
        if (Node* n = match_.PickupCreate("Chest", _t)) {
            // Puts the chest in from the tile's coordinate by half a unit each way: on tile 4, 7
            // it stands at 4.5, 7.5.
            n->position.x = static_cast<float>(_t->coord.x) + 0.5f;
            n->position.y = static_cast<float>(_t->coord.y) + 0.5f;
        }
        if (!_t->land) match_.ItemHide(_t, !editor_);
    } else if (!pickup.empty()) {
        if (Node* n = match_.PickupCreate(std::string(pickup), _t)) {
            n->sprite.name = pickup == "stone" ? "resource-1" : "resource-0";
            if (!_t->land) n->active = false;
        }
    }
    // Items on land, rocks anywhere and everything in the editor are shown. The editor then passes
    // items off land to ItemHide, code "r" excepted; this must follow ItemShow, or the show would
    // undo it.
    if (_t->land || _t->feature.kind() == Feature::kRock || editor_) {
        match_.ItemShow(_t, false);
        if (editor_ && !_t->land && _item.code != "r") match_.ItemHide(_t, false);
    }
    // Only an element with exactly four fields sets the progress; otherwise the tile keeps the
    // value it has.
    if (_item.field_count == 4 && _item.progress) _t->resource_progress = *_item.progress;
}

Routine Loader::Castles() {
    // A legacy list that is not empty is used instead of the records; the two are not merged.
    if (!map_.data_castles.empty())
        return Elements("data_castles", map_.data_castles, DataLists::ParseLegacyCastle,
                        &Loader::LegacyCastleAdd);
    return Records(map_.obj_castles, &Loader::RecordCastleAdd);
}

void Loader::LegacyCastleAdd(const DataLists::LegacyCastle& _c) {
    GameTile* t = map_.TileGet(_c.x, _c.y);
    // In this list player_id is a position among the players, not an id, so its range is checked
    // before it is used as an index: with two players only 0 and 1 pass.
    if (_c.player_id < 0 || _c.player_id >= player_count() || !t || !CastleTileFree(*t)) return;
    Castle* c = match_.CastleCreate(t->coord.WorldPos());
    c->Setup(match_.players[static_cast<size_t>(_c.player_id)].get(), Coord(_c.x, _c.y), _c.level, _c.health,
             true, -1);
}

void Loader::RecordCastleAdd(const CastleExport& _r) {
    Player* owner = match_.PlayerGet(_r.player_id);
    if (!owner) {
        Log::App("Match.Load: Castles player not in match.");
        return;
    }
    GameTile* t = map_.TileGet(_r.x, _r.y);
    if (!t || !CastleTileFree(*t)) return;
    Castle* c = match_.CastleCreate(t->coord.WorldPos(-0.5f));
    // The style is in place before Setup runs, while the progress values are written after it, so
    // that the record's values stand whatever Setup does to those fields. The record's id is
    // passed on because knight records name their castles by it.
    c->style = _r.style;
    c->Setup(owner, Coord(_r.x, _r.y), _r.level, _r.health, true, _r.id);
    c->land_progress = _r.land_progress;
    c->knight_progress = _r.knight_progress;
    c->health_progress = _r.health_progress;
    c->upgrading = _r.upgrading;
    c->upgrade_progress = _r.upgrade_progress;
}

Routine Loader::Fog() {
    // Fog is updated once the castles stand. The budget is asked after each tile, so a large map
    // can spread over several frames.
    for (GameTile* t : map_.TilesInOrder()) {
        match_.FogUpdate(t);
        if (!co_await slice_) co_return;
    }
}

Routine Loader::Knights() {
    if (map_.data_knights.empty()) return Records(map_.obj_knights, &Loader::RecordKnightAdd);
    Log::Dev("Legacy knight import code. Should not be used anymore.");
    return Elements("data_knights", map_.data_knights, DataLists::ParseLegacyKnight,
                    &Loader::LegacyKnightAdd);
}

void Loader::LegacyKnightAdd(const DataLists::LegacyKnight& _k) {
    GameTile* t = map_.TileGet(_k.x, _k.y);
    if (_k.player_id < 0 || _k.player_id >= player_count() || !t) {
        Log::App("Player (" + std::to_string(_k.player_id) + " / " + std::to_string(player_count()) +
                 ") not in match, ignoring..");
        return;
    }
    Player* owner = match_.players[static_cast<size_t>(_k.player_id)].get();
    Knight* k = match_.KnightCreate(t->coord.WorldPos());
    // Health is counted from the owner list, one for each index, including one that names no
    // castle: three indexes give 3.
    k->health = 0;
    for (int index : _k.owner_indexes) {
        k->health += 1;
        // The index is a position in the match's castle list, which is why the castles have to be
        // built before the knights.
        if (index >= 0 && index < static_cast<int>(match_.castles.size())) {
            Castle* c = match_.castles[static_cast<size_t>(index)];
            k->owners.push_back(c);
            c->knights.push_back(k);
        } else {
            Log::App("Castle owner outside of range.. not sure why.");
        }
    }
    k->Setup(owner, Coord(_k.target_x, _k.target_y), nullptr, false, -1);
    // Applied after Setup so that a stored health replaces the counted one; an absent or zero
    // value leaves the count in use.
    if (_k.health && *_k.health > 0) k->HealthSet(*_k.health);
    // When the map stores no camera start, the local player's first knight supplies one, which
    // CameraStart reads later. Setup comes first because the size test expects this knight to be
    // in its owner's list already.
    if (map_.cam_start_x == -1 && owner == match_.local_player && owner->knights.size() == 1) {
        map_.cam_start_x = static_cast<float>(_k.x);
        map_.cam_start_y = static_cast<float>(_k.y);
    }
}

void Loader::RecordKnightAdd(const KnightExport& _r) {
    Player* owner = match_.PlayerGet(_r.player_id);
    GameTile* t = map_.TileGet(_r.x, _r.y);
    if (!owner || !t) {
        Log::App("Player (" + std::to_string(_r.player_id) + " / " + std::to_string(player_count()) +
                 ") not in match, or tile does not exist..ignoring..");
        return;
    }
    Knight* k = match_.KnightCreate(t->coord.WorldPos());
    // Each link is written on both sides, knight to castle and castle to knight, before Setup
    // runs, so that Setup meets a knight with its owners known. An id that finds no castle is
    // logged and the knight is still created.
    for (int id : _r.castles) {
        if (Castle* c = match_.CastleGet(id)) {
            k->owners.push_back(c);
            c->knights.push_back(k);
        } else {
            Log::App("Match.Load: Castle owner not found.");
        }
    }
    k->Setup(owner, Coord(_r.target_x, _r.target_y), nullptr, _r.road, _r.id);
    k->HealthSet(_r.health);
}

void Loader::Finish() {
    for (Knight* k : match_.knights) match_.ctx.draw->VisibilityCheck(k);
    match_.LoadProgress(10);
    // The map's frame: corner and straight edge pieces all round.
    match_.ctx.draw->BorderDraw();
    CameraStart(match_, options_.cam);
    // Set after all the building steps, so a load that stopped early does not mark its map as
    // loaded.
    map_.loaded = true;
    match_.LoadProgress(10);
    if (outcome_) outcome_->finished = true;
}

}  // namespace

MatchLoader::Slice::Slice(const Match& _match)
    : match_(_match),
      map_(_match.map.get()),
      unloads_(_match.unloads),
      clock_(_match.ctx.clock),
      start_(clock_ ? clock_->Now() : 0.0) {}

// Both tests are needed: a new map could be allocated at the old one's address, and the unload
// count tells the two apart.
bool MatchLoader::Slice::present() const {
    return match_.map.get() == map_ && match_.unloads == unloads_;
}

// Answering true lets the coroutine run on without a pause, which happens within the budget and
// whenever the match has no clock. Past the budget a new slice begins and the coroutine suspends.
bool MatchLoader::Slice::await_ready() noexcept {
    if (!clock_ || clock_->Now() - start_ <= kSlice) return true;
    start_ = clock_->Now();
    return false;
}

// Passes the handle on to NextFrame, so a paused load waits for a frame like any other routine.
void MatchLoader::Slice::await_suspend(std::coroutine_handle<Routine::promise_type> _h) noexcept {
    NextFrame{}.await_suspend(_h);
}

// The options are taken by value because the coroutine lives on after the call that made it. `_m`
// and `_outcome` are not copied, so both must outlast the routine, or it must be cancelled first.
Routine MatchLoader::Load(Match& _m, LoadOptions _options, LoadOutcome* _outcome) {
    if (!_m.map) {
        Fail(_m, _outcome, "no map to load");
        co_return;
    }
    // This bounds the tile loops and the width * height in the progress total before either is
    // reached.
    if (_m.map->width < 1 || _m.map->height < 1 || _m.map->width > kMaxSide || _m.map->height > kMaxSide) {
        Fail(_m, _outcome,
             "map size " + std::to_string(_m.map->width) + "x" + std::to_string(_m.map->height) +
                 " is out of range");
        co_return;
    }
    _m.MapAdopt();
    // Built only now because its slice records the map and the unload count at this moment. It
    // lives in the coroutine's frame, so the walks can keep pointing at it across pauses.
    Loader load(_m, std::move(_options), _outcome);
    if (!load.Preparation()) co_return;
    co_await load.Items();
    if (load.stopped()) co_return;
    co_await load.Castles();
    if (load.stopped()) co_return;
    // Runs in one go, without the frame budget, once the castles are in place.
    load.SettleTargets();
    co_await load.Fog();
    if (load.stopped()) co_return;
    co_await load.Knights();
    if (load.stopped()) co_return;
    load.Finish();
}

Routines::Id AppMatchLoad(Match& _match, Routines& _routines, LoadOptions _options, LoadOutcome* _outcome) {
    // The load goes on only while `_routines` is ticked; the returned id stands for this run.
    return _routines.Start(MatchLoader::Load(_match, std::move(_options), _outcome));
}

}  // namespace twd
