#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/scene.h"
#include "simulation/match_context.h"
#include "simulation/research.h"
#include "world/world_hooks.h"

namespace twd {

class Castle;
class GameTile;
class Knight;
class Map;
class MapObject;
class MatchOnline;
class Player;
class Team;
struct PlayerExport;

// One player's part of the power bar, kept by `Match::PowerBarUpdate`.
struct PowerShare {
    Colour colour;
    // Segment height in bar units (the bar is 60 tall) and where it starts, in the bar's
    // local units (downwards is negative).
    float height = 0;
    float top = 0;
    // The marker above the segment (none for the first): its height, which of the two
    // marker pictures it uses and where its team-number label sits.
    float edge_y = 0;
    bool edge_second = false;
    float label_x = -0.457f;
    int team_label = 0;
};

// One row of the score screen.
struct ScoreRow {
    int colour_id = 0;
    // Online the player's name; offline a text code ("player_you", "player_computer") and
    // what follows it (" 2").
    std::string name;
    std::string name_code;
    std::string name_suffix;
    int knights_trained = 0, castles_built = 0, knights_defeated = 0, castles_captured = 0;
};

// The one running match: map, teams, players, castles, knights, pickups, clocks.
class Match : public WorldHooks {
public:
    MatchContext ctx;
    std::unique_ptr<Map> map;
    std::unique_ptr<MatchOnline> online;
    std::string map_load_name;
    // The map was loaded as a menu background map (set with `map_load_name`, by MenuMapName).
    bool menu_loaded = false;
    std::vector<std::unique_ptr<Team>> teams;
    std::vector<std::unique_ptr<Player>> players;
    std::vector<Castle*> castles;
    std::vector<Knight*> knights;
    std::vector<Node*> collectables;
    std::vector<GameTile*> strongholds;
    std::vector<GameTile*> villages;
    std::vector<Node*> emotes;
    std::vector<GameTile*> fog_clear, fog_check, fog_update;
    // The clocks count in doubles: a document may carry a clock where a float no longer
    // moves by a frame (past 2^19 s at 60 frames a second). Saved as the document's floats.
    double runtime = 0;
    double gametime = 0;
    float speed = 1;
    bool paused = true;
    bool editor = false;
    bool loading = false;
    int load_total = 0, load_current = 0;
    // Counts the unloads, so that a load under way can tell its match from one built after it
    // (a new map may well sit where the old one did).
    uint64_t unloads = 0;
    float load_decimal = 0, load_display = 0;
    float finish_time = -1;
    double autosave_time = 0;
    float power_timer = 0;
    float battle_alert = 0;
    float tutorial_step = 0;
    double tutorial_timer = 0;
    float tutorial_override = -1;
    int tutorial_losses = 0;
    int object_count = 0;
    bool scoreboard = false;

    // What the interface shows of the match; the HUD view reads these each frame.
    // The loading page: its detail line, the map's name ("" on a menu map) and its icon
    // (0 campaign, 1 editor, 2 any other; -1 none).
    std::string load_detail;
    std::string load_map_name;
    int load_icon = -1;
    // Begin has run: the match's layout is up.
    bool begun = false;
    // Before the match begins: online until the room begins, with the ready marks; offline,
    // with `start_screen_offline`, until the player presses Play.
    bool start_screen = false;
    // A match with a player at this device waits on its start screen (the window's game asks
    // for it; tools and tests run straight on).
    bool start_screen_offline = false;
    // Online players who asked for fast speed.
    int fast_player_count = 0;
    // Grows by one whenever the autosave indicator should play.
    int autosave_count = 0;
    std::vector<PowerShare> power_bar;
    Research research;

    // The human at this device; set by the shell (or a scenario), forgotten on unload.
    Player* local_player = nullptr;
    // Where the last off-screen battle alert points.
    Vec3 battle_alert_position{-1, -1, -1};
    // The knights that hold the walking and sailing sound.
    Knight* sound_walk_holder = nullptr;
    Knight* sound_sail_holder = nullptr;

    explicit Match(MatchContext _ctx);
    ~Match() override;
    Match(const Match&) = delete;
    Match& operator=(const Match&) = delete;

    bool finished() const { return finish_time > -1; }
    bool menu_map() const { return menu_loaded; }
    // The name of the map being loaded; it decides whether this is a menu map.
    void MapLoadNameSet(const std::string& _name) {
        map_load_name = _name;
        menu_loaded = MenuMapName(_name);
    }
    // Whether a map of that name is loaded as a menu background map: its name says "menu".
    static bool MenuMapName(const std::string& _name) { return _name.find("menu") != std::string::npos; }
    bool quest_map() const;
    bool raid() const;
    int tutorial_no() const;
    int object_id() { return object_count++; }
    // An explicit id keeps later drawn ids clear of it.
    void ObjectIdClaim(int _id) {
        if (object_count < _id + 1) object_count = _id + 1;
    }

    // value × frame time ÷ (0.01666 ÷ speed): an amount per nominal 1/60 s step, scaled.
    // Asked by every object every frame, so kept inline.
    float DeltaModify(float _value) const { return _value * FrameTime() / (0.01666f / speed); }
    float GameSeconds() const { return DeltaModify(0.01666f); }
    float FrameTime() const { return static_cast<float>(ctx.clock->frame_time); }
    // Real time now.
    float Now() const;
    const GameData& gamedata() const { return *ctx.gamedata; }

