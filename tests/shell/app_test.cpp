/*
 * Runs a complete App on a headless platform and checks what a player would notice: settings,
 * music, camera, map loading, refused maps and autosaves. The fixture gives its tests a scratch
 * folder whose prefs.json backs the platform. A test then starts the App, calls it directly and
 * steps it with BeginFrame, Update and EndFrame, because loading and timers need frames to pass.
 * Results are read back from the App, the prefs, the scene and the recorded sound calls. The data
 * folder, asset folder, palette and log sink are static state that outlives a single test.
 */
#include "shell/app.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "generation/generator.h"
#include "persistence/document.h"
#include "platform/files.h"
#include "platform/headless/headless_platform.h"
#include "platform/log.h"
#include "shell/auto_destroy.h"
#include "simulation/castle.h"
#include "simulation/player.h"
#include "world/game_tile.h"
#include "world/layers.h"
#include "world/map.h"
#include "world/palette.h"

namespace twd {
namespace {

namespace fs = std::filesystem;

// The process id keeps parallel test processes apart. Tests within one process share the path, so
// SetUp empties it first. The App is built on *platform, which is why app is declared last and
// destroyed first.
struct AppFixture : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("tidewold-app-" + std::to_string(::getpid()));
    std::unique_ptr<HeadlessPlatform> platform;
    std::unique_ptr<App> app;

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        Make();
    }
    void TearDown() override {
        // The App goes before its folder does, so nothing of it is still running when the files
        // are deleted.
        app.reset();
        fs::remove_all(dir);
        // The current palette is static, so a choice made through ColoursSet would otherwise carry
        // over into the next test.
        Palette::SetCurrent(Palette::kMain);
    }
    // Also serves as a restart within a test: the platform and its fake device are new, but the
    // prefs come from the same file. The old App must go first, because assigning the new platform
    // destroys the one it was built on.
    void Make() {
        app.reset();
        platform = std::make_unique<HeadlessPlatform>(Prefs((dir / "prefs.json").string()));
        app = std::make_unique<App>(*platform);
    }
    // Runs frames; with `_play` the start screen's Play is pressed once it shows.
    void Frames(int _n, bool _play = false) {
        for (int i = 0; i < _n; ++i) {
            platform->BeginFrame();
            app->Update();
            platform->EndFrame();
            // Play is looked for after the frame has ended, so a press takes effect from the next
            // frame.
            if (_play && app->match.start_screen) app->match.Ready();
        }
    }
    // Runs frames, pressing Play, until the match runs or the frames run out.
    void RunUntilPlaying(int _max_frames) {
        // Stepping one frame at a time stops at the first frame in which the match runs. Running
        // out of frames is silent, so callers check match.paused themselves.
        for (int i = 0; i < _max_frames && app->match.paused; ++i) Frames(1, true);
    }
    // The text code the confirmation overlay shows; empty while it is closed.
    std::string OverlayText() const {
        Node* o = app->ui.Page("overlay");
        Node* text = o ? o->Find("Text") : nullptr;
        return app->ui.overlay_active() && text ? text->text.code : std::string();
    }
    // Kept out of SetUp because some tests must first change the fake device or the asset folder.
    // ASSERT_TRUE returns from this helper on failure, so FirstFrame is reached only after a good
    // start-up.
    void Start() {
        std::string error;
        ASSERT_TRUE(app->Startup(&error)) << error;
        app->FirstFrame();
    }
};

TEST_F(AppFixture, StartsWithTheShippedTablesAndFindsMenuMaps) {
    Start();
    EXPECT_EQ(app->gamedata.castle.size(), 5u);
    EXPECT_EQ(app->language, "English");
    for (auto& m : app->menu_maps) EXPECT_NE(m.find("menu"), std::string::npos);
}

