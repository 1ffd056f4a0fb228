/*
 * Checks how maps and saved matches are turned into JSON and read back. Sample functions fill the
 * records with distinct values and handwritten JSON holds the same values, so the writer is
 * compared with fixed text and the reader is checked by writing its result again. Reading starts
 * from defaults, not from what the target already holds, and leaves the target as it was when it
 * refuses a document. The later tests cover the accepted ranges, the clock, exact floats and
 * values JSON cannot hold.
 */
#include "persistence/document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/files.h"

namespace twd {
namespace {

using Json = Document::Json;

// A fixture that cannot be read is recorded as a failure of its own. The empty text returned would
// otherwise give the very error expected for documents/empty.map.
std::string Fixture(const std::string& _name) {
    auto text = Files::ReadText(std::string(TIDEWOLD_FIXTURES) + "/" + _name);
    EXPECT_TRUE(text) << _name;
    return text.value_or("");
}

// Every field differs from its default and from its neighbours, so a key written from
// the wrong field shows.
PlayerExport SamplePlayer() {
    // The arguments are id, colour, team, type, land, wood, stone, corn, castle limit and knight
    // limit. A swapped pair of numbers would still compile and shows only against kPlayerJson.
    PlayerExport p(3, 2, 1, "cpu", 9, 8, 7, 6, 10, 12);
    p.can_attack = false;
    p.can_build = false;
    p.can_land = true;
    p.can_upgrade = false;
    p.cpu_attack_hitpoints = 4;
    p.cpu_attack_timer = 100.5f;
    p.cpu_gap = 3.5f;
    p.cpu_next = 0.25f;
    p.land_points = 40;
    p.loadout.castles = {"keep-red"};
    p.loadout.medals = {"first-win", "tenth-win"};
    p.modifier = 1.25f;
    p.name = "Enemy 3";
    p.online_id = 77;
    p.rank_name = "gold-2";
    p.ready = true;
    p.stat_castles_built = 21;
    p.stat_castles_captured = 22;
    p.stat_castles_max = 23;
    p.stat_knights_defeated = 24;
    p.stat_knights_max = 25;
    p.stat_knights_trained = 26;
    return p;
}

CastleExport SampleCastle() {
    CastleExport c;
    c.health = 7;
    // The fractions used in these samples, such as 0.25 and 0.125, are exact in binary, so
    // rounding cannot disturb the comparison with the JSON.
    c.health_progress = 0.25f;
    c.id = 5;
    c.knight_progress = 0.5f;
    c.land_progress = 0.75f;
    c.level = 3;
    c.player_id = 1;
    c.style = "keep-red";
    c.upgrade_progress = 0.125f;
    c.upgrading = true;
    c.x = 11;
    c.y = 12;
    return c;
}

KnightExport SampleKnight() {
    KnightExport k;
    k.id = 6;
    k.x = 1;
    k.y = 2;
    k.target_x = 3;
    k.target_y = 4;
    k.health = 5;
    k.player_id = 1;
    k.stat_wins = 9;
    k.castles = {5, 8};
    k.road = true;
    k.health_bonus = true;
    return k;
}

// The keys stand in the order the writer must produce. A new field has to be added both here, at
// its place, and in SamplePlayer, or the comparison fails.
const char* kPlayerJson = R"({
  "can_attack": false, "can_build": false, "can_land": true, "can_upgrade": false,
  "colour_id": 2, "cpu_attack_hitpoints": 4, "cpu_attack_timer": 100.5, "cpu_gap": 3.5, "cpu_next": 0.25,
  "id": 3, "land_points": 40, "limit_castles": 10, "limit_knights": 12,
  "loadout": {"castles": ["keep-red"], "medals": ["first-win", "tenth-win"]},
  "modifier": 1.25, "name": "Enemy 3", "online_id": 77, "rank_name": "gold-2", "ready": true,
  "resources": {"corn": 6, "land": 9, "stone": 7, "wood": 8},
  "stat_castles_built": 21, "stat_castles_captured": 22, "stat_castles_max": 23,
  "stat_knights_defeated": 24, "stat_knights_max": 25, "stat_knights_trained": 26,
  "team_id": 1, "type": "cpu"})";

const char* kCastleJson = R"({"health": 7, "health_progress": 0.25, "id": 5, "knight_progress": 0.5,
  "land_progress": 0.75, "level": 3, "player_id": 1, "style": "keep-red", "upgrade_progress": 0.125,
  "upgrading": true, "x": 11, "y": 12})";

