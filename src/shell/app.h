#pragma once
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "online/online_service.h"
#include "persistence/app_save.h"
#include "persistence/cam_seam.h"
#include "persistence/match_load.h"
#include "platform/colour.h"
#include "platform/routine.h"
#include "shell/app_room.h"
#include "shell/cam.h"
#include "shell/game_text.h"
#include "shell/game_text_list.h"
#include "shell/hud_view.h"
#include "shell/sound.h"
#include "shell/ui.h"
#include "simulation/match.h"
#include "world/game_data.h"

namespace twd {

class Platform;
class Player;

// The application's root: owns the match, camera, sound, balance and translation tables,
// keeps the settings in the preference store and drives everything once per frame.
class App : public GameTextHost {
    // The match's views of this application; built before the match that holds them.
    struct Adapters;
    std::unique_ptr<Adapters> adapters_;

public:
    explicit App(Platform& _platform);
    ~App() override;
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Start-up. False, with a message for the player, when the translation or balance
    // table cannot be used: the game must not run on them.
    bool Startup(std::string* _error);
    // The first frame's settings: language, frame rate, palette.
    void FirstFrame();
    // Once per frame, between the platform's BeginFrame and EndFrame.
    void Update();

    // GameTextHost.
    std::string Language() const override { return language; }
    bool DebugTranslations() const override { return debug_translations; }

    void Log(const std::string& _message) const;
    // The first rank row (highest first) whose points are below the rating; -1 for none.
    int RankIndex(int _elo) const;
    float DeltaModify(float _value) const { return match.DeltaModify(_value); }
    bool menu_active() const { return match.menu_map(); }
    int refresh_rate() const;
    std::string clipboard() const;
    void set_clipboard(const std::string& _text);
    bool InternetCheck(bool _show_dialogue);

    void FPSLoad();
    void FPSSet(int _target);
    // Settings arrows: left steps 120 → 60 → 30, right 30 → 60 → 120, never above the screen.
    void FPSLeft();
    void FPSRight();
    // The frame-rate label's text code and which arrows show.
    std::string FPSMenuCode() const;
    bool FPSLeftShown() const { return fps_target > 30; }
    bool FPSRightShown() const { return fps_target < refresh_rate(); }

    void ColoursSet(int _no);
    // Shows or hides every player's territory on the map.
    void TerritoryToggle();
    void LanguageSet(const std::string& _language);

    // Opens a prepared menu map chosen at random and runs it behind the menu.
    void LoadMenuMap(bool _menu_reset = false);
    // Reads a map or save document and starts loading it (user data folder or the package's maps).
    // With `_checking` the document is only read for a preview or a picker (`UIFiles::CheckFile`).
    bool MatchLoadFile(const std::string& _load_name, bool _user_data, bool _editor, bool _checking = false);
    // Reads a document from any path (developer option of the game) and loads it as an offline
    // match with the first player at this device and the others as computer players.
    bool MatchLoadPath(const std::string& _path, std::string* _error);
    // Starts the loader on the document now in the match's map.
    void MatchLoad(std::optional<SkirmishSetup> _skirmish = std::nullopt);
    // The last load's result (a failed one has already fallen back to a menu map).
    LoadOutcome load_outcome;
    // Whether the art has a sprite of that name for a loadout slot type ("castle"), by the
    // generated sheets' indexes. Without an index nothing is known missing: every name exists.
    bool LoadoutSpriteExists(const std::string& _slot_type, const std::string& _name) const;
    // Whether a generated sheet ("emotes", "medals" …) has a sprite of that name; true for
    // every name when the sheet has no index.
    bool ArtHas(const std::string& _sheet, const std::string& _name) const;
    // Every sprite name of a generated sheet, in name order (none without an index).
    std::vector<std::string> ArtNames(const std::string& _sheet) const;
    // The cosmetic loadout (shell/loadout.cpp): a slot's stored value ("classic" for an
    // unset castle slot); setting one (empty deletes it) saves and marks it for upload.
    std::string LoadoutGet(const std::string& _slot) const;
    void LoadoutSet(const std::string& _slot, const std::string& _value);
    std::string loadout_json() const;
    // The picture of a loadout value: castle art for "castle", flags for "medal1", medals
    // otherwise; a missing one is logged and gives the classic castle or the empty medal.
    std::string LoadoutSpriteGet(const std::string& _slot_type, const std::string& _name) const;
    // Uploads the loadout once it has rested for a while after its last change.
    void LoadoutUploadCheck();
    bool loadout_changed = false;
    double loadout_time = 0;
    // Why the last document the player asked for was refused before its load began
    // (shown with the "error_map_load" overlay and logged); empty when none was.
    std::string load_error;
    // Writes the running match as the user document `_name` (the autosave, the save menu).
    bool Save(const std::string& _name, bool _confirm, bool _menu_reload);
    // The menus saving asks; do-nothing ones until the interface provides its own.
    SaveMenus* save_menus = nullptr;

