// The pixel font must draw every character of every translation it is used for.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/files.h"
#include "text_test_support.h"

namespace twd {
namespace {

// Decodes UTF-8. The high bits of the lead byte give the length n, 0x7F >> n masks those bits off,
// and each following byte adds six bits. For C3 A9, n is 2, 0xC3 & 0x1F is 3, and 3 << 6 | 0x29
// gives 0xE9.
std::vector<uint32_t> CodePoints(const std::string& _s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < _s.size();) {
        unsigned char c = static_cast<unsigned char>(_s[i]);
        int n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
        uint32_t cp = n == 1 ? c : c & (0x7F >> n);
        // The bound on i + k keeps a sequence cut off at the end of the text from being read past
        // it.
        for (int k = 1; k < n && i + k < _s.size(); ++k) cp = (cp << 6) | (_s[i + k] & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

TEST(PixelFont, DrawsEveryCharacterOfTheLatinTranslations) {
    const std::string path = std::string(TIDEWOLD_GENERATED_DIR) + "/fonts/pixel.json";
    std::ifstream in(path);
    ASSERT_TRUE(in) << path << " is built with the tools; build everything first";
    // With exceptions off, a broken file comes back as a discarded value, which the next line
    // reports.
    nlohmann::json font = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(font.is_discarded());
    const int height = font.value("height", 0);
    ASSERT_GT(height, 0);
    ASSERT_GT(font.value("baseline", 0), 0);

    // One entry per character, so a missing glyph is reported once however many texts need it.
    std::map<uint32_t, std::string> missing;  // character -> a code that uses it
    for (const auto& [code, texts] : test::ShippedTable().data) {
        for (const auto& [language, text] : texts) {
            if (language == "Japanese") continue;  // drawn with DotGothic16
            for (uint32_t cp : CodePoints(text)) {
                if (cp == '\n') continue;
                // Glyphs are keyed by the code point in decimal: 0xE9 is looked up as "233".
                auto glyph = font["glyphs"].find(std::to_string(cp));
                if (glyph == font["glyphs"].end())
                    missing.try_emplace(cp, code + " (" + language + ")");
                else
                    EXPECT_EQ((*glyph)["h"], height);
            }
        }
    }
    for (const auto& [cp, where] : missing)
        ADD_FAILURE() << "no glyph for U+" << std::hex << cp << " used by " << where;
}

}  // namespace
}  // namespace twd
