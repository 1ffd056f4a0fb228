/*
 * Runs the application around one match: start-up loads preferences, translations, balance data
 * and the list of menu maps, the first frame builds the interface and applies the stored settings,
 * and every later frame goes through Update. The match reaches sound, camera, menus and drawing
 * through adapter objects bundled in a context, while this code polls the match's state to drive
 * the menu, HUD and music. Startup must succeed before FirstFrame, because the language and
 * interface steps work on the tables it loads. Settings are written to the preference store as
 * they change, and a choice equal to the device's default is removed from it instead.
 */
#include "shell/app.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "ai/knight_ai.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "shell/match_drawing.h"
#include "shell/ui_armoury.h"
#include "shell/ui_online_service.h"
#include "simulation/player.h"
#include "world/map.h"
#include "world/palette.h"

namespace twd {

// The match's seams, answered by this application.
struct App::Adapters {
    struct Shell : MatchShell {
        App& app;
        explicit Shell(App& _app) : app(_app) {}
        void Tutorial(Match& _m) override { app.ui.tutorial.script.Run(_m); }
        void QuestComplete(int _tutorial_no) override {
            app.ui.quests.Progress().Complete(_tutorial_no);
            app.ui.quests.Display();
        }
        void LoadMenuMap(bool _menu_reset) override { app.LoadMenuMap(_menu_reset); }
        void Save(const std::string& _name) override { app.Save(_name, false, false); }
        // Reads and clears the request in one step, so a single menu reset is answered with true
        // once and not again on the next call.
        bool MenuResetTake() override {
            const bool asked = app.menu_reset;
            app.menu_reset = false;
            return asked;
        }
        void MenuReturn() override { app.ui.MenuReturn(); }
        std::string LoadoutGet(const std::string& _slot) override { return app.LoadoutGet(_slot); }
        bool LoadoutSpriteExists(const std::string& _slot_type, const std::string& _name) override {
            return app.LoadoutSpriteExists(_slot_type, _name);
        }
        bool debug_speed() const override { return app.debug_speed; }
    };
    struct SoundOut : MatchSound {
        App& app;
        explicit SoundOut(App& _app) : app(_app) {}
        bool effects_on() const override { return app.sound.sfx; }
        // The position goes unused: a sound is placed by the coordinate of its tile, or has no
        // place when the tile is null. The pitch is set by name before playing, and a pitch of
        // exactly 1 leaves the audio device untouched.
        void Play(const std::string& _name, Vec3, const GameTile* _check_tile, float _pitch) override {
            if (_pitch != 1.0f) app.platform.audio().SetPitch(_name, _pitch);
            app.sound.SoundPlay(_name, _check_tile ? &_check_tile->coord : nullptr, false);
        }
    };
    struct CamOut : MatchCam {
        App& app;
        explicit CamOut(App& _app) : app(_app) {}
        bool OnScreen(float _x, float _y) const override { return app.cam.InViewport(_x, _y); }
        // Gives the zoom the camera is heading for, not the one reached so far, so a caller in the
        // middle of a zoom sees its end value.
        float zoom() const override { return app.cam.zoom_target; }
        void ZoomTo(float _zoom) override { app.cam.ZoomSet(_zoom, app.cam.position()); }
        void LimitsSet() override {
            if (app.match.map) app.cam.LimitSet(*app.match.map);
        }
        void DragAllowedSet(bool _allowed) override { app.map_drag_allowed = _allowed; }
    };
    Shell shell;
    SoundOut sound;
    CamOut cam;
    MatchDrawing draw;
    // These three store just a reference and look up the application's members when called. That
    // lets them be built first, while the match, camera and sound they reach do not exist yet.
    explicit Adapters(App& _app) : shell(_app), sound(_app), cam(_app) {}
};

// Called from the constructor's initialiser list, so everything whose address is taken here must
// be declared before the match in the class. The adapters come first there for that reason.
MatchContext App::Context() {
    MatchContext c;
    c.gamedata = &gamedata;
    c.clock = &platform.clock();
    c.scene = &platform.scene();
    c.routines = &routines;
    c.shell = &adapters_->shell;
    // The interface is made after the match; the constructor hands it over once it exists.
    c.ui = nullptr;
    c.sound = &adapters_->sound;
    c.cam = &adapters_->cam;
    c.draw = &adapters_->draw;
    c.frame_limit = frame_limit;
    return c;
}

// Members are built in the order the class declares them, not the order written here. The sound
// takes the camera's address and the match takes the adapters, so moving a declaration can break
// this list.
App::App(Platform& _platform)
    : adapters_(std::make_unique<Adapters>(*this)),
      platform(_platform),
      texts(this),
      cam(&_platform.scene().camera, &_platform.clock()),
      sound(&_platform.audio(), &_platform.prefs(), &cam),
      match(Context()),
      ui(*this) {
    // The sound is built before the match, so it gets a function that asks later rather than a
    // value now.
    sound.menu_map = [this] { return match.menu_map(); };
    match.ctx.ui = &ui.map;
    // A match at this device waits on its start screen; the view stays on the map.
    match.start_screen_offline = true;
    cam.view_on_map = true;
    cam.hooks.drag_allowed = [this](bool _allowed) { map_drag_allowed = _allowed; };
    adapters_->draw.Attach(&match);
    save_menus = &ui.files;
    OnlineService::Options online;
    online.device_model = online.device_name = _platform.device().Model();
    service = std::make_unique<OnlineService>(_platform.prefs(), online);
    service->SetView(ui.online_service.get());
}

// Defined here because the adapters' type is complete only in this file, and the owning pointer
// needs the complete type to delete it.
App::~App() = default;

// Relies on the rows running from highest to lowest and stops at the first one strictly below the
// rating. With rows of 1000, 500 and 0, a rating of 501 gives index 1, but exactly 500 gives index
// 2, and 0 gives -1.
int App::RankIndex(int _elo) const {
    for (size_t i = 0; i < gamedata.rank.size(); ++i)
        if (gamedata.rank[i].points < _elo) return static_cast<int>(i);
    return -1;
}

void App::Log(const std::string& _message) const {
    twd::Log::App(_message);
}

bool App::Startup(std::string* _error) {
    debug_quests = false;
    twd::Log::SetDebugLog(debug_log);
    // The brain reads its developer switches from its own class.
    KnightAI::debug_ai = debug_ai;
    KnightAI::debug_control = debug_control;
    sound.Start();
    service->CookieFileSet(Files::DataPath("service-cookies.txt"));
    Palette::SetCurrent(Palette::kMain);

    // An empty preference means the player follows the device. LanguageSet deletes the key when
    // the choice equals the system language, so a later change of that language is picked up here.
    std::string stored = platform.prefs().GetString("lang");
    language = stored.empty() ? platform.device().SystemLanguage() : stored;
    std::string error;
    if (!texts.Load(&error)) {
        if (_error) *_error = "The translation table cannot be used: " + error;
        return false;
    }
    if (!GameData::LoadFile(Files::AssetPath("game-data.json"), gamedata, error)) {
        if (_error) *_error = "The balance table cannot be used: " + error;
        return false;
    }

    // Prepared maps whose name says "menu" run behind the main menu.
    std::error_code ec;
    // With the error code passed in, a folder that cannot be opened yields an empty loop instead
    // of an exception, and start-up goes on without menu maps.
    for (auto& e : std::filesystem::directory_iterator(Files::AssetPath("maps"), ec)) {
        auto name = e.path().stem().string();
        if (e.path().extension() == ".map" && Match::MenuMapName(name)) menu_maps.push_back(name);
    }
    // Directory order is unspecified; sorting gives the same list on every machine.
    std::sort(menu_maps.begin(), menu_maps.end());
    return true;
}

// The HUD node doubles as the mark that this has run, so a second call changes nothing. The prefab
// must be instantiated before the lookups further down, which search the scene for its nodes.
void App::InterfaceBuild() {
    Scene& scene = platform.scene();
    if (scene.root().Find("HUD")) return;
    std::vector<Node*> stack;
    // The HUD's names are the ones the match fills; the menu pages are the interface's.
    stack.push_back(scene.Instantiate(*scene.GetPrefab("hud"), nullptr, {0, 0, 0}));
    // Walks the tree with a stack of its own instead of recursion. Nodes with a text but no code
    // are passed over and keep their literal text, such as values filled in at run time.
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (n->has_text && !n->text.code.empty()) {
            interface_texts_.push_back(std::make_unique<GameText>(n, &texts));
            interface_texts_.back()->Setup();
        }
        for (auto& c : n->children()) stack.push_back(c.get());
    }
    loading_page_ = scene.root().FindPath("HUD/Loading");
    hud_view.Build(scene.root().Find("HUD"), &texts);
    ui.Build();
}

