/*
 * Drives the game's interface on the headless platform, mostly with short scripts that tap named
 * controls, wait for pages and check what shows. The base fixture builds an App in a folder of its
 * own and waits for the main page; others add a running match or a copy of the campaign maps that
 * may be damaged. Tests read the outcome from the App itself: the open submenu, the overlay's tag
 * and text, the prefs, the links opened and the node tree. The data folder, assets folder and
 * palette are shared by the whole process, so they are put back afterwards. Text fields are also
 * tested without an App.
 */
#include "shell/ui.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "campaign/campaign_progress.h"
#include "platform/files.h"
#include "platform/headless/headless_platform.h"
#include "shell/app.h"
#include "shell/game_text.h"
#include "shell/script_runner.h"
#include "shell/text_fit.h"
#include "shell/ui_input_text.h"
#include "shell/ui_online_service.h"
#include "simulation/player.h"
#include "support/fixed_reply.h"
#include "world/map.h"
#include "world/palette.h"

namespace twd {
namespace {

namespace fs = std::filesystem;

// The whole game on the headless backend, driven by the script runner's commands.
struct UIFixture : ::testing::Test {
    // Named by process id alone, so tests in one process use the same path in turn, and SetUp
    // empties it first.
    fs::path dir = fs::temp_directory_path() / ("tidewold-ui-" + std::to_string(::getpid()));
    std::string saved_data_dir;
    std::unique_ptr<HeadlessPlatform> platform;
    std::unique_ptr<App> app;
    std::unique_ptr<ScriptRunner> runner;

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        saved_data_dir = Files::DataDir();
        Files::SetDataDir(dir.string());
        platform = std::make_unique<HeadlessPlatform>(Prefs((dir / "prefs.json").string()));
        platform->fake_device().screen_width = 1920;
        platform->fake_device().screen_height = 1080;
        app = std::make_unique<App>(*platform);
        // Nothing listens on port 1: a page that asks the web service hears it is not there.
        app->service->AddressSet("http://127.0.0.1:1");
        std::string error;
        ASSERT_TRUE(app->Startup(&error)) << error;
        app->FirstFrame();
        app->LoadMenuMap();
        // Also returns false once the interface has asked to quit, which makes the running script
        // stop and report failure; the quitting test relies on that.
        runner = std::make_unique<ScriptRunner>(*app, *platform, [this] {
            if (!platform->BeginFrame()) return false;
            app->Update();
            platform->EndFrame();
            return !app->ui.quit_requested;
        });
        Run("wait-page main");
    }
    void TearDown() override {
        // The runner was built on the App, so it is released first.
        runner.reset();
        app.reset();
        Files::SetDataDir(saved_data_dir);
        fs::remove_all(dir);
        // The settings tests change the current palette, which would otherwise carry over into the
        // next test.
        Palette::SetCurrent(Palette::kMain);
    }
    // Each line must pass.
    void Run(const std::string& _script) {
        // A script returns 0 when it succeeds; otherwise error holds the line and the reason, and
        // they go into the test's message.
        std::string error;
        ASSERT_EQ(runner->Run(_script, &error), 0) << error;
    }
    UI& ui() { return app->ui; }
    // Searches the whole scene and finds hidden nodes too, which is what lets tests check that
    // something is hidden.
    Node* Named(const std::string& _name) { return platform->scene().root().FindDeep(_name); }
};

TEST_F(UIFixture, BackReturnsToTheMainMenuFromEveryPage) {
    // Each round ends on the main page, where the next button can be tapped.
    for (const char* button :
         {"Button: Settings", "Button Quests", "Button Skirmish", "Button Editor", "Button Armoury"}) {
        Run(std::string("tap ") + button);
        // The main page is the one with an empty submenu, so any other page must have set it.
        EXPECT_FALSE(ui().submenu.empty()) << button;
        // The armoury's shop asks the web service, which is not there.
        if (std::string(button) == "Button Armoury") Run("wait-overlay Untagged\ntap Confirm");
        Run("tap Back\nexpect-page main\nexpect-visible Button Skirmish");
        EXPECT_FALSE(ui().settings_shown) << button;
    }
    // Escape is Back.
    Run("tap Button Quests\nexpect-page quests\nkey Escape\nexpect-page main");
}

TEST_F(UIFixture, TabsShowOneGroupAtATime) {
    // The tab buttons are known by position: on the settings page three-b opens "more" and three-c
    // opens "user".
    Run("tap Button: Settings\ntap three-b\nexpect-visible Tab more\nexpect-hidden Tab main\nexpect-hidden "
        "Tab user");
    Run("tap three-c\nexpect-visible Tab user\nexpect-hidden Tab more");
    // Opening the page again starts on its first tab.
    Run("tap Back\ntap Button: Settings\nexpect-visible Tab main\nexpect-hidden Tab user");
    // The campaign page uses the same button names for its own tabs, so three-c now means the
    // sieges.
    Run("tap Back\ntap Button Quests\ntap three-c\nexpect-visible Tab sieges\nexpect-hidden Tab quests");
}

TEST_F(UIFixture, TheTermsQuestionLinksToTheTermsAndThePrivacyPolicy) {
    // Both links are built from this address. The device merely records what it is asked to open,
    // so nothing has to answer there.
    app->service->AddressSet("http://127.0.0.1:9");
    ui().online_service->TermsPrompt("New terms.");
    Run("expect-visible terms-link-terms\ntap terms-link-terms\ntap terms-link-privacy");
    EXPECT_EQ(platform->fake_device().opened_urls,
              (std::vector<std::string>{"http://127.0.0.1:9/terms", "http://127.0.0.1:9/privacy"}));
    // The question stays until it is answered.
    EXPECT_TRUE(ui().online_service->DialogueOpen("terms"));
}

TEST_F(UIFixture, DeleteAccountShowsOnlyWithItsPageAndOpensIt) {
    Node* button = ui().Page("online")->FindDeep("OnlineDelete");
    ASSERT_NE(button, nullptr);
    // The button's visibility is worked out in Update, so one must run before each check. No
    // deletion page has been set yet.
    ui().Update();
    EXPECT_FALSE(button->active);
    app->service->AccountDeleteUrlSet("https://example.org/delete");
    ui().Update();
    EXPECT_TRUE(button->active);
    // Hands the node straight to the handler, which returns true when it has dealt with the tap.
    EXPECT_TRUE(ui().online_service->OnTap(button));
    EXPECT_EQ(platform->fake_device().opened_urls, std::vector<std::string>{"https://example.org/delete"});
}

TEST_F(UIFixture, OnlineWithTheServiceDownSaysSoAndReturns) {
    // Nothing listens on port 1: the request fails at once.
    app->service->AddressSet("http://127.0.0.1:1");
    // The failure arrives some frames after the tap, so the script waits for the overlay by its
    // tag.
    Run("tap Button Online\nexpect-page connecting\nwait-overlay online-error");
    Run("expect-visible Confirm\nexpect-hidden Cancel");
    EXPECT_EQ(ui().overlay_tag, "online-error");
    EXPECT_EQ(ui().Page("overlay")->Find("Text")->text.code, "error_service_issue");
    // Any button of that overlay leaves the connecting page for the online page.
    Run("tap Confirm\nexpect-page online\nexpect-hidden Confirm\ntap Back\nexpect-page main");
}

TEST_F(UIFixture, AServiceOfAnotherVersionOffersTheUpdateButNotOverAnError) {
    // Stands in for the service with one fixed answer whose version differs from the game's. It
    // must live until the script has run, since the App connects to it meanwhile.
    test::FixedReply newer(200, R"({"menu_online": "1", "version": 0.9})");
    app->service->AddressSet(newer.url());
    Run("tap Button Online\nwait-overlay online-update\nexpect-visible Cancel\ntap Confirm\nexpect-page "
        "main");
    // A failed request keeps its own notice.
    test::FixedReply broken(500, "down");
    app->service->AddressSet(broken.url());
    Run("tap Button Online\nwait-overlay online-error");
    // An answer with an error status has its own text, "error_response"; no answer at all gives
    // "error_service_issue".
    EXPECT_EQ(ui().Page("overlay")->Find("Text")->text.code, "error_response");
}

TEST_F(UIFixture, TheNoInternetOverlayCarriesItsTagAndBothButtons) {
    platform->fake_device().network_reachable = false;
    // Returns false as there is no network, and the argument asks for the overlay to be shown as
    // well.
    EXPECT_FALSE(app->InternetCheck(true));
    EXPECT_EQ(ui().overlay_tag, "online-error");
    Node* overlay = ui().Page("overlay");
    // The tag is on both buttons, so whichever is tapped can be matched to the question it
    // answers.
    EXPECT_EQ(overlay->Find("Yes")->tag, "online-error");
    EXPECT_EQ(overlay->Find("No")->tag, "online-error");
    EXPECT_EQ(overlay->FindPath("No/Cancel/Label")->text.code, "button_cancel");
    EXPECT_TRUE(overlay->Find("No")->active);
}

TEST_F(UIFixture, AnAlertShowsOneCentredButton) {
    // The last argument makes it an alert, with one button. No tag is given, and the overlay then
    // goes by "Untagged", the name that scripts wait for.
    ui().OverlayConfirm("", "error", "button_ok", "button_cancel", true);
    Node* overlay = ui().Page("overlay");
    EXPECT_EQ(overlay->Find("Yes")->position.x, 0.0f);
    EXPECT_FALSE(UI::Shown(overlay->Find("No")));
    EXPECT_EQ(ui().overlay_tag, "Untagged");
    ui().OverlayConfirm("quest-reset", "confirm_quest_reset", "yes", "no", false);
    // The same overlay is used again: with two buttons Yes moves left of the centre, and No has to
    // come back after the alert hid it.
    EXPECT_LT(overlay->Find("Yes")->position.x, 0.0f);
    EXPECT_TRUE(UI::Shown(overlay->Find("No")));
    // An icon number outside the list shows none.
    ui().OverlayConfirm("x", "error", "yes", "no", false, 99);
    EXPECT_FALSE(overlay->Find("Icon")->active);
}

TEST_F(UIFixture, TheOverlayTakesEveryTapWhileItShows) {
    ui().OverlayConfirm("quest-reset", "confirm_quest_reset", "yes", "no");
    // The main menu's buttons are still drawn under it, but a tap lands on the shade.
    Vec2 under = runner->ScreenPoint(*Named("Button Skirmish"));
    // Taps the bare coordinates, so whatever is on top at that point receives it.
    Run("tap-screen " + std::to_string(under.x) + " " + std::to_string(under.y));
    EXPECT_EQ(ui().submenu, "");
    EXPECT_TRUE(ui().overlay_active());
}

TEST_F(UIFixture, ResettingTheCampaignAsksFirst) {
    Prefs& prefs = platform->prefs();
    // Progress is kept both as a count and as a mark for each finished mission; a reset has to
    // remove the two kinds.
    prefs.SetInt("quests_completed", 4);
    prefs.SetInt("Quest-03", 1);
    // Cancelling must keep the count and stay on the same tab, as the next script taps the reset
    // button again without going back to it.
    Run("tap Button: Settings\ntap three-b\ntap menu-reset-quests\ntap Cancel");
    EXPECT_EQ(prefs.GetInt("quests_completed"), 4);
    Run("tap menu-reset-quests\ntap Confirm");
    EXPECT_FALSE(prefs.HasKey("quests_completed"));
    EXPECT_FALSE(prefs.HasKey("Quest-03"));
}

TEST_F(UIFixture, EscapeOnTheMainMenuAsksBeforeClosing) {
    // The first Escape opens the question and the second one closes it without quitting.
    Run("key Escape\nexpect-visible Confirm\nkey Escape\nexpect-hidden Confirm\nexpect-page main");
    EXPECT_FALSE(ui().quit_requested);
    Run("key Escape");
    std::string error;
    // Run on the runner directly because failure is expected: once quitting is asked for, the
    // frame callback returns false and the script cannot finish its frame.
    EXPECT_EQ(runner->Run("tap Confirm\nframes 1", &error), ScriptRunner::kFailed);
    EXPECT_TRUE(ui().quit_requested);
}

TEST_F(UIFixture, SettingsSwitchesFollowTheSettings) {
    Run("tap Button: Settings\ntap Toggle (Music)");
    EXPECT_FALSE(app->sound.music_enabled);
    EXPECT_EQ(Named("Toggle (Music)")->Find("Graphic")->sprite.name, "toggle-off");
    // The choice starts at palette 0, so two steps to the right lead to palette 2.
    Run("tap colour_right\ntap colour_right");
    EXPECT_EQ(Palette::CurrentNo(), 2);
    EXPECT_EQ(Named("Swatch 1")->colour, Palette::Get(2)[1]);
    Run("tap Language-de");
    EXPECT_EQ(app->language, "German");
    // Compared with the text table in the new language, so the label must have been written again
    // after the switch.
    EXPECT_EQ(Named("Music Label")->text.value, app->texts.Translation("setting_music", nullptr, ""));
    // The frame-rate row shows only on a device that reports a battery.
    EXPECT_FALSE(UI::Shown(Named("FPS Row")));
}

TEST_F(UIFixture, BackWhileAMapLoadsStopsItAndBringsTheMenuMapBack) {
    app->MatchLoadFile("menu-01", false, false);  // any prepared map will do to start a load
    // Gives the load the name of a map that is not the menu's, so going back to the main page has
    // something to replace.
    app->match.MapLoadNameSet("skirmish-test");
    ui().MenuSet("loading");
    // Makes sure that a load or its page is really under way; without that, the return below would
    // prove nothing.
    ASSERT_TRUE(app->match.loading || ui().MenuState("Loading"));
    ui().MenuSet("main", true);
    EXPECT_EQ(ui().submenu, "");
    // The submenu is cleared at once, but the menu map needs frames to load, so the page is waited
    // for.
    Run("wait-page main");
    EXPECT_TRUE(app->match.menu_map());
}

TEST_F(UIFixture, LeavingAMatchFromTheCampaignReturnsToItsTab) {
    ui().MenuSet("quests");
    // The map's name decides the tab to come back to: "raid-02" belongs to the raids.
    app->match.MapLoadNameSet("raid-02");
    ui().MenuSet("main-reload");
    Run("wait-page quests");
    EXPECT_TRUE(UI::Shown(Named("Tab raids")));
    // The page to return to is used once and then cleared, so a later return to the menu is not
    // sent there again.
    EXPECT_TRUE(ui().return_menu.empty());
}

// A match this device plays, from a generated document.
struct MatchFixture : UIFixture {
    void SetUp() override {
        UIFixture::SetUp();
        std::string error;
        // Loaded by path from the source tree, so the match needs no mission of the package and no
        // progress in the prefs.
        ASSERT_TRUE(app->MatchLoadPath(
            std::string(TIDEWOLD_FIXTURES) + "/../../apps/tidewold/smoke/small.map", &error))
            << error;
        Run("wait-page match");
    }
};

TEST_F(MatchFixture, PauseSavePageAndBackReturnsToThePauseMenu) {
    // The number after a page name is the time limit in seconds.
    Run("key Escape\nwait-page pause 1\nexpect-visible menu-save\nexpect-visible Close");
    EXPECT_TRUE(app->match.paused);
    // Saving happens on a page of its own above the pause menu, so Back must lead to the pause
    // menu and not into the match.
    Run("tap menu-save\nexpect-page save\nexpect-hidden Music Label\ntap Back\nexpect-page pause");
    EXPECT_TRUE(ui().settings_shown);
    EXPECT_TRUE(UI::Shown(Named("Pause Buttons")));
    Run("tap Close\nexpect-page match");
    // Closing the menu has to let the game run again, not just hide the page.
    EXPECT_FALSE(app->match.paused);
    // Space pauses and resumes; Escape on the pause menu resumes too.
    Run("key Space\nexpect-page pause\nkey Space\nexpect-page match\nkey Escape\nkey Escape\nexpect-page "
        "match");
}

TEST_F(MatchFixture, QuittingAMatchAsksAndGoesBackToTheMenuMap) {
    // Cancelling the question returns to the pause menu, with the match still there.
    Run("key Escape\ntap menu-exit\nexpect-visible Confirm\ntap Cancel\nexpect-page pause");
    EXPECT_TRUE(UI::Shown(Named("Pause Buttons"))) << "the pause menu is back as it was";
    Run("tap menu-exit\ntap Confirm\nwait-page main");
    EXPECT_TRUE(app->match.menu_map());
}

TEST(UIInputText, KeepsTheFieldsRules) {
    // A maxlength of 0 means no limit.
    struct Case {
        const char* type;
        int maxlength;
        const char* typed;
        const char* kept;
    } cases[] = {
        {"text", 0, "Hello there", "Hello there"},
        {"text", 4, "Hello", "Hell"},
        {"username", 0, "Ana Maria_1-é!", "AnaMaria_1-"},
        {"username", 5, "a b c d e f g", "abcde"},
        {"number", 0, "12a3", "123"},
        {"text", 3, "日本語です", "日本語"},
        {"text", 0, "line\nbreak\ttab", "linebreaktab"},
    };
    // Unwanted characters go before the length is counted: "a b c d e f g" with limit 5 keeps
    // "abcde", where cutting first would leave "abc". The limit counts characters and not bytes,
    // so three Japanese characters, nine bytes in UTF-8, fit a limit of 3. Line breaks and tabs
    // are dropped even from plain text.
    for (auto& c : cases) EXPECT_EQ(UIInputText::Filter(c.typed, c.type, c.maxlength), c.kept) << c.typed;
}

TEST(UIInputText, PasswordDotsAndABlinkingCursor) {
    Node n("Password");
    // The rules are read from the node's values, which is why they are set before the field is
    // built on it.
    n.values["type"] = "password";
    n.values["maxlength"] = "6";
    UIInputText f(&n);
    f.Type("sécret!!");
    // Eight characters typed against a limit of six: the two exclamation marks are lost, and é
    // counts as one although it takes two bytes.
    EXPECT_EQ(f.value, "sécret");
    f.Focus(10.0);
    EXPECT_EQ(f.Shown(10.0), "●●●●●●|");
    // Time is counted from the focus at 10.0: the cursor shows during the first interval, is off
    // in the second and on again in the third.
    EXPECT_EQ(f.Shown(10.0 + UIInputText::kBlinkSeconds + 0.01), "●●●●●●");
    EXPECT_EQ(f.Shown(10.0 + 2 * UIInputText::kBlinkSeconds + 0.01), "●●●●●●|");
    f.Backspace();
    f.Backspace();
    // Each Backspace takes one whole character, here t and then e.
    EXPECT_EQ(f.value, "sécr");
    f.Unfocus();
    // Without focus there is no cursor at any time, and the four characters left give four dots.
    EXPECT_EQ(f.Shown(10.0), "●●●●");
}

TEST_F(UIFixture, AFocusedFieldTakesTheKeys) {
    Run("tap Button: Settings\ntap three-c\ntap input-text");
    UIInputText* f = ui().input_focus();
    ASSERT_NE(f, nullptr);
    // The platform has to be told that text is being typed, and the flag must go off again when
    // the page is left.
    EXPECT_TRUE(platform->input().text_input);
    EXPECT_EQ(f->type, "username");
    platform->fake_device().clipboard = "Bo b";
    Run("text Ann a\nkey Backspace\nkey Ctrl+V\nkey Tab\nkey Return");
    // "Ann a" is kept as "Anna" because user names take no spaces; Backspace leaves "Ann", and
    // pasting "Bo b" adds "Bob". Tab and Return add nothing.
    EXPECT_EQ(f->value, "AnnBob");
    EXPECT_EQ(ui().submenu, "settings") << "keys in a field do not reach the menus";
    Run("key Escape");
    EXPECT_EQ(f->value, "");
    EXPECT_EQ(ui().submenu, "settings") << "Escape clears the field and stays";
    // The paste button appends the clipboard to the focused field.
    Run("tap paste");
    // Escape emptied the field but kept the focus, so the paste goes into an empty field.
    EXPECT_EQ(f->value, "Bob");
    // Leaving the page ends the typing.
    Run("tap Back");
    EXPECT_EQ(ui().input_focus(), nullptr);
    EXPECT_FALSE(platform->input().text_input);
}

TEST_F(UIFixture, ScriptsFailWithTheLineAndWhy) {
    std::string error;
    EXPECT_EQ(runner->Run("# a comment\n\nfly away", &error), ScriptRunner::kFailed);
    EXPECT_EQ(error.rfind("line 3:", 0), 0u) << error;
    EXPECT_NE(error.find("unknown command"), std::string::npos) << error;
    EXPECT_EQ(runner->Run("tap Button Nowhere", &error), ScriptRunner::kFailed);
    EXPECT_EQ(runner->Run("tap Back", &error), ScriptRunner::kFailed) << "Back is not on the main menu";
    // The page never opens, so this runs into its limit of 0.2 seconds.
    EXPECT_EQ(runner->Run("wait-page settings 0.2", &error), ScriptRunner::kFailed);
    EXPECT_EQ(runner->Run("tap-knight 1", &error), ScriptRunner::kFailed) << "nobody plays a menu map";
    EXPECT_EQ(runner->Run("shot a.png", &error), ScriptRunner::kFailed) << "headless draws nothing";
    // A last word that is a number picks among controls of that name.
    Run("tap Button: Settings\ntap btn-menu 1");
    EXPECT_EQ(runner->Run("tap Language-en 2", &error), ScriptRunner::kFailed);
}

TEST_F(UIFixture, WideAndNarrowScreensKeepTheBackButtonOnScreen) {
    Run("tap Button: Settings");
    // The shapes run from 4:3 at 1024 by 768 to about 2.17:1 at 2340 by 1080, and the sizes from a
    // small phone to 4K.
    for (auto [w, h] : {std::pair{800, 480}, {1024, 768}, {2340, 1080}, {3840, 2160}}) {
        platform->fake_device().screen_width = w;
        platform->fake_device().screen_height = h;
        // The layout follows the screen size during a frame, so the points are asked for
        // afterwards.
        Run("frames 1");
        for (const char* name : {"Back", "three-a", "three-c", "Language-en", "Language-es"}) {
            Vec2 p = runner->ScreenPoint(*Named(name));
            EXPECT_TRUE(p.x > 0 && p.x < w && p.y > 0 && p.y < h) << name << " at " << w << "x" << h;
        }
    }
}

}  // namespace
}  // namespace twd