    Team* TeamGet(int _id) const;
    Player* PlayerGet(int _id) const;
    Player* PlayerGetByColour(int _colour_id) const;
    Knight* KnightGet(int _id) const;
    Castle* CastleGet(int _id) const;
    Team* TeamAdd(int _id);
    Player* PlayerAdd(const PlayerExport& _pe);

    // Display objects made from their prefabs, not yet set up.
    Castle* CastleCreate(Vec3 _position);
    Knight* KnightCreate(Vec3 _position);
    // A pickup ("Chest", "wood", "stone") lying on a tile.
    Node* PickupCreate(const std::string& _name, GameTile* _tile);
    Node* Container(const std::string& _name);

    // Fields of an already split text record; out of range or unreadable gives the default.
    static int LoadDataInt(const std::vector<std::string>& _fields, size_t _index, int _default);
    static float LoadDataFloat(const std::vector<std::string>& _fields, size_t _index, float _default);
    static std::string LoadDataString(const std::vector<std::string>& _fields, size_t _index);
    void LoadProgress(int _value);
    void LoadCheck();
    void Begin();
    void Ready();
    void ReadyUpdate();
    void SpeedSet(float _speed, int _fast_playercount);
    void SpeedToggle();
    void PowerBarUpdate();
    // The bar's segments take the players' colours and start empty (the loader's step).
    void PowerBarReset();
    // The score screen's rows, one per player in order.
    std::vector<ScoreRow> ScoreRows() const;
    // The winning team's id; -1 while there is none.
    int winner_team() const;
    bool CheckState();
    void GameOver(Team* _winning_team, bool _lobby_closed);
    void Reset(bool _online_reset);
    // A room client dropped by a reset may be the one running the handler that reset it:
    // it goes here and is deleted on the next frame, outside its handlers.
    void OnlineRetiredClear();
    void TutorialStep(float _delay);
    void Run();
    // The application's unload: every object, layer and list goes.
    void MatchUnload(bool _online_reset);
    // The HUD clock: minutes, ":", seconds with two digits ("0:07", "12:05").
    static std::string ClockText(double _runtime);

    // Objects leave the match when their delay has run out.
    void Sweep(float _dt);
    void ObjectDestroy(MapObject* _object, float _delay);

    // WorldHooks.
    int CastleTeam(const Castle* _castle) const override;
    void CastleFarmLeft(Castle* _castle, GameTile* _tile) override;
    void CastleFarmJoined(Castle* _castle, GameTile* _tile) override;
    bool KnightAffordsWater(const Knight* _k) const override;
    bool EditorOpen() const override;
    bool QuietLandSound() const override;
    void StrongholdAdded(GameTile* _tile) override;
    void VillageAdded(GameTile* _tile) override;
    void VillageOwnerSet(GameTile* _tile, Player* _player) override;
    void VillageFlagDestroy(GameTile* _tile) override;
    void FarmSwitched(GameTile* _tile) override;
    void UpdateSprite(GameTile* _tile) override { ctx.draw->UpdateSprite(_tile); }
    void TileUpdateRoad(GameTile* _tile, bool _ripple) override { ctx.draw->TileUpdateRoad(_tile, _ripple); }
    void ItemShow(GameTile* _tile, bool _animate) override { ctx.draw->ItemShow(_tile, _animate); }
    void ItemHide(GameTile* _tile, bool _full) override { ctx.draw->ItemHide(_tile, _full); }
    bool VisibleOnScreen(const GameTile* _tile) const override;
    int FeatureArtCount(const std::string& _feature) const override {
        return ctx.draw->FeatureArtCount(_feature);
    }
    void FogPaint(GameTile* _tile) override { ctx.draw->FogPaint(_tile); }
    void FogCheck(GameTile* _tile) override { ctx.draw->FogCheck(_tile); }
    void FogUpdate(GameTile* _tile) override { ctx.draw->FogUpdate(_tile); }
    void PlaySound(const std::string& _name, const GameTile* _tile) override;

    // Sound at a world position, only when sound effects are on.
    void SoundPlay(const std::string& _name, Vec3 _at, float _pitch = 1.0f);
    bool OnScreen(Vec3 _at) const;
    // The map and its tiles adopt this match's hooks.
    void MapAdopt();
    // Sprite lists a template carries as "sprites:<list>" values, parsed once per template.
    const std::map<std::string, std::vector<std::string>>* SpriteLists(const Node* _node);

private:
    NullShell default_shell_;
    NullUI default_ui_;
    NullSound default_sound_;
    NullCam default_cam_;
    NullDraw default_draw_;
    std::vector<std::unique_ptr<MapObject>> objects_;
    // Whether some object may be counting down to leave (most frames none is).
    bool sweep_due_ = false;
    std::vector<std::unique_ptr<MatchOnline>> online_retired_;
    std::map<std::string, std::map<std::string, std::vector<std::string>>> sprite_lists_;
};

}  // namespace twd