// The interface comes first because LanguageSet refreshes the texts and fits the labels that it
// creates. The camera's screen size, density and model are filled in before its Start for the same
// kind of reason.
void App::FirstFrame() {
    InterfaceBuild();
    LanguageSet(language);
    FPSLoad();
    ColoursSet(platform.prefs().GetInt("colours", 0));
    cam.env.screen_width = platform.ScreenWidth();
    cam.env.screen_height = platform.ScreenHeight();
    cam.env.dpi = platform.device().Dpi();
    cam.env.device_model = platform.device().Model();
    cam.Start();
    cam.Configure(false);
    // The signed-in user's items, for the armoury and the emote menu.
    if (service->logged_in())
        service->ItemsGet([this](const HttpResult& _r, const APIUserItems& _items) {
            if (OnlineService::Ok(_r)) ui.armoury->ItemsSave(_items);
        });
}

// The whole text must be a positive, finite number, otherwise 60 is used: "59.94" rounds to 60 and
// "144" stays 144, while "75 Hz" falls back to 60 because of the characters left after the number.
int App::refresh_rate() const {
    std::string text = platform.device().RefreshRateText();
    char* end = nullptr;
    float v = std::strtof(text.c_str(), &end);
    if (text.empty() || !end || *end != '\0' || !std::isfinite(v) || v <= 0) v = 60;
    return static_cast<int>(std::nearbyint(v));
}