namespace twd {
namespace {

// Every label on a button, and every boxed text, fits in all eight languages.
TEST_F(UIFixture, EveryLabelFitsItsButtonInEveryLanguage) {
    const TextMeasure& m = TextMeasure::Shared();
    auto check = [&](const std::string& _language, const std::string& _what) {
        // Walks the whole tree with its own stack and does not skip hidden nodes, so pages that
        // are closed are measured too.
        std::vector<Node*> stack{ui().root()};
        int checked = 0;
        while (!stack.empty()) {
            Node* n = stack.back();
            stack.pop_back();
            for (auto& c : n->children()) stack.push_back(c.get());
            float w = 0, h = 0;
            // Leaves out nodes with no text, with empty text or with no box to fit into.
            if (!n->has_text || n->text.value.empty() || !TextFitBox(*n, &w, &h)) continue;
            // The Japanese font has its own widths and line height, so the measuring must use the
            // font that the label was given.
            bool japanese = n->text.font == GameText::kFontJapanese;
            Vec2 s = m.Size(n->text.value, n->text.size, japanese, n->text.line_spacing);
            // The small allowance keeps rounding in the float sums from failing a text that fits
            // exactly.
            EXPECT_LE(s.x, w + 1e-3f) << n->name << " \"" << n->text.value << "\" in " << _language << _what;
            EXPECT_LE(s.y, h + 1e-3f) << n->name << " \"" << n->text.value << "\" in " << _language << _what;
            // Readable: a line at least a third of a unit tall (10 pixels on an 800 × 480 screen).
            EXPECT_GE(m.LineHeight(japanese) * n->text.size / 16.0f, 0.33f)
                << n->name << " \"" << n->text.value << "\" shrank too far in " << _language;
            ++checked;
        }
        // Guards against passing with nothing measured, should the walk or the box lookup find too
        // few labels.
        EXPECT_GT(checked, 40) << _language;
    };
    for (auto& [language, code] : app->texts.languages) {
        app->LanguageSet(language);
        // Gives the pages one frame to take up the new language before they are measured.
        Run("frames 1");
        check(language, "");
        for (const char* text : {"confirm_quit", "confirm_quest_reset", "confirm_exit_game",
                                 "error_online_none", "error_internet", "error_service_issue"}) {
            ui().OverlayConfirm("x", text, "yes", "button_cancel");
            check(language, std::string(" (overlay ") + text + ")");
            // The same message with the other pair of button labels, since their lengths differ
            // too.
            ui().OverlayConfirm("x", text, "button_back", "no");
            check(language, std::string(" (overlay ") + text + ")");
        }
        // The overlay must be gone before the next language is measured, or its texts would still
        // be those of this one.
        ui().OverlayConfirmHide();
    }
}

}  // namespace
}  // namespace twd

