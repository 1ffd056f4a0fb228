/*
 * Tests the store against a real SQLite file and, at the end, the password hash functions without
 * a store. Each store test gets an empty database in its own directory, works through the Store
 * interface, and checks both the returned result and the state left behind. Two tests close the
 * store midway, to reopen it or to look at the file through SQLite directly.
 */
#include "server/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>

#include "server/password.h"

namespace twd {
namespace {

class StoreTest : public testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests apart even when they run in parallel.
        dir = std::filesystem::temp_directory_path() /
              ("tidewold-store-" + std::to_string(getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        path = (dir / "service.sqlite3").string();
        std::string error;
        store = OpenSqliteStore(path, &error);
        ASSERT_TRUE(store) << error;
    }
    void TearDown() override {
        // The database is closed before its files are removed.
        store.reset();
        std::filesystem::remove_all(dir);
    }
    // On failure this returns -1 rather than reading an empty optional, so the test goes on and
    // later calls meet an id that should not exist. The hash is plain text, since the store keeps
    // what it is given.
    std::int64_t NewUser(const std::string& _login, std::int64_t _coins = 0) {
        const auto id = store->CreateLocalUser(_login, "hash-of-" + _login, _coins, 100);
        EXPECT_TRUE(id);
        return id.value_or(-1);
    }

    std::filesystem::path dir;
    std::string path;
    std::unique_ptr<Store> store;
};

TEST_F(StoreTest, LocalLoginsAreUniqueAndFindTheirUser) {
    const auto ada = NewUser("ada");
    EXPECT_FALSE(store->CreateLocalUser("ada", "other", 0, 100));
    const auto found = store->FindLocal("ada");
    ASSERT_TRUE(found);
    // The refused second "ada" must not have replaced the first: the id and the hash are still the
    // original ones.
    EXPECT_EQ(found->user_id, ada);
    EXPECT_EQ(found->password_hash, "hash-of-ada");
    // Logins are matched with case.
    EXPECT_FALSE(store->FindLocal("ADA"));
    // Text that would change a query is only ever a value.
    EXPECT_FALSE(store->FindLocal("' OR 1=1 --"));
    const auto quoted = NewUser("x'); DROP TABLE users; --");
    EXPECT_TRUE(store->User(quoted));
    EXPECT_TRUE(store->User(ada));
}

TEST_F(StoreTest, UsernamesAreUnique) {
    const auto ada = NewUser("ada");
    const auto bob = NewUser("bob");
    EXPECT_EQ(store->SetUsername(ada, "captain"), Store::NameResult::Set);
    EXPECT_EQ(store->SetUsername(bob, "captain"), Store::NameResult::Taken);
    // An unknown user is told apart from a name in use.
    EXPECT_EQ(store->SetUsername(999, "nobody"), Store::NameResult::Failed);
    EXPECT_EQ(store->User(ada)->username, "captain");
    EXPECT_EQ(store->User(bob)->username, "");
}

TEST_F(StoreTest, SessionsExpireAndAreRevoked) {
    const auto ada = NewUser("ada");
    ASSERT_TRUE(store->CreateSession("digest-1", ada, 100, 200, "{}"));
    EXPECT_EQ(store->SessionUser("digest-1", 199), ada);
    // The expiry second is already too late: a session ending at 200 is good at 199 and gone at
    // 200.
    EXPECT_FALSE(store->SessionUser("digest-1", 200));
    EXPECT_FALSE(store->SessionUser("digest-2", 150));
    ASSERT_TRUE(store->CreateSession("digest-2", ada, 100, 300, "{}"));
    EXPECT_TRUE(store->DeleteSession("digest-2"));
    EXPECT_FALSE(store->SessionUser("digest-2", 150));
}

TEST_F(StoreTest, BuyingTakesThePriceAndRecordsTheItemTogether) {
    const auto ada = NewUser("ada", 500);
    EXPECT_EQ(store->Buy(ada, "castle-marble", 400, 1), Store::BuyResult::Bought);
    EXPECT_EQ(store->User(ada)->coins, 100);
    // Neither a second copy nor an item past the balance changes anything.
    EXPECT_EQ(store->Buy(ada, "castle-marble", 0, 2), Store::BuyResult::AlreadyOwned);
    // One coin more than the 100 left is refused, while a price of exactly 100 passes below and
    // leaves 0.
    EXPECT_EQ(store->Buy(ada, "medal-anchor", 101, 3), Store::BuyResult::TooFewCoins);
    // Taking a negative price off the balance would add coins: 100 - (-5) is 105.
    EXPECT_EQ(store->Buy(ada, "medal-anchor", -5, 3), Store::BuyResult::Failed);
    EXPECT_EQ(store->Buy(777, "medal-anchor", 1, 3), Store::BuyResult::NoUser);
    EXPECT_EQ(store->User(ada)->coins, 100);
    EXPECT_EQ(store->Items(ada), std::vector<std::string>{"castle-marble"});
    EXPECT_EQ(store->Buy(ada, "medal-anchor", 100, 4), Store::BuyResult::Bought);
    EXPECT_EQ(store->Items(ada), (std::vector<std::string>{"castle-marble", "medal-anchor"}));
    EXPECT_EQ(store->User(ada)->coins, 0);
}

TEST_F(StoreTest, WhatWasCommittedIsThereAfterReopening) {
    const auto ada = NewUser("ada", 50);
    ASSERT_TRUE(store->SetTermsVersion(ada, 3));
    ASSERT_TRUE(store->SetLoadout(ada, R"({"camp":"sand"})"));
    ASSERT_EQ(store->Buy(ada, "emote-cheer", 20, 1), Store::BuyResult::Bought);
    // Closing first makes sure that what is read below comes from the file. The balance is 50 - 20
    // = 30.
    store.reset();
    store = OpenSqliteStore(path);
    ASSERT_TRUE(store);
    const auto user = store->User(ada);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->terms_version, 3);
    EXPECT_EQ(user->loadout, R"({"camp":"sand"})");
    EXPECT_EQ(user->coins, 30);
    EXPECT_EQ(store->Items(ada), std::vector<std::string>{"emote-cheer"});
    EXPECT_TRUE(store->FindLocal("ada"));
}

TEST_F(StoreTest, TheFileIsInWriteAheadModeAndAFileFromANewerServerIsRefused) {
    // The store is closed so that the checks below use the file alone. Write-ahead mode is kept in
    // the file, so a new connection reports it too.
    store.reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
    // The text column belongs to the statement, so it is compared before this; and sqlite3_close
    // refuses while a statement is open.
    sqlite3_finalize(stmt);
    // SQLite keeps user_version in the file for the application's use; the store compares it with
    // the version it knows and refuses 99 as newer.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    std::string error;
    EXPECT_FALSE(OpenSqliteStore(path, &error));
    EXPECT_NE(error.find("newer"), std::string::npos) << error;
}

TEST(Password, HashesAreSaltedAndOnlyTheRightPasswordVerifies) {
    const std::string first = HashPassword("correct horse", 1000);
    const std::string second = HashPassword("correct horse", 1000);
    ASSERT_FALSE(first.empty());
    // Each hash gets its own salt, so equal passwords give different strings, and verifying has to
    // read the salt back from the string.
    EXPECT_NE(first, second);
    EXPECT_EQ(first.find("correct"), std::string::npos);
    EXPECT_TRUE(VerifyPassword("correct horse", first));
    EXPECT_TRUE(VerifyPassword("correct horse", second));
    EXPECT_FALSE(VerifyPassword("correct horsf", first));
    EXPECT_FALSE(VerifyPassword("", first));
    // A cost below the floor is neither made nor accepted.
    EXPECT_EQ(HashPassword("x", 10), "");
}

TEST(Password, AnythingButAWellFormedHashIsRefused) {
    const std::string good = HashPassword("secret-words", 1000);
    // The stored form is method, iterations, salt and hash, joined by "$"; this is where the hash
    // begins.
    const auto cut = good.rfind('$');
    // Each string breaks one part: nothing or no structure at all, the hash missing, cut by two
    // digits or lengthened by two, the iterations too low or not a number, another method, and
    // last "zz" in place of the first two digits, which keeps the length right but is not hex.
    for (const std::string& stored :
         {std::string(), std::string("secret-words"), good.substr(0, cut), good.substr(0, good.size() - 2),
          "pbkdf2-sha256$10$00$" + good.substr(cut + 1), "pbkdf2-sha256$x$00$" + good.substr(cut + 1),
          "md5$1000$00$" + good.substr(cut + 1), good + "00",
          good.substr(0, cut) + "$zz" + good.substr(cut + 3)})
        EXPECT_FALSE(VerifyPassword("secret-words", stored)) << stored;
}

}  // namespace
}  // namespace twd