std::string App::clipboard() const {
    return platform.device().Clipboard();
}
void App::set_clipboard(const std::string& _text) {
    platform.device().SetClipboard(_text);
}

bool App::InternetCheck(bool _show_dialogue) {
    bool ok = platform.device().NetworkReachable();
    if (!ok && _show_dialogue)
        ui.OverlayConfirm("online-error", TextCode("error_internet"), TextCode("button_back"),
                          TextCode("button_cancel"));
    return ok;
}

// Zero stands for no stored choice and takes the screen's full rate. A stored 120 on a 60 Hz
// screen becomes 60.
void App::FPSLoad() {
    int stored = platform.prefs().GetInt("fps_target", 0);
    int rate = refresh_rate();
    FPSSet(stored > 0 ? std::min(stored, rate) : rate);
}

// A target equal to the screen's rate is kept as an absent key, so the game follows the rate of
// whichever screen it next starts on.
void App::FPSSet(int _target) {
    int rate = refresh_rate();
    _target = std::min(_target, rate);
    fps_target = _target;
    if (fps_target == rate)
        platform.prefs().DeleteKey("fps_target");
    else
        platform.prefs().SetInt("fps_target", fps_target);
    platform.prefs().Save();
    platform.SetTargetFrameRate(fps_target);
    // The limit is five sixths of a frame's duration: at 60 frames per second it is 1 / 72, about
    // 0.0139 s. The match's context holds its own copy, so both must be written together.
    frame_limit = 1.0 / (fps_target * 1.2);
    match.ctx.frame_limit = frame_limit;
}