TEST_F(AppFixture, ABrokenBalanceTableStopsStartUp) {
    fs::path assets = dir / "assets";
    // Works on a copy of the assets, so the shipped tables stay untouched.
    fs::copy(Files::AssetsDir(), assets, fs::copy_options::recursive);
    // This is valid JSON, but "castle" is a number where the table should have entries, so the
    // refusal has to come from the shape of the data.
    std::ofstream(assets / "game-data.json") << "{\"castle\": 3}";
    std::string saved = Files::AssetsDir();
    Files::SetAssetsDir(assets.string());
    std::string error;
    // EXPECT rather than ASSERT here and below: an early return would skip the line that restores
    // the asset folder for later tests.
    EXPECT_FALSE(app->Startup(&error));
    EXPECT_NE(error.find("game-data.json"), std::string::npos) << error;
    Files::SetAssetsDir(saved);
}

TEST_F(AppFixture, FrameRateNeverPassesTheScreen) {
    Start();
    EXPECT_EQ(app->fps_target, 60);
    app->FPSRight();  // 60 → 120 is capped at a 60 Hz screen
    EXPECT_EQ(app->fps_target, 60);
    EXPECT_FALSE(platform->prefs().HasKey("fps_target"));
    app->FPSLeft();
    // One step down from 60 is 30. Only this differs from the default of 60, so only now does a
    // key appear, and going back to 60 removes it.
    EXPECT_EQ(app->fps_target, 30);
    EXPECT_EQ(platform->prefs().GetInt("fps_target"), 30);
    // At a target of 30 the limit is 1/36 s, about 27.8 ms, which is shorter than the 33.3 ms that
    // 30 frames a second would give.
    EXPECT_DOUBLE_EQ(app->frame_limit, 1.0 / 36);
    EXPECT_EQ(app->FPSMenuCode(), "setting_medium");
    EXPECT_FALSE(app->FPSLeftShown());
    EXPECT_TRUE(app->FPSRightShown());
    app->FPSRight();
    EXPECT_EQ(app->fps_target, 60);
    EXPECT_FALSE(platform->prefs().HasKey("fps_target"));
}

// 60.5 is the telling case: rounding half up would give 61. Text that is no number, or is empty,
// reads as 60. The rate is worked out from the device on each call, so no start-up is needed.
TEST_F(AppFixture, RefreshRateTextIsRoundedHalfToEven) {
    struct Case {
        const char* text;
        int rate;
    } cases[] = {{"59.94", 60}, {"144", 144}, {"60.5", 60}, {"junk", 60}, {"", 60}};
    for (auto& c : cases) {
        platform->fake_device().refresh_rate_text = c.text;
        EXPECT_EQ(app->refresh_rate(), c.rate) << c.text;
    }
}

TEST_F(AppFixture, LanguageKeyOnlyWhenDifferentFromTheDevice) {
    // Set before Start, since start-up takes the language from the device when none is stored.
    platform->fake_device().language = "German";
    Start();
    EXPECT_EQ(app->language, "German");
    app->LanguageSet("Japanese");
    EXPECT_EQ(platform->prefs().GetString("lang"), "Japanese");
    app->LanguageSet("German");
    EXPECT_FALSE(platform->prefs().HasKey("lang"));
    // An unknown language is not kept; it turns into English.
    app->LanguageSet("Klingon");
    EXPECT_EQ(app->language, "English");
    // A stored language wins over the device's.
    app->LanguageSet("French");
    // The new platform has a fresh fake device that no longer says German, so French can only come
    // from prefs.json.
    Make();
    Start();
    EXPECT_EQ(app->language, "French");
}

TEST_F(AppFixture, PaletteChoiceIsStoredAndUsed) {
    Start();
    app->ColoursSet(2);
    EXPECT_EQ(platform->prefs().GetInt("colours"), 2);
    EXPECT_EQ(Palette::CurrentNo(), 2);
    // A number past the end lands on the last palette. Writing it as Count() - 1 keeps this true
    // when palettes are added, up to ten of them.
    app->ColoursSet(9);
    EXPECT_EQ(Palette::CurrentNo(), Palette::Count() - 1);
}

