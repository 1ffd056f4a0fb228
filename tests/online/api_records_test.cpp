/*
 * Checks how JSON answers from the online service become typed records. ReadApi is lenient inside
 * a document, where a missing or mistyped field keeps its default, but it returns false when the
 * text is not a JSON object. Some values, such as type_code(), are computed from the fields and
 * not sent.
 */
#include "online/api_records.h"

#include <gtest/gtest.h>

namespace twd {
namespace {

TEST(ApiRecords, ReadWhatTheServiceSendsAndKeepDefaultsForTheRest) {
    APIResponse r;
    ASSERT_TRUE(ReadApi(R"({"success": true, "friend_request_count": 2,
        "errors": [{"type": "action-required", "error": "Agree TOS.", "details": "May"}, 7],
        "user": {"id": 12, "username": "ada", "xp": 1499, "coins": "lots", "loadout": {"castle": "marble"},
                 "extra": [1, 2]},
        "friends": [{"id": 3, "friends": "yes", "online": true}, {"id": 4}]})",
                        r));
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.friend_request_count, 2);
    // Entries that are not records are skipped.
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].print(), "action-required: Agree TOS. - May");
    ASSERT_TRUE(r.has_user);
    EXPECT_EQ(r.user.id, 12);
    EXPECT_EQ(r.user.level(), 2);
    // A field of another type keeps its default.
    EXPECT_EQ(r.user.coins, 0);
    EXPECT_EQ(r.user.rank_name, "unranked-0");
    // The default is true, so an answer without this field reads as a bonus already claimed.
    EXPECT_TRUE(r.user.friend_bonus_claimed);
    EXPECT_EQ(r.user.loadout.castle, "marble");
    ASSERT_EQ(r.friends.size(), 2u);
    EXPECT_TRUE(r.friends[0].online);
    // The second friend has only an id, so the other fields show their defaults.
    EXPECT_EQ(r.friends[1].friend_id, -1);
    EXPECT_EQ(r.friends[1].username, "username");

    APIResponse none;
    // A user that is not a record does not fail the read; has_user tells the caller that there is
    // none.
    ASSERT_TRUE(ReadApi(R"({"success": false, "user": 5})", none));
    EXPECT_FALSE(none.has_user);
    for (const char* bad : {"", "[]", "{", "null", "\"text\""}) EXPECT_FALSE(ReadApi(bad, none)) << bad;
}

TEST(ApiRecords, OnlineSettingsAndStore) {
    OnlineServiceData d;
    ASSERT_TRUE(
        ReadApi(R"({"version": 0.8, "menu_online": "1", "mm_quick": 1, "username_max": 99999999999})", d));
    EXPECT_DOUBLE_EQ(d.version, 0.8);
    EXPECT_EQ(d.menu_online, "1");
    EXPECT_EQ(d.mm_quick, 1);
    EXPECT_EQ(d.username_min, 4);
    // Out of range for its field: the default stays.
    EXPECT_EQ(d.username_max, 20);
    // Reading starts from the defaults, not from the old contents: the 0.8 read above gives way to
    // 1000.
    ASSERT_TRUE(ReadApi("{}", d));
    EXPECT_DOUBLE_EQ(d.version, 1000.0);

    APIResponseStore s;
    ASSERT_TRUE(
        ReadApi(R"({"update": 3600, "items": [{"id": 1, "type": "castle", "name": "marble", "price": 500,
        "promo": "sale"}]})",
                s));
    ASSERT_EQ(s.items.size(), 1u);
    EXPECT_EQ(s.items[0].type_code(), "castle-marble");
    EXPECT_EQ(s.update, 3600);
}

TEST(ApiRecords, CacheBreakerCountsFrom1601) {
    EXPECT_EQ(CacheBreaker(0), "116444736000000000");
    // The input is in microseconds since 1970 and the result in steps of 100 ns since 1601. One
    // second, 1,000,000 in, therefore adds 10,000,000.
    EXPECT_EQ(CacheBreaker(1'000'000), "116444736010000000");
}

}  // namespace
}  // namespace twd
