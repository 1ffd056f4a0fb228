// Commanding a match through the interface: taps on the map and the HUD, the selection
// panel, land, rally points, research, the camera and the score screen, on a headless App.
#include "shell/ui_map.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "persistence/match_writer.h"
#include "platform/files.h"
#include "platform/headless/headless_platform.h"
#include "shell/app.h"
#include "shell/game_text.h"
#include "shell/text_fit.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/player.h"
#include "simulation/scenario.h"
#include "world/game_tile.h"
#include "world/map.h"
#include "world/palette.h"

namespace twd {
namespace {

namespace fs = std::filesystem;

// Two islands: player 0's castle (2,5) with a knight at (6,5) beside the sea, player 1's
// castle (8,2) and knight (5,1).
const std::vector<std::string> kIslands = {
    "~~~~~~~~~~",  // y 7
    "~........~",  // y 6
    "~.A...a~~~",  // y 5
    "~......~~~",  // y 4
    "~~~~~~~~~~",  // y 3
    "~~~.....B~",  // y 2
    "~~~..b...~",  // y 1
    "~~~~~~~~~~",  // y 0
};

// Each test gets its own app on a headless platform. The usual order is Load, then Play, then
// taps. TapTile and TapNode call the interface directly and take effect at once, while scripted
// input and whatever is redrawn by an update need Frames afterwards. Pointers to tiles, knights
// and castles belong to the loaded match, so fetch them after Load.
struct UiMatch : ::testing::Test {
    // The process id keeps test processes running side by side out of each other's folder. Tests
    // within one process share the name, which is why both SetUp and TearDown empty it.
    fs::path dir = fs::temp_directory_path() / ("tidewold-ui-" + std::to_string(::getpid()));
    std::unique_ptr<HeadlessPlatform> platform;
    std::unique_ptr<App> app;

