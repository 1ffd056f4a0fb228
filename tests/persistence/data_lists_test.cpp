/*
 * Pins the text forms of the colon-separated list elements in map documents: items, tiles, techs
 * and the legacy players, castles and knights. Writers and parsers are checked separately, and the
 * item code lookups in both directions. The parsers differ in strictness: a legacy player comes
 * back with defaults for whatever cannot be read, while the others give no result when a required
 * field is missing or broken. Small differences between them, such as how an empty list entry is
 * treated, are part of the format and are fixed here.
 */
#include "persistence/data_lists.h"

#include <gtest/gtest.h>

namespace twd {
namespace {

using namespace DataLists;

TEST(DataLists, ItemCodesBothWays) {
    struct Case {
        const char* feature;
        const char* code;
    };
    // Features and pickups have separate codes, a pickup's ending in a hyphen: w is the wood
    // feature and w- the wood pickup. Each lookup gives an empty string for a code of the other
    // kind, so one element cannot be read as both.
    for (const Case& c :
         {Case{"wood", "w"}, Case{"stone", "s"}, Case{"grass", "g"}, Case{"long-grass", "l"},
          Case{"rock", "r"}, Case{"farm", "f"}, Case{"village", "v"}, Case{"stronghold", "sh"}}) {
        EXPECT_EQ(ItemCodeOfFeature(c.feature), c.code);
        EXPECT_EQ(FeatureOfItemCode(c.code), c.feature);
        EXPECT_EQ(PickupOfItemCode(c.code), "");
    }
    EXPECT_EQ(ItemCodeOfFeature("mystery"), "");
    for (const Case& c : {Case{"Chest", "c-"}, Case{"wood", "w-"}, Case{"stone", "s-"}}) {
        EXPECT_EQ(ItemCodeOfPickup(c.feature), c.code);
        EXPECT_EQ(PickupOfItemCode(c.code), c.feature);
        EXPECT_EQ(FeatureOfItemCode(c.code), "");
    }
    // An unknown pickup takes the stone code, whereas an unknown feature takes an empty one, so a
    // pickup name outside the table reads back as stone.
    EXPECT_EQ(ItemCodeOfPickup("anything else"), "s-");
}

// Halves go to the even hundredth of the float product: 0.125f and 0.165f sit exactly on
// a half once multiplied in floats (a double product would push 0.165 up to 0.17).
TEST(DataLists, ProgressFieldRoundsToEvenHundredths) {
    struct Case {
        float progress;
        const char* text;
    };
    // 0.125 times 100 is 12.5, a tie that goes to the even 12, and 16.5 goes to 16 in the same
    // way. Trailing zeros are dropped, so 0.004 becomes plain 0 and 0.999 plain 1.
    for (const Case& c : {Case{0.125f, "0.12"}, Case{0.135f, "0.14"}, Case{0.165f, "0.16"},
                          Case{0.155f, "0.16"}, Case{0.5f, "0.5"}, Case{1.0f, "1"}, Case{0.333f, "0.33"},
                          Case{0.004f, "0"}, Case{0.999f, "1"}, Case{2.5f, "2.5"}})
        EXPECT_EQ(ProgressText(c.progress), c.text) << c.progress;
}

TEST(DataLists, ItemElementOfATile) {
    const std::string chest = "Chest", wood = "wood", stone = "stone", other = "gem";
    struct Case {
        const char* feature;
        float progress;
        const std::string* pickup;
        const char* element;  // null: the tile writes nothing
    };
    // Progress is written only for a feature and only above zero, so 0 and -0.1 leave the field
    // off, as does a pickup on a tile with 0.5. A feature wins over a pickup on the same tile:
    // grass with a chest gives just g:4:9 and the chest goes unrecorded. An unknown feature still
    // writes an element, with an empty code, but a tile with neither writes nothing even at 0.7.
    for (const Case& c : {
             Case{"wood", 0.125f, nullptr, "w:4:9:0.12"},
             Case{"wood", 0.0f, nullptr, "w:4:9"},
             Case{"wood", -0.1f, nullptr, "w:4:9"},
             Case{"grass", 0.0f, &chest, "g:4:9"},
             Case{"stronghold", 1.0f, &chest, "sh:4:9:1"},
             Case{"mystery", 0.5f, nullptr, ":4:9:0.5"},
             Case{"", 0.0f, &chest, "c-:4:9"},
             Case{"", 0.5f, &wood, "w-:4:9"},
             Case{"", 0.0f, &stone, "s-:4:9"},
             Case{"", 0.0f, &other, "s-:4:9"},
             Case{"", 0.7f, nullptr, nullptr},
         }) {
        auto element = ItemElement(4, 9, c.feature, c.progress, c.pickup);
        if (c.element)
            EXPECT_EQ(element.value_or("none"), c.element) << c.feature;
        else
            EXPECT_FALSE(element) << *element;
    }
}

TEST(DataLists, ParsesItemElements) {
    struct Case {
        const char* element;
        const char* code;
        int x, y;
        size_t fields;
        std::optional<float> progress;
    };
    // The field count includes fields that cannot be read. Progress is taken only when there are
    // exactly four fields and the fourth is a number, so abc and the five-field row give none, yet
    // neither makes the element fail. A negative x is accepted, so checking against the map's size
    // is left to the caller.
    for (const Case& c : {
             Case{"w:4:9:0.12", "w", 4, 9, 4, 0.12f},
             Case{"c-:1:2", "c-", 1, 2, 3, std::nullopt},
             Case{":1:3", "", 1, 3, 3, std::nullopt},
             Case{"w:1:2:abc", "w", 1, 2, 4, std::nullopt},
             Case{"w:1:2:0.5:more", "w", 1, 2, 5, std::nullopt},
             Case{"r:-1:40", "r", -1, 40, 3, std::nullopt},
         }) {
        auto item = ParseItem(c.element);
        ASSERT_TRUE(item) << c.element;
        EXPECT_EQ(item->code, c.code);
        EXPECT_EQ(item->x, c.x);
        EXPECT_EQ(item->y, c.y);
        EXPECT_EQ(item->field_count, c.fields);
        EXPECT_EQ(item->progress, c.progress) << c.element;
    }
    // Both coordinates are required and must be plain whole numbers that fit an int; a space, a
    // plus sign or a fraction refuses the element.
    for (const char* bad : {"w:1", "", "w:x:2", "w:1:2.5", "w: 1:2", "w:+1:2", "w:99999999999:2"}) {
        std::string error;
        EXPECT_FALSE(ParseItem(bad, &error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

TEST(DataLists, TileKeys) {
    EXPECT_EQ(TileElement(12, 7), "12:7");
    auto tile = ParseTile("12:7");
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->x, 12);
    EXPECT_EQ(tile->y, 7);
    // Exactly two fields are needed, so a third is refused just like a missing one.
    for (const char* bad : {"12", "1:2:3", "a:1", "1:", ""}) EXPECT_FALSE(ParseTile(bad)) << bad;
}

TEST(DataLists, TechElements) {
    // The colon is written even without techs, because the parser refuses a bare 3.
    EXPECT_EQ(TechElement(3, {}), "3:");
    EXPECT_EQ(TechElement(0, {"farming-1", "battle-2"}), "0:farming-1,battle-2");

    auto none = ParseTech("3:");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->player_id, 3);
    EXPECT_TRUE(none->techs.empty());
    // Empty names between commas are dropped, so these three parts give two techs.
    auto some = ParseTech("0:farming-1,,battle-2");
    ASSERT_TRUE(some);
    EXPECT_EQ(some->techs, (std::vector<std::string>{"farming-1", "battle-2"}));
    for (const char* bad : {"3", "x:farming-1", ":farming-1"}) EXPECT_FALSE(ParseTech(bad)) << bad;
}

TEST(DataLists, LegacyPlayersTakeDefaultsForMissingOrBrokenFields) {
    // The fields run id, colour, team, type, land, wood, stone, castle limit, knight limit,
    // modifier, the four permissions, attack timer and attack hitpoints. The entry has no place
    // for corn, which therefore stays 0.
    PlayerExport full = ParseLegacyPlayer("1:2:1:cpu:3:4:5:6:7:0.5:1:0:1:2:180.5:3");
    EXPECT_EQ(full.id, 1);
    EXPECT_EQ(full.colour_id, 2);
    EXPECT_EQ(full.team_id, 1);
    EXPECT_EQ(full.type, "cpu");
    EXPECT_EQ(full.resources.land, 3);
    EXPECT_EQ(full.resources.wood, 4);
    EXPECT_EQ(full.resources.stone, 5);
    EXPECT_EQ(full.resources.corn, 0);
    EXPECT_EQ(full.limit_castles, 6);
    EXPECT_EQ(full.limit_knights, 7);
    EXPECT_FLOAT_EQ(full.modifier, 0.5f);
    EXPECT_TRUE(full.can_attack);
    EXPECT_FALSE(full.can_build);
    EXPECT_TRUE(full.can_land);
    EXPECT_FALSE(full.can_upgrade);  // only "1" allows
    EXPECT_FLOAT_EQ(full.cpu_attack_timer, 180.5f);
    EXPECT_EQ(full.cpu_attack_hitpoints, 3);

    // Missing and unreadable fields end at the same defaults. An unreadable permission allows,
    // although the number 2 in the full entry forbids. The timer falls back to 120 here, not to
    // the 80 a new PlayerExport holds.
    for (const char* sparse : {"", "0", "x:y:z:player", "0:0:0::a:b:c:d:e:f:g:h:i:j:k:l"}) {
        PlayerExport p = ParseLegacyPlayer(sparse);
        EXPECT_EQ(p.id, 0) << sparse;
        EXPECT_EQ(p.resources.wood, 0);
        EXPECT_EQ(p.limit_castles, -1);
        EXPECT_EQ(p.limit_knights, -1);
        EXPECT_FLOAT_EQ(p.modifier, 1);
        EXPECT_TRUE(p.can_attack && p.can_build && p.can_land && p.can_upgrade);
        EXPECT_FLOAT_EQ(p.cpu_attack_timer, 120);
        EXPECT_EQ(p.cpu_attack_hitpoints, 2);
    }
    // A missing type stays empty rather than becoming player, the default of a new PlayerExport.
    EXPECT_EQ(ParseLegacyPlayer("0:0:0").type, "");
}

TEST(DataLists, LegacyCastlesAndKnights) {
    // The level is the fourth field and health an optional fifth that reads as 0 when left out. If
    // the fifth is there but is no number, the whole castle is refused, unlike an item with
    // unreadable progress.
    auto castle = ParseLegacyCastle("2:3:0:1");
    ASSERT_TRUE(castle);
    EXPECT_EQ(castle->x, 2);
    EXPECT_EQ(castle->y, 3);
    EXPECT_EQ(castle->level, 1);
    EXPECT_EQ(castle->health, 0);
    EXPECT_EQ(ParseLegacyCastle("5:5:1:2:7")->health, 7);
    for (const char* bad : {"1:2:3", "1:2:x:1", "1:2:0:1:many"}) EXPECT_FALSE(ParseLegacyCastle(bad)) << bad;

    // The sixth field lists the owner indexes, separated by commas, and an optional seventh is the
    // health.
    auto knight = ParseLegacyKnight("6:6:5:4:1:1,2:3");
    ASSERT_TRUE(knight);
    EXPECT_EQ(knight->target_x, 5);
    EXPECT_EQ(knight->target_y, 4);
    EXPECT_EQ(knight->player_id, 1);
    EXPECT_EQ(knight->owner_indexes, (std::vector<int>{1, 2}));
    EXPECT_EQ(knight->health, 3);
    // The owner list may be empty but its colon must be there: this entry has six fields, while
    // 1:1:1:1:0 has five and is refused. An empty entry inside the list, as in 1,,2, is refused as
    // well, where the tech parser would skip it.
    auto orphan = ParseLegacyKnight("6:5:6:5:1:");
    ASSERT_TRUE(orphan);
    EXPECT_TRUE(orphan->owner_indexes.empty());
    // Health stays unset instead of 0, so the caller can tell a missing value from a stored zero.
    EXPECT_FALSE(orphan->health);
    for (const char* bad : {"1:1:1:1:0", "1:1:1:1:0:a", "1:1:1:1:0:1,,2", "1:1:1:1:0:0:x"})
        EXPECT_FALSE(ParseLegacyKnight(bad)) << bad;
}

}  // namespace
}  // namespace twd
