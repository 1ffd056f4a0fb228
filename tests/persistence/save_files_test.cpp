/*
 * Checks how map names become paths and how saves are written and read back through SaveFiles. The
 * disk tests point Files at a fresh temporary folder, so they meet only files they made
 * themselves. Failures are provoked with real means, a file size limit and a folder in the file's
 * place; each must leave the old content alone and give an error text.
 */
#include "persistence/save_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "platform/files.h"

namespace twd {
namespace {

namespace fs = std::filesystem;

// The data folder is a static setting of Files, so the earlier value is kept and put back;
// otherwise later tests would use a folder that is already deleted.
class SaveFilesTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the six X, so this has to be a writable array.
        char tmpl[] = "/tmp/tidewold-saves-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        previous_ = Files::DataDir();
        Files::SetDataDir(dir_);
    }
    void TearDown() override {
        Files::SetDataDir(previous_);
        // With an error code remove_all reports trouble there instead of throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string dir_, previous_;
};

TEST(SaveFileNames, SlotsAndEditorMaps) {
    EXPECT_EQ(SaveFiles::SlotName(0), "load-auto");
    // Numbers are padded to two digits but not cut to them: 1 gives 01 and 100 stays 100.
    EXPECT_EQ(SaveFiles::SlotName(1), "load-01");
    EXPECT_EQ(SaveFiles::SlotName(12), "load-12");
    EXPECT_EQ(SaveFiles::SlotName(100), "load-100");
    EXPECT_EQ(SaveFiles::EditorMapName(1), "map-01");
    EXPECT_EQ(SaveFiles::EditorMapName(10), "map-10");
    EXPECT_EQ(SaveFiles::PackagePath("quest-01"), Files::AssetPath("maps/quest-01.map"));
}

// Names come from menus, the network and the editor: none may reach outside the folder.
TEST(SaveFileNames, OnlyPlainNamesAreAccepted) {
    for (const char* good : {"load-auto", "map-01", "quest-01", "menu island", "v1.2"})
        EXPECT_TRUE(SaveFiles::ValidName(good)) << good;
    // The last name needs its length given, since a plain literal would end at the zero byte and
    // arrive as just "a".
    for (std::string bad :
         {std::string(""), std::string("../load-01"), std::string("a/b"), std::string("/etc/x"),
          std::string("a\\b"), std::string(".."), std::string("x..y"), std::string("a\0b", 3)}) {
        EXPECT_FALSE(SaveFiles::ValidName(bad)) << bad;
        EXPECT_FALSE(SaveFiles::UserPath(bad));
        EXPECT_FALSE(SaveFiles::PackagePath(bad));
        EXPECT_FALSE(SaveFiles::WriteUserDocument(bad, "{}"));
    }
}

TEST_F(SaveFilesTest, SaveIsWrittenAndReadBack) {
    EXPECT_EQ(SaveFiles::UserPath("load-01"), dir_ + "/load-01.map");
    EXPECT_FALSE(SaveFiles::MapExists("load-01"));
    MatchSave save;
    save.name = "map-03";
    save.width = 20;
    save.obj_castles.resize(2);
    std::string error;
    ASSERT_TRUE(SaveFiles::WriteSave("load-01", save, &error)) << error;
    EXPECT_TRUE(SaveFiles::MapExists("load-01"));

    MapExport map;
    Document::MapExtras extras;
    ASSERT_EQ(SaveFiles::ReadMapFile("load-01", true, map, extras, &error), SaveFiles::ReadResult::ok)
        << error;
    EXPECT_EQ(map.name, "map-03");
    EXPECT_EQ(map.width, 20);
    // No version was set above, yet the written document carries 2.
    EXPECT_FLOAT_EQ(map.version, 2);
    EXPECT_EQ(map.obj_castles.size(), 2u);
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(SaveFilesTest, ReadingReportsWhyItFailed) {
    // This is well-formed JSON, but a width cannot be true, so the failure comes from the content.
    ASSERT_TRUE(Files::WriteTextAtomic(dir_ + "/broken.map", "{\"width\": true}"));
    struct Case {
        const char* name;
        SaveFiles::ReadResult result;
    };
    for (const Case& c : {Case{"load-09", SaveFiles::ReadResult::missing},
                          Case{"../load-09", SaveFiles::ReadResult::bad_name},
                          Case{"broken", SaveFiles::ReadResult::bad_document}}) {
        MapExport map;
        // The marker shows that a failed read leaves the caller's map as it was.
        map.name = "untouched";
        Document::MapExtras extras;
        std::string error;
        EXPECT_EQ(SaveFiles::ReadMapFile(c.name, true, map, extras, &error), c.result) << c.name;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(map.name, "untouched");
    }
}

TEST_F(SaveFilesTest, FailedWriteKeepsTheOldFileAndSaysSo) {
    const std::string old_text = "{\"name\": \"old\"}";
    ASSERT_TRUE(SaveFiles::WriteUserDocument("load-02", old_text));

    // A full disk, as far as the writer can tell: the file may not grow past 64 bytes.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Once it is ignored,
    // the write itself fails and can be reported.
    auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit goes down, because an ordinary process may not raise its hard limit
    // again.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    MatchSave save;
    save.name = "new";
    std::string error;
    bool written = SaveFiles::WriteSave("load-02", save, &error);
    // The limit is lifted before the handler returns, and both before the checks, so that no other
    // output of the test program can hit it.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous_handler);

    EXPECT_FALSE(written);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Files::ReadText(dir_ + "/load-02.map"), old_text);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(SaveFilesTest, FailedWriteOverAFolderSaysSo) {
    fs::create_directory(dir_ + "/map-01.map");
    std::string error;
    EXPECT_FALSE(SaveFiles::WriteSave("map-01", MatchSave{}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_directory(dir_ + "/map-01.map"));
    EXPECT_FALSE(SaveFiles::MapExists("map-01"));
}

}  // namespace
}  // namespace twd