namespace twd {
namespace {

// With a controller, a pointer reaches the menu buttons: the stick moves it, Select taps.
TEST_F(UIFixture, TheControllerPointerTapsMenuButtons) {
    Input& in = platform->input();
    in.controller_connected = true;
    Node* button = Named("Button Skirmish");
    ASSERT_NE(button, nullptr);
    const Vec3 p = button->WorldPosition();
    // Pointer and button are compared in screen pixels, using the size that the fixture gave the
    // device.
    const Vec2 target = Scene::InterfaceToScreen({p.x, p.y}, 1920, 1080);
    Node* cursor = nullptr;
    // Steers by looking again after every frame, because the pointer's speed is not assumed; the
    // bound of 600 frames ends the loop if it never arrives.
    for (int i = 0; i < 600; ++i) {
        Run("frames 1");
        cursor = Named("Joystick Cursor");
        ASSERT_NE(cursor, nullptr);
        const Vec2 at = Scene::InterfaceToScreen({cursor->position.x, cursor->position.y}, 1920, 1080);
        const float dx = target.x - at.x, dy = target.y - at.y;
        // Within 12 pixels on both axes is close enough to be on the button. An axis that has
        // arrived is set to 0 while the other goes on: with dx = 100 and dy = 5 the stick is
        // pushed right only.
        if (std::abs(dx) < 12 && std::abs(dy) < 12) break;
        // Screen y grows downwards, the stick's up is positive.
        in.SetAxis("Horizontal", std::abs(dx) < 12 ? 0.0f : dx > 0 ? 0.3f : -0.3f);
        in.SetAxis("Vertical", std::abs(dy) < 12 ? 0.0f : dy > 0 ? -0.3f : 0.3f);
    }
    // Lets go of the stick so that the pointer stays on the button during the tap.
    in.SetAxis("Horizontal", 0);
    in.SetAxis("Vertical", 0);
    EXPECT_TRUE(cursor->active);
    in.SetButton("Select", true);
    // The button is held for two frames and then released for one, giving the interface both the
    // press and the release.
    Run("frames 2");
    in.SetButton("Select", false);
    Run("frames 1");
    EXPECT_EQ(ui().submenu, "skirmish");
    // Without a controller the pointer goes.
    in.controller_connected = false;
    Run("frames 1");
    EXPECT_FALSE(cursor->active);
}

TEST_F(UIFixture, CampaignButtonsShowTicksPadlocksAndTheNextMission) {
    Prefs& prefs = platform->prefs();
    // Five finished quests open the sixth, so indices 0 to 5 are open and index 6 is the first
    // locked one.
    prefs.SetInt("quests_completed", 5);
    // A tick comes from the mission's own mark and not from the count: just index 2 has one,
    // although five count as finished.
    prefs.SetInt("Quest-03", 1);
    prefs.SetString("Raid-01", "1");  // not ours: no tick
    Run("tap Button Quests\nexpect-page quests");
    // Past the first lessons the main menu no longer points at the campaign.
    EXPECT_FALSE(Named("Quest Indicator")->active);
    auto& quests = ui().quests.icons[0];
    ASSERT_GE(quests.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        const bool open = i < 6;
        EXPECT_EQ(quests[i]->Find("lock")->active, !open) << i;
        // A locked mission shows its padlock in place of its number.
        EXPECT_EQ(quests[i]->Find("no")->text.value, open ? std::to_string(i + 1) : "") << i;
        EXPECT_EQ(quests[i]->Find("complete")->active, i == 2) << i;
        EXPECT_EQ(quests[i]->sprite.name, open ? "mission-quest" : "mission-quest-locked") << i;
    }
    Node* focus = ui().quests.focus;
    EXPECT_TRUE(UI::Shown(focus));
    // The marker stands on index 5, the first mission that is open and not yet counted as
    // finished.
    EXPECT_FLOAT_EQ(focus->position.x, quests[5]->position.x);
    Run("tap three-b\nexpect-visible Tab raids");
    auto& raids = ui().quests.icons[1];
    EXPECT_FALSE(raids[0]->Find("complete")->active);
    // No raid has been finished, so the first is open and the second is already locked.
    EXPECT_TRUE(raids[1]->Find("lock")->active);
    EXPECT_EQ(raids[4]->sprite.name, "mission-raid-b-locked");
    // One marker serves all the tabs and has to move to the next mission of the tab now shown.
    EXPECT_FLOAT_EQ(focus->position.x, raids[0]->position.x);
}

TEST_F(UIFixture, AMissionThatCannotStartLeavesThePlayerOnTheCampaignPage) {
    // Raid-02 is locked because no raid has been finished, so tapping it must do nothing.
    Run("tap Button Quests\ntap three-b\ntap Raid-02\nexpect-page quests");
    EXPECT_FALSE(app->match.loading);
    // A package whose first raid is damaged: the player is told and comes back to its tab.
    const std::string real = Files::AssetsDir();
    // Builds a package that links to the real one except for a single map, so the damage stays in
    // the test's folder.
    const fs::path assets = dir / "assets";
    fs::create_directories(assets / "maps");
    for (const auto& e : fs::directory_iterator(real))
        if (e.path().filename() != "maps") fs::create_symlink(e.path(), assets / e.path().filename());
    for (const auto& e : fs::directory_iterator(fs::path(real) / "maps"))
        if (e.path().filename() != "raid-01.map")
            fs::create_symlink(e.path(), assets / "maps" / e.path().filename());
    // JSON that breaks off after its first key: the file is there and can be read, but it cannot
    // be parsed.
    ASSERT_TRUE(Files::WriteTextAtomic((assets / "maps" / "raid-01.map").string(), "{\"name\": ", nullptr));
    Files::SetAssetsDir(assets.string());
    Run("tap Raid-01\nexpect-visible Confirm\ntap Confirm\nwait-page quests");
    // The assets folder is set for the whole process, so the real one is put back before the
    // remaining checks.
    Files::SetAssetsDir(real);
    EXPECT_TRUE(UI::Shown(Named("Tab raids")));
    EXPECT_TRUE(UI::Shown(ui().quests.error_line));
}

// A package folder of its own: every asset of the game's package linked in, and the
// maps folder a copy whose missions a test may remove, damage or replace.
struct CampaignPackage : UIFixture {
    fs::path package = dir / "package";
    std::string saved_assets;