void App::FPSLeft() {
    FPSSet(fps_target == 120 ? 60 : 30);
}
void App::FPSRight() {
    FPSSet(fps_target == 30 ? 60 : 120);
}

std::string App::FPSMenuCode() const {
    if (fps_target == 120) return TextCode("setting_maximum");
    if (fps_target == 60) return TextCode("setting_high");
    return TextCode("setting_medium");
}

void App::ColoursSet(int _no) {
    // The number may come from the preference store, so it is brought into the palette range
    // before it is stored again or used.
    _no = std::clamp(_no, 0, Palette::Count() - 1);
    platform.prefs().SetInt("colours", _no);
    platform.prefs().Save();
    Palette::SetCurrent(_no);
}

void App::TerritoryToggle() {
    if (match.map && match.map->loaded) adapters_->draw.Territory(false);
}

void App::LanguageSet(const std::string& _language) {
    // Set before the refresh, since the text list asks this host for its language. A language the
    // table lacks becomes English.
    language = texts.HasLanguage(_language) ? _language : GameTextList::kEnglish;
    texts.Refresh();
    // The new texts are fitted again, also when the language stays (Refresh unwraps them).
    ui.LabelsFit();
    if (language == platform.device().SystemLanguage()) {
        platform.prefs().DeleteKey("lang");
    } else {
        platform.prefs().SetString("lang", language);
    }
    platform.prefs().Save();
}

// The first look waits for 5 real seconds; later ones come once per game second, so at match speed
// 2 that is every half real second. The known level starts at -2, which no reading matches, so the
// first valid one always goes through.
void App::BatteryUpdate() {
    const Clock& c = platform.clock();
    battery_clock_ += c.frame_time * match.speed;
    if (c.real_time < 5 || (battery_last_ >= 0 && battery_clock_ < 1)) return;
    battery_clock_ = 0;
    battery_last_ = c.real_time;
    int level = platform.device().BatteryLevel();
    bool charging = platform.device().BatteryCharging();
    // A level of -1 counts as no reading. It and an unchanged state leave the indicator alone,
    // which also spares the searches through the scene below.
    if (level == -1 || (level == battery_level_ && charging == battery_charging_)) return;
    bool status_changed = charging != battery_charging_;
    if (level < 25) {
        battery_shown = true;
        // Below 25 the fill follows the level, with a floor that keeps a sliver visible: 24 gives
        // 0.24, 5 gives 0.1.
        battery_fill = std::max(0.1f, level / 100.0f);
        if (status_changed) battery_charging_shown = charging;
    } else {
        battery_shown = false;
    }
    battery_level_ = level;
    battery_charging_ = charging;
    if (Node* ind = platform.scene().root().FindDeep("Battery")) {
        ind->active = battery_shown;
        if (Node* inside = ind->FindDeep("Battery Inside")) inside->scale.x = battery_fill;
        if (Node* mark = ind->FindDeep("Battery Charging")) mark->active = battery_charging_shown;
    }
}

void App::MenuAnimations() {
    if (!match.menu_map() || match.loading) return;
    double now = platform.clock().real_time;
    // The title logo breathes: normal speed for 5.5 s, then faster for 2-4 s, and again.
    if (now >= logo_next_) {
        if (logo_target_ == 1) {
            logo_target_ = 1.4f;
            logo_next_ = now + Random::Shared().RangeFloat(2, 4);
        } else {
            logo_target_ = 1;
            logo_next_ = now + 5.5;
        }
    }
    // The speed moves by 0.01 per frame, not per second, so going from 1 to 1.4 takes about 40
    // frames. The min and max stop it at the target instead of letting it swing around it.
    if (logo_speed_ < logo_target_) logo_speed_ = std::min(logo_target_, logo_speed_ + 0.01f);
    if (logo_speed_ > logo_target_) logo_speed_ = std::max(logo_target_, logo_speed_ - 0.01f);
    Node& root = platform.scene().root();
    if (Node* logo = root.FindDeep("Title Logo")) logo->animator.speed = logo_speed_;
    // The menu icons take turns: the first 3.4 s after the menu shows, then one every 3 s.
    if (now >= icons_next_) {
        icons_next_ = now + 3;
        if (Node* icons = root.FindDeep("Menu Icons"); icons && !icons->children().empty()) {
            // Wraps the turn and also keeps the index valid if the number of icons has changed:
            // with three icons, 3 becomes 0.
            icon_no_ %= static_cast<int>(icons->children().size());
            icons->children()[icon_no_]->animator.SetTrigger("play");
            ++icon_no_;
        }
    }
}

