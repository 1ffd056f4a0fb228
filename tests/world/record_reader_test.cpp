/*
 * Checks how the text fields of a record turn into ints, floats and strings, and how a line is
 * split into fields. The number loaders return the caller's default for an index past the end as
 * well as for text they reject. The defaults used here differ from the valid results beside them,
 * so a fallback cannot pass for a parsed value.
 */
#include "world/record_reader.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace twd {
namespace {

using namespace RecordReader;

TEST(RecordReaderTest, Ints) {
    const std::pair<const char*, int> cases[] = {
        {"42", 42},
        {"-7", -7},
        {"+5", 5},
        {"0", 0},
        {" 12 ", 12},
        // Anything that is not wholly a number gives the default.
        {"", -1},
        {"4x", -1},
        {"1.5", -1},
        {"x4", -1},
        {"+", -1},
        {"-", -1},
        {"+-3", -1},
        {"99999999999", -1},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(LoadDataInt({text}, 0, -1), want) << '"' << text << '"';
    EXPECT_EQ(LoadDataInt({"1", "2"}, 2, 9), 9) << "past the end";
}

TEST(RecordReaderTest, FloatsInTheInvariantForm) {
    const std::pair<const char*, float> cases[] = {
        {"1.5", 1.5f},
        {"-2.25", -2.25f},
        {"+0.5", 0.5f},
        {"3", 3.0f},
        {"1e3", 1000.0f},
        {"2.5E-1", 0.25f},
        {".5", 0.5f},
        // A decimal comma, a suffix, non-numbers and overflow give the default.
        {"1,5", -9.0f},
        {"1.5f", -9.0f},
        {"", -9.0f},
        {"nan", -9.0f},
        {"inf", -9.0f},
        {"1e999", -9.0f},
        {"0x1p3", -9.0f},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(LoadDataFloat({text}, 0, -9.0f), want) << '"' << text << '"';
    EXPECT_EQ(LoadDataFloat({}, 0, 2.0f), 2.0f);
}

TEST(RecordReaderTest, FloatsIgnoreTheProcessLocale) {
    // A null argument only queries the locale. The name is copied because a later setlocale call
    // may overwrite the returned storage.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    // Under a decimal comma, a parser that followed the locale would stop after the "1" here and
    // accept the text on the next line.
    EXPECT_EQ(LoadDataFloat({"1.5"}, 0, 0.0f), 1.5f);
    EXPECT_EQ(LoadDataFloat({"1,5"}, 0, 0.0f), 0.0f);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(RecordReaderTest, StringsAndSplit) {
    EXPECT_EQ(LoadDataString({"a", "b"}, 1), "b");
    EXPECT_EQ(LoadDataString({"a", "b"}, 2), "");
    // Empty fields are kept, so later fields hold their index: "c" stays at 3.
    EXPECT_EQ(Split("a:b::c", ':'), (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(Split("", ':'), (std::vector<std::string>{""}));
    EXPECT_EQ(Split("x:", ':'), (std::vector<std::string>{"x", ""}));
}

}  // namespace
}  // namespace twd
