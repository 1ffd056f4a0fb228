/*
 * Pins how campaign progress is numbered, kept in preferences and reset, and checks that the
 * mission maps agree with that numbering. The tests put raw values into a Prefs, hand it to a
 * CampaignProgress and read the outcome through either object, so key names and value types are
 * part of what is fixed. Three series share one run of numbers, and Complete takes that shared
 * number, while unlocking follows a separate counter for each series. The last test compares the
 * number inside each map with the one its file name stands for.
 */
#include "campaign/campaign_progress.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "persistence/document.h"
#include "platform/files.h"
#include "platform/prefs.h"
#include "world/map.h"

namespace twd {
namespace {

TEST(CampaignNumbering, SeriesShareOneRangeOfNumbers) {
    // The cases are the first and last mission of each series, where an off-by-one shows: 24 is
    // the last quest and 25 the first raid, so siege n has number 48 + n.
    struct Case {
        int no;
        Mission mission;
        const char* button;
    } cases[] = {
        {1, {Series::kQuest, 1}, "Quest-01"},  {24, {Series::kQuest, 24}, "Quest-24"},
        {25, {Series::kRaid, 1}, "Raid-01"},   {48, {Series::kRaid, 24}, "Raid-24"},
        {49, {Series::kSiege, 1}, "Siege-01"}, {72, {Series::kSiege, 24}, "Siege-24"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CampaignProgress::FromCampaignNo(c.no), c.mission) << c.no;
        EXPECT_EQ(CampaignProgress::CampaignNo(c.mission), c.no) << c.no;
        EXPECT_EQ(CampaignProgress::ButtonName(c.mission), c.button);
        EXPECT_EQ(CampaignProgress::FromButtonName(c.button), c.mission) << c.button;
    }
    EXPECT_EQ(CampaignProgress::FileName({Series::kSiege, 3}), "siege-03");
    // The last two parse as numbers but fall outside 1 to 24.
    for (const char* bad : {"", "Quest-", "Quest-ab", "Raid-00", "Raid-99"})
        EXPECT_FALSE(CampaignProgress::FromButtonName(bad)) << bad;
    EXPECT_EQ(CampaignProgress::TabOf("siege-02"), "sieges");
    EXPECT_EQ(CampaignProgress::TabOf("raid-01"), "raids");
    EXPECT_EQ(CampaignProgress::TabOf("quest-07"), "quests");
}

TEST(CampaignProgress, UnlockRuleFollowsEachSeriesOwnCounter) {
    Prefs prefs;
    prefs.SetInt("quests_completed", 5);
    CampaignProgress p(prefs);
    // Mission n is playable up to one past the counter: 5 completed opens 6 but not 7. The raid
    // and siege counters are unset and count as 0, which opens mission 1.
    EXPECT_TRUE(p.Playable({Series::kQuest, 6}));
    EXPECT_FALSE(p.Playable({Series::kQuest, 7}));
    EXPECT_TRUE(p.Playable({Series::kRaid, 1}));
    EXPECT_FALSE(p.Playable({Series::kRaid, 2}));
    EXPECT_TRUE(p.Playable({Series::kSiege, 1}));
}

TEST(CampaignProgress, WinRaisesTheCounterOnlyUpwards) {
    Prefs prefs;
    prefs.SetInt("quests_completed", 5);
    CampaignProgress p(prefs);
    p.Complete(3);
    EXPECT_EQ(p.Completed(Series::kQuest), 5);
    EXPECT_TRUE(p.Won({Series::kQuest, 3}));
    p.Complete(25);
    EXPECT_EQ(prefs.GetInt("Raid-01"), 1);
    EXPECT_EQ(prefs.GetInt("raids_completed"), 1);
    // Number 50 is siege 2. The counter takes the mission's number instead of counting wins, so it
    // becomes 2 although siege 1 was never won.
    p.Complete(49 + 1);
    EXPECT_EQ(p.Completed(Series::kSiege), 2);
    EXPECT_FALSE(p.Won({Series::kSiege, 1}));
}

TEST(CampaignProgress, ForeignValuesCountAsAbsent) {
    // A counter of the wrong type, below zero or beyond the series reads as 0, and a mission's own
    // key means a win only as the integer 1.
    Prefs prefs;
    prefs.SetString("quests_completed", "7");
    prefs.SetInt("raids_completed", -3);
    prefs.SetInt("sieges_completed", 1000);
    prefs.SetString("Quest-01", "1");
    prefs.SetInt("Quest-02", 2);
    CampaignProgress p(prefs);
    for (Series s : {Series::kQuest, Series::kRaid, Series::kSiege}) EXPECT_EQ(p.Completed(s), 0);
    EXPECT_FALSE(p.Won({Series::kQuest, 1}));
    EXPECT_FALSE(p.Won({Series::kQuest, 2}));
    EXPECT_FALSE(p.Playable({Series::kQuest, 2}));
    // A win over a foreign counter replaces it.
    p.Complete(1);
    EXPECT_EQ(p.Completed(Series::kQuest), 1);
}

TEST(CampaignProgress, ResetForgetsEveryMissionIncludingTheLast) {
    Prefs prefs;
    CampaignProgress p(prefs);
    for (int no : {1, 2, 24, 25, 48, 49, 72}) p.Complete(no);
    // An unrelated setting has to survive, so Reset can't simply empty the store.
    prefs.SetString("lang", "Deutsch");
    p.Reset();
    for (int no : {1, 2, 24, 25, 48, 49, 72}) EXPECT_FALSE(p.Won(CampaignProgress::FromCampaignNo(no))) << no;
    for (Series s : {Series::kQuest, Series::kRaid, Series::kSiege}) EXPECT_EQ(p.Completed(s), 0);
    EXPECT_EQ(prefs.GetString("lang"), "Deutsch");
}

}  // namespace
}  // namespace twd

namespace twd {
namespace {

// A mission map records a win under the number it carries: it must be its button's.
TEST(CampaignMaps, EachMissionCarriesItsButtonsNumber) {
    int missions = 0;
    std::error_code ec;
    // With an error code, a missing folder gives no entries instead of an exception, and the count
    // at the end then fails.
    for (auto& e : std::filesystem::directory_iterator(Files::AssetPath("maps"), ec)) {
        const std::string name = e.path().stem().string();
        auto mission = CampaignProgress::FromButtonName(name);
        if (!mission || name.find("menu") != std::string::npos) continue;
        SCOPED_TRACE(name);
        // File names are lower case and button names are not, yet FromButtonName accepts both, so
        // the name is checked by converting back.
        EXPECT_EQ(CampaignProgress::FileName(*mission), name);
        auto text = Files::ReadText(e.path().string());
        ASSERT_TRUE(text);
        Map map;
        std::string error;
        ASSERT_TRUE(Document::ReadMap(*text, map, &error)) << error;
        EXPECT_EQ(map.tutorial_no, CampaignProgress::CampaignNo(*mission));
        ++missions;
    }
    EXPECT_GE(missions, 1);
}

}  // namespace
}  // namespace twd
