/*
 * Owns the running match and drives it frame by frame. Run first fills the loading bar until Begin
 * starts play, then advances the clocks, autosave, power bar and players, works off the queued fog
 * tiles, and finally sweeps out objects due to leave. Castles and knights are owned by one private
 * list, while `castles` and `knights` hold bare pointers that have to be emptied along with it.
 * CheckState decides whether the match goes on and hands the result to GameOver. MatchUnload
 * cleans the scene and then calls Reset, which leaves no map behind, so a new one needs MapAdopt
 * before play.
 */
#include "simulation/match.h"

#include <algorithm>
#include <cmath>

#include "ai/pathfinder.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/routine.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/match_online.h"
#include "simulation/player.h"
#include "simulation/team.h"
#include "world/game_data.h"
#include "world/layers.h"
#include "world/map.h"
#include "world/palette.h"
#include "world/record_reader.h"

namespace twd {

Colour PaletteColour(int _colour_id) {
    return Palette::ColourOf(_colour_id);
}

Match::Match(MatchContext _ctx) : ctx(_ctx) {
    if (!ctx.shell) ctx.shell = &default_shell_;
    if (!ctx.ui) ctx.ui = &default_ui_;
    if (!ctx.sound) ctx.sound = &default_sound_;
    if (!ctx.cam) ctx.cam = &default_cam_;
    if (!ctx.draw) ctx.draw = &default_draw_;
    map = std::make_unique<Map>();
    MapAdopt();
}

Match::~Match() {
    // Knights drop their searches before the grids and the map go.
    castles.clear();
    knights.clear();
    // This is what deletes the castles and knights; the two lists above hold bare pointers.
    // Players, teams and map are still alive at this point.
    objects_.clear();
    players.clear();
    teams.clear();
}

// Call this again whenever `map` is replaced: a new map has neither hooks nor scene until then.
void Match::MapAdopt() {
    if (!map) return;
    map->hooks = this;
    map->scene = ctx.scene;
}

// Gives 0 while there is no map, as after Reset, so the quest and raid tests may be asked at any
// time.
int Match::tutorial_no() const {
    return map ? map->tutorial_no : 0;
}
bool Match::quest_map() const {
    return tutorial_no() > 0;
}
bool Match::raid() const {
    return tutorial_no() >= 25 && tutorial_no() <= 47;
}

float Match::Now() const {
    return static_cast<float>(ctx.clock->Now());
}

Team* Match::TeamGet(int _id) const {
    for (auto& t : teams)
        if (t->id == _id) return t.get();
    return nullptr;
}
Player* Match::PlayerGet(int _id) const {
    for (auto& p : players)
        if (p->id == _id) return p.get();
    return nullptr;
}
Player* Match::PlayerGetByColour(int _colour_id) const {
    for (auto& p : players)
        if (p->colour_id == _colour_id) return p.get();
    return nullptr;
}
Knight* Match::KnightGet(int _id) const {
    for (Knight* k : knights)
        if (k->id == _id) return k;
    return nullptr;
}
Castle* Match::CastleGet(int _id) const {
    for (Castle* c : castles)
        if (c->id == _id) return c;
    return nullptr;
}

Team* Match::TeamAdd(int _id) {
    teams.push_back(std::make_unique<Team>(_id, map.get()));
    return teams.back().get();
}

Player* Match::PlayerAdd(const PlayerExport& _pe) {
    auto p = std::make_unique<Player>(*this, _pe);
    players.push_back(std::move(p));
    return players.back().get();
}

Node* Match::Container(const std::string& _name) {
    Node& root = ctx.scene->root();
    if (Node* n = root.Find(_name)) return n;
    return root.AddChild(_name);
}

// The object belongs to `objects_`; the returned pointer is borrowed and dies when Sweep or an
// unload removes the object. KnightCreate works the same way.
Castle* Match::CastleCreate(Vec3 _position) {
    Node* n = ctx.scene->Instantiate(*ctx.scene->GetPrefab("castle"), Container("Items"), _position);
    auto c = std::make_unique<Castle>(*this, n);
    Castle* out = c.get();
    objects_.push_back(std::move(c));
    return out;
}

Knight* Match::KnightCreate(Vec3 _position) {
    Node* n = ctx.scene->Instantiate(*ctx.scene->GetPrefab("knight"), Container("Units"), _position);
    auto k = std::make_unique<Knight>(*this, n);
    Knight* out = k.get();
    objects_.push_back(std::move(k));
    return out;
}

Node* Match::PickupCreate(const std::string& _name, GameTile* _tile) {
    if (!_tile) return nullptr;
    std::string prefab = _name == "Chest" ? "chest" : _name;
    Node* n = ctx.scene->Instantiate(
        *ctx.scene->GetPrefab(prefab), Container("Items"),
        {static_cast<float>(_tile->coord.x), static_cast<float>(_tile->coord.y), -0.5f});
    n->name = _name;
    n->animator.speed = speed;
    _tile->collectable = n;
    // SpeedSet follows every pointer in this list, so a pickup whose node is destroyed must be
    // taken out of it first.
    collectables.push_back(n);
    return n;
}

// Nodes of one template share the lists parsed from the first of them, so later changes to a
// node's values go unseen. The returned pointer stays good as the cache grows, since map entries
// do not move.
const std::map<std::string, std::vector<std::string>>* Match::SpriteLists(const Node* _node) {
    if (!_node) return nullptr;
    auto tit = _node->values.find("template");
    const std::string key = tit == _node->values.end() ? std::string() : tit->second;
    auto it = sprite_lists_.find(key);
    if (it != sprite_lists_.end()) return &it->second;
    auto& lists = sprite_lists_[key];
    static const std::string kPrefix = "sprites:";
    for (auto& [k, v] : _node->values) {
        if (k.rfind(kPrefix, 0) != 0) continue;
        std::vector<std::string> frames;
        size_t start = 0;
        // A value "a,b,,c" gives the frames a, b and c: empty pieces are dropped, and the last
        // piece ends the loop because no comma follows it.
        while (start <= v.size()) {
            size_t comma = v.find(',', start);
            std::string f = v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (!f.empty()) frames.push_back(f);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        lists[k.substr(kPrefix.size())] = std::move(frames);
    }
    return &lists;
}

int Match::LoadDataInt(const std::vector<std::string>& _fields, size_t _index, int _default) {
    return RecordReader::LoadDataInt(_fields, _index, _default);
}
float Match::LoadDataFloat(const std::vector<std::string>& _fields, size_t _index, float _default) {
    return RecordReader::LoadDataFloat(_fields, _index, _default);
}
std::string Match::LoadDataString(const std::vector<std::string>& _fields, size_t _index) {
    return RecordReader::LoadDataString(_fields, _index);
}

// With 3 of 8 steps done the fraction is 0.375 and the text "3 / 8". A total of 0 counts as no
// progress, which avoids dividing by zero.
void Match::LoadProgress(int _value) {
    load_current += _value;
    load_decimal = load_total > 0 ? static_cast<float>(load_current) / static_cast<float>(load_total) : 0.0f;
    load_detail = std::to_string(load_current) + " / " + std::to_string(load_total);
}

void Match::LoadCheck() {
    // The shown bar climbs towards the real progress in steps, and play starts when the shown bar
    // is full, not when the last piece is loaded. Run calls this only while the bar is strictly
    // between 0 and 1, so the first step away from 0 has to come from another caller.
    if (load_display < load_decimal) {
        const float before = load_display;
        load_display = std::min(load_display + DeltaModify(menu_map() ? 0.032f : 0.02f), load_decimal);
        load_display = std::nearbyint(load_display * 100.0f) / 100.0f;
        // On very short frames the step rounds away to nothing and the bar would never fill:
        // it then moves by the smallest step it can show.
        if (load_display <= before) load_display = std::min(before + 0.01f, load_decimal);
    }
    if (load_display >= 1.0f) Begin();
}

void Match::Begin() {
    SpeedSet(ctx.shell->debug_speed() ? 3.0f : 1.0f, -1);
    // Three ways to start: online, the room client is told and decides; offline with a start
    // screen, the match stays paused until Ready; otherwise it runs at once.
    const bool waits = !online && start_screen_offline && local_player && !editor && !menu_map();
    if (online)
        online->Loaded();
    else if (!waits)
        paused = false;
    if (map && !map->tech_disabled) {
        research.Build(gamedata());
        for (const char* t : {"farming-1", "building-1", "combat-1"}) research.MakeAvailable(t);
        if (local_player) research.selected = gamedata().tech.empty() ? "" : gamedata().tech[0].name;
    }
    ctx.cam->DragAllowedSet(!(map_load_name.find("quest") != std::string::npos && tutorial_no() == 1));
    ctx.cam->LimitsSet();
    const bool in_match = !editor && !menu_map();
    if (menu_map()) {
        if (!ctx.shell->MenuResetTake()) ctx.shell->MenuReturn();
    }
    if (in_match) {
        // The bar grows to fit but is never shortened here. Every player must have a team by now,
        // as the label is read straight from it; team 0 is shown as 1.
        if (power_bar.size() < players.size()) power_bar.resize(players.size());
        for (size_t i = 0; i < players.size(); ++i) power_bar[i].team_label = players[i]->team->id + 1;
        ctx.ui->MatchLayout(false);
    }
    begun = true;
    loading = false;
    if (online && !online->begun) {
        start_screen = true;
        ReadyUpdate();
    }
    if (waits) start_screen = true;
}

void Match::Ready() {
    if (online) {
        // Online this merely passes the wish on. Offline it lifts the pause, except in a finished
        // match, which must stay stopped.
        online->Ready();
    } else if (!finished()) {
        paused = false;
        start_screen = false;
    }
}

void Match::ReadyUpdate() {
    // The start screen has four rows of ready marks: a fifth player has none.
    if (players.size() > 4) Log::App("Too many players in Match.ReadyUpdate: i = 4");
}

// A negative player count means "leave the count alone". Flags and pickups carry their own
// animators, so a new speed has to be pushed to each of them.
void Match::SpeedSet(float _speed, int _fast_playercount) {
    speed = _speed;
    if (_fast_playercount >= 0) fast_player_count = _fast_playercount;
    for (Castle* c : castles)
        if (c->flag_spr) c->flag_spr->animator.speed = speed;
    for (Knight* k : knights)
        if (k->icon_flag) k->icon_flag->animator.speed = speed;
    for (Node* p : collectables) p->animator.speed = speed;
}

void Match::SpeedToggle() {
    if (online) {
        // Online the toggle goes by the speed last requested, not the one in force, and the room
        // client handles the change. Offline, any speed other than 1 goes back to 1, including the
        // debug speed of 3.
        online->SpeedSet(online->requested_speed == 1 ? 1.5f : 1.0f);
        return;
    }
    SpeedSet(speed == 1 ? 1.5f : 1.0f, -1);
}

// Splits a bar of 60 units by power: 30 and 10 give heights 45 and 15. Heights are rounded one by
// one, so they need not add up to 60; seven equal players get 9 each, 63 in all. When nobody has
// any power the last bar stays as it is.
void Match::PowerBarUpdate() {
    int sum = 0;
    for (auto& p : players) {
        p->PowerCalculate();
        sum += p->power;
    }
    if (sum <= 0) return;
    if (power_bar.size() < players.size()) power_bar.resize(players.size());
    const float zoom = ctx.cam->zoom();
    // One bar unit is 2 local units downwards at zoom 1 and less when zoomed in. A zoom of 0 is
    // read as 1 to avoid dividing by zero.
    const float unit = -2.0f / (zoom != 0 ? zoom : 1.0f);
    constexpr float kEdgeRise = 0.061f;
    float top = 0;
    // Marker 0 stays at the bar's top with the first picture; the others compare with it.
    float prev_marker_y = kEdgeRise;
    bool prev_first_sprite = true;
    for (size_t i = 0; i < players.size(); ++i) {
        PowerShare& share = power_bar[i];
        share.colour = PaletteColour(players[i]->colour_id);
        if (players[i]->team) share.team_label = players[i]->team->id + 1;
        share.height =
            std::nearbyint(static_cast<float>(players[i]->power) / static_cast<float>(sum) * 60.0f);
        share.top = top;
        share.edge_y = top + kEdgeRise;
        share.edge_second = false;
        share.label_x = -0.457f;
        if (i > 0) {
            // Markers that nearly coincide alternate between the two pictures so their labels sit
            // side by side. Powers 30, 0 and 10 at zoom 1 put markers 1 and 2 at the same height:
            // marker 1 keeps the first picture and marker 2 takes the second. A further marker
            // just as close would go back to the first.
            if (prev_marker_y - share.edge_y < 0.334f && prev_first_sprite) {
                share.edge_second = true;
                share.label_x = -0.163f;
                prev_first_sprite = false;
            } else {
                prev_first_sprite = true;
            }
            prev_marker_y = share.edge_y;
        }
        top += share.height * unit;
    }
}

void Match::PowerBarReset() {
    power_bar.assign(players.size(), PowerShare{});
    for (size_t i = 0; i < players.size(); ++i) {
        power_bar[i].colour = PaletteColour(players[i]->colour_id);
        power_bar[i].edge_y = 0.061f;
    }
}

std::vector<ScoreRow> Match::ScoreRows() const {
    std::vector<ScoreRow> rows;
    for (const auto& p : players) {
        ScoreRow r;
        r.colour_id = p->colour_id;
        // Offline, id 0 stands for the person playing and the other ids are shown as numbered
        // computer players.
        if (online) {
            r.name = " " + p->name;
        } else if (p->id == 0) {
            r.name_code = "player_you";
        } else {
            r.name_code = "player_computer";
            r.name_suffix = " " + std::to_string(p->id);
        }
        r.knights_trained = p->stat_knights_trained;
        r.castles_built = p->stat_castles_built;
        r.knights_defeated = p->stat_knights_defeated;
        r.castles_captured = p->stat_castles_captured;
        rows.push_back(std::move(r));
    }
    return rows;
}

int Match::winner_team() const {
    for (const auto& p : players)
        if (p->winner && p->team) return p->team->id;
    return -1;
}

// Returns true while the match goes on; false means GameOver has just run. Play ends when the
// living players are all on one team, or when the local player is out even though others still
// fight. The win goes to the team of the first living player in list order. With nobody alive
// there is no winning team, which GameOver treats differently from a win.
bool Match::CheckState() {
    if (tutorial_no() == 1 && tutorial_step < 50) return true;
    Player* first = nullptr;
    bool one_team = true;
    bool local_alive = false;
    for (auto& p : players) {
        const bool alive = p->alive();
        if (p.get() == local_player) local_alive = alive;
        if (!alive) continue;
        if (!first)
            first = p.get();
        else if (p->team != first->team)
            one_team = false;
    }
    if (!one_team && (!local_player || local_alive)) return true;
    GameOver(first ? first->team : nullptr, false);
    return false;
}

void Match::GameOver(Team* _winning_team, bool _lobby_closed) {
    // Setting a finish time is what makes finished() true; on a menu map, Run also counts its ten
    // seconds to the next one from here.
    finish_time = Now();
    paused = true;
    ctx.ui->EmoteMenuClose();
    if (!menu_map()) {
        ctx.ui->MatchLayout(true);
        ctx.ui->TechPanelClose();
        if (ctx.cam->zoom() == 2.0f) ctx.cam->ZoomTo(1.0f);
    }
    // A closed lobby marks nobody as winner and completes no quest, even if a team was passed in.
    if (_winning_team && !_lobby_closed) {
        for (Player* p : _winning_team->players) p->winner = true;
        if (tutorial_no() > 0 && local_player && local_player->team == _winning_team)
            ctx.shell->QuestComplete(tutorial_no());
    }
    // The fog is lifted so the whole map can be seen once the match is over.
    ctx.draw->FogLayersHide();
    if (Tilemap* fog = ctx.scene->FindLayer(layers::kFog)) fog->visible = false;
    if (Tilemap* hidden = ctx.scene->FindLayer(layers::kHidden)) hidden->visible = false;
    ctx.scene->camera.background = Colour{40, 120, 160, 255};
    // Having no winning team counts as a cancelled match and leads back to the menu, unless the
    // online menu is already open; then the scores are shown as after a normal end. A menu map
    // with a winner shows neither.
    if (!_winning_team && ctx.ui->sub_menu() != "online") {
        ctx.ui->MenuSet("online");
        ctx.ui->OverlayConfirm("error_match_cancelled", "ok");
        ctx.shell->LoadMenuMap(false);
    } else if (!menu_map()) {
        scoreboard = true;
        ctx.ui->ShowScores(false);
    }
}

// Deletes the players but does not touch local_player; MatchUnload clears that pointer just before
// calling this, and any other caller has to see to it as well.
void Match::Reset(bool _online_reset) {
    scoreboard = false;
    castles.clear();
    knights.clear();
    collectables.clear();
    objects_.clear();
    players.clear();
    teams.clear();
    map.reset();
    if (_online_reset && online) online_retired_.push_back(std::move(online));
    loading = false;
    load_total = load_current = 0;
    load_decimal = load_display = 0;
    map_load_name.clear();
    runtime = gametime = 0;
    // Must stay below the clearing of the lists: SpeedSet walks castles, knights and pickups,
    // whose objects are deleted by now.
    if (speed != 1) SpeedSet(1, -1);
    editor = false;
    paused = true;
    finish_time = -1;
    autosave_time = power_timer = battle_alert = 0;
    fog_clear.clear();
    fog_check.clear();
    fog_update.clear();
    strongholds.clear();
    villages.clear();
    tutorial_override = -1;
    tutorial_step = 0;
    tutorial_timer = 0;
    tutorial_losses = 0;
    sound_walk_holder = sound_sail_holder = nullptr;
    battle_alert_position = {-1, -1, -1};
    research.Reset();
    load_detail.clear();
    load_map_name.clear();
    load_icon = -1;
    begun = start_screen = false;
    fast_player_count = 0;
    power_bar.clear();
}

void Match::OnlineRetiredClear() {
    online_retired_.clear();
}

void Match::MatchUnload(bool _online_reset) {
    // Raised before anything is torn down, so a load still under way can notice that its match has
    // gone.
    ++unloads;
    ctx.draw->TerritoryHide();
    ctx.ui->MatchUnload();
    castles.clear();
    knights.clear();
    collectables.clear();
    objects_.clear();
    // The objects go before their nodes, so no castle or knight is left pointing at a deleted
    // node. The containers themselves stay and are reused by the next match.
    for (const char* c : {"Items", "Units", "Other"}) Container(c)->ClearChildren();
    std::vector<std::string> names{layers::kClaims,    layers::kClaimsAll, layers::kDeep,  layers::kFeatures,
                                   layers::kFog,       layers::kLand,      layers::kRoads, layers::kTide,
                                   layers::kTideRocks, layers::kHidden,    layers::kSea};
    for (int i = 0; i < layers::kDeepAnimated; ++i)
        names.push_back(layers::kDeepAnimatedPrefix + std::to_string(i));
    for (const std::string& n : names)
        if (Tilemap* l = ctx.scene->FindLayer(n)) l->ClearAll();
    local_player = nullptr;
    Reset(_online_reset);
}

// The delay counts in runtime, which ignores game speed and stands still during a pause. At
// runtime 30 a delay of 5 keeps Run from calling the shell's tutorial until runtime has passed 35.
void Match::TutorialStep(float _delay) {
    tutorial_step += 1;
    tutorial_timer = runtime + _delay;
}

std::string Match::ClockText(double _runtime) {
    // A document may carry any clock; keep the text to what an int can say.
    if (!std::isfinite(_runtime) || _runtime < 0) _runtime = 0;
    _runtime = std::min(_runtime, 1.0e8);
    // 125.9 seconds gives 2 minutes and 5 whole seconds, shown as "2:05"; fractions are cut off,
    // not rounded.
    const int m = static_cast<int>(std::floor(_runtime / 60.0));
    const int s = std::clamp(static_cast<int>(std::floor(_runtime - 60.0 * m)), 0, 59);
    std::string out = m == 0 ? "0:" : std::to_string(m) + ":";
    if (s < 10) out += "0";
    return out + std::to_string(s);
}

void Match::Run() {
    if (load_display > 0 && load_display < 1) {
        LoadCheck();
    } else if (paused) {
        if (menu_map() && finished() && Now() - finish_time > 10.0f) ctx.shell->LoadMenuMap(true);
    } else {
        if (!editor) {
            if (!online) {
                // Here runtime counts unscaled seconds and gametime scaled ones: two seconds at
                // speed 1.5 add 2 to the first and 3 to the second. Online matches skip this
                // block, so their clocks are not advanced here.
                if (tutorial_no() > 0 && runtime > tutorial_timer) ctx.shell->Tutorial(*this);
                runtime += FrameTime();
                gametime += FrameTime() * speed;
            }
        }
        // Saves after more than 20 seconds of runtime since the last save. Online matches, menu
        // maps and tutorials 1 to 3 are left out.
        if (!online && !menu_map() && (tutorial_no() == 0 || tutorial_no() > 3) &&
            runtime - autosave_time > 20.0f) {
            autosave_time = runtime;
            ++autosave_count;
            ctx.shell->Save(editor ? map_load_name : "load-auto");
        }
        const float now = Now();
        if (power_timer < now - 2.0f && runtime > 0 && !players.empty()) {
            power_timer = now;
            PowerBarUpdate();
        }
        // The size is read again on each turn, so players added during a Run do not leave a stale
        // iterator behind.
        for (size_t i = 0; i < players.size(); ++i) players[i]->Run();
    }
    // Tested afresh rather than joined to the branch above, because Begin may have lifted the
    // pause in this same frame.
    if (!paused) {
        for (GameTile* t : fog_clear)
            if (t) ctx.draw->FogSet(t, false);
        fog_clear.clear();
        // All checks finish before the first update. Merging the two loops would update early
        // tiles while later ones are still unchecked. The draw calls must not add to the list
        // being walked, as that could invalidate the loop.
        for (GameTile* t : fog_check)
            if (t) ctx.draw->FogCheck(t);
        for (GameTile* t : fog_check)
            if (t) ctx.draw->FogUpdate(t);
        fog_check.clear();
        for (GameTile* t : fog_update)
            if (t) ctx.draw->FogUpdate(t);
        fog_update.clear();
    }
    // Runs during a pause and while loading too, so objects already counting down still leave.
    Sweep(FrameTime());
}

void Match::ObjectDestroy(MapObject* _object, float _delay) {
    if (!_object) return;
    const float d = std::max(0.0f, _delay);
    // The earliest request wins: after 2 seconds, a call with 0.5 shortens the wait, and a later
    // call with 3 changes nothing. The object stays valid until a Sweep removes it, even with a
    // delay of 0.
    if (_object->destroy_in < 0 || d < _object->destroy_in) _object->destroy_in = d;
    sweep_due_ = true;
}

void Match::Sweep(float _dt) {
    if (!sweep_due_) return;
    sweep_due_ = false;  // set again by any ObjectDestroy meanwhile
    bool waiting = false;
    for (size_t i = 0; i < objects_.size();) {
        MapObject* o = objects_[i].get();
        if (o->destroy_in >= 0) {
            // A delay of 0.05 with frames of 0.02 goes to 0.03, 0.01 and -0.01, so the object
            // leaves on the third sweep.
            o->destroy_in -= _dt;
            if (o->destroy_in <= 0) {
                if (o->k) o->k->Destroyed();
                // Knights still paired with the leaving object must forget it before the erase
                // below deletes it.
                for (Knight* k : knights)
                    if (k->battle_other == o) k->battle_other = nullptr;
                if (o->node) ctx.scene->Destroy(o->node, 0);
                objects_.erase(objects_.begin() + static_cast<long>(i));
                // The erase has moved the next object into this slot, so the index must not
                // advance.
                continue;
            }
            waiting = true;
        }
        ++i;
    }
    // Stays set while an object is still counting down, or if Destroyed asked for another removal
    // during the loop.
    sweep_due_ = sweep_due_ || waiting;
}

int Match::CastleTeam(const Castle* _castle) const {
    return _castle && _castle->player && _castle->player->team ? _castle->player->team->id : -1;
}

// The farm count and the attached resource change together here and in CastleFarmJoined; altering
// one alone would let them drift apart. Both need a castle.
void Match::CastleFarmLeft(Castle* _castle, GameTile* _tile) {
    _castle->farms -= 1;
    _castle->ResourceRemove(_tile);
}

void Match::CastleFarmJoined(Castle* _castle, GameTile* _tile) {
    _castle->farms += 1;
    _castle->ResourceAttach(_tile);
}

bool Match::KnightAffordsWater(const Knight* _k) const {
    if (!_k) return false;
    // Wood matters only for a knight still ashore: one already embarking, or standing on a water
    // tile, passes without any.
    return _k->embarking || (_k->player && _k->player->resources.wood >= gamedata().knight.embark_wood) ||
           (_k->coord.tile && !_k->coord.tile->land);
}

bool Match::EditorOpen() const {
    return ctx.ui->sub_menu() == "editor";
}
bool Match::QuietLandSound() const {
    return menu_map() && runtime < 2.0f;
}
void Match::StrongholdAdded(GameTile* _tile) {
    strongholds.push_back(_tile);
}
void Match::VillageAdded(GameTile* _tile) {
    villages.push_back(_tile);
}

void Match::VillageOwnerSet(GameTile* _tile, Player* _player) {
    // Taking the tile from every player first keeps a village in at most one list, and setting the
    // same owner twice adds no duplicate. With no new owner the work ends there, and an existing
    // flag is left for VillageFlagDestroy.
    for (auto& p : players)
        p->villages.erase(std::remove(p->villages.begin(), p->villages.end(), _tile), p->villages.end());
    if (!_player) return;
    _player->villages.push_back(_tile);
    if (!_tile->village_flag) {
        _tile->village_flag = ctx.scene->Instantiate(
            *ctx.scene->GetPrefab("village-flag"), Container("Items"),
            {static_cast<float>(_tile->coord.x), static_cast<float>(_tile->coord.y), -0.55f});
    }
    _tile->village_flag->colour = PaletteColour(_player->colour_id);
}

void Match::VillageFlagDestroy(GameTile* _tile) {
    if (_tile->village_flag) ctx.scene->Destroy(_tile->village_flag, 0);
    // Clearing the pointer lets VillageOwnerSet plant a new flag later instead of colouring a
    // destroyed one.
    _tile->village_flag = nullptr;
}

void Match::FarmSwitched(GameTile* _tile) {
    MapObject* f = ctx.ui->focus();
    // The panel is refreshed only when the focused object is a knight standing on land claimed by
    // the same castle as the switched farm.
    if (f && f->k && f->coord.tile && _tile->claim_castle &&
        f->coord.tile->claim_castle == _tile->claim_castle)
        ctx.ui->FocusRefresh();
}

bool Match::VisibleOnScreen(const GameTile* _tile) const {
    // Tests the tile's centre, so tile (3, 4) is looked up at (3.5, 4.5); OnScreen takes its
    // position as given.
    return _tile && ctx.cam->OnScreen(_tile->coord.x + 0.5f, _tile->coord.y + 0.5f);
}

void Match::PlaySound(const std::string& _name, const GameTile* _tile) {
    // Without a tile the sound is placed at the default position.
    if (ctx.sound->effects_on())
        ctx.sound->Play(_name, _tile ? _tile->coord.WorldPos() : Vec3{}, _tile, 1.0f);
}

void Match::SoundPlay(const std::string& _name, Vec3 _at, float _pitch) {
    if (ctx.sound->effects_on()) ctx.sound->Play(_name, _at, nullptr, _pitch);
}

bool Match::OnScreen(Vec3 _at) const {
    return ctx.cam->OnScreen(_at.x, _at.y);
}

}  // namespace twd
