/*
 * Tests file access and the preference store in a real temporary folder, with most of the weight
 * on failures. WriteTextAtomic calls a hook at each of its steps: a hook that returns false makes
 * that step fail, and one that starts another write stands for a second writer. The same hook also
 * stops Prefs::Save, which writes through Files. As the hook is a static setting, each test that
 * sets one has to take it off again.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/prefs.h"

namespace twd {
namespace {

namespace fs = std::filesystem;

// The folder is named after the test and the process, so two runs of the program at the same time
// do not share it. The aliases below give the tests two suite names over this one fixture.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("twd-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(::getpid()));
        // An earlier process with the same id may have left its folder behind.
        fs::remove_all(dir);
        fs::create_directories(dir);
        Log::SetDevSink([this](std::string_view _l) { dev.emplace_back(_l); });
    }
    void TearDown() override {
        // The sink holds a pointer to this fixture, so it must go before the fixture does.
        Log::SetDevSink(nullptr);
        // A test that stops while the folder is read-only would leave it so, and its entries could
        // not be removed without write permission.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }
    std::string P(const std::string& _name) const { return (dir / _name).string(); }

    fs::path dir;
    std::vector<std::string> dev;
};

using FilesTest = TempDir;
using PrefsTest = TempDir;

TEST_F(FilesTest, WriteTextAtomicWritesReplacesAndLeavesNoTemporary) {
    // Neither folder exists yet; the write has to create both.
    std::string path = P("sub/folder/a.txt");
    ASSERT_TRUE(Files::WriteTextAtomic(path, "first"));
    EXPECT_EQ(Files::ReadText(path), "first");
    ASSERT_TRUE(Files::WriteTextAtomic(path, ""));
    // An empty file gives an empty text, which differs from the empty optional of a missing file
    // at the end of this test.
    EXPECT_EQ(Files::ReadText(path), "");
    ASSERT_TRUE(Files::WriteTextAtomic(path, std::string(100000, 'x')));
    EXPECT_EQ(Files::ReadText(path)->size(), 100000u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "sub/folder"), fs::directory_iterator()), 1);
    EXPECT_TRUE(Files::Exists(path));
    EXPECT_TRUE(Files::Delete(path));
    EXPECT_FALSE(Files::Exists(path));
    EXPECT_FALSE(Files::ReadText(path));
}

TEST_F(FilesTest, FailedWritesReportAndKeepTheOldFile) {
    std::string path = P("keep.txt");
    ASSERT_TRUE(Files::WriteTextAtomic(path, "old"));
    // Each step of the write fails once in turn.
    for (auto failing : {Files::WriteStep::created, Files::WriteStep::written, Files::WriteStep::synced}) {
        Files::SetWriteHook([failing](Files::WriteStep _s, const std::string&) { return _s != failing; });
        std::string err;
        EXPECT_FALSE(Files::WriteTextAtomic(path, "new", &err));
        Files::SetWriteHook(nullptr);
        EXPECT_FALSE(err.empty());
        EXPECT_EQ(Files::ReadText(path), "old");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
            << "no temporary left";
    }
    std::string err;

    // A folder where the file should be is not replaced.
    fs::create_directory(dir / "folder");
    err.clear();
    EXPECT_FALSE(Files::WriteTextAtomic(P("folder"), "new", &err));
    EXPECT_NE(err.find("folder"), std::string::npos) << err;
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    // The two entries are keep.txt and the folder itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2) << "no temporary left";

    EXPECT_FALSE(Files::WriteTextAtomic(P("keep.txt/below"), "x")) << "a file is no folder";
}

TEST_F(FilesTest, ReadingAFolderIsNotReadingAnEmptyFile) {
    // On POSIX systems a folder can be opened for reading and fails only at the read, so a reader
    // that ignores this would return an empty text.
    fs::create_directory(dir / "folder");
    EXPECT_FALSE(Files::ReadText(P("folder")));
    EXPECT_FALSE(Files::Exists(P("folder")));
}

// Two saves to one name, the second one running entirely inside a step of the first.
TEST_F(FilesTest, TwoWritersToOneNameEachLeaveAWholeFile) {
    const std::string path = P("load-auto.map");
    // The texts differ in content and length, more than 5000 bytes against 18, so a mixture of
    // them would match neither.
    const std::string first = "{\"name\": \"first\", \"pad\": \"" + std::string(5000, 'a') + "\"}";
    const std::string second = "{\"name\": \"second\"}";
    for (auto inside : {Files::WriteStep::created, Files::WriteStep::written, Files::WriteStep::synced}) {
        ASSERT_TRUE(Files::WriteTextAtomic(path, "{\"name\": \"old\"}"));
        bool second_ok = false;
        Files::SetWriteHook([&](Files::WriteStep _s, const std::string&) {
            if (_s == inside) {
                // Taken off before the inner write, which would otherwise call the hook again and
                // start yet another write at the same step.
                Files::SetWriteHook(nullptr);
                second_ok = Files::WriteTextAtomic(path, second);
            }
            return true;
        });
        const bool first_ok = Files::WriteTextAtomic(path, first);
        Files::SetWriteHook(nullptr);
        EXPECT_TRUE(first_ok);
        EXPECT_TRUE(second_ok);
        // The later rename wins, and what is left is that writer's whole text.
        EXPECT_EQ(Files::ReadText(path), first) << static_cast<int>(inside);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    }
}

TEST_F(FilesTest, WritingThroughALinkReplacesItsTargetAndKeepsTheMode) {
    fs::create_directory(dir / "real");
    const std::string target = P("real/load-01.map");
    ASSERT_TRUE(Files::WriteTextAtomic(target, "old"));
    // Replacing a file by renaming a new one over it would bring the new file's mode along, so the
    // old mode has to be carried over.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    // A relative link is resolved from the folder that holds the link, not from the working
    // folder.
    fs::create_symlink("real/load-01.map", dir / "link.map");

    std::string err;
    ASSERT_TRUE(Files::WriteTextAtomic(P("link.map"), "new", &err)) << err;
    EXPECT_TRUE(fs::is_symlink(dir / "link.map"));
    EXPECT_EQ(Files::ReadText(target), "new");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mask drops the file type bits of st_mode and leaves the permission, set-id and sticky
    // bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A link to a device is not a file to replace.
    fs::create_symlink("/dev/null", dir / "null.map");
    EXPECT_FALSE(Files::WriteTextAtomic(P("null.map"), "x", &err));
    EXPECT_NE(err.find("character device"), std::string::npos) << err;
    EXPECT_TRUE(fs::is_symlink(dir / "null.map"));
}

TEST_F(FilesTest, OnlyRegularFilesAreReadAndEachRefusalSaysWhy) {
    // Opening a FIFO to read normally waits for a writer, and /dev/zero never ends. Both must be
    // refused by their kind, or the test would hang or run into the size limit instead.
    ASSERT_EQ(::mkfifo(P("fifo.map").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero.map");
    fs::create_directory(dir / "folder.map");
    ASSERT_TRUE(Files::WriteTextAtomic(P("big.map"), std::string(2000, 'x')));
    struct Case {
        const char* name;
        const char* says;
    };
    for (const Case& c :
         {Case{"fifo.map", "FIFO"}, Case{"zero.map", "character device"}, Case{"folder.map", "folder"},
          Case{"big.map", "larger than 1000 bytes"}, Case{"missing.map", "no such file"}}) {
        std::string err;
        EXPECT_FALSE(Files::ReadText(P(c.name), &err, 1000)) << c.name;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.name << ": " << err;
    }
    // The limit is inclusive: 2000 bytes pass with a limit of 2000 and were refused above with
    // 1000.
    EXPECT_EQ(Files::ReadText(P("big.map"), nullptr, 2000)->size(), 2000u);
}

TEST_F(PrefsTest, GetSetHasDeleteAndSaveRoundTrip) {
    std::string path = P("prefs.json");
    {
        // This store ends with the block, so the one opened after it can know the values only from
        // the file.
        Prefs p(path);
        EXPECT_EQ(p.GetInt("missing", 5), 5);
        EXPECT_EQ(p.GetString("missing", "d"), "d");
        EXPECT_FALSE(p.HasKey("lang"));
        p.SetString("lang", "de");
        p.SetInt("music", 0);
        p.SetInt("quest", -12);
        p.SetString("gone", "x");
        p.DeleteKey("gone");
        EXPECT_TRUE(p.HasKey("lang"));
        EXPECT_FALSE(p.HasKey("gone"));
        // A value of the other kind counts as missing and gives the default, although HasKey finds
        // the key.
        EXPECT_EQ(p.GetInt("lang", 3), 3) << "a text is no number";
        EXPECT_EQ(p.GetString("music", "none"), "none");
        ASSERT_TRUE(p.Save());
        EXPECT_EQ(p.path(), path);
    }
    Prefs again(path);
    EXPECT_EQ(again.GetString("lang"), "de");
    // The default differs from the stored 0, so a zero taken for a missing value would show.
    EXPECT_EQ(again.GetInt("music", 1), 0);
    EXPECT_EQ(again.GetInt("quest"), -12);
    EXPECT_FALSE(again.HasKey("gone"));
    again.DeleteAll();
    ASSERT_TRUE(again.Save());
    EXPECT_FALSE(Prefs(path).HasKey("lang"));

    EXPECT_FALSE(Prefs().Save()) << "a store without a file cannot save";

    // A text that is not UTF-8 (a name typed on another system, a damaged reply) is saved
    // with its bad bytes replaced rather than losing the whole store.
    Prefs odd(path);
    odd.SetString("name", "ab\xff\xfe");
    odd.SetInt("music", 1);
    ASSERT_TRUE(odd.Save());
    Prefs read(path);
    // Each bad byte turns into its own U+FFFD, which is EF BF BD in UTF-8; two bad bytes therefore
    // give six.
    EXPECT_EQ(read.GetString("name"), "ab\xef\xbf\xbd\xef\xbf\xbd");
    EXPECT_EQ(read.GetInt("music"), 1);
}

TEST_F(PrefsTest, DamagedOrOddFilesGiveDefaults) {
    const std::pair<const char*, const char*> cases[] = {
        {"truncated", "{\"lang\": \"de\""},
        {"not an object", "[1, 2, 3]"},
        {"binary", "\x01\x02\xff"},
        {"empty", ""},
    };
    // A damaged file must still give a usable store that answers with defaults.
    for (auto [name, text] : cases) {
        std::string path = P(std::string(name) + ".json");
        ASSERT_TRUE(Files::WriteTextAtomic(path, text));
        Prefs p(path);
        EXPECT_FALSE(p.HasKey("lang")) << name;
        EXPECT_EQ(p.GetInt("lang", 4), 4) << name;
    }
    // Values of kinds the store does not hold are dropped, the rest kept.
    std::string path = P("mixed.json");
    ASSERT_TRUE(Files::WriteTextAtomic(
        path,
        R"({"a": 1, "b": "x", "c": 1.5, "d": [1], "e": 99999999999, "f": 18446744073709551615, "g": -3})"));
    Prefs p(path);
    EXPECT_EQ(p.GetInt("a"), 1);
    EXPECT_EQ(p.GetString("b"), "x");
    EXPECT_EQ(p.GetInt("g"), -3);
    // The fraction and the list are neither a whole number nor a text. The two large numbers do
    // not fit a 32-bit int and must be dropped, not cut down to some other value.
    for (const char* k : {"c", "d", "e", "f"}) EXPECT_FALSE(p.HasKey(k)) << k;
}

TEST_F(PrefsTest, AFailedSaveKeepsTheOldFile) {
    std::string path = P("prefs.json");
    Prefs p(path);
    p.SetInt("volume", 3);
    ASSERT_TRUE(p.Save());
    const auto before = Files::ReadText(path);

    p.SetInt("volume", 9);
    Files::SetWriteHook(
        [](Files::WriteStep _s, const std::string&) { return _s != Files::WriteStep::written; });
    EXPECT_FALSE(p.Save());
    Files::SetWriteHook(nullptr);
    EXPECT_EQ(Files::ReadText(path), before);
    // A new store reads the file and finds 3, while p still holds the unsaved 9 in memory.
    EXPECT_EQ(Prefs(path).GetInt("volume"), 3);

    // A read-only folder, where the system enforces it (not for root).
    if (::geteuid() != 0) {
        // Creating or renaming a file needs write permission on its folder, whatever the mode of
        // the file itself.
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(p.Save());
        fs::permissions(dir, fs::perms::owner_all);
        EXPECT_EQ(Prefs(path).GetInt("volume"), 3);
    }

    // A folder in place of the file.
    Prefs q(P("folder"));
    // The folder appears only after the store was opened, so the obstacle is first met by Save.
    fs::create_directory(dir / "folder");
    q.SetInt("x", 1);
    EXPECT_FALSE(q.Save());
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
}

}  // namespace
}  // namespace twd