TEST_F(AppFixture, BatteryIndicatorBelowAQuarter) {
    Start();
    platform->fake_device().battery_level = 8;
    // These ten frames pass on the platform alone; the App sees just the single Update after them.
    platform->RunFrames(10);
    app->Update();
    EXPECT_FALSE(app->battery_shown);  // not in the first 5 s
    // Six seconds at 60 frames a second, which takes the clock past the five-second wait. The fill
    // for a level of 8 is then 0.1, not 0.08.
    Frames(6 * 60);
    EXPECT_TRUE(app->battery_shown);
    EXPECT_FLOAT_EQ(app->battery_fill, 0.1f);
    platform->fake_device().battery_level = 60;
    // A little over a second, so the indicator need not vanish on the very frame in which the
    // level rises.
    Frames(70);
    EXPECT_FALSE(app->battery_shown);
}

TEST_F(AppFixture, MenuMapLoadsThenPlaysBehindTheMenu) {
    Start();
    ASSERT_FALSE(app->menu_maps.empty());
    app->LoadMenuMap();
    int frames = 0;
    // Nobody presses Play here: the menu map has to begin by itself. The limit of 600 frames,
    // about ten seconds, turns a map that never begins into a failure instead of a hang.
    while (app->match.paused && frames < 600) {
        platform->BeginFrame();
        app->Update();
        platform->EndFrame();
        ++frames;
    }
    ASSERT_FALSE(app->match.paused) << "the menu map never began";
    EXPECT_TRUE(app->match.menu_map());
    EXPECT_GE(app->match.players.size(), 2u);
    // The menu map has players, but none of them belongs to this device.
    EXPECT_EQ(app->match.local_player, nullptr);
    Frames(600);
    // 600 frames are about ten seconds, so 9 leaves one second of slack.
    EXPECT_GT(app->match.runtime, 9.0f);
}

TEST_F(AppFixture, TheMenuMapOpensWithTheMenuTrackAndIconsWaitForTheMenu) {
    Start();
    // The test hangs the icons under the scene root itself, so it can watch their animators.
    Node* icons = platform->scene().root().AddChild("Menu Icons");
    icons->AddChild("Icon A");
    icons->AddChild("Icon B");
    auto frame = [&] {
        platform->BeginFrame();
        app->Update();
        platform->EndFrame();
    };
    // Some seconds pass before the menu map comes: neither music nor icons yet.
    for (int i = 0; i < 60 * 5; ++i) frame();
    EXPECT_FALSE(platform->sound().MusicPlaying());
    app->LoadMenuMap();
    while (app->match.loading) frame();
    EXPECT_EQ(platform->sound().music_track, 0);
    // Timing starts when loading ends. The five seconds already spent are longer than the 3.4 s
    // delay, so a delay counted from start-up would be over by now and the check below would fail.
    const double shown = platform->clock().real_time;
    Animator& first = icons->children()[0]->animator;
    while (!first.Fired("play") && platform->clock().real_time < shown + 10) frame();
    // 0.05 s allows for about three frames either way.
    EXPECT_NEAR(platform->clock().real_time - shown, 3.4, 0.05);
}

// Loaded by path, a menu map's content gives this device a player of its own, whereas LoadMenuMap
// leaves local_player null. The autosave has to appear in the data folder within the 25 seconds of
// frames.
TEST_F(AppFixture, AnOfflineMatchAutosavesIntoTheDataFolder) {
    Start();
    Files::SetDataDir(dir.string());
    std::string why;
    fs::copy_file(Files::AssetPath("maps/menu-01.map"), dir / "island.map");
    ASSERT_TRUE(app->MatchLoadPath((dir / "island.map").string(), &why)) << why;
    Frames(60 * 25, true);
    EXPECT_FALSE(app->match.paused);
    ASSERT_NE(app->match.local_player, nullptr);
    EXPECT_TRUE(fs::exists(dir / "load-auto.map"));
}

