/*
 * Checks that a match survives being written to a document, loaded and written again, and that the
 * saving steps above this report what happened. Skirmish builds a generated match, SaveText
 * records it, and Reload loads a text into a new match and records that one. The AppSaveTest cases
 * go through the question before overwriting, the answers to it and failed writes. The last test
 * steps a match until it saves by itself.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "generation/generator.h"
#include "load_support.h"
#include "persistence/app_save.h"
#include "persistence/match_writer.h"
#include "persistence/save_files.h"
#include "platform/random.h"
#include "simulation/knight.h"
#include "simulation/player.h"

namespace twd {
namespace {

using load_test::DataDir;
using load_test::NewMatch;
using load_test::ReadFixture;
using load_test::ReadText;

// The autosave switch and the sub menu value are set before Load, and the latter is emptied again
// so that the match does not go on under "skirmish". The map is generated for the same number of
// players as there are setup rows. EXPECT is used because ASSERT cannot return from a function
// with a result.
std::unique_ptr<test::RecordedHeadless> Skirmish(int _players, bool _autosave = false) {
    auto h = NewMatch();
    h->autosave = _autosave;
    h->ui.sub_menu_value = "skirmish";
    LoadOptions o;
    SkirmishSetup s;
    s.generated = true;
    for (int i = 0; i < _players; ++i) s.rows.push_back({PaletteColour(i), i, "Hard"});
    o.skirmish = s;
    auto map = std::make_unique<Map>();
    MapGenerator(*map).Generate(20, 20, _players);
    EXPECT_TRUE(h->Load(std::move(map), "gen-20-20", o));
    h->ui.sub_menu_value.clear();
    return h;
}

// Replaces whatever match _h held, so one pointer can serve several reloads. The date text is the
// same constant as in SaveText; a difference between the two results therefore comes from the
// match or its view.
std::string Reload(const std::string& _text, std::unique_ptr<test::RecordedHeadless>& _h) {
    _h = NewMatch();
    std::string why;
    EXPECT_TRUE(_h->Load(ReadText(_text), "load-01", LoadOptions{}, &why)) << why;
    return Document::Write(MatchWriter::Record(*_h->match, _h->view, "date"));
}

std::string SaveText(HeadlessMatch& _h) {
    return Document::Write(MatchWriter::Record(*_h.match, _h.view, "date"));
}

TEST(Save, RoundTripGivesTheSameDocument) {
    for (uint64_t seed : {1u, 7u, 42u}) {
        SCOPED_TRACE(seed);
        // Seeded before the match is built, so that whatever is drawn from the shared source on
        // the way is the same on every run.
        Random::Shared().Seed(seed);
        auto h = Skirmish(4);
        std::unique_ptr<test::RecordedHeadless> a, b;
        const std::string first = SaveText(*h);
        // The comparison is on the text, so a changed order or number format fails as well as a
        // lost value.
        EXPECT_EQ(Reload(first, a), first);
        MatchSave s;
        ASSERT_TRUE(Document::Read(first, s));
        EXPECT_EQ(s.obj_players.size(), 4u);
        EXPECT_EQ(s.obj_castles.size(), 4u);
        EXPECT_EQ(s.obj_knights.size(), 4u);
        EXPECT_EQ(s.data_players_tech.size(), 4u);
    }
}

// After real play everything comes back, except that a progress which rounds to 0 is written
// as 0 and then left out (such a tile gets the staggered start of a fresh claim), and that a
// move target is asked for again, which the rules may refuse.
TEST(Save, RoundTripAfterPlay) {
    for (uint64_t seed : {1u, 42u}) {
        SCOPED_TRACE(seed);
        Random::Shared().Seed(seed);
        auto h = Skirmish(4);
        h->Step(60 * 90);
        std::unique_ptr<test::RecordedHeadless> a;
        MatchSave before, after;
        ASSERT_TRUE(Document::Read(SaveText(*h), before));
        ASSERT_TRUE(Document::Read(Reload(SaveText(*h), a), after));
        // The match starts with one castle for each of the four players. More than that shows that
        // play has changed the state; without it this would only repeat the test above.
        EXPECT_GT(before.obj_castles.size(), 4u);
        // Cuts an item at its third colon, so "w:4:9:0.12" becomes "w:4:9". An item with only two
        // colons stays whole, because find then gives npos and substr takes everything.
        auto strip = [](MatchSave& _s) {
            for (std::string& e : _s.data_items)
                e = e.substr(0, e.find(':', e.find(':', e.find(':') + 1) + 1));
            for (KnightExport& k : _s.obj_knights) k.target_x = k.target_y = 0;
        };
        // Collects the entries whose last field is 0. An item that appears only after the reload
        // must be one of them without that field: "w:4:9" passes only if "w:4:9:0" was there
        // before.
        std::vector<std::string> zero;
        for (const std::string& e : before.data_items)
            if (e.size() > 2 && e.compare(e.size() - 2, 2, ":0") == 0) zero.push_back(e);
        for (const std::string& e : after.data_items) {
            if (std::find(before.data_items.begin(), before.data_items.end(), e) == before.data_items.end()) {
                EXPECT_TRUE(std::find(zero.begin(), zero.end(), e + ":0") != zero.end()) << e;
            }
        }
        // Stripping has to come after the check above, which still needs the progress fields.
        strip(before);
        strip(after);
        EXPECT_EQ(Document::Write(before), Document::Write(after));
    }
}

TEST(Save, WalkAndElementForms) {
    const char* doc = R"({"width": 12, "height": 12, "fog": false,
        "data_land": ["4:9", "5:5", "6:6", "7:4"], "data_deep": ["0:0", "5:5"], "data_discovered": ["4:9", "1:1"],
        "data_items": ["w:4:9:0.125", "c-:5:5", "w-:6:6", "r:1:1"],
        "obj_players": [{"id": 3}, {"id": 1, "colour_id": 1, "team_id": 1}],
        "data_players_tech": ["1:farming-1,combat-1"],
        "obj_castles": [{"id": 0, "player_id": 3, "x": 7, "y": 4}],
        "obj_knights": [{"id": 1, "player_id": 1, "x": 8, "y": 8, "target_x": 8, "target_y": 8, "castles": [0]},
                        {"id": 2, "player_id": 1, "x": 9, "y": 9, "target_x": 9, "target_y": 9}]})";
    auto h = NewMatch();
    ASSERT_TRUE(h->Load(ReadText(doc), "load-02", LoadOptions{}));
    // A pickup under a feature is written as the feature.
    h->match->map->TileGet(5, 5)->FeatureSet("stone", 0);
    const MatchSave s = MatchWriter::Record(*h->match, h->view, "24-01-02 03:04 PM");
    // Items come out in the order of their tiles, not as listed: "r:1:1" was last and is now
    // first. The progress 0.125 is written with two decimals as 0.12, and 5:5 has become "s"
    // through the stone set above.
    EXPECT_EQ(s.data_items, (std::vector<std::string>{"r:1:1", "w:4:9:0.12", "s:5:5", "w-:6:6"}));
    EXPECT_EQ(s.data_land, (std::vector<std::string>{"4:9", "5:5", "6:6", "7:4"}));
    // The document names 5:5 both as land and as deep. Land wins, so only 0:0 is left.
    EXPECT_EQ(s.data_deep, std::vector<std::string>{"0:0"});
    EXPECT_EQ(s.data_discovered, (std::vector<std::string>{"1:1", "4:9"}));
    // Entries follow the order of the player list, 3 before 1, and a player without research still
    // gets one, the bare "3:".
    EXPECT_EQ(s.data_players_tech, (std::vector<std::string>{"3:", "1:farming-1,combat-1"}));
    // The document lists no roads; this one is the tile of the castle.
    EXPECT_EQ(s.data_roads, std::vector<std::string>{"7:4"});
    ASSERT_EQ(s.obj_knights.size(), 2u);
    EXPECT_EQ(s.obj_knights[0].castles, std::vector<int>{0});
    EXPECT_TRUE(s.obj_knights[1].castles.empty());
    EXPECT_EQ(s.date, "24-01-02 03:04 PM");
    EXPECT_EQ(s.cam_start_x, h->view->target().x);

    const std::string text = Document::Write(s);
    // These keys are left out of the text altogether, while an empty castle list of a knight is
    // still written as [].
    for (const char* key : {"\"custom\"", "\"ranked\"", "\"data_castles\""})
        EXPECT_EQ(text.find(key), std::string::npos) << key;
    EXPECT_NE(text.find("\"castles\": []"), std::string::npos);

    // Editor maps hold no discovery.
    h->ui.sub_menu_value = "editor";
    EXPECT_TRUE(MatchWriter::Record(*h->match, nullptr, "").data_discovered.empty());
    // The view may be null; the camera start is then 0.
    EXPECT_EQ(MatchWriter::Record(*h->match, nullptr, "").cam_start_x, 0);
}

TEST(Save, LoadedSaveKeepsItsBoatsAndItsResearchSwitch) {
    auto h = Skirmish(2);
    h->match->map->boats = true;
    h->match->map->tech_disabled = true;
    std::unique_ptr<test::RecordedHeadless> again;
    Reload(Document::Write(MatchWriter::Record(*h->match, h->view, "")), again);
    EXPECT_TRUE(again->match->map->boats) << "a skirmish with boats sails again once loaded";
    EXPECT_TRUE(again->match->map->tech_disabled) << "a mission without research stays without";
    // The second pass saves the same match with both switches off, so a loader that turned them on
    // regardless would fail here.
    h->match->map->boats = false;
    h->match->map->tech_disabled = false;
    Reload(Document::Write(MatchWriter::Record(*h->match, h->view, "")), again);
    EXPECT_FALSE(again->match->map->boats);
    EXPECT_FALSE(again->match->map->tech_disabled);
}

TEST(Save, AMissionResumesItsLessonWhereItStood) {
    auto h = Skirmish(2);
    // The lesson number is kept on the map and the step on the match, so the document has to carry
    // both.
    h->match->map->tutorial_no = 4;
    h->match->tutorial_step = 5;
    std::unique_ptr<test::RecordedHeadless> again;
    Reload(Document::Write(MatchWriter::Record(*h->match, h->view, "")), again);
    EXPECT_EQ(again->match->tutorial_step, 5);
    EXPECT_EQ(again->match->tutorial_no(), 4);
}

class AppSaveTest : public testing::Test {
protected:
    // Declared before h, so it is constructed first and destroyed last.
    DataDir dir;
    std::unique_ptr<test::RecordedHeadless> h = NewMatch();
    void SetUp() override {
        ASSERT_TRUE(h->Load(ReadFixture("camera_castle.map"), "load-01", LoadOptions{}));
    }
    std::string Path(const std::string& _name) { return dir.path + "/" + _name + ".map"; }
    // An unreadable file gives a marker text, so a comparison fails with a clear message instead
    // of touching an empty optional.
    std::string Text(const std::string& _name) { return Files::ReadText(Path(_name)).value_or("<none>"); }
    // With _confirm an existing file leads to a question and the result false. With _reload a
    // successful save moves the sub menu on to "main-reload".
    bool Save(const std::string& _name, bool _confirm, bool _reload) {
        return AppSave(*h->match, h->view, h->menus, _name, _confirm, _reload);
    }
};

TEST_F(AppSaveTest, WritesOrAsksBeforeOverwriting) {
    // Nothing has this name yet, so the save goes through without a question even though _confirm
    // is set.
    EXPECT_TRUE(Save("load-01", true, false));
    MatchSave s;
    ASSERT_TRUE(Document::Read(Text("load-01"), s));
    EXPECT_EQ(s.obj_castles.size(), 2u);
    EXPECT_EQ(h->menus.pause_pages, 1);

    ASSERT_TRUE(Files::WriteTextAtomic(Path("load-01"), "old"));
    // Here false means that the answer is still awaited, not that writing failed.
    EXPECT_FALSE(Save("load-01", true, false));
    EXPECT_EQ(Text("load-01"), "old");
    EXPECT_EQ(h->menus.confirms,
              std::vector<std::string>{"save-overwrite|confirm_save|button_confirm|button_cancel"});
    // The name has to be remembered, because AppSaveAnswer is given only the text of the button.
    EXPECT_EQ(h->menus.file_name, "load-01");

    AppSaveAnswer(*h->match, h->view, h->menus, "Cancel");
    EXPECT_FALSE(h->menus.confirm_shown);
    EXPECT_EQ(Text("load-01"), "old");
    EXPECT_EQ(h->menus.pause_pages, 1);

    // Cancel ended the first question, so the save must be asked for again before it can be
    // confirmed.
    EXPECT_FALSE(Save("load-01", true, false));
    AppSaveAnswer(*h->match, h->view, h->menus, "Confirm");
    EXPECT_NE(Text("load-01"), "old");
    EXPECT_EQ(h->match->autosave_count, 1);
    EXPECT_EQ(h->menus.pause_pages, 2);

    // The automatic save and the editor's save never ask.
    ASSERT_TRUE(Files::WriteTextAtomic(Path("map-01"), "old"));
    h->ui.sub_menu_value = "editor";
    EXPECT_TRUE(Save("map-01", false, true));
    EXPECT_NE(Text("map-01"), "old");
    EXPECT_EQ(h->ui.sub_menu_value, "main-reload");
    // Still the two questions from above: the save without _confirm added none.
    EXPECT_EQ(h->menus.confirms.size(), 2u);
}

TEST_F(AppSaveTest, FailedWriteIsReportedNotPretended) {
    std::filesystem::create_directory(Path("load-02"));
    ASSERT_TRUE(Files::WriteTextAtomic(Path("load-03"), "old"));
    struct Case {
        const char* name;
        bool full_disk;
    };
    for (const Case& c : {Case{"load-02", false}, Case{"../outside", false}, Case{"load-03", true}}) {
        SCOPED_TRACE(c.name);
        // The recorded overlays and page count would otherwise carry over from the case before.
        h->ui.overlays.clear();
        h->menus.pause_pages = 0;
        // A full disk, as far as the writer can tell: files may not grow past 64 bytes.
        struct rlimit saved {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
        if (c.full_disk) {
            struct rlimit small = saved;
            small.rlim_cur = 64;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        const bool written = Save(c.name, false, true);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous_handler);
        EXPECT_FALSE(written);
        EXPECT_EQ(h->ui.overlays, std::vector<std::string>{"error_save_failed|ok"});
        EXPECT_EQ(h->menus.pause_pages, 0);
        // The reload was asked for, but it may only follow a save that succeeded.
        EXPECT_NE(h->ui.sub_menu_value, "main-reload");
    }
    EXPECT_TRUE(std::filesystem::is_directory(Path("load-02")));
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/../outside.map"));
    EXPECT_EQ(Text("load-03"), "old");
}

TEST(Autosave, TheMatchLoopWritesLoadAuto) {
    DataDir dir;
    auto h = Skirmish(2, true);
    EXPECT_FALSE(SaveFiles::MapExists("load-auto"));
    // These 1260 steps take the runtime just past 20, which is enough for exactly one automatic
    // save.
    h->Step(60 * 21);
    EXPECT_EQ(h->shell.saves, std::vector<std::string>{"load-auto"});
    MapExport saved;
    Document::MapExtras extras;
    ASSERT_EQ(SaveFiles::ReadMapFile("load-auto", true, saved, extras), SaveFiles::ReadResult::ok);
    EXPECT_EQ(saved.obj_players.size(), 2u);
    EXPECT_GT(saved.runtime, 20.0f);
}

}  // namespace
}  // namespace twd