    Platform& platform;
    GameData gamedata;
    GameTextList texts;
    Routines routines;
    Cam cam;
    Sound sound;
    Match match;
    HudView hud_view;
    UI ui;
    // The web service and its socket (sign-in, friends, matchmaking, store).
    std::unique_ptr<OnlineService> service;
    // App.MatchJoin: plays the room of a found match or an accepted invite (the address as
    // the service hands it out, the join token it signed).
    void MatchJoin(const std::string& _address, int _match_id, const std::string& _token, bool _custom);
    // The port the match rooms listen on (tests and proxies give another).
    int room_port = 3000;
    // What the room shows through this application; made on the first join.
    std::unique_ptr<AppRoomView> room_view;
    // Whether the player may drag the map (not in the first tutorial).
    bool map_drag_allowed = true;

    std::string language = "English";
    Colour cam_fog_rgba{28, 49, 58, 255};
    Colour cam_fogless_rgba{128, 218, 255, 255};
    std::vector<std::string> menu_maps;
    int fps_target = 60;
    double frame_limit = 0.0166;
    bool menu_reset = false;

    bool debug_log = false;
    bool debug_ai = false, debug_control = false, debug_local = false, debug_quest_dialogues = false,
         debug_quests = false, debug_scoreboard = false, debug_scoreboard_online = false,
         debug_scoreboard_online_ranked = false, debug_speed = false, debug_translations = false;

    // Battery indicator state (shown below 25 %).
    bool battery_shown = false;
    float battery_fill = 1;
    bool battery_charging_shown = false;
    // The developer frame counter: text and colour of its last refresh.
    std::string fps_text;
    Colour fps_colour;

private:
    MatchContext Context();
    void MapRefused(const std::string& _reason);
    // The screen-space interface laid out by assets/scenes/hud.json, with its translated texts.
    void InterfaceBuild();
    std::unique_ptr<CamSeam> cam_seam_;
    std::vector<std::unique_ptr<GameText>> interface_texts_;
    // The pages the frame shows and hides (found once when the interface is built).
    Node* loading_page_ = nullptr;
    void BatteryUpdate();
    void FrameCounterUpdate();
    void MenuAnimations();
    void CamSync();
    // The room client's frame: its socket and join routine.
    void RoomPoll();

    double battery_clock_ = 0;  // game seconds since the last look
    double battery_last_ = -1;
    int battery_level_ = -2;
    bool battery_charging_ = false;
    double fps_window_start_ = 0;
    double fps_sum_ = 0;
    int fps_frames_ = 0;
    float logo_speed_ = 1, logo_target_ = 1;
    double logo_next_ = 5.5;
    double icons_next_ = 3.4;
    int icon_no_ = 0;
    // Sprite names of each generated sheet ("castles" …), read on first use; empty when the
    // sheet has no index.
    mutable std::map<std::string, std::optional<std::set<std::string>>> art_names_;
    // The main menu stood over its map last frame.
    bool menu_shown_ = false;
    // The first map has begun, and with it the music.
    bool music_begun_ = false;
};

}  // namespace twd
