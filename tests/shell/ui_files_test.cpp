// The skirmish page, the load and save pages and the map picker, played through the
// headless application: taps land on the pages' own buttons.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "persistence/document.h"
#include "persistence/save_files.h"
#include "platform/files.h"
#include "platform/headless/headless_platform.h"
#include "shell/app.h"
#include "simulation/player.h"
#include "world/map.h"
#include "world/palette.h"

namespace twd {
namespace {

namespace fs = std::filesystem;

// Returns the exact bytes, so that two reads can show whether a file was touched. A missing file
// reads as empty.
std::string ReadAll(const fs::path& _p) {
    std::ifstream in(_p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Starts the whole application on a data folder of its own for each test. The process id in the
// folder's name keeps test programs that run side by side apart. app is declared after platform,
// which it refers to, so it is also destroyed first.
struct PagesFixture : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("tidewold-pages-" + std::to_string(::getpid()));
    // Taken when the fixture is built, before SetUp changes the folder, so that TearDown can put
    // it back.
    std::string saved_data_dir = Files::DataDir();
    std::unique_ptr<HeadlessPlatform> platform;
    std::unique_ptr<App> app;

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Must come before the App is made and started, so that it works on this folder and not on
        // the player's own files.
        Files::SetDataDir(dir.string());
        platform = std::make_unique<HeadlessPlatform>(Prefs((dir / "prefs.json").string()));
        app = std::make_unique<App>(*platform);
        std::string error;
        ASSERT_TRUE(app->Startup(&error)) << error;
        app->FirstFrame();
        app->LoadMenuMap();
        Frames(1);
        // The menu map needs some frames before it runs. The limit of 600 ends the wait if it
        // never does.
        for (int i = 0; i < 600 && app->match.paused; ++i) Frames(1);
        ASSERT_TRUE(app->ui.MenuState("Menu - Main")) << app->ui.menu_state();
    }
    void TearDown() override {
        // The app goes first, while its folder still exists and is still the data folder.
        app.reset();
        Files::SetDataDir(saved_data_dir);
        fs::remove_all(dir);
        // The palette is shared by the whole process, so a change made in one test would reach the
        // next.
        Palette::SetCurrent(Palette::kMain);
    }
    void Frames(int _n) {
        for (int i = 0; i < _n; ++i) {
            platform->BeginFrame();
            app->Update();
            platform->EndFrame();
        }
    }
    // The k-th shown button of that name, in scene order.
    Node* Button(const std::string& _name, int _k = 0) {
        // Walks the tree with a stack. Children are pushed in reverse so that the first is popped
        // first, which gives scene order. An inactive node is dropped together with everything
        // below it, and a button whose collider is off does not count.
        std::vector<Node*> stack{app->ui.root()}, found;
        while (!stack.empty()) {
            Node* n = stack.back();
            stack.pop_back();
            if (!n->active) continue;
            if (n->name == _name && n->collider.enabled) found.push_back(n);
            for (auto it = n->children().rbegin(); it != n->children().rend(); ++it)
                stack.push_back(it->get());
        }
        // Too large an index gives null, which Tap reports as a button that is not shown.
        return _k < static_cast<int>(found.size()) ? found[static_cast<size_t>(_k)] : nullptr;
    }
    // Unlike Button this needs no collider, so it also serves for plain labels such as a warning.
    bool Shown(const std::string& _name) {
        Node* n = app->ui.root()->FindDeep(_name);
        return n && n->ActiveInHierarchy();
    }
    // Passes the page only a screen position, worked out from where the button stands, so the app
    // has to find the button itself. The frame afterwards lets the tap take effect. A failed
    // ASSERT here leaves only Tap; the test goes on.
    void Tap(const std::string& _name, int _k = 0) {
        Node* b = Button(_name, _k);
        ASSERT_NE(b, nullptr) << _name << " is not shown";
        Vec3 w = b->WorldPosition();
        app->ui.OnPrimaryScreen(
            Scene::InterfaceToScreen({w.x, w.y}, platform->ScreenWidth(), platform->ScreenHeight()));
        Frames(1);
    }
    // Until the match runs: the start screen's Play is pressed once it shows.
    void RunUntilBegun() {
        // Gives up silently after 900 frames, so the caller has to check that the match really
        // began.
        for (int i = 0; i < 900 && (app->match.paused || app->match.loading); ++i) {
            if (app->match.start_screen) app->match.Ready();
            Frames(1);
        }
    }
    // A 20 by 20 map with one castle per owner, at x = 3, 7, 11 and so on in row 3; five owners
    // are the most that fit. The legacy player elements are strings such as "0:0:0:cpu".
    static std::unique_ptr<Map> Doc(int _castle_owners, int _data_players = 0, float _version = 2.1f) {
        auto m = std::make_unique<Map>();
        m->width = m->height = 20;
        m->version = _version;
        for (int i = 0; i < _castle_owners; ++i) {
            CastleExport c;
            c.player_id = i;
            c.x = 3 + i * 4;
            c.y = 3;
            m->obj_castles.push_back(c);
        }
        for (int i = 0; i < _data_players; ++i) m->data_players.push_back(std::to_string(i) + ":0:0:cpu");
        return m;
    }
    void WriteDoc(const std::string& _name, const MapExport& _doc) {
        // The temporary stream is closed at the end of the statement, so the file is complete when
        // the call returns.
        std::ofstream(dir / (_name + ".map")) << Document::Write(_doc);
    }
};

// Each case sets the teams, the map and the number of rows asked for, then checks what the page
// made of them. A chosen map limits the rows to its players but never below two: asking for 4 on a
// map for two gives 2. A map for one still shows 2 rows, but with a warning and no start.
TEST_F(PagesFixture, SkirmishRulesDecideRowsWarningsAndStart) {
    struct Case {
        const char* what;
        std::string map;        // "", "auto" or a chosen map
        int castle_owners = 0;  // players with castles in the chosen map
        int data_players = 0;   // legacy player elements
        int obj_players = 0;    // player records
        float version = 2.1f;
        int asked = 2;           // rows asked for
        bool same_team = false;  // every row on one team
        int rows;
        bool add, start, warn_team, warn_players;
    } cases[] = {
        {"no map yet", "", 0, 0, 0, 2.1f, 2, false, 2, true, false, false, false},
        {"new island", "auto", 0, 0, 0, 2.1f, 4, false, 4, false, true, false, false},
        {"one team", "auto", 0, 0, 0, 2.1f, 3, true, 3, true, false, true, false},
        {"two castles' players", "map", 2, 0, 2, 2.1f, 4, false, 2, false, true, false, false},
        {"legacy players", "map", 0, 3, 0, 1.3f, 4, false, 3, false, true, false, false},
        {"castles of three, records of two", "map", 3, 0, 2, 2.1f, 3, false, 3, false, false, false, true},
        {"a map with one player", "map", 1, 0, 1, 2.1f, 2, false, 2, false, false, false, true},
    };
    UISkirmish& s = app->ui.skirmish;
    for (const Case& c : cases) {
        s.Reset();
        // Separate teams by default, so that the team warning comes only from the cases that ask
        // for it.
        for (int i = 0; i < UISkirmish::kRows; ++i) s.rows[static_cast<size_t>(i)].team = c.same_team ? 0 : i;
        std::unique_ptr<Map> map;
        if (c.map == "map") {
            map = Doc(c.castle_owners, c.data_players, c.version);
            for (int i = 0; i < c.obj_players; ++i)
                map->obj_players.push_back(PlayerExport(i, i, i, "cpu", 0, 0, 0, 0, -1, -1));
        }
        // The page takes over the map; for "" and "auto" the pointer is null.
        s.MapSet(c.map, std::move(map));
        s.PlayersSet(c.asked);
        EXPECT_EQ(s.player_count, c.rows) << c.what;
        EXPECT_EQ(s.add_shown, c.add) << c.what;
        EXPECT_EQ(s.start_shown, c.start) << c.what;
        EXPECT_EQ(s.warn_team, c.warn_team) << c.what;
        EXPECT_EQ(s.warn_map_players, c.warn_players) << c.what;
    }
}

TEST_F(PagesFixture, SkirmishRowsSwapColoursAndStepDifficulty) {
    UISkirmish& s = app->ui.skirmish;
    s.Reset();
    s.ColourNext(0);  // row 0 takes row 1's colour; row 1 gets row 0's
    EXPECT_EQ(s.rows[0].colour, 1);
    EXPECT_EQ(s.rows[1].colour, 0);
    // Row 0 has colour 1 by now and goes on to 2, 3 and back to 0. Each step has to swap with the
    // row holding that colour, or the set below would have fewer than four.
    s.ColourNext(0);
    s.ColourNext(0);
    s.ColourNext(0);  // all the way round, passing rows 2 and 3
    EXPECT_EQ(s.rows[0].colour, 0);
    std::set<int> colours;
    for (auto& r : s.rows) colours.insert(r.colour);
    EXPECT_EQ(colours.size(), 4u) << "colours stay one per row";

    // Row 1 starts at Medium, so four steps go once round and wrap from Insane to Easy.
    const char* steps[] = {"Hard", "Insane", "Easy", "Medium"};
    for (const char* want : steps) {
        s.DifficultyNext(1);
        EXPECT_EQ(s.Rows().rows[1].difficulty, want);
    }
    s.DifficultyNext(0);  // the player at this device has none
    EXPECT_EQ(s.rows[0].difficulty, 1);
    // Row 1 starts on team 1, and three steps take it through 2 and 3 to 0, where row 0 already
    // is.
    s.TeamNext(1);
    s.TeamNext(1);
    s.TeamNext(1);
    EXPECT_EQ(s.rows[1].team, 0);
    EXPECT_TRUE(s.warn_team) << "rows 0 and 1 now share a team";
}

TEST_F(PagesFixture, ASkirmishIsPlayedFromTheMainMenu) {
    Tap("Button Skirmish");
    EXPECT_EQ(app->ui.submenu, "skirmish");
    EXPECT_TRUE(Shown("skirmish-map-auto"));
    EXPECT_FALSE(Shown("skirmish-play")) << "no map chosen yet";
    Tap("skirmish-map-auto");
    EXPECT_TRUE(Shown("skir-size-small"));
    EXPECT_TRUE(Shown("skirmish-play"));
    Tap("skir-size-large");
    Tap("player-add");
    EXPECT_TRUE(Shown("player-remove"));
    Tap("Toggle (Boats)");
    // The player's own row has no difficulty button, so index 1 is the second computer row. Every
    // row has a team button, so the indexes used for SetupTeam are the row numbers.
    Tap("SetupDifficulty", 1);  // row 2: Medium → Hard
    // Everyone on team A: no start, and the warning says why.
    Tap("SetupTeam", 1);
    Tap("SetupTeam", 1);
    Tap("SetupTeam", 1);
    // Row 2 needs only two taps, from team 2 through 3 to 0.
    Tap("SetupTeam", 2);
    Tap("SetupTeam", 2);
    EXPECT_TRUE(Shown("Warn Team"));
    EXPECT_FALSE(Shown("skirmish-play"));
    // One more tap moves row 2 from team 0 to 1. The teams are now 0, 0 and 1, and two different
    // teams are enough to start.
    Tap("SetupTeam", 2);
    EXPECT_FALSE(Shown("Warn Team"));
    Tap("skirmish-play");
    // The large size is 40 by 40, and the name carries it to the generator.
    EXPECT_EQ(app->match.map_load_name, "gen-40-40");
    // One frame after the tap the map is still being made, so the loading title can be read.
    EXPECT_TRUE(app->match.loading);
    Node* title = platform->scene().root().FindPath("HUD/Loading/Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text.value, app->texts.Translation("generating"));
    RunUntilBegun();
    ASSERT_FALSE(app->match.paused);
    EXPECT_EQ(app->match.map->width, 40);
    EXPECT_TRUE(app->match.map->boats);
    EXPECT_TRUE(app->match.map->fog);
    ASSERT_EQ(app->match.players.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(app->match.players[static_cast<size_t>(i)]->id, i) << "numbered by row";
    EXPECT_EQ(app->match.players[0]->type, "player");
    // Index 2 is row 2, whose difficulty was raised above.
    EXPECT_EQ(app->match.players[2]->limit_castles, 10) << "row 2 plays Hard";
    EXPECT_EQ(app->match.players[1]->team_id, 0);
    EXPECT_EQ(app->match.players[2]->team_id, 1);
}

TEST_F(PagesFixture, TheMapPickerHandsAMapToTheSkirmishPage) {
    auto two = Doc(2);
    two->obj_players = {PlayerExport(0, 0, 0, "player", 0, 0, 0, 0, -1, -1),
                        PlayerExport(1, 1, 1, "cpu", 0, 0, 0, 0, -1, -1)};
    WriteDoc("map-01", *two);
    // Valid JSON with a width of the wrong type, so the file parses but cannot be a map.
    std::ofstream(dir / "map-02.map") << "{\"width\": \"wide\"}";
    Tap("Button Skirmish");
    Tap("skirmish-map-load");
    EXPECT_EQ(app->ui.submenu, "skirmish-map");
    EXPECT_TRUE(Shown("Map-01"));
    EXPECT_TRUE(Shown("Map-02"));
    EXPECT_FALSE(Shown("Map-03")) << "a picker offers no new map";
    // A foreign file is shown as damaged and leaves the picker where it is.
    Tap("Map-02");
    EXPECT_EQ(app->ui.submenu, "skirmish-map");
    // The marker's own flag is read, on the page that the picker shares with the editor's map
    // list.
    EXPECT_TRUE(app->ui.Page("maps")->FindDeep("Damaged")->active);
    EXPECT_FALSE(app->match.loading);
    EXPECT_TRUE(app->match.menu_map());
    Tap("Map-01");
    EXPECT_EQ(app->ui.submenu, "skirmish");
    UISkirmish& s = app->ui.skirmish;
    // The page keeps only the number, without the "map-" of the file name.
    EXPECT_EQ(s.map_name, "01");
    EXPECT_FALSE(s.generate);
    EXPECT_FALSE(Shown("player-add")) << "two players' castles: two rows at most";
    // The chosen map is 20 by 20, which leaves the small size shown and the large one hidden.
    EXPECT_TRUE(Shown("skir-size-small"));
    EXPECT_FALSE(Shown("skir-size-large"));
    EXPECT_FALSE(app->ui.Page("skirmish")->FindDeep("Preview")->children().empty());
    // Back from the picker returns to the skirmish page.
    Tap("skirmish-map-clear");
    Tap("skirmish-map-load");
    Tap("Back");
    EXPECT_EQ(app->ui.submenu, "skirmish");
    Tap("Back");
    EXPECT_EQ(app->ui.submenu, "");
    // A chosen map numbers its players by colour.
    Tap("Button Skirmish");
    Tap("skirmish-map-load");
    Tap("Map-01");
    Tap("SetupColour", 1);  // row 1: colour 1 → 2
    Tap("skirmish-play");
    EXPECT_EQ(app->match.map_load_name, "01");
    RunUntilBegun();
    ASSERT_EQ(app->match.players.size(), 2u);
    EXPECT_EQ(app->match.players[0]->id, 0);
    // The file's own records number the players 0 and 1, so an id of 2 can only come from the
    // colour picked on the page.
    EXPECT_EQ(app->match.players[1]->id, 2);
}

// Saving offers the files on disk and one new slot at the lowest free number: with 1 and 3 taken,
// that is 2. Loading offers only what exists, and with no files shows a note in place of the
// preview panel. The automatic slot comes first.
TEST_F(PagesFixture, SlotButtonsFollowTheFilesOnDisk) {
    struct Case {
        std::vector<std::string> files;
        bool saving;
        std::vector<std::string> shown;  // button: label
        bool no_files, panel;
    } cases[] = {
        {{}, true, {"Load-01:+"}, false, true},
        {{}, false, {}, true, false},
        {{"load-01", "load-03"}, true, {"Load-01:1", "Load-02:+", "Load-03:3"}, false, true},
        {{"load-01", "load-03"}, false, {"Load-01:1", "Load-03:3"}, false, true},
        {{"load-auto", "load-08"}, true, {"Load-Auto:Auto", "Load-01:+", "Load-08:8"}, false, true},
    };
    auto doc = Doc(2);
    for (const Case& c : cases) {
        // Clears the maps of the previous case but leaves prefs.json, which lies in the same
        // folder.
        for (auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".map") fs::remove(e.path());
        for (auto& f : c.files) WriteDoc(f, *doc);
        app->ui.files.SaveDisplay(c.saving);
        Node* page = app->ui.Page(c.saving ? "save" : "load");
        std::vector<std::string> shown;
        for (auto& b : page->FindDeep("Slots")->children())
            if (b->active) shown.push_back(b->name + ":" + b->Find("no")->text.value);
        // Compares the whole list, so an extra slot or a wrong order fails as well.
        EXPECT_EQ(shown, c.shown) << c.files.size() << " files, saving " << c.saving;
        EXPECT_EQ(page->FindDeep("No Files")->active, c.no_files);
        EXPECT_EQ(page->FindDeep("Preview Panel")->active, c.panel);
        // The first shown slot holds the focus.
        EXPECT_EQ(app->ui.files.focus, c.shown.empty() ? "" : c.shown[0].substr(0, c.shown[0].find(':')));
    }
    // The automatic slot is marked while saving.
    Node* autoslot = app->ui.Page("save")->FindDeep("Load-Auto");
    // Relies on the last case above, which saved with a load-auto file present and so left that
    // slot on the page.
    EXPECT_EQ(autoslot->Find("Back")->colour, (Colour{145, 122, 161, 255}));
}

TEST_F(PagesFixture, EditorMapButtonsOfferANewMapOnlyInTheList) {
    auto doc = Doc(2);
    WriteDoc("map-02", *doc);
    auto shown = [&]() {
        std::vector<std::string> out;
        for (auto& b : app->ui.Page("maps")->FindDeep("Slots")->children())
            if (b->active) out.push_back(b->name + ":" + b->Find("no")->text.value);
        return out;
    };
    // false is the editor's list, which adds a new map at the free number 1; true is the picker,
    // which shows only the files.
    app->ui.files.MapDisplay(false);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Map-01:+", "Map-02:2"}));
    app->ui.files.MapDisplay(true);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Map-02:2"}));
}

TEST(PreviewTexts, DateLinesAndRunTime) {
    // The stored date is split at its space. One without a space stays whole on the first line,
    // and an empty one becomes the given word for unknown.
    EXPECT_EQ(UIFiles::DateLines("24-05-03 01:30 PM", "Unknown"),
              (std::pair<std::string, std::string>{"24-05-03", "01:30 PM"}));
    EXPECT_EQ(UIFiles::DateLines("", "Unknown"), (std::pair<std::string, std::string>{"Unknown", ""}));
    EXPECT_EQ(UIFiles::DateLines("today", "Unknown"), (std::pair<std::string, std::string>{"today", ""}));
    struct Case {
        float runtime;
        const char* text;
    } cases[] = {{59.9f, "59 sec"}, {61.0f, "1 mins 1 sec"}, {0.0f, "0 sec"},     {3600.5f, "60 mins 0 sec"},
                 {-5.0f, "0 sec"},  {NAN, "0 sec"},          {INFINITY, "0 sec"}, {120.0f, "2 mins 0 sec"}};
    // Seconds are cut, not rounded, so 59.9 gives 59, and minutes run on past 60 without hours.
    // Negative, NaN and infinite times count as 0, since converting the last two to an integer is
    // undefined.
    for (const Case& c : cases) EXPECT_EQ(UIFiles::RunTimeText(c.runtime), c.text) << c.runtime;
}

TEST_F(PagesFixture, TheLoadPagePreviewsAndLoadsASlot) {
    auto doc = Doc(2);
    doc->date = "24-05-03 01:30 PM";
    doc->runtime = 61;
    doc->tutorial_no = 4;
    doc->obj_players = {PlayerExport(0, 0, 0, "player", 9, 9, 9, 5, -1, -1),
                        PlayerExport(1, 1, 1, "cpu", 9, 9, 9, 5, -1, -1)};
    // All 400 tiles are discovered, while land covers x 2 to 9 and y 2 to 7, 48 tiles, which
    // include both castles at (3, 3) and (7, 3).
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 20; ++y) {
            doc->data_discovered.push_back(Coord::Key(x, y));
            if (x > 1 && x < 10 && y > 1 && y < 8) doc->data_land.push_back(Coord::Key(x, y));
        }
    WriteDoc("load-02", *doc);
    // load-02 is the only slot, so it gets the focus and its preview appears without a tap on it.
    Tap("Button Load");
    EXPECT_TRUE(app->ui.MenuState("Menu - Load"));
    Node* page = app->ui.Page("load");
    EXPECT_EQ(page->FindDeep("Preview Date 1")->text.value, "24-05-03");
    EXPECT_EQ(page->FindDeep("Preview Date 2")->text.value, "01:30 PM");
    // 61 seconds of run time, in the format that PreviewTexts checks.
    EXPECT_EQ(page->FindDeep("Preview Time")->text.value, "1 mins 1 sec");
    EXPECT_TRUE(page->FindDeep("Campaign")->active);
    EXPECT_EQ(page->FindDeep("Campaign")->Find("no")->text.value, "4");
    EXPECT_FALSE(page->FindDeep("Preview")->children().empty());
    EXPECT_TRUE(app->match.menu_map()) << "a preview leaves the menu map running";
    Tap("PreviewPlay");
    EXPECT_EQ(app->match.map_load_name, "load-02");
    RunUntilBegun();
    EXPECT_FALSE(app->match.paused);
    EXPECT_EQ(app->match.players.size(), 2u);
}

TEST_F(PagesFixture, ADamagedSlotShowsAsDamagedAndStaysAsItIs) {
    // Two kinds of damage: this text breaks off before its closing brace, while the other file is
    // valid JSON but an array instead of an object.
    const std::string junk = "{\"width\": 20, \"obj_castles\": 7";
    std::ofstream(dir / "load-01.map") << junk;
    std::ofstream(dir / "load-02.map") << "[1, 2, 3]";
    Tap("Button Load");
    Node* page = app->ui.Page("load");
    EXPECT_TRUE(page->FindDeep("Damaged")->active);
    EXPECT_EQ(page->FindDeep("Preview Date 1")->text.value, app->texts.Translation("unknown"));
    EXPECT_FALSE(Shown("PreviewPlay")) << "a damaged save cannot be played";
    EXPECT_TRUE(app->ui.MenuState("Menu - Load")) << "the page stays";
    EXPECT_TRUE(app->match.menu_map());
    EXPECT_FALSE(app->match.loading);
    Tap("Load-02");
    EXPECT_TRUE(page->FindDeep("Damaged")->active);
    // Compared byte for byte, since previewing a damaged file must not repair or rewrite it.
    EXPECT_EQ(ReadAll(dir / "load-01.map"), junk);
    // Loading it anyway falls back to a menu map, says so, and leaves the file alone.
    EXPECT_FALSE(app->MatchLoadFile("load-01", true, false));
    EXPECT_TRUE(app->match.menu_map());
    EXPECT_EQ(ReadAll(dir / "load-01.map"), junk);
}

TEST_F(PagesFixture, SavingWritesTheFocusedSlotAndAsksBeforeOverwriting) {
    Tap("Button Skirmish");
    Tap("skirmish-map-auto");
    Tap("skirmish-play");
    RunUntilBegun();
    ASSERT_FALSE(app->match.menu_map());
    app->ui.MenuSet("save");
    // Nothing is saved yet, so the focused slot is the new one and is written without a question.
    EXPECT_EQ(app->ui.files.focus, "Load-01");
    Tap("PreviewPlay");
    ASSERT_TRUE(fs::exists(dir / "load-01.map"));
    EXPECT_EQ(app->ui.submenu, "") << "back to the pause page";
    const std::string first = ReadAll(dir / "load-01.map");

    app->ui.MenuSet("save");
    EXPECT_EQ(app->ui.files.focus, "Load-01");
    Frames(60);
    Tap("PreviewPlay");
    // The slot now holds a file, so the same tap only opens the question and remembers the name to
    // write.
    EXPECT_EQ(app->ui.overlay_tag, "save-overwrite");
    EXPECT_EQ(app->save_menus->save_file_name(), "load-01");
    EXPECT_EQ(ReadAll(dir / "load-01.map"), first) << "nothing written before the answer";
    // Stands in for the player's yes. The check after it can notice the second write only because
    // the contents differ from the first save.
    app->ui.files.SaveConfirmed();
    EXPECT_NE(ReadAll(dir / "load-01.map"), first);

    // The new slot, then the automatic one, which the player cannot write.
    app->ui.MenuSet("save");
    Tap("Load-02");
    EXPECT_EQ(app->ui.files.focus, "Load-02");
    Tap("PreviewPlay");
    EXPECT_TRUE(fs::exists(dir / "load-02.map"));
    // No such file exists, so there is no button to tap; the focus is set by hand to reach the
    // refusal in PreviewPlay.
    app->ui.files.focus = "Load-Auto";
    app->ui.files.PreviewPlay();
    EXPECT_FALSE(fs::exists(dir / "load-auto.map"));
}

TEST_F(PagesFixture, OnlyOneFileIsReadAtATime) {
    // No load is running here, so the flag is set by hand. It must be cleared again, or the next
    // call would be refused for the same reason and not for its name.
    app->match.loading = true;
    EXPECT_FALSE(app->MatchLoadFile("load-01", true, false, true));
    app->match.loading = false;
    // A name that would leave the data folder is refused, not read.
    EXPECT_FALSE(app->MatchLoadFile("../prefs", true, false, true));
    // Neither refusal may disturb the match that is already running.
    EXPECT_TRUE(app->match.menu_map());
}

}  // namespace
}  // namespace twd