TEST_F(AppFixture, AGeneratedMapSeatsThisDeviceAtTheFirstCastle) {
    Start();
    auto doc = std::make_unique<Map>();
    MapGenerator(*doc).Generate(30, 30, 4);
    fs::path file = dir / "generated.map";
    // The temporary stream closes at the end of this statement, so the document is fully written
    // before MatchLoadPath opens it. The cast hands Write the export side of the Map.
    std::ofstream(file) << Document::Write(static_cast<const MapExport&>(*doc));
    std::string why;
    ASSERT_TRUE(app->MatchLoadPath(file.string(), &why)) << why;
    RunUntilPlaying(120);
    ASSERT_FALSE(app->match.paused);
    ASSERT_EQ(app->match.players.size(), 4u);
    ASSERT_NE(app->match.local_player, nullptr);
    EXPECT_EQ(app->match.local_player->type, "player");
    EXPECT_EQ(app->match.players[1]->type, "cpu");
    ASSERT_FALSE(app->match.local_player->castles.empty());
    // The view opens on the castle as far as the map lets it.
    Vec3 castle = app->cam.MoveLimit(app->match.local_player->castles[0]->position());
    // The castle's position went through MoveLimit first, because near an edge the camera cannot
    // centre on it. Half a tile of difference is accepted.
    EXPECT_NEAR(app->cam.pos_target.x, castle.x, 0.5f);
    EXPECT_NEAR(app->cam.pos_target.y, castle.y, 0.5f);
    // The territory view outlines every player's land, and goes again.
    app->TerritoryToggle();
    EXPECT_GT(platform->scene().Layer(layers::kClaimsAll).size(), 0u);
    app->TerritoryToggle();
    EXPECT_EQ(platform->scene().Layer(layers::kClaimsAll).size(), 0u);
}

// Raising land is heard where it happens: only while that tile is on screen.
TEST_F(AppFixture, LandRaisedOffScreenIsNotHeard) {
    Start();
    auto doc = std::make_unique<Map>();
    MapGenerator(*doc).Generate(40, 40, 2);
    fs::path file = dir / "wide.map";
    std::ofstream(file) << Document::Write(static_cast<const MapExport&>(*doc));
    std::string why;
    ASSERT_TRUE(app->MatchLoadPath(file.string(), &why)) << why;
    // RunUntilPlaying would stop at the first running frame; this loop goes on until the match is
    // three seconds old, or 200 frames have passed.
    for (int i = 0; i < 200 && (app->match.paused || app->match.runtime < 3); ++i) {
        platform->BeginFrame();
        app->Update();
        platform->EndFrame();
        if (app->match.start_screen) app->match.Ready();
    }
    ASSERT_FALSE(app->match.paused);
    // A shallow sea tile, off the edge and free, on screen or not as asked.
    auto sea = [&](bool _on_screen) -> GameTile* {
        for (GameTile* t : app->match.map->TilesInOrder()) {
            const int x = t->coord.x, y = t->coord.y;
            // Skips the outermost ring as well: on a map 40 wide, x runs from 1 to 38.
            if (t->land || t->deep || t->castle || t->feature == "rock" || x < 1 || y < 1 ||
                x >= app->match.map->width - 1 || y >= app->match.map->height - 1)
                continue;
            // Adding 0.5 tests the middle of the tile instead of its corner.
            if (app->cam.InViewport(x + 0.5f, y + 0.5f) == _on_screen) return t;
        }
        return nullptr;
    };
    auto woosh = [&] {
        // Counts over the whole recorded call list, so the number is cumulative. Zero after the
        // hidden tile also shows that nothing earlier played the sound.
        const auto& calls = platform->sound().calls;
        return std::count(calls.begin(), calls.end(), "play woosh");
    };
    GameTile* far = sea(false);
    ASSERT_NE(far, nullptr);
    // LandSet must succeed, or the silence checked next would prove nothing.
    ASSERT_TRUE(far->LandSet(true));
    EXPECT_EQ(woosh(), 0);
    GameTile* near = sea(true);
    ASSERT_NE(near, nullptr);
    ASSERT_TRUE(near->LandSet(true));
    EXPECT_EQ(woosh(), 1);
}

// Loads the same file twice and leaves the view on in between. If loading did not reset it, the
// toggle in the second round would switch the view off and the layer would be empty.
TEST_F(AppFixture, EveryMatchStartsWithTheTerritoryViewOff) {
    Start();
    auto doc = std::make_unique<Map>();
    MapGenerator(*doc).Generate(30, 30, 2);
    fs::path file = dir / "generated.map";
    std::ofstream(file) << Document::Write(static_cast<const MapExport&>(*doc));
    for (int match = 0; match < 2; ++match) {
        SCOPED_TRACE(match);
        std::string why;
        ASSERT_TRUE(app->MatchLoadPath(file.string(), &why)) << why;
        RunUntilPlaying(120);
        ASSERT_FALSE(app->match.paused);
        // The first press shows every territory; the view is left on for the next load.
        app->TerritoryToggle();
        EXPECT_GT(platform->scene().Layer(layers::kClaimsAll).size(), 0u);
    }
}