    void SetUp() override {
        UIFixture::SetUp();
        saved_assets = Files::AssetsDir();
        fs::create_directories(package / "maps");
        for (auto& e : fs::directory_iterator(saved_assets))
            if (e.path().filename() != "maps") fs::create_symlink(e.path(), package / e.path().filename());
        // The maps are copied and not linked, so a test may delete or rewrite them while the
        // game's own package stays as it was.
        for (auto& e : fs::directory_iterator(fs::path(saved_assets) / "maps"))
            if (e.is_regular_file()) fs::copy_file(e.path(), package / "maps" / e.path().filename());
        // Switched over after the App has started from the real package; from here on, maps are
        // opened from the copy.
        Files::SetAssetsDir(package.string());
    }
    void TearDown() override {
        // Put back before the base TearDown deletes the copy. That deletion removes the links
        // themselves and does not follow them into the real package.
        Files::SetAssetsDir(saved_assets);
        UIFixture::TearDown();
    }
    void Write(const std::string& _file, const std::string& _text) {
        std::string error;
        ASSERT_TRUE(Files::WriteTextAtomic((package / "maps" / (_file + ".map")).string(), _text, &error))
            << error;
    }
    std::string Read(const std::string& _file) {
        // The file must exist: the result is dereferenced without a check.
        return *Files::ReadText((package / "maps" / (_file + ".map")).string());
    }
};

TEST_F(CampaignPackage, AMissionThatCannotStartSaysSoAndReturnsToItsTab) {
    Prefs& prefs = platform->prefs();
    // With these counts the missions tapped later are open, so it is the damaged map that stops
    // them. Raid-03 stays locked, since one finished raid opens only the second.
    prefs.SetInt("quests_completed", 3);
    prefs.SetInt("raids_completed", 1);
    prefs.SetInt("sieges_completed", 1);
    Run("tap Button Quests\ntap three-b\ntap Raid-03\nexpect-page quests");
    EXPECT_FALSE(app->match.loading);  // locked: nothing starts
    const std::string whole = Read("quest-01");
    // Four ways for a map to fail: the file is missing, it is not JSON at all, it is cut off
    // halfway, or it is valid JSON with no width and height.
    fs::remove(package / "maps" / "quest-02.map");
    Write("quest-03", "this is no map {");
    Write("raid-02", whole.substr(0, whole.size() / 2));
    Write("siege-02", R"({"name": "siege-02", "version": 2, "tutorial_no": 50, "width": 0, "height": 0})");
    struct Case {
        const char *tab, *tab_button, *mission;
    };
    for (const Case& c : {Case{"quests", "three-a", "Quest-02"}, Case{"quests", "three-a", "Quest-03"},
                          Case{"raids", "three-b", "Raid-02"}, Case{"sieges", "three-c", "Siege-02"}}) {
        // Adds the mission's name to the messages of any check that fails in this round.
        SCOPED_TRACE(c.mission);
        Run(std::string("tap ") + c.tab_button + "\ntap " + c.mission + "\nexpect-visible Confirm");
        // One button, and words a player reads rather than a code.
        Node* overlay = ui().Page("overlay");
        EXPECT_EQ(overlay->Find("Text")->text.value, app->texts.Translation(TextCode("error_map_load")));
        EXPECT_FALSE(UI::Shown(overlay->Find("No")));
        EXPECT_FALSE(overlay->FindPath("Yes/Confirm/Label")->text.value.empty());
        // The menu map has to load again behind the page, hence the generous limit.
        Run("tap Confirm\nwait-page quests 30\nexpect-hidden Confirm");
        EXPECT_TRUE(UI::Shown(Named(std::string("Tab ") + c.tab)));
        EXPECT_TRUE(UI::Shown(ui().quests.error_line));
        // The line on the page names the map file that failed, so a player can tell which mission
        // it was.
        EXPECT_NE(ui().quests.error_line->text.value.find(
                      CampaignProgress::FileName(*CampaignProgress::FromButtonName(c.mission))),
                  std::string::npos);
        EXPECT_TRUE(app->match.menu_map());
    }
    // A mission that failed to start must not count as progress.
    EXPECT_EQ(prefs.GetInt("quests_completed", 0), 3);
}

// Every mission of the package starts from its own button, and leaving it brings the
// page back on that mission's tab.
TEST_F(UIFixture, EveryMissionButtonOpensItsMapFromThePackage) {
    Prefs& prefs = platform->prefs();
    // High counts open the missions of all three tabs, so no padlock gets in the way.
    for (const char* key : {"quests_completed", "raids_completed", "sieges_completed"}) prefs.SetInt(key, 24);
    // The two lists follow the order of quests.icons: 0 for quests, 1 for raids and 2 for sieges.
    static const char* kTabButton[] = {"three-a", "three-b", "three-c"};
    static const char* kTab[] = {"Tab quests", "Tab raids", "Tab sieges"};
    int opened = 0;
    Run("tap Button Quests");
    for (int s = 0; s < 3; ++s) {
        for (Node* button : ui().quests.icons[s]) {
            // The button's name leads to the mission, and the mission to the map's file name.
            const std::string name = button->name;
            auto mission = CampaignProgress::FromButtonName(name);
            ASSERT_TRUE(mission);
            const std::string file = CampaignProgress::FileName(*mission);
            // A button may stand for a mission that the package has no map for; those are passed
            // over, and the count at the end makes sure that at least one was played.
            if (!Files::Exists(Files::AssetPath("maps/" + file + ".map"))) continue;
            SCOPED_TRACE(name);
            Run(std::string("tap ") + kTabButton[s] + "\ntap " + name + "\nwait-page match 60");
            ASSERT_TRUE(app->match.map);
            EXPECT_EQ(app->match.map_load_name, file);
            // The number inside the map has to agree with the button, since it is what ties the
            // map to its place in the campaign.
            EXPECT_EQ(app->match.map->tutorial_no, CampaignProgress::CampaignNo(*mission));
            // Leaves directly, without the pause menu and its question, which have a test of their
            // own.
            ui().MatchQuit();
            Run("wait-page quests 60");
            EXPECT_TRUE(UI::Shown(Named(kTab[s])));
            ++opened;
        }
    }
    EXPECT_GE(opened, 1);
}

// A won raid or siege ticks its button, opens the next one, and the page comes back on
// its tab (the map here is the first quest's island carrying a siege's number).
TEST_F(CampaignPackage, WinningASiegeReturnsToTheSiegesTabWithItsTick) {
    std::string text = Read("quest-01");
    // The comma is part of the search so that a number merely beginning with 1, such as 12, does
    // not match. The position is checked first because replacing at npos would throw.
    auto at = text.find("\"tutorial_no\": 1,");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string("\"tutorial_no\": 1,").size(), "\"tutorial_no\": 49,");
    Write("siege-01", text);
    // The match waits for Ready, and a second of play follows before the result is set.
    Run("tap Button Quests\ntap three-c\ntap Siege-01\nwait-page match 60\ntap Ready\nseconds 1");
    Match& m = app->match;
    ASSERT_TRUE(m.local_player);
    // Ends the match in favour of the local player's team rather than fighting the siege out.
    m.GameOver(m.local_player->team, false);
    Run("seconds 2\nexpect-visible Scoreboard: Quit\ntap Scoreboard: Quit\nwait-page quests 60");
    EXPECT_TRUE(UI::Shown(Named("Tab sieges")));
    EXPECT_FALSE(UI::Shown(Named("Tab quests")));
    auto& sieges = ui().quests.icons[2];
    // One siege won: index 0 has the tick, index 1 is open and carries the marker, and index 2 is
    // still locked.
    EXPECT_TRUE(sieges[0]->Find("complete")->active);
    EXPECT_FALSE(sieges[1]->Find("lock")->active);
    EXPECT_TRUE(sieges[2]->Find("lock")->active);
    EXPECT_FLOAT_EQ(ui().quests.focus->position.x, sieges[1]->position.x);
    EXPECT_TRUE(UI::Shown(ui().quests.focus));
    EXPECT_EQ(platform->prefs().GetInt("sieges_completed", 0), 1);
}

}  // namespace
}  // namespace twd