// Knight keys follow an order of their own, while those of players and castles are alphabetical,
// so a writer that sorted its keys would fail here.
const char* kKnightJson = R"({"id": 6, "x": 1, "y": 2, "target_x": 3, "target_y": 4, "health": 5,
  "player_id": 1, "stat_wins": 9, "castles": [5, 8], "road": true, "health_bonus": true})";

// version and tech_disabled are not set, so the expected text holds their defaults, 2 and false.
MatchSave SampleSave() {
    MatchSave s;
    s.name = "map-02";
    s.date = "24-03-05 02:07 PM";
    s.tutorial_no = 4;
    s.width = 30;
    s.height = 20;
    s.fog = false;
    s.boats = true;
    s.cam_start_x = 3.5f;
    s.cam_start_y = 2.25f;
    s.runtime = 61.5f;
    s.gametime = 58.125f;
    s.data_discovered = {"1:1"};
    s.data_players_tech = {"3:"};
    s.data_land = {"1:2"};
    s.data_deep = {"0:0"};
    s.data_roads = {"2:2"};
    s.data_items = {"w:4:9:0.12"};
    s.obj_players = {SamplePlayer()};
    s.obj_castles = {SampleCastle()};
    s.obj_knights = {SampleKnight()};
    return s;
}

// Fills the legacy data_players, data_castles and data_knights next to the obj_ lists, so that
// each list key is written with a value in it.
MapExport SampleMap() {
    MapExport m;
    m.boats = true;
    m.cam_start_x = 4.5f;
    m.cam_start_y = 6.5f;
    m.custom = true;
    m.date = "9-11-30 09:05 AM";
    m.fog = false;
    m.gametime = 12.5f;
    m.height = 20;
    m.name = "quest-02";
    m.ranked = true;
    m.runtime = 13.5f;
    m.tech_disabled = true;
    m.tutorial_no = 2;
    m.version = 1.5f;
    m.width = 30;
    m.data_deep = {"0:0"};
    m.data_discovered = {"1:1"};
    m.data_items = {"c-:2:3"};
    m.data_land = {"1:2"};
    m.data_players_tech = {"0:farming-1"};
    m.data_roads = {"2:2"};
    m.data_players = {"0:1:0:player"};
    m.data_castles = {"2:2:0:1"};
    m.data_knights = {"1:1:1:1:0:"};
    m.obj_players = {SamplePlayer()};
    m.obj_castles = {SampleCastle()};
    m.obj_knights = {SampleKnight()};
    return m;
}

