/*
 * Gives the text tests a scratch folder that lasts as long as its object, and one shared copy of
 * the game's own translations.
 */
#include "text_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace twd::test {

TempDir::TempDir() {
    std::random_device rd;
    path_ =
        std::filesystem::temp_directory_path() / ("twd-text-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& _name, const std::string& _text) const {
    std::ofstream(path_ / _name, std::ios::binary) << _text;
}

std::filesystem::path SourceRoot() {
    return std::filesystem::path(TIDEWOLD_SOURCE_ASSETS).parent_path();
}

const GameTextList& ShippedTable() {
    // Loaded on the first call and kept until the program ends, so a load failure is reported in
    // whichever test asks first.
    static GameTextList* table = [] {
        auto* t = new GameTextList();
        std::string error;
        LogCapture quiet;
        EXPECT_TRUE(t->Load((SourceRoot() / "assets" / "Translations").string(), &error)) << error;
        EXPECT_TRUE(quiet.dev.empty()) << quiet.dev.front();
        return t;
    }();
    return *table;
}

}  // namespace twd::test
