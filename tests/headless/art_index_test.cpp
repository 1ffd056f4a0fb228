/*
 * Pins down how sprite sheets and fonts are read from JSON, how UTF-8 is decoded and how text is
 * laid out. Both parsers follow one policy: a broken entry costs only itself, while a document
 * that is unusable as a whole gives an empty result. DecodeUtf8 yields the kind of char32_t string
 * that LayoutText takes, so bytes become code points before they are measured and placed.
 */
#include "platform/headless/art_index.h"

#include <gtest/gtest.h>

namespace twd {
namespace {

TEST(SheetIndex, ReadsSpritesAndSkipsBrokenOnes) {
    std::string problems;
    auto sheet = SheetIndex::Parse(R"({"tile": 16, "sprites": {
        "land-0": {"x": 0, "y": 0, "w": 16, "h": 16},
        "deep-0": {"x": 16, "y": 0, "w": 16, "h": 16, "frames": 4, "pivot": [0, 16]},
        "bad-rect": {"x": -1, "y": 0, "w": 16, "h": 16},
        "no-frames": {"x": 0, "y": 0, "w": 16, "h": 16, "frames": 0},
        "text-width": {"x": 0, "y": 0, "w": "16", "h": 16},
        "bad-pivot": {"x": 0, "y": 0, "w": 8, "h": 8, "pivot": "middle"}}})",
                                   &problems);
    ASSERT_TRUE(sheet);
    // The count is checked beside the reported names because a report alone does not show that an
    // entry was left out.
    EXPECT_EQ(sheet->sprites.size(), 3u);
    const SpriteInfo& land = sheet->sprites.at("land-0");
    EXPECT_EQ(land.frames, 1);
    EXPECT_EQ(land.pivot_x, 0.0f);  // the bottom-left corner by default
    // A pivot is written as x, then y, in the units of the rectangle and not as a fraction: 16 is
    // the full height of this sprite.
    EXPECT_EQ(sheet->sprites.at("deep-0").pivot_y, 16.0f);
    EXPECT_NE(problems.find("bad-pivot"), std::string::npos);
    EXPECT_NE(problems.find("bad-rect"), std::string::npos);
    EXPECT_NE(problems.find("text-width"), std::string::npos);
}

TEST(SheetIndex, UnusableDocumentsAreRefused) {
    // In order: no text, not an object, a tile size of zero, no sprites, sprites of the wrong
    // type, and broken syntax.
    for (const char* doc :
         {"", "[]", "{\"tile\": 0, \"sprites\": {}}", "{\"tile\": 16}", "{\"sprites\": 3}", "{oops"})
        EXPECT_FALSE(SheetIndex::Parse(doc)) << doc;
}

TEST(SheetIndex, FramesOutsideTheImageAreDropped) {
    auto sheet = SheetIndex::Parse(R"({"sprites": {
        "fits": {"x": 0, "y": 0, "w": 16, "h": 16, "frames": 2},
        "too-many-frames": {"x": 16, "y": 0, "w": 16, "h": 16, "frames": 2},
        "too-low": {"x": 0, "y": 8, "w": 16, "h": 16}}})");
    ASSERT_TRUE(sheet);
    // FitTo returns how many sprites it dropped. Frames lie side by side, so "fits" ends at 0 + 2
    // * 16 = 32, just inside, while "too-many-frames" would end at 48. "too-low" reaches 8 + 16 =
    // 24 in an image 16 high.
    EXPECT_EQ(sheet->FitTo(32, 16), 2);
    EXPECT_EQ(sheet->sprites.count("fits"), 1u);
}

TEST(FontIndex, ReadsGlyphsByDecimalCodePoint) {
    auto font = FontIndex::Parse(R"({"height": 8, "glyphs": {
        "65": {"x": 0, "y": 0, "w": 5, "h": 8, "advance": 6},
        "12354": {"x": 5, "y": 0, "w": 8, "h": 8},
        "0x41": {"x": 0, "y": 0, "w": 5, "h": 8},
        "99999999": {"x": 0, "y": 0, "w": 5, "h": 8},
        "66": {"x": 0, "y": 0, "w": 5}}})");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->height, 8);
    // Keys must be decimal and within Unicode: "0x41" is hexadecimal, 99999999 is past the last
    // code point, and "66" has no height.
    ASSERT_EQ(font->glyphs.size(), 2u);
    EXPECT_EQ(font->glyphs.at(U'A').advance, 6);
    EXPECT_EQ(font->glyphs.at(U'\u3042').advance, 8);  // advance defaults to the width
    EXPECT_FALSE(FontIndex::Parse(R"({"glyphs": {}})"));
}

TEST(DecodeUtf8, DecodesAndReplacesMalformedBytes) {
    // A malformed sequence gives one U+FFFD per byte, and decoding resumes at the very next byte.
    // So \xe3\x81 becomes two marks, and the bracket after a lone \xe3 is kept.
    const std::pair<std::string, std::u32string> cases[] = {
        {"Ab", U"Ab"},
        {"\xc3\xa9", U"\u00e9"},
        {"\xe3\x81\x82", U"\u3042"},
        {"\xf0\x9f\x8f\xb0", U"\U0001F3F0"},
        {"\xff", U"\uFFFD"},
        {"\xc0\xaf", U"\uFFFD\uFFFD"},            // overlong "/"
        {"\xe3\x81", U"\uFFFD\uFFFD"},            // cut short
        {"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
        {"a\xe3(b", U"a\uFFFD(b"},
    };
    for (auto& [in, out] : cases) EXPECT_EQ(DecodeUtf8(in), out);
}

TEST(LayoutText, AlignsLinesInsideTheWidestAndCentresTheBlock) {
    auto advance = [](char32_t) { return 2.0f; };
    float w = 0, h = 0;
    // "abcd" is 8 wide, "ab" 4; two lines of 10 make the block 20 high.
    struct Case {
        // -1 is left, 0 centre and 1 right, measured inside the widest line. That line spans -4 to
        // 4, so "ab" starts at -4, -2 or 0.
        int align;
        float second_line_x;
    } cases[] = {{-1, -4.0f}, {0, -2.0f}, {1, 0.0f}};
    for (auto c : cases) {
        auto g = LayoutText(U"abcd\nab", advance, 10.0f, c.align, &w, &h);
        // The newline yields no glyph, which makes g[4] the first letter of the second line.
        ASSERT_EQ(g.size(), 6u);
        EXPECT_EQ(g[0].x, -4.0f);
        EXPECT_EQ(g[0].y, -10.0f);
        EXPECT_EQ(g[4].x, c.second_line_x) << c.align;
        EXPECT_EQ(g[4].y, 0.0f);
    }
    EXPECT_EQ(w, 8.0f);
    EXPECT_EQ(h, 20.0f);
}

}  // namespace
}  // namespace twd