TEST_F(AppFixture, AMissingLoadoutSpriteFallsBackToTheClassicCastle) {
    Start();
    EXPECT_TRUE(app->LoadoutSpriteExists("castle", "sand-camp"));
    EXPECT_FALSE(app->LoadoutSpriteExists("castle", "nonsense-camp"));
    // Each castle slot gets the bad value, so the test does not depend on the level of the
    // player's first castle. Writing the prefs directly goes round the checks that AssetSet makes.
    for (const char* slot : {"camp", "hut", "outpost", "castle", "fortress"})
        platform->prefs().SetString(std::string("loadout-") + slot, "nonsense");
    std::vector<std::string> log;
    Log::SetDebugLog(true);
    // The sink is static and holds a reference to the local log, so it has to be removed before
    // this test returns. That is why no ASSERT stands between here and its removal.
    Log::SetAppSink([&](std::string_view _l) { log.emplace_back(_l); });
    auto doc = std::make_unique<Map>();
    MapGenerator(*doc).Generate(30, 30, 2);
    fs::path file = dir / "generated.map";
    std::ofstream(file) << Document::Write(static_cast<const MapExport&>(*doc));
    std::string why;
    EXPECT_TRUE(app->MatchLoadPath(file.string(), &why)) << why;
    RunUntilPlaying(120);
    Log::SetAppSink(nullptr);
    Log::SetDebugLog(false);
    ASSERT_NE(app->match.local_player, nullptr);
    ASSERT_EQ(app->match.local_player->id, 0);
    ASSERT_FALSE(app->match.local_player->castles.empty());
    const Castle& c = *app->match.local_player->castles[0];
    EXPECT_EQ(c.sprite_name, "classic-castle");
    // The level indexes the balance table, and the entry's name in lower case is the slot name
    // that the message joins to "nonsense-".
    std::string slot = app->gamedata.castle[static_cast<size_t>(c.level)].name;
    // The unsigned char parameter matters, because tolower is undefined for negative char values.
    std::transform(slot.begin(), slot.end(), slot.begin(), [](unsigned char _c) { return std::tolower(_c); });
    EXPECT_THAT(log,
                testing::Contains("Twd: Asset name: nonsense-" + slot + ", slot-type: castle, not found."));
}

TEST_F(AppFixture, AnUnreadableMapFallsBackToTheMenu) {
    Start();
    Files::SetDataDir(dir.string());
    std::ofstream(dir / "map-01.map") << "{ not json";
    // The name is given without folder or extension and is found in the data folder. Unlike
    // MatchLoadPath, this call has already switched to a menu map by the time it returns false.
    EXPECT_FALSE(app->MatchLoadFile("map-01", true, false));
    EXPECT_NE(app->match.map_load_name.find("menu"), std::string::npos);
    EXPECT_TRUE(app->match.menu_map());
}

