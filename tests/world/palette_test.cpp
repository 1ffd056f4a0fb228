/*
 * Checks that every palette tells four players apart and that colour lookups follow the selected
 * palette.
 */
#include "world/palette.h"

#include <gtest/gtest.h>

namespace twd {
namespace {

TEST(PaletteTest, EveryPaletteCoversFourDistinctPlayers) {
    for (int no = 0; no < Palette::Count(); ++no) {
        const auto& p = Palette::Get(no);
        ASSERT_GE(p.size(), 4u) << no;
        for (size_t i = 0; i < 4; ++i)
            for (size_t j = i + 1; j < 4; ++j) EXPECT_FALSE(p[i] == p[j]) << no << ": " << i << "," << j;
    }
}

TEST(PaletteTest, CurrentPaletteDrivesColourLookups) {
    // The selection is static and outlives this test, so kMain is selected at the end for whatever
    // runs next in the same process.
    Palette::SetCurrent(Palette::kWong);
    EXPECT_EQ(Palette::ColourOf(1), Palette::Get(Palette::kWong)[1]);
    EXPECT_EQ(Palette::IndexOf(Palette::Get(Palette::kWong)[2]), 2);
    EXPECT_EQ(Palette::IndexOf(Colour{1, 2, 3, 4}), -1);
    Palette::SetCurrent(99);  // out of range clamps to the last one
    EXPECT_EQ(Palette::CurrentNo(), Palette::Count() - 1);
    Palette::SetCurrent(Palette::kMain);
}

}  // namespace
}  // namespace twd