// Averages the rate of each frame over windows of at least a quarter second. Frames of 10 ms and
// 30 ms give 100 and 33.3, shown as 67, where counting frames over elapsed time would give 50.
// Frames of zero length are left out to avoid dividing by zero.
void App::FrameCounterUpdate() {
    const Clock& c = platform.clock();
    if (c.frame_time > 0) {
        fps_sum_ += 1.0 / c.frame_time;
        ++fps_frames_;
    }
    if (c.real_time - fps_window_start_ < 0.25 || fps_frames_ == 0) return;
    int fps = static_cast<int>(std::nearbyint(fps_sum_ / fps_frames_));
    fps_text = std::to_string(fps);
    // Judged after rounding: 54 is red, 57 yellow, and 57.6 counts as 58 and is green.
    fps_colour = fps < 55   ? Colour{255, 0, 0, 255}
                 : fps < 58 ? Colour{255, 235, 4, 255}
                            : Colour{0, 255, 0, 255};
    fps_sum_ = 0;
    fps_frames_ = 0;
    fps_window_start_ = c.real_time;
    if (Node* n = platform.scene().root().FindDeep("FPS"); n && n->has_text) {
        n->text.value = fps_text;
        n->colour = fps_colour;
    }
}

void App::CamSync() {
    cam.env.screen_width = platform.ScreenWidth();
    cam.env.screen_height = platform.ScreenHeight();
    // A map without a width has no tiles to frame yet, so the camera is told there is none.
    cam.env.map = match.map && match.map->width > 0 ? match.map.get() : nullptr;
    cam.env.fill_map = match.menu_map();
    cam.env.zoom_allowed = match.editor || match.runtime > 0;
}

// The order matters: input comes before the match runs, and the camera, HUD and scene follow it so
// that they show this frame's state. The loading page is set after the routines, which may have
// changed the loading flag.
void App::Update() {
    ui.HandleInput(platform.input());
    BatteryUpdate();
    MenuAnimations();
    service->Poll();
    LoadoutUploadCheck();
    RoomPoll();
    match.Run();
    routines.Tick();
    if (loading_page_) loading_page_->active = match.loading;
    ui.Update();
    // The menu icons' first turn counts from the moment the main menu shows.
    const bool menu_shown = match.menu_map() && !match.loading;
    // Acts only on the frame where the menu appears. MenuAnimations has already run by then, so
    // the new times count from the next frame.
    if (menu_shown && !menu_shown_) {
        icons_next_ = platform.clock().real_time + 3.4;
        icon_no_ = 0;
    }
    menu_shown_ = menu_shown;
    // The music waits for the first map, so that the menu map opens with its own track.
    if (!music_begun_ && !match.loading && match.map && match.map->loaded) {
        // Marked even when music is disabled, so this start happens at most once and turning music
        // on later does not come through here.
        music_begun_ = true;
        if (sound.music_enabled) sound.MusicStart();
    }
    // Must precede the camera's update, which would otherwise work with last frame's screen size
    // and map.
    CamSync();
    cam.Update();
    hud_view.Update(match, {&cam, adapters_->draw.territory_shown(), platform.clock().real_time,
                            ui.map.match_ui_hidden(), ui.pause_open() || !ui.submenu.empty()});
    sound.Update(static_cast<float>(platform.clock().frame_time));
    platform.scene().Update(static_cast<float>(platform.clock().frame_time));
    FrameCounterUpdate();
}

}  // namespace twd