// Splices in the record constants, so a record must come out the same inside a document as it does
// on its own.
std::string MatchSaveJson() {
    return std::string(R"({"name": "map-02", "date": "24-03-05 02:07 PM", "version": 2, "tutorial_no": 4,
      "width": 30, "height": 20, "fog": false, "boats": true, "tech_disabled": false, "cam_start_x": 3.5,
      "cam_start_y": 2.25, "runtime": 61.5, "gametime": 58.125, "data_discovered": ["1:1"], "data_players_tech": ["3:"],
      "data_land": ["1:2"], "data_deep": ["0:0"], "data_roads": ["2:2"], "data_items": ["w:4:9:0.12"],
      "obj_players": [)") +
           kPlayerJson + R"(], "obj_castles": [)" + kCastleJson + R"(], "obj_knights": [)" + kKnightJson +
           "]}";
}

// _extras goes in just before the closing brace, so it must be empty or begin with a comma. This
// also fixes the extra keys as the last ones in the document.
std::string MapExportJson(const std::string& _extras = "") {
    return std::string(R"({"boats": true, "cam_start_x": 4.5, "cam_start_y": 6.5, "custom": true,
      "date": "9-11-30 09:05 AM", "fog": false, "gametime": 12.5, "height": 20, "name": "quest-02",
      "ranked": true, "runtime": 13.5, "tech_disabled": true, "tutorial_no": 2, "version": 1.5, "width": 30,
      "data_deep": ["0:0"], "data_discovered": ["1:1"], "data_items": ["c-:2:3"], "data_land": ["1:2"],
      "data_players_tech": ["0:farming-1"], "data_roads": ["2:2"], "data_players": ["0:1:0:player"],
      "data_castles": ["2:2:0:1"], "data_knights": ["1:1:1:1:0:"], "obj_players": [)") +
           kPlayerJson + R"(], "obj_castles": [)" + kCastleJson + R"(], "obj_knights": [)" + kKnightJson +
           "]" + _extras + "}";
}

// Ordered comparison: keys, their order and their values must all match.
void ExpectSameDocument(const std::string& _written, const std::string& _expected) {
    // Parsing and dumping both sides evens out the whitespace. The order check depends on
    // Document::Json keeping keys as they were written; a type that sorted them would make any
    // order pass.
    Json written = Json::parse(_written);
    Json expected = Json::parse(_expected);
    EXPECT_EQ(written.dump(), expected.dump());
}

TEST(Document, WritesEveryRecordWithItsKeysInOrder) {
    ExpectSameDocument(Document::Dump(Document::ToJson(SamplePlayer())), kPlayerJson);
    ExpectSameDocument(Document::Dump(Document::ToJson(SampleCastle())), kCastleJson);
    ExpectSameDocument(Document::Dump(Document::ToJson(SampleKnight())), kKnightJson);
    ExpectSameDocument(Document::Write(SampleSave()), MatchSaveJson());
    ExpectSameDocument(Document::Write(SampleMap()), MapExportJson());
    // The values are, in order, tile_surround_count, loaded, size_small, size_medium, size_large
    // and tutorial_step. The call above, without extras, must leave all six keys out.
    Document::MapExtras extras{1600, true, 21, 31, 41, 5};
    ExpectSameDocument(Document::Write(SampleMap(), extras),
                       MapExportJson(R"(, "tile_surround_count": 1600, "loaded": true, "size_small": 21,
                         "size_medium": 31, "size_large": 41, "tutorial_step": 5)"));
}

TEST(Document, ReadsBackWhatItWrote) {
    std::string save_text = Document::Write(SampleSave());
    MatchSave save;
    ASSERT_TRUE(Document::Read(save_text, save));
    // Writing again stands in for comparing field by field: a value the reader dropped would
    // return to its default and change the text.
    EXPECT_EQ(Document::Write(save), save_text);

    std::string map_text = Document::Write(SampleMap(), {1600, true, 21, 31, 41, 5});
    MapExport map;
    Document::MapExtras extras;
    ASSERT_TRUE(Document::Read(map_text, map, extras));
    EXPECT_EQ(Document::Write(map, extras), map_text);
    EXPECT_EQ(extras.tutorial_step, 5);
    EXPECT_EQ(map.obj_knights.at(0).castles, (std::vector<int>{5, 8}));
    EXPECT_EQ(map.obj_players.at(0).loadout.medals.at(1), "tenth-win");
}

TEST(Document, WrittenTextIsIndented) {
    std::string text = Document::Write(MatchSave{});
    // The first 20 characters fix the two-space indent and name as the first key, and end with the
    // first letter of date.
    EXPECT_EQ(text.substr(0, 20), "{\n  \"name\": \"\",\n  \"d");
    EXPECT_NE(text.find("\n  \"data_land\": [],\n"), std::string::npos);
}

TEST(Document, AbsentKeysKeepCreationDefaults) {
    MapExport map;
    // This name must be gone after the read, which shows that an absent key resets the field
    // instead of keeping the old value.
    map.name = "replaced";
    ASSERT_TRUE(Document::Read(R"({"obj_players": [{}], "obj_castles": [{}], "obj_knights": [{}]})", map));
    EXPECT_EQ(map.name, "");
    // The two document types have different defaults: a map has version 2.1 and camera x -1, a
    // saved match has 2 and 0, as the end of this test shows. They cannot share one set.
    EXPECT_FLOAT_EQ(map.version, 2.1f);
    EXPECT_FLOAT_EQ(map.cam_start_x, -1);
    EXPECT_TRUE(map.fog);
    const PlayerExport& p = map.obj_players.at(0);
    EXPECT_EQ(Document::ToJson(p), Document::ToJson(PlayerExport{}));
    EXPECT_EQ(p.name, "?");
    EXPECT_EQ(p.type, "player");
    EXPECT_EQ(p.online_id, -1);
    EXPECT_FLOAT_EQ(p.cpu_attack_timer, 80);
    EXPECT_EQ(Document::ToJson(map.obj_castles.at(0)), Document::ToJson(CastleExport{}));
    EXPECT_EQ(Document::ToJson(map.obj_knights.at(0)), Document::ToJson(KnightExport{}));

    MatchSave save;
    ASSERT_TRUE(Document::Read("{}", save));
    EXPECT_EQ(Document::Write(save), Document::Write(MatchSave{}));
    EXPECT_EQ(save.version, 2);
    EXPECT_FLOAT_EQ(save.cam_start_x, 0);
}

TEST(Document, SaveReadAsMapLeavesTheKeysItNeverHoldsAtDefaults) {
    MapExport map;
    // Set to true beforehand, so that false afterwards can only come from the read.
    map.boats = map.tech_disabled = map.custom = map.ranked = true;
    ASSERT_TRUE(Document::Read(Fixture("corpus/match_save.map"), map));
    EXPECT_FALSE(map.boats);
    EXPECT_FALSE(map.tech_disabled);
    EXPECT_FALSE(map.custom);
    EXPECT_FALSE(map.ranked);
    // The 2 comes from the saved match; a map without the key would show 2.1.
    EXPECT_FLOAT_EQ(map.version, 2);
    EXPECT_FLOAT_EQ(map.cam_start_x, 3.5f);
    ASSERT_EQ(map.obj_players.size(), 2u);
    EXPECT_FLOAT_EQ(map.obj_players[1].modifier, 0.8f);
    EXPECT_EQ(map.obj_players[0].resources.wood, 12);
    EXPECT_TRUE(map.obj_castles.at(1).upgrading);
    EXPECT_EQ(map.obj_knights.at(0).castles, std::vector<int>{1});
    EXPECT_TRUE(map.obj_knights.at(1).castles.empty());
}

struct ReaderCase {
    const char* fixture;
    const char* error;  // null when the document reads
};

// GoogleTest finds this function through the argument's namespace and uses it to print the
// parameter. Otherwise it would print the struct's raw bytes, which are pointers and tell a reader
// nothing.
void PrintTo(const ReaderCase& _c, std::ostream* _os) {
    *_os << _c.fixture;
}

class DocumentReader : public testing::TestWithParam<ReaderCase> {};

TEST_P(DocumentReader, ReadsOrRefusesWithAReason) {
    const ReaderCase& c = GetParam();
    MapExport map;
    // A marker checked both ways: it must be gone after a successful read and still be there after
    // a refusal, since a document that fails halfway must not leave a partly filled map.
    map.name = "untouched";
    std::string error;
    bool ok = Document::Read(Fixture(c.fixture), map, &error);
    if (!c.error) {
        EXPECT_TRUE(ok) << error;
        EXPECT_NE(map.name, "untouched");
        return;
    }
    EXPECT_FALSE(ok);
    // Only part of the message is looked for, which is why some rows in the table stop in the
    // middle of a range.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(map.name, "untouched");
}

// The expected text gives the path to the failing value, with list positions counted from 0:
// obj_players[1].resources.wood is the wood of the second player. A null error means that the
// document must be read.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, DocumentReader,
    testing::Values(
        ReaderCase{"documents/bom.map", nullptr}, ReaderCase{"corpus/bom_map.map", nullptr},
        ReaderCase{"documents/double_bom.map", "more than one byte-order mark"},
        ReaderCase{"documents/empty.map", "not a JSON document"},
        ReaderCase{"documents/not_json.map", "not a JSON document"},
        ReaderCase{"documents/not_object.map", "not a JSON object"},
        ReaderCase{"documents/wrong_type.map", "width: expected an integer"},
        ReaderCase{"documents/wrong_type_nested.map", "obj_players[1].resources.wood: expected an integer"},
        ReaderCase{"documents/null_string.map", "date: expected a string"},
        ReaderCase{"documents/int_overflow.map", "width: integer out of range"},
        ReaderCase{"documents/float_overflow.map", "version: number out of range"},
        ReaderCase{"documents/whole_floats.map", nullptr}, ReaderCase{"documents/unknown_keys.map", nullptr},
        ReaderCase{"corpus/legacy_map.map", nullptr}, ReaderCase{"corpus/map_export.map", nullptr},
        // Values the rules would overflow on are refused with the range the game holds.
        ReaderCase{"limits/team_id_max.map", "obj_players[1].team_id: integer out of range (-1000000000 to"},
        ReaderCase{"limits/castle_health_max.map", "obj_castles[0].health: integer out of range (0 to 1000)"},
        ReaderCase{"limits/knight_health_max.map", "obj_knights[0].health: integer out of range (0 to 1000)"},
        ReaderCase{"limits/castle_owner_max.map", "obj_castles[1].player_id: integer out of range"},
        ReaderCase{"limits/object_id_max.map", "obj_castles[0].id: integer out of range"},
        ReaderCase{"limits/castle_owner_large.map", nullptr}, ReaderCase{"limits/clock_late.map", nullptr}),
    [](const testing::TestParamInfo<ReaderCase>& _info) {
        // Parameter names may not hold slashes or dots, so the folder and the extension are cut
        // off: documents/bom.map at index 0 becomes bom_0. The index keeps names unique even if
        // two folders hold files of the same name.
        std::string name = _info.param.fixture;
        name = name.substr(name.find('/') + 1);
        name = name.substr(0, name.find('.'));
        return name + "_" + std::to_string(_info.index);
    });

TEST(Document, StoredClocksAndCastleSeatsStayWithinWhatAMatchHolds) {
    // Ordinary values pass unchanged, 600000 included. Negative and NaN clocks start at 0, and the
    // largest float is cut to kMaxClock.
    for (auto [stored, clock] : {std::pair{61.5f, 61.5},
                                 {600000.0f, 600000.0},
                                 {-5.0f, 0.0},
                                 {std::numeric_limits<float>::max(), Document::kMaxClock},
                                 {std::numeric_limits<float>::quiet_NaN(), 0.0}})
        EXPECT_EQ(Document::MatchClock(stored), clock) << stored;

    struct Case {
        std::vector<int> owners;
        int seats;
    };
    // The count is the highest owner id plus one, so owner 2 alone needs three seats and {0, 3, 1}
    // needs four. Owners of 4 and above or below 0 are passed over: {0, 4, 100000000, -1} leaves
    // only 0 and gives one seat. A stray id thus cannot ask for a vast number of players.
    for (const Case& c : {Case{{}, 0}, Case{{0, 1}, 2}, Case{{2}, 3}, Case{{0, 3, 1}, 4},
                          Case{{0, 4, 100000000, -1}, 1}, Case{{1, 1000000000}, 2}}) {
        MapExport map;
        for (int owner : c.owners) map.obj_castles.emplace_back().player_id = owner;
        EXPECT_EQ(Document::CastleSeats(map), c.seats) << testing::PrintToString(c.owners);
    }
}

TEST(Document, ReaderBranchesKeepTheirValues) {
    // The same map goes through every read below, which relies on each read replacing it whole.
    MapExport map;
    Document::MapExtras extras;
    ASSERT_TRUE(Document::Read(Fixture("documents/bom.map"), map, extras));
    EXPECT_EQ(map.name, "bom-map");
    ASSERT_TRUE(Document::Read(Fixture("corpus/bom_map.map"), map, extras));
    EXPECT_EQ(extras.tutorial_step, 2);

    ASSERT_TRUE(Document::Read(Fixture("documents/whole_floats.map"), map));
    EXPECT_EQ(map.width, 20);
    EXPECT_FLOAT_EQ(map.version, 2);

    ASSERT_TRUE(Document::Read(Fixture("documents/unknown_keys.map"), map));
    EXPECT_EQ(map.width, 5);
    ASSERT_EQ(map.obj_castles.size(), 1u);
    EXPECT_EQ(map.obj_castles[0].id, 4);
    EXPECT_EQ(map.obj_castles[0].y, 3);

    ASSERT_TRUE(Document::Read(Fixture("corpus/legacy_map.map"), map));
    EXPECT_FLOAT_EQ(map.version, 1.3f);
    EXPECT_EQ(map.data_players.size(), 3u);
    // The reader keeps legacy entries as plain text and builds no records from them, so
    // obj_players stays empty; splitting the fields is left to other code.
    EXPECT_EQ(map.data_castles, (std::vector<std::string>{"2:2:0:1", "5:5:1:2:7"}));
    EXPECT_EQ(map.data_knights.size(), 3u);
    EXPECT_TRUE(map.obj_players.empty());
}

TEST(Document, FloatsAreWrittenInTheirShortestForm) {
    struct Case {
        float value;
        const char* text;
    };
    // The text is the shortest that still names the same float. Widened to a double, 0.1f would
    // print as 0.10000000149011612. Whole values lose their decimal point, and very small or large
    // ones take an exponent.
    for (const Case& c :
         {Case{0.1f, "0.1"}, Case{0.8f, "0.8"}, Case{1.0f, "1"}, Case{80.0f, "80"}, Case{-1.0f, "-1"},
          Case{58.125f, "58.125"}, Case{1e-7f, "1e-07"}, Case{3e38f, "3e+38"}})
        EXPECT_EQ(Document::FloatText(c.value), c.text);

    MatchSave save;
    save.runtime = 0.1f;
    save.gametime = 1234.567f;
    std::string text = Document::Write(save);
    // The comma in the searched text marks the end of the number, so a longer form that merely
    // began with 0.1 would not match.
    EXPECT_NE(text.find("\"runtime\": 0.1,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"gametime\": 1234.567,"), std::string::npos) << text;
}

TEST(Document, EveryFloatReadsBackExactly) {
    // The one float (with its negative) whose shortest text narrows to its neighbour when
    // read through a double.
    const float awkward = std::ldexp(0x1.5c87fap0f, -84);
    // 16777217 is one above 2 to the 24th, where floats stop holding every whole number, so the
    // literal itself already becomes 16777216. The smallest and largest floats cover the ends of
    // the range.
    for (float value : {0.1f, 16777217.0f, std::numeric_limits<float>::denorm_min(), awkward, -awkward,
                        std::numeric_limits<float>::max()}) {
        MatchSave save;
        save.runtime = value;
        MatchSave back;
        ASSERT_TRUE(Document::Read(Document::Write(save), back));
        // Uses EXPECT_EQ because EXPECT_FLOAT_EQ accepts values up to four steps apart and would
        // let a neighbouring float pass.
        EXPECT_EQ(back.runtime, value) << Document::FloatText(value);
    }
}

TEST(Document, UnwritableValuesStillGiveAReadableDocument) {
    MatchSave save;
    // JSON has no form for NaN or infinity, and the byte ff is not valid UTF-8. The writer puts 0
    // for NaN, the largest float for infinity and U+FFFD for the byte, so that one bad value does
    // not cost the whole save.
    save.runtime = std::numeric_limits<float>::quiet_NaN();
    save.gametime = std::numeric_limits<float>::infinity();
    save.name = "bad \xFF byte";
    MatchSave back;
    std::string error;
    ASSERT_TRUE(Document::Read(Document::Write(save), back, &error)) << error;
    EXPECT_EQ(back.runtime, 0);
    EXPECT_EQ(back.gametime, std::numeric_limits<float>::max());
    EXPECT_EQ(back.name, "bad \xEF\xBF\xBD byte");
}

TEST(Document, NegativeZeroWritesAsZeroSoASaveReadsAsItWrote) {
    MapExport map;
    map.cam_start_x = -0.0f;
    std::string first = Document::Write(map);
    MapExport back;
    ASSERT_TRUE(Document::Read(first, back));
    // Compared as text because -0.0 and 0.0 count as equal, so comparing the numbers would hide a
    // lost sign.
    EXPECT_EQ(Document::Write(back), first);
    EXPECT_EQ(first.find("-0"), std::string::npos);
}

TEST(Document, SingleRecordsRefuseWrongShapes) {
    // Starts out filled, so that x still being 11 after two refusals shows that a failed FromJson
    // leaves the record alone.
    CastleExport castle = SampleCastle();
    std::string error;
    EXPECT_FALSE(Document::FromJson(Json::array(), castle, &error));
    EXPECT_EQ(error, "expected an object");
    // The number 1 is not taken for true; only a JSON boolean will do.
    EXPECT_FALSE(Document::FromJson(Json::parse(R"({"upgrading": 1})"), castle, &error));
    EXPECT_EQ(error, "upgrading: expected true or false");
    EXPECT_EQ(castle.x, 11);

    KnightExport knight;
    // For a single record the path starts at the record, so the text in second place is reported
    // as castles[1] with nothing before it.
    EXPECT_FALSE(Document::FromJson(Json::parse(R"({"castles": [1, "2"]})"), knight, &error));
    EXPECT_EQ(error, "castles[1]: expected an integer");
    // The same knight is filled after its refusal, this time without an error string, which is
    // optional.
    ASSERT_TRUE(Document::FromJson(Json::parse(kKnightJson), knight));
    EXPECT_EQ(Document::ToJson(knight), Document::ToJson(SampleKnight()));
}

}  // namespace
}  // namespace twd