// A refused document is shown to the player (the overlay over the menu it falls back to)
// with its reason kept for the log and the developer's --map, never quietly swapped.
TEST_F(AppFixture, ARefusedMapSaysWhyAndFallsBackToTheMenu) {
    Start();
    const std::string fixtures = TIDEWOLD_FIXTURES;
    // Opening a FIFO normally blocks until a writer comes, so the loader has to recognise the file
    // type beforehand or this case would hang.
    ASSERT_EQ(::mkfifo((dir / "fifo.map").c_str(), 0600), 0);
    fs::create_directory(dir / "folder.map");
    struct Case {
        std::string path;
        const char* reason;
    };
    for (const Case& c : {Case{fixtures + "/load/bad_size.map", "map size 100000x100000 is out of range"},
                          Case{fixtures + "/load/bad_tech.map", "player id is not an integer"},
                          Case{fixtures + "/documents/double_bom.map", "more than one byte-order mark"},
                          Case{fixtures + "/limits/castle_health_max.map", "health: integer out of range"},
                          Case{(dir / "fifo.map").string(), "is a FIFO"},
                          Case{(dir / "folder.map").string(), "is a folder"}}) {
        SCOPED_TRACE(c.path);
        // Clears what the last case left, so an old overlay or reason cannot satisfy the checks of
        // this one.
        app->ui.OverlayConfirmHide();
        app->load_error.clear();
        std::string why;
        // A map can be refused in two ways. Either the call returns false, with the same reason in
        // why and load_error, or loading starts and fails during the frames below, with the reason
        // in load_outcome.
        const bool started = app->MatchLoadPath(c.path, &why);
        Frames(60);
        const std::string reason = started ? app->load_outcome.error : app->load_error;
        EXPECT_TRUE(started ? app->load_outcome.failed : why == reason);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_EQ(OverlayText(), "error_map_load");
        // After an immediate refusal the caller has to bring up the menu map; after a late one the
        // App must have done so by itself.
        if (!started) app->LoadMenuMap();
        EXPECT_TRUE(app->match.menu_map());
    }
}

// A generated document names no players: the seats come from its castles, at most four.
TEST_F(AppFixture, SeatsComeFromTheCastlesAMatchCanHold) {
    Start();
    std::string why;
    ASSERT_TRUE(app->MatchLoadPath(std::string(TIDEWOLD_FIXTURES) + "/limits/castle_owner_large.map", &why))
        << why;
    RunUntilPlaying(120);
    ASSERT_FALSE(app->match.paused);
    // Seats and castles are counted apart: two players remain although only one castle is kept.
    EXPECT_EQ(app->match.players.size(), 2u);
    EXPECT_EQ(app->match.castles.size(), 1u) << "the castle of player 100000000 is left out";
}

TEST_F(AppFixture, AFailedAutosaveIsShownToThePlayer) {
    Start();
    // A data folder below a plain file cannot be written, even by root.
    std::ofstream(dir / "plain") << "x";
    Files::SetDataDir((dir / "plain" / "saves").string());
    std::string why;
    fs::copy_file(Files::AssetPath("maps/menu-01.map"), dir / "island.map");
    ASSERT_TRUE(app->MatchLoadPath((dir / "island.map").string(), &why)) << why;
    Frames(60 * 25, true);
    // Points the static data folder back at a real one before the checks.
    Files::SetDataDir(dir.string());
    // A failed save tells the player but does not stop the match.
    EXPECT_FALSE(app->match.paused);
    EXPECT_EQ(OverlayText(), "error_save_failed");
}

// The result follows the network alone: offline it is false whichever argument is given.
TEST_F(AppFixture, InternetCheckAsksThePlayerOnlyWhenOffline) {
    Start();
    EXPECT_TRUE(app->InternetCheck(true));
    platform->fake_device().network_reachable = false;
    EXPECT_FALSE(app->InternetCheck(false));
    EXPECT_FALSE(app->InternetCheck(true));
}

}  // namespace
}  // namespace twd

namespace twd {
namespace {

TEST(AutoDestroyTest, RemovesItselfOrItsParentAfterTheDelay) {
    Scene scene;
    Node* pop = scene.root().AddChild("Pop");
    Node* spark = pop->AddChild("Spark");
    // The AutoDestroy is a temporary that is gone after this statement, so the pending removal has
    // to live in the scene. With true the parent goes, taking Spark along. The delay is 0.5 s: Pop
    // is there at 0.4 and gone at 0.6.
    AutoDestroy{spark, true}.Terminate(scene, 0.5f);
    scene.Update(0.4f);
    EXPECT_NE(scene.root().Find("Pop"), nullptr);
    scene.Update(0.2f);
    EXPECT_EQ(scene.root().Find("Pop"), nullptr);
    Node* alone = scene.root().AddChild("Alone");
    AutoDestroy{alone}.Terminate(scene, 0);
    // Even a delay of 0 is carried out by a scene update.
    scene.Update(0.01f);
    EXPECT_EQ(scene.root().Find("Alone"), nullptr);
}

}  // namespace
}  // namespace twd