    void SetUp() override {
        // Clears what a run that ended early may have left under the same process id; removing a
        // folder that does not exist is no error.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Set before the app is built and started, so that its data folder is already the
        // temporary one when it first asks for it.
        Files::SetDataDir(dir.string());
        platform = std::make_unique<HeadlessPlatform>(Prefs((dir / "prefs.json").string()));
        app = std::make_unique<App>(*platform);
        std::string error;
        ASSERT_TRUE(app->Startup(&error)) << error;
        app->FirstFrame();
    }
    void TearDown() override {
        // The app goes first: it was built on a reference to the platform, and its destructor
        // still finds the data folder in place.
        app.reset();
        fs::remove_all(dir);
        // The palette is static state that outlives the app, so a test that changed it would
        // otherwise colour the next one.
        Palette::SetCurrent(Palette::kMain);
    }
    void Frames(int _n) {
        for (int i = 0; i < _n; ++i) {
            platform->BeginFrame();
            app->Update();
            platform->EndFrame();
        }
    }
    // Loads a picture as an offline match at this device and waits on its start screen.
    void Load(std::vector<ScenarioPlayer> _players, std::vector<std::string> _picture = kIslands,
              bool _boats = true) {
        // The match is built as a scenario, written to a save file and read back through the app,
        // so each test also runs through saving and loading. The scenario's own objects die at the
        // end of this method; only app->match is left to work with.
        ScenarioOptions o;
        o.picture = std::move(_picture);
        o.players = std::move(_players);
        // The scenario is saved before it begins, which leaves the loaded match paused on its
        // start screen for Play to dismiss.
        o.begin = false;
        o.boats = _boats;
        Scenario s(o);
        const fs::path file = dir / "islands.map";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the app opens the file below.
        std::ofstream(file) << MatchWriter::Save(*s.match, nullptr);
        std::string why;
        ASSERT_TRUE(app->MatchLoadPath(file.string(), &why)) << why;
        // Loading is spread over frames. The loop stops as soon as the match has begun, and the
        // limit of 300 turns a load that never ends into a failed assertion instead of a hang.
        for (int i = 0; i < 300 && !app->match.begun; ++i) Frames(1);
        // A failed ASSERT in a helper returns from the helper only; the test that called it
        // carries on with its next line.
        ASSERT_TRUE(app->match.begun);
        ASSERT_EQ(app->match.map->boats, _boats) << "the save keeps the boats switch";
    }
    // Needs a match fresh from Load: it checks that the start screen is up and the match paused,
    // then presses the button and gives the app one frame to start the clock.
    void Play() {
        ASSERT_TRUE(app->match.start_screen);
        ASSERT_TRUE(app->match.paused);
        TapNode("HUD/Start Screen/Ready");
        Frames(1);
        ASSERT_FALSE(app->match.paused);
    }
    UIMap& map() { return app->ui.map; }
    Match& m() { return app->match; }
    Player* me() { return m().local_player; }
    // Null means either that the tile is off the map or that nobody stands on it. CastleAt below
    // has no such check and needs a tile on the map.
    Knight* KnightAt(int _x, int _y) {
        GameTile* t = m().map->TileGet(_x, _y);
        return t ? t->unit : nullptr;
    }
    Castle* CastleAt(int _x, int _y) { return m().map->TileGet(_x, _y)->castle; }
    // A tap at the centre of a tile, through the interface's dispatcher.
    void TapTile(int _x, int _y) { app->ui.OnPrimary(_x + 0.5f, _y + 0.5f); }
    // A tap on an interface node below "HUD" (or a world node), by its collider's centre.
    void TapNode(const std::string& _path) {
        Node* n = platform->scene().root().FindPath(_path);
        ASSERT_NE(n, nullptr) << _path;
        TapAt(n);
    }
    // Turns the centre of the node's collider into screen pixels and taps there, so the
    // interface's own hit test must find the node. A collider covered by another one would send
    // the tap elsewhere.
    void TapAt(Node* _n) {
        const Vec3 w = _n->WorldPosition();
        const Vec2 s = _n->WorldScale();
        // The collider's offset is in the node's own units and scales with it: an offset of 2 on a
        // node at scale 0.5 lies 1 unit from its position. Without this, taps would miss on panels
        // that shrink.
        const Vec2 c{w.x + _n->collider.offset_x * s.x, w.y + _n->collider.offset_y * s.y};
        bool screen = false;
        // Climbs all the way to the root without stopping, so when several ancestors carry a
        // "space" value the topmost one decides. With none, the node counts as part of the world.
        for (const Node* p = _n; p; p = p->parent())
            if (auto it = p->values.find("space"); it != p->values.end()) screen = it->second == "screen";
        const int sw = platform->ScreenWidth(), sh = platform->ScreenHeight();
        // Interface nodes have a fixed projection, but a world node such as an embark icon moves
        // on screen with the camera, so its pixel depends on where the camera is now.
        const Vec2 px =
            screen ? Scene::InterfaceToScreen(c, sw, sh) : platform->scene().camera.WorldToScreen(c, sw, sh);
        app->ui.OnPrimaryScreen(px);
    }
    // Counts exact matches in the log of sound calls, which starts with the platform and so with
    // the test. Where earlier steps may have made the same sound, compare with a count taken
    // beforehand.
    int Plays(const std::string& _sound) {
        const auto& calls = platform->sound().calls;
        return static_cast<int>(std::count(calls.begin(), calls.end(), "play " + _sound));
    }
    size_t Icons() { return map().root()->FindPath("Icons")->children().size(); }
};

// Id and team keep their defaults, which make this the player at the device; Them has to set both
// to be an opponent.
ScenarioPlayer Me(int _land, int _wood, int _stone, int _corn) {
    ScenarioPlayer p;
    p.land = _land, p.wood = _wood, p.stone = _stone, p.corn = _corn;
    return p;
}
ScenarioPlayer Them() {
    ScenarioPlayer p;
    p.id = 1, p.team_id = 1;
    return p;
}

// Load does not press the button, so 30 frames pass with the clock still at 0. The same 30 frames
// after Play move it.
TEST_F(UiMatch, TheMatchWaitsOnItsStartScreenUntilPlay) {
    Load({Me(0, 0, 0, 0), Them()});
    Frames(30);
    EXPECT_EQ(m().runtime, 0);
    EXPECT_EQ(platform->scene().root().FindPath("HUD/Start Screen/Ready/Label")->text.code, "button_play");
    // The map under the start screen takes no orders.
    TapTile(6, 5);
    EXPECT_EQ(map().focus(), nullptr);
    Play();
    Frames(30);
    EXPECT_GT(m().runtime, 0);
    EXPECT_FALSE(platform->scene().root().FindPath("HUD/Start Screen")->active);
}

TEST_F(UiMatch, TappingOrdersTheSelectedKnight) {
    Load({Me(2, 20, 10, 0), Them()});
    Play();
    Knight* k = KnightAt(6, 5);
    ASSERT_NE(k, nullptr);
    // Its own tile again: the knight under the tap is selected, nothing moves.
    TapTile(6, 5);
    EXPECT_EQ(map().focus_unit, k);
    TapTile(6, 5);
    EXPECT_EQ(map().focus_unit, k);
    EXPECT_TRUE(k->path_empty());
    // A sea tile with land to place: it is raised first, paid for, and walked to.
    GameTile* sea = m().map->TileGet(7, 4);
    // In the picture the land of row 4 ends at x 6, so (7,4) is sea, touching the knight's tile
    // (6,5) only at a corner.
    ASSERT_FALSE(sea->land);
    TapTile(7, 4);
    EXPECT_TRUE(sea->land);
    // One of the two pieces of land is spent. The one left over matters below: the refusal at the
    // outer ring cannot be put down to an empty stock.
    EXPECT_EQ(me()->resources.land, 1);
    EXPECT_EQ(k->move_target.x, 7);
    EXPECT_EQ(k->move_target.y, 4);
    EXPECT_EQ(map().focus(), nullptr);
    EXPECT_TRUE(map().move_marker()->active);
    // The outer ring: refused with the icon and the error sound, and the selection goes.
    TapTile(6, 5);
    // Taken before the tap, so that the check is on this one refusal whatever was played earlier.
    const int errors = Plays("error");
    TapTile(6, 7);
    EXPECT_EQ(Plays("error"), errors + 1);
    EXPECT_EQ(Icons(), 1u);
    EXPECT_EQ(map().focus(), nullptr);
}

// The cases share one match and run in order: the first spends the only piece of land, the second
// needs it gone, and the icon count adds up from 0 to 1 to 2. Reordering them changes the expected
// numbers.
TEST_F(UiMatch, PlacingLandWithNothingSelected) {
    Load({Me(1, 0, 0, 0), Them()});
    Play();
    struct Case {
        int x, y;
        bool land_after;
        int land_left, icons;
    } cases[] = {
        {7, 5, true, 0, 0},   // raised: one land spent
        {7, 4, false, 0, 1},  // none left: "no land" icon
        {0, 4, false, 0, 2},  // the outer ring: "not possible"
    };
    for (const Case& c : cases) {
        TapTile(c.x, c.y);
        EXPECT_EQ(m().map->TileGet(c.x, c.y)->land, c.land_after) << c.x << ":" << c.y;
        EXPECT_EQ(me()->resources.land, c.land_left) << c.x << ":" << c.y;
        EXPECT_EQ(Icons(), static_cast<size_t>(c.icons)) << c.x << ":" << c.y;
    }
    EXPECT_EQ(map().root()->FindPath("Icons")->children()[0]->sprite.name, "icon-1");
    // At (0,4) the stock is empty as well, yet the icon is "not possible": being on the outer ring
    // takes precedence over having no land.
    EXPECT_EQ(map().root()->FindPath("Icons")->children()[1]->sprite.name, "icon-0");
    EXPECT_EQ(Plays("error"), 2);
}

// The first tap only selects the castle, and the second, on the castle already selected, opens the
// box.
TEST_F(UiMatch, ACastleTappedTwiceOpensItsInformationBox) {
    Load({Me(0, 0, 0, 0), Them()});
    Play();
    Castle* c = CastleAt(2, 5);
    TapTile(2, 5);
    EXPECT_EQ(map().focus_castle, c);
    EXPECT_FALSE(map().info_visible);
    TapTile(2, 5);
    EXPECT_TRUE(map().info_visible);
    Node* box = platform->scene().root().FindPath("HUD/Match/Info Box");
    EXPECT_TRUE(box->active);
    EXPECT_EQ(box->FindPath("Title")->text.code, "castle_0");
    // Camp, then Hut: resource rate, knights, knight time, health, regain time, land rate.
    const char* now[] = {"12", "2", "110", "2", "10", ".45"};
    // Matched with the row above by index. The texts are compared as strings, so the number format
    // counts too: no zero before the point and none at the end, as in ".4".
    const char* next[] = {"11.25", "3", "110", "2", "9", ".4"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(box->FindPath("Now/" + std::to_string(i))->text.value, now[i]) << i;
        EXPECT_EQ(box->FindPath("Next/" + std::to_string(i))->text.value, next[i]) << i;
    }
    // The panel's information button closes it; a tap on the land clears the castle.
    TapNode("Map Interface/Focus Panel/secondary-btn");
    EXPECT_FALSE(map().info_visible);
    // (4,6) is plain land. With a castle selected there is no knight to send, so the tap does
    // nothing but clear the selection.
    TapTile(4, 6);
    EXPECT_EQ(map().focus(), nullptr);
}

TEST_F(UiMatch, TheCastlePanelShowsTheUpgradeAndItsCost) {
    struct Case {
        int wood, stone;
        bool enabled;
        Colour wood_colour, stone_colour;
    } cases[] = {
        {20, 10, true, HudView::hud_color_no_rgba, HudView::hud_color_no_rgba},
        {20, 1, false, HudView::hud_color_no_rgba, HudView::hud_color_max_rgba},
    };
    // Each case plays a match of its own. With 10 stone both costs are covered; with 1 stone
    // against a cost of 4 the stone turns to hud_color_max_rgba and the button is disabled, while
    // the wood keeps its colour.
    for (const Case& c : cases) {
        Load({Me(0, c.wood, c.stone, 0), Them()});
        Play();
        Castle* castle = CastleAt(2, 5);
        TapTile(2, 5);
        const UIMap::Panel& p = map().panel();
        EXPECT_TRUE(p.action_shown);
        EXPECT_EQ(p.action_enabled, c.enabled) << c.stone;
        EXPECT_EQ(p.cost_wood, 10);
        EXPECT_EQ(p.cost_stone, 4);
        EXPECT_EQ(p.cost_wood_colour, c.wood_colour);
        EXPECT_EQ(p.cost_stone_colour, c.stone_colour);
        // The cost is drawn with digit sprites: a cost of 4 needs one digit, so node A shows
        // "num-4", in the same colour as the panel reports.
        Node* digit = platform->scene().root().FindPath("Map Interface/Focus Panel/Cost/Stone/A");
        EXPECT_EQ(digit->sprite.name, "num-4");
        EXPECT_EQ(digit->colour, c.stone_colour);
        TapNode("Map Interface/Focus Panel/action-btn");
        EXPECT_EQ(castle->upgrading, c.enabled) << c.stone;
        // The enabled upgrade takes its wood at the tap, 20 - 10 = 10. The disabled button must
        // leave all 20, which shows that pressing it does nothing at all.
        EXPECT_EQ(me()->resources.wood, c.enabled ? c.wood - 10 : c.wood);
        // Ends this case's match before the next Load; the castle and panel references above must
        // not be used after this.
        m().MatchUnload(true);
    }
    // Another player's castle offers nothing to press.
    Load({Me(0, 20, 10, 0), Them()});
    Play();
    TapTile(8, 2);
    EXPECT_FALSE(map().panel().action_shown);
    EXPECT_FALSE(map().panel().secondary_shown);
}

TEST_F(UiMatch, KnightPanelSettlesGuardsAndEmbarks) {
    Load({Me(0, 20, 0, 0), Them()});
    Play();
    Knight* k = KnightAt(6, 5);
    TapTile(6, 5);
    EXPECT_EQ(map().panel().action_sprite, "action-settle");
    EXPECT_TRUE(map().panel().action_enabled);
    EXPECT_EQ(map().panel().cost_wood, k->settle_wood_cost);
    // Boats on, wood for the boat: the one free sea neighbour gets an embark icon.
    ASSERT_EQ(map().focus_embark.size(), 1u);
    EXPECT_EQ(map().focus_embark[0], m().map->TileGet(7, 5));
    // Guarding: the second button, and the focus goes with it.
    TapNode("Map Interface/Focus Panel/secondary-btn");
    EXPECT_TRUE(k->guarding);
    // Pressing the guard button cleared the selection, so the knight has to be tapped again before
    // the panel shows its new state. The same holds after releasing it.
    TapTile(6, 5);
    EXPECT_EQ(map().panel().secondary_sprite, "secondary-unguard");
    TapNode("Map Interface/Focus Panel/secondary-btn");
    EXPECT_FALSE(k->guarding);
    // Embarking: pays the boat and sends the knight onto the sea tile below the icon.
    TapTile(6, 5);
    ASSERT_EQ(map().focus_embark.size(), 1u);
    // The icon belongs to the tile and is a world node, so TapAt goes through the camera to reach
    // it.
    Node* icon = map().focus_embark[0]->embark_icon;
    // Read just before the tap, so that the difference is the price of the boat alone, compared
    // with the game data and not with a fixed number.
    const int wood = me()->resources.wood;
    TapAt(icon);
    EXPECT_TRUE(k->embarking);
    EXPECT_EQ(me()->resources.wood, wood - m().gamedata().knight.embark_wood);
    EXPECT_EQ(k->move_target.x, 7);
    EXPECT_EQ(k->move_target.y, 5);
    EXPECT_TRUE(map().focus_embark.empty());
}

// The same 20 wood as in the embarking test, so the missing icons come from the boats switch and
// not from the price.
TEST_F(UiMatch, SettlingFromThePanel) {
    Load({Me(0, 20, 0, 0), Them()}, kIslands, false);
    Play();
    TapTile(6, 5);
    EXPECT_TRUE(map().focus_embark.empty());  // no boats on this map
    const size_t castles = me()->castles.size();
    TapNode("Map Interface/Focus Panel/action-btn");
    EXPECT_EQ(me()->castles.size(), castles + 1);
    EXPECT_NE(CastleAt(6, 5), nullptr);
}

TEST_F(UiMatch, ARallyPointTappedTwiceIsRemoved) {
    Load({Me(0, 0, 0, 0), Them()});
    Play();
    TapNode("HUD/Match/btn-rally");
    EXPECT_TRUE(map().rally_set);
    EXPECT_EQ(platform->scene().root().FindPath("HUD/Match/btn-rally")->sprite.name, "rally_in");
    TapTile(4, 6);
    EXPECT_FALSE(map().rally_set);  // a one-tap mode
    EXPECT_EQ(map().rally().x, 4);
    EXPECT_TRUE(map().rally_marker()->active);
    TapNode("HUD/Match/btn-rally");
    // The mode switched itself off after the first point, so the button was pressed again. Setting
    // the point on the tile that already holds it takes it away.
    TapTile(4, 6);
    EXPECT_FALSE(map().rally().set());
    EXPECT_FALSE(map().rally_marker()->active);
    // The sea is refused and the mode stays on for another try.
    TapNode("HUD/Match/btn-rally");
    // No point was set at this time, so after the refusal there must still be none, with the mode
    // left on.
    TapTile(8, 4);
    EXPECT_TRUE(map().rally_set);
    EXPECT_FALSE(map().rally().set());
}

TEST_F(UiMatch, PinchingIsIgnoredWhilePausedButTheZoomButtonWorks) {
    Load({Me(0, 0, 0, 0), Them()});
    Play();
    // Set directly on the match, so that no pause button or page changes what the interface shows.
    // The pinch must leave the zoom at 1, while the button takes it to 2.
    m().paused = true;
    platform->script().Pinch({640, 360}, 0.5f);
    Frames(2);
    EXPECT_EQ(app->cam.zoom_target, 1);
    TapNode("HUD/Match/Zoom");
    EXPECT_EQ(app->cam.zoom_target, 2);
    m().paused = false;
    // One wheel notch is one zoom step.
    InputEvent wheel;
    wheel.kind = InputKind::Pinch;
    wheel.mouse = true;
    // A factor above 1 zooms in, which lowers the target: from the 2 left by the button back to 1.
    wheel.scale_delta = 1.1f;
    wheel.centre = wheel.position = {640, 360};
    platform->script().Script(wheel);
    Frames(1);
    EXPECT_EQ(app->cam.zoom_target, 1);
}

// In both states the zoom target must stay at its starting value of 1.
TEST_F(UiMatch, TheWheelDoesNotZoomAMenuMapOrAFinishedMatch) {
    app->LoadMenuMap();
    // The menu map loads over several frames and is ready once it is no longer paused. The limit
    // keeps a failed load from looping for ever; the assertion below then reports it.
    for (int i = 0; i < 600 && m().paused; ++i) Frames(1);
    ASSERT_TRUE(m().menu_map());
    InputEvent wheel;
    wheel.kind = InputKind::Pinch;
    wheel.mouse = true;
    // The inverse of a notch inwards, about 0.91. In a running match it would take the target from
    // 1 to 2, so a wheel that was not ignored would show.
    wheel.scale_delta = 1.0f / 1.1f;
    platform->script().Script(wheel);
    Frames(1);
    EXPECT_EQ(app->cam.zoom_target, 1);
    Load({Me(0, 0, 0, 0), Them()});
    Play();
    m().GameOver(me()->team, false);
    platform->script().Script(wheel);
    Frames(1);
    EXPECT_EQ(app->cam.zoom_target, 1);
}

TEST_F(UiMatch, ResearchFromTheTechPanel) {
    Load({Me(0, 0, 0, 8), Them()});
    Play();
    TapNode("HUD/Match/Tech");
    EXPECT_TRUE(map().tech.open());
    // The tap opens the panel's state at once, but its node is switched on by the next update.
    Frames(1);
    Node* panel = platform->scene().root().FindPath("HUD/Tech Panel");
    EXPECT_TRUE(panel->active);
    struct Case {
        const char* icon;
        std::string cost;
        bool research, padlock;
    } cases[] = {
        {"tech-farming-2", app->texts.Translation("tech_locked"), false, true},
        {"tech-combat-1", "8/10", false, false},
        {"tech-farming-1", "8/6", true, false},
    };
    // With 8 corn the three states come up in turn: farming-2 is locked behind farming-1, combat-1
    // costs 10 and is too dear, farming-1 costs 6 and can be bought. The affordable one comes last
    // because it must still be in focus when Research is pressed.
    for (const Case& c : cases) {
        TapNode(std::string("HUD/Tech Panel/Icons/") + c.icon);
        EXPECT_EQ(map().tech.focused, c.icon);
        EXPECT_EQ(panel->FindPath("Cost")->text.value, c.cost) << c.icon;
        EXPECT_EQ(panel->FindPath("Research")->active, c.research) << c.icon;
        EXPECT_EQ(panel->FindPath(std::string("Icons/") + c.icon + "/padlock")->active, c.padlock) << c.icon;
        // Drops the five characters of "tech-": "tech-farming-1" becomes the text code
        // "farming-1-title".
        EXPECT_EQ(panel->FindPath("Title")->text.code, std::string(c.icon).substr(5) + "-title");
    }
    TapNode("HUD/Tech Panel/Research");
    Frames(1);
    // 8 corn less the cost of 6. The same purchase removes the padlock from farming-2.
    EXPECT_EQ(me()->resources.corn, 2);
    EXPECT_TRUE(m().research.Researched("farming-1"));
    EXPECT_EQ(panel->FindPath("Icons/tech-farming-1/background")->sprite.name, "tech-bg-1");
    EXPECT_FALSE(panel->FindPath("Icons/tech-farming-2/padlock")->active);
    EXPECT_EQ(panel->FindPath("Cost")->text.value, app->texts.Translation("tech_researched"));
    TapNode("HUD/Tech Panel/Tech Close");
    EXPECT_FALSE(map().tech.open());
}

TEST_F(UiMatch, GameOverShowsTheScoresAndQuitGoesBackToTheMenu) {
    Load({Me(0, 0, 0, 0), Them()});
    Play();
    // The winner is the other player's team, which makes it a defeat for the player at this
    // device.
    m().GameOver(m().players[1]->team, false);
    Frames(1);
    EXPECT_EQ(Plays("defeat"), 1);
    Node* screen = platform->scene().root().FindPath("HUD/Score Screen");
    EXPECT_TRUE(screen->active);
    EXPECT_EQ(screen->FindPath("Result")->sprite.name, "result-defeat");
    EXPECT_EQ(screen->FindPath("Row 1/1: name")->text.value, app->texts.Translation("player_you"));
    EXPECT_FALSE(screen->FindPath("Row 3")->active);
    // Back to the map, and the results again from their button, without the sound.
    TapNode("HUD/Score Screen/Scoreboard: Back");
    Frames(1);
    EXPECT_FALSE(screen->active);
    Node* again = platform->scene().root().FindPath("HUD/Match/show_scoreboard");
    EXPECT_TRUE(again->active);
    TapAt(again);
    Frames(1);
    EXPECT_TRUE(screen->active);
    // Still 1: opening the results again shows the screen without announcing the result a second
    // time.
    EXPECT_EQ(Plays("defeat"), 1);
    TapNode("HUD/Score Screen/Scoreboard: Quit");
    EXPECT_TRUE(m().loading);
    // Leaving the match loads the menu map over several frames, so the checks wait for it to
    // begin, up to a limit.
    for (int i = 0; i < 600 && !m().begun; ++i) Frames(1);
    EXPECT_TRUE(m().menu_map());
    EXPECT_EQ(app->ui.submenu, "");
}

TEST_F(UiMatch, KeysAndTheRightButton) {
    Load({Me(0, 0, 0, 0), Them()});
    Play();
    Frames(20);  // the knight stands idle long enough to count as idle
    // The list must hold somebody before front() is read below.
    ASSERT_FALSE(me()->knights_idle.empty());
    platform->script().Press(Key::Tab);
    Frames(1);
    EXPECT_EQ(map().focus_unit, me()->knights_idle.front());
    // The right button arrives as its own kind of event and clears the selection, giving the
    // knight no order.
    InputEvent right;
    right.kind = InputKind::SecondaryTap;
    right.mouse = true;
    platform->script().Script(right);
    Frames(1);
    EXPECT_EQ(map().focus(), nullptr);
    InputEvent minus;
    minus.kind = InputKind::Key;
    // A character key is carried as text, unlike Tab, which is pressed by its key code. Minus
    // zooms out one step, from 1 to 2.
    minus.text = "-";
    platform->script().Script(minus);
    Frames(1);
    EXPECT_EQ(app->cam.zoom_target, 2);
}

TEST_F(UiMatch, TheViewStaysOnTheMapWhenItOpensOnACorner) {
    // A generated 40×30 map saved with the camera at 0:0, on a 1280×720 screen (26.7×15 tiles).
    Load({Me(0, 0, 0, 0), Them()});
    std::vector<std::string> wide(30, std::string(40, '~'));
    // The first string is the top row, so index 10 of 30 is y 19 and index 20 is y 9. The castles
    // stand in the middle of their three land tiles, at x 6 and x 31.
    wide[10].replace(5, 3, ".A.");
    wide[20].replace(30, 3, ".B.");
    Load({Me(0, 0, 0, 0), Them()}, wide);
    Frames(60);
    // ortho_size is half the height of the view; the aspect ratio makes it half the width. With 15
    // tiles of height that is 7.5 and about 13.3.
    const float half_w = app->cam.ortho_size() * 1280.0f / 720.0f, half_h = app->cam.ortho_size();
    const Vec3 p = app->cam.position();
    // Sideways the view may pass the edge of the map by half a tile, so its limits are -0.5 and
    // 40.5. The extra 0.001 allows for rounding.
    EXPECT_GE(p.x - half_w, -0.5f - 1e-3f);
    EXPECT_LE(p.x + half_w, 40.5f + 1e-3f);
    // Up and down the view may look past the map by the bands the match's buttons take.
    const float band = std::max(app->cam.view_margin, 2 * half_h * app->cam.hud_band);
    EXPECT_GE(p.y - half_h, -band - 1e-3f);
    EXPECT_LE(p.y + half_h, 30 + band + 1e-3f);
    // The map, zoomed out, is narrower than the view: it sits in the middle.
    Play();
    app->cam.ZoomSet(2, app->cam.position());
    Frames(60);
    // Half of the map's 40 columns. The 60 frames before this let the camera finish moving, and
    // the tolerance covers what remains of the glide.
    EXPECT_NEAR(app->cam.position().x, 20.0f, 0.05f);
}

TEST(Ranks, RankIdsDrawingAndIndex) {
    struct Case {
        const char* name;
        int id;
        const char* sprite;
        int pips;
        float first_x;
    } cases[] = {{"gold-2", 3, "rank-gold", 2, -0.125f},
                 {"iron-1", 0, "rank-iron", 1, 0},
                 {"master-4", 6, "rank-master", 4, -0.375f},
                 {"top500", 8, "rank-top500", 0, 0},
                 {"unranked", 0, "", 0, 0},
                 {"nonsense-3", 0, "rank-iron", 3, -0.25f}};
    // The pips are 0.25 apart and centred on the icon, so the first sits at -0.125 * (pips - 1): 0
    // for one, -0.375 for four. An unknown name gets id 0 and the iron sprite but keeps the pips
    // of its number, while "top500" and "unranked" have none.
    for (const Case& c : cases) {
        EXPECT_EQ(UIScores::RankID(c.name), c.id) << c.name;
        Node icon("Rank");
        // RankDraw finds the bars by name, so a bare node with these four children is enough and
        // no app is needed.
        for (int i = 1; i <= 4; ++i) icon.AddChild("rank-bar" + std::to_string(i));
        UIScores::RankDraw(&icon, c.name);
        EXPECT_EQ(icon.sprite.name, c.sprite) << c.name;
        int shown = 0;
        for (auto& ch : icon.children()) shown += ch->active;
        EXPECT_EQ(shown, c.pips) << c.name;
        // With no pips shown the position of the first bar means nothing, so it is not checked.
        if (c.pips) {
            EXPECT_FLOAT_EQ(icon.Find("rank-bar1")->position.x, c.first_x) << c.name;
        }
    }
}

TEST_F(UiMatch, RankIndexIsTheFirstRowBelowTheRating) {
    struct Case {
        int elo, index;
    } cases[] = {{5000, 0}, {3200, 1}, {1250, 17}, {1, 29}, {0, -1}};
    // The index rises as the rating falls. A rating must be above a row to get it: 1 reaches row
    // 29, while 0 is above none and gives -1.
    for (const Case& c : cases) EXPECT_EQ(app->RankIndex(c.elo), c.index) << c.elo;
}

// The extent of a group's sprites, in interface units (16 px a unit at scale 1), leaving out
// the indicators' markers and edges unless asked (`_moving`).
struct Box {
    std::string name;
    // The limits start inside out, so the first sprite replaces all four, and a box that never met
    // a sprite still has l > r and counts as empty.
    float l = 1e9f, r = -1e9f, b = 1e9f, t = -1e9f;
    bool empty() const { return l > r; }
    // The comparisons are strict, so boxes that only touch, one ending at 3 where the other
    // starts, do not overlap.
    bool Overlaps(const Box& _o) const { return l < _o.r && _o.l < r && b < _o.t && _o.b < t; }
};
Box SpriteBox(Node* _n, const std::string& _name, bool _moving) {
    Box box{_name};
    std::vector<Node*> stack{_n};
    while (!stack.empty()) {
        Node* c = stack.back();
        stack.pop_back();
        // Marker and Edge are left out by their own names only, and their children are still
        // visited. Hidden sprites are skipped through their ancestors' state as well as their own.
        if (!c->sprite.empty() && (_moving || (c->name != "Marker" && c->name != "Edge")) &&
            c->ActiveInHierarchy()) {
            const Vec3 p = c->WorldPosition();
            const Vec2 sc = c->WorldScale();
            // Sprite size and pivot in source pixels (docs/ART.md).
            const std::string& sp = c->sprite.name;
            // Default for sprites not named below: 16 by 16 pixels with the pivot in the middle.
            // The lines that follow override it by name or by the start of the name, and must be
            // kept in step with the art.
            float pw = 16, ph = 16, px = 8, py = 8;
            if (sp.rfind("num-", 0) == 0) pw = 7, ph = 9, px = py = 0;
            if (sp.rfind("icon-", 0) == 0) pw = ph = 10, px = py = 5;
            if (sp == "progress-bar") pw = 1, ph = 2, px = py = 0;
            if (sp == "progress-back") pw = 24, ph = 4, px = py = 0;
            if (sp == "health-pip") pw = ph = 3, px = py = 1;
            if (sp.rfind("power-edge", 0) == 0) pw = 12, ph = 7, px = 11, py = 3;
            // Pixels to units: a 7 by 9 digit at scale 2 is 0.875 by 1.125. The absolute value
            // keeps the size positive on a node with a negative scale.
            const float w = pw / 16.0f * std::fabs(sc.x), h = ph / 16.0f * std::fabs(sc.y);
            const float l = p.x - px / 16.0f * std::fabs(sc.x), b = p.y - py / 16.0f * std::fabs(sc.y);
            box.l = std::min(box.l, l), box.r = std::max(box.r, l + w);
            box.b = std::min(box.b, b), box.t = std::max(box.t, b + h);
        }
        for (auto& ch : c->children()) stack.push_back(ch.get());
    }
    return box;
}

struct ScreenSize {
    int w, h;
};
// The ratios run from 4:3 to about 2.17:1, with 16:9 at two resolutions, so a layout that depended
// on pixels and not on shape would show.
constexpr ScreenSize kScreenShapes[] = {{800, 480},   {1024, 768},  {1280, 720},
                                        {2340, 1080}, {3840, 2160}, {2732, 2048}};

// At every screen shape the match interface stays on screen and its groups do not overlap.
TEST_F(UiMatch, TheHudFitsEveryScreenShape) {
    Load({Me(0, 0, 0, 0), Them()});
    Play();
    const char* groups[] = {"Counters",  "Land Bar",  "Clock",           "Speed",
                            "Zoom",      "Territory", "Power Bar",       "Tech",
                            "btn-rally", "Hide UI",   "Map Indicator X", "Map Indicator Y"};
    for (const ScreenSize& s : kScreenShapes) {
        platform->fake_device().screen_width = s.w;
        platform->fake_device().screen_height = s.h;
        Frames(2);
        // The height is fixed in interface units and the width follows the shape. Taking the 7.5
        // checked below as half the height, 1024x768 leaves 10 units on each side of the centre.
        const float half_w = Scene::kScreenUnits * 0.5f * s.w / s.h;
        std::vector<Box> boxes;
        Node* match_page = platform->scene().root().FindPath("HUD/Match");
        for (const char* g : groups) {
            Node* n = match_page->Find(g);
            ASSERT_NE(n, nullptr) << g;
            const Box box = SpriteBox(n, g, false);
            // A group that draws nothing on this map has no extent to compare, so it stays out of
            // the overlap check.
            if (box.empty()) continue;
            EXPECT_GE(box.l, -half_w) << g << " at " << s.w << "x" << s.h;
            EXPECT_LE(box.r, half_w) << g << " at " << s.w << "x" << s.h;
            EXPECT_GE(box.b, -7.5f) << g << " at " << s.w << "x" << s.h;
            EXPECT_LE(box.t, 7.5f) << g << " at " << s.w << "x" << s.h;
            boxes.push_back(box);
        }
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(boxes[i].Overlaps(boxes[j]))
                    << boxes[i].name << " and " << boxes[j].name << " at " << s.w << "x" << s.h;
    }
}

// The open research panel leaves the power bar in sight, markers and all: on narrow screens
// it shrinks, on wide ones it keeps its size.
TEST_F(UiMatch, TheResearchPanelLeavesThePowerBarInSight) {
    Load({Me(0, 0, 0, 0), Them()});
    Play();
    TapNode("HUD/Match/Tech");
    Node* panel = platform->scene().root().FindPath("HUD/Tech Panel");
    Node* power = platform->scene().root().FindPath("HUD/Match/Power Bar");
    ASSERT_TRUE(panel && power);
    for (const ScreenSize& s : kScreenShapes) {
        platform->fake_device().screen_width = s.w;
        platform->fake_device().screen_height = s.h;
        Frames(2);
        const std::string at = std::to_string(s.w) + "x" + std::to_string(s.h);
        ASSERT_TRUE(panel->ActiveInHierarchy()) << at;
        // Markers and edges are counted on both sides here, unlike in the test above, since the
        // bar must stay readable while the panel is open.
        const Box p = SpriteBox(panel, "Tech Panel", true), bar = SpriteBox(power, "Power Bar", true);
        ASSERT_FALSE(p.empty() || bar.empty()) << at;
        EXPECT_FALSE(p.Overlaps(bar)) << at << ": panel to " << p.r << ", power bar from " << bar.l;
        EXPECT_GE(p.l, -Scene::kScreenUnits * 0.5f * s.w / s.h) << at;
        // Width / height >= 16/9 in whole numbers, so 1280x720 meets it exactly: 11520 on both
        // sides. 800x480 gives 7200 against 7680 and is allowed to shrink.
        if (s.w * 9 >= s.h * 16) {
            EXPECT_EQ(panel->scale.x, 1.0f) << at;
        }
    }
}

// Every tech's name and description fit the research panel, readably, in all eight languages.
TEST_F(UiMatch, TechTextsFitTheirPanelInEveryLanguage) {
    Load({Me(0, 0, 0, 0), Them()});
    Play();
    TapNode("HUD/Match/Tech");
    const TextMeasure& measure = TextMeasure::Shared();
    Node* panel = platform->scene().root().FindPath("HUD/Tech Panel");
    ASSERT_NE(panel, nullptr);
    std::vector<std::string> icons;
    for (auto& c : panel->FindPath("Icons")->children())
        if (c->tag == "tech") icons.push_back(c->name);
    // Guards the loops below: if icons lost their tag, fewer texts would be measured and the test
    // would pass without them.
    ASSERT_EQ(icons.size(), 12u);
    for (auto& [language, code] : app->texts.languages) {
        app->LanguageSet(language);
        // Gives the interface a frame to take up the new language before the texts are measured.
        Frames(1);
        for (const std::string& icon : icons) {
            // Sets the focus directly, with no tap, and the title and details can be read straight
            // afterwards.
            map().tech.TechFocus(icon);
            for (const char* part : {"Title", "Details"}) {
                Node* n = panel->FindPath(part);
                float w = 0, h = 0;
                // The width and height are only meaningful when the node has a box, so the test
                // stops here without one.
                ASSERT_TRUE(TextFitBox(*n, &w, &h)) << part << " has a box";
                // Read again for each text, because the font changes with the language and the two
                // fonts measure differently.
                const bool japanese = n->text.font == GameText::kFontJapanese;
                const Vec2 size = measure.Size(n->text.value, n->text.size, japanese, n->text.line_spacing);
                const std::string what =
                    std::string(part) + " of " + icon + " in " + language + ": \"" + n->text.value + "\"";
                EXPECT_LE(size.x, w + 1e-3f) << what;
                EXPECT_LE(size.y, h + 1e-3f) << what;
                // A text can be made to fit by shrinking it, so its line must also stay at least
                // 0.33 units high, about 5.3 source pixels at 16 to a unit.
                EXPECT_GE(measure.LineHeight(japanese) * n->text.size / 16.0f, 0.33f)
                    << what << " is too small";
            }
        }
    }
}

}  // namespace
}  // namespace twd
