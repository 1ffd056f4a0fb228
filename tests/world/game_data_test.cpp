/*
 * Checks how a game-data JSON document becomes a GameData table and how lookups on that table
 * answer. Most documents are built in memory and given to GameData::Parse, which fills the table
 * passed in or returns false with a reason in the error string. LoadFile is tried on a temporary
 * folder and on the shipped table, whose numbers are then held to the game's limits. The lookup
 * test needs no JSON and fills the fields directly.
 */
#include "world/game_data.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "platform/files.h"

namespace twd {
namespace {

// A document needs five castle levels to be read, so tests of other keys start from these. The
// empty ones also serve as levels with every key absent.
const char* kFiveLevels = R"("castle": [{"name": "A"}, {"name": "B"}, {}, {}, {}])";

// Adds _body as further top-level keys after the castle levels. The comma goes in only when there
// is a body, because JSON allows none before the closing brace.
std::string Doc(const std::string& _body) {
    return "{" + std::string(kFiveLevels) + (_body.empty() ? "" : ", ") + _body + "}";
}

TEST(GameDataTest, ParsesFieldsAndLeavesAbsentKeysAtZero) {
    GameData g;
    std::string err;
    ASSERT_TRUE(GameData::Parse(Doc(R"("version": 1.5, "xp_level": 500,
        "knight": {"move_speed": 0.025, "unknown": true},
        "tech": [{"name": "combat-1", "cost_corn": 10, "bonus": 0.15}],
        "rank": [{"name": "gold-1", "points": 1200}])"),
                                g, err))
        << err;
    EXPECT_FLOAT_EQ(g.version, 1.5f);
    EXPECT_EQ(g.xp_level, 500);
    ASSERT_EQ(g.castle.size(), 5u);
    EXPECT_EQ(g.castle[1].name, "B");
    EXPECT_EQ(g.castle[2].name, "");
    EXPECT_EQ(g.castle[2].cost_wood, 0);
    EXPECT_FLOAT_EQ(g.knight.move_speed, 0.025f);
    EXPECT_EQ(g.knight.embark_wood, 0);
    EXPECT_EQ(g.farm.cost_wood, 0);
    EXPECT_EQ(g.ai.settle_wood, 0);
    ASSERT_EQ(g.tech.size(), 1u);
    EXPECT_EQ(g.tech[0].cost_corn, 10);
    ASSERT_EQ(g.rank.size(), 1u);
    EXPECT_EQ(g.rank[0].points, 1200);

    // g still holds one tech from the first read, so finding none here also shows that a second
    // Parse replaces the list instead of adding to it.
    ASSERT_TRUE(GameData::Parse(Doc(R"("tech": [])"), g, err));
    EXPECT_TRUE(g.tech.empty()) << "an empty catalogue is allowed: nothing to research";
}

TEST(GameDataTest, DamagedOrWronglyShapedDocumentsFailWithAReason) {
    struct Case {
        const char* name;
        std::string json;
        std::string reason;  // part of the message
    };
    // Where a single value is at fault the reason gives its path, with array positions counted
    // from 0: castle[1] is the second level. The last number is whole but above 2147483647, the
    // most a 32-bit int can hold, so it gets a message of its own.
    const Case cases[] = {
        {"truncated", R"({"castle": [)", "not a readable JSON document"},
        {"not an object", "[1, 2]", "must be a JSON object"},
        {"castle not an array", R"({"castle": {"name": "Camp"}})", "castle must be an array"},
        {"four levels", R"({"castle": [{}, {}, {}, {}]})", "5 levels"},
        {"no castle at all", "{}", "5 levels"},
        {"level not an object", R"({"castle": [{}, 3, {}, {}, {}]})", "castle[1] must be an object"},
        {"text for a number", Doc(R"("xp_level": "500")"), "xp_level must be a whole number"},
        {"fraction for a whole number", R"({"castle": [{}, {}, {"cost_wood": 2.5}, {}, {}]})",
         "castle[2].cost_wood must be a whole number"},
        {"number for a text", R"({"castle": [{"name": 7}, {}, {}, {}, {}]})",
         "castle[0].name must be a text"},
        {"tech not an array", Doc(R"("tech": {"name": "combat-1"})"), "tech must be an array"},
        {"rank not an array", Doc(R"("rank": "gold")"), "rank must be an array"},
        {"bad tech bonus", Doc(R"("tech": [{"name": "x", "bonus": "big"}])"),
         "tech[0].bonus must be a number"},
        {"knight not an object", Doc(R"("knight": [])"), "knight must be an object"},
        {"null value", Doc(R"("village": {"resource_rate": null})"),
         "village.resource_rate must be a number"},
        {"out of range", Doc(R"("xp_level": 99999999999)"), "xp_level is out of range"},
    };
    for (const auto& c : cases) {
        GameData g;
        // None of the documents could yield 42, so finding it afterwards shows that the failed
        // Parse did not write to this field.
        g.xp_level = 42;
        std::string err;
        EXPECT_FALSE(GameData::Parse(c.json, g, err)) << c.name;
        EXPECT_NE(err.find(c.reason), std::string::npos) << c.name << ": " << err;
        EXPECT_EQ(g.xp_level, 42) << c.name << ": a failed read leaves the table alone";
    }
}

TEST(GameDataTest, LoadFileNamesTheFile) {
    auto dir = std::filesystem::temp_directory_path() / "twd-game-data-test";
    std::filesystem::create_directories(dir);
    std::string path = (dir / "game-data.json").string();
    // This is readable JSON of the wrong shape, so the message has to carry both the file's path
    // and the reason found inside it.
    ASSERT_TRUE(Files::WriteTextAtomic(path, R"({"castle": 1})"));
    GameData g;
    std::string err;
    EXPECT_FALSE(GameData::LoadFile(path, g, err));
    EXPECT_NE(err.find(path), std::string::npos) << err;
    EXPECT_NE(err.find("castle must be an array"), std::string::npos) << err;

    err.clear();
    EXPECT_FALSE(GameData::LoadFile((dir / "absent.json").string(), g, err));
    EXPECT_NE(err.find("absent.json"), std::string::npos) << err;
    std::filesystem::remove_all(dir);
}

TEST(GameDataTest, Lookups) {
    GameData g;
    g.rank = {{"a", 100}, {"b", 50}, {"c", 0}};
    // The index is that of the first rank whose points lie below the rating; equal points are not
    // enough. So 101 gives rank 0, 100 falls to rank 1, and 0 does not beat even the last rank and
    // gives -1.
    const std::pair<int, int> ranks[] = {{1000, 0}, {101, 0}, {100, 1}, {51, 1},
                                         {50, 2},   {1, 2},   {0, -1},  {-5, -1}};
    for (auto [elo, index] : ranks) EXPECT_EQ(g.RankIndex(elo), index) << elo;
    EXPECT_EQ(GameData().RankIndex(500), -1);

    g.tech = {{"combat-1", 10, 0.15f}, {"combat-1", 99, 9.0f}, {"farming-1", 6, 0.25f}};
    ASSERT_NE(g.TechGet("combat-1"), nullptr);
    EXPECT_EQ(g.TechGet("combat-1")->cost_corn, 10) << "first match wins";
    EXPECT_EQ(g.TechGet("combat"), nullptr);
    EXPECT_EQ(g.TechGet(""), nullptr);

    g.xp_level = 500;
    // 1250 points at 500 a level make two full levels with 250 left, half of the next.
    EXPECT_EQ(g.AccountLevel(1250), 2);
    EXPECT_FLOAT_EQ(g.LevelProgress(1250), 0.5f);
    EXPECT_EQ(g.AccountLevel(499), 0);
    g.xp_level = 0;
    EXPECT_EQ(g.AccountLevel(1250), 0) << "an empty table never divides by zero";
}

TEST(GameDataTest, ShippedTableLoads) {
    GameData g;
    std::string err;
    ASSERT_TRUE(GameData::LoadFile(Files::AssetPath("game-data.json"), g, err)) << err;
    ASSERT_EQ(g.castle.size(), 5u);
    const char* levels[] = {"Camp", "Hut", "Outpost", "Castle", "Fortress"};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(g.castle[i].name, levels[i]);
        EXPECT_GT(g.castle[i].health_max, 0);
        EXPECT_GT(g.castle[i].knight_rate, 0);
        EXPECT_GT(g.castle[i].resource_rate, 0);
        EXPECT_GT(g.castle[i].land_rate, 0);
        if (i > 0) {
            EXPECT_GT(g.castle[i].build_time, 0);
            // A price above the cap could never be saved up for, so the level would be out of
            // reach.
            EXPECT_LE(g.castle[i].cost_wood, 99) << "stocks cap at 99";
            EXPECT_LE(g.castle[i].cost_stone, 99);
        }
    }
    // These are twelve different names, so finding each of them and then a size of 12 also rules
    // out duplicates and strays.
    for (const char* name : {"farming-1", "farming-2", "farming-3", "building-1", "building-2", "building-3",
                             "combat-1", "combat-2", "combat-3", "efficiency-1", "tactics-1", "spying-1"}) {
        const TechData* t = g.TechGet(name);
        ASSERT_NE(t, nullptr) << name;
        EXPECT_GT(t->cost_corn, 0) << name;
        EXPECT_LE(t->cost_corn, 99) << name;
    }
    EXPECT_EQ(g.tech.size(), 12u);
    // Later items of a family replace the earlier bonus, so they must be worth more.
    for (const char* family : {"farming", "building", "combat"})
        for (int level = 2; level <= 3; ++level) {
            std::string lo = std::string(family) + "-" + std::to_string(level - 1);
            std::string hi = std::string(family) + "-" + std::to_string(level);
            // Both lookups are dereferenced unchecked, which relies on the loop above having
            // stopped the test if a name were missing.
            EXPECT_GT(g.TechGet(hi)->bonus, g.TechGet(lo)->bonus) << hi;
            EXPECT_GT(g.TechGet(hi)->cost_corn, g.TechGet(lo)->cost_corn) << hi;
        }
    ASSERT_FALSE(g.rank.empty());
    EXPECT_EQ(g.rank.front().name, "top500");
    std::set<std::string> names;
    // Points must fall strictly, since RankIndex goes by the first rank below the rating: with two
    // equal thresholds the second could not be reached.
    for (size_t i = 1; i < g.rank.size(); ++i)
        EXPECT_LT(g.rank[i].points, g.rank[i - 1].points) << g.rank[i].name;
    for (auto& r : g.rank) EXPECT_TRUE(names.insert(r.name).second) << r.name;
    EXPECT_TRUE(names.count("gold-1") && names.count("gold-4") && names.count("iron-1"));
    EXPECT_EQ(g.xp_level, 500);
    EXPECT_GT(g.knight.move_speed, 0.0f);
    EXPECT_GT(g.knight.settle_wood_cost, 0);
    EXPECT_GT(g.farm.time, 0.0f);
    EXPECT_GT(g.village.resource_rate, 0.0f);
}

}  // namespace
}  // namespace twd
