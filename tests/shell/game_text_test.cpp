/*
 * Checks how a GameText turns a code into the text, font and layout of its node. Get splits the
 * code from its suffix, asks the list for the translation, wraps the result and writes it to the
 * node; Setup does this with the code designed into the node. Both leave the GameText registered
 * in list.items, and that is how Refresh reaches it after app.language has changed.
 */
#include "shell/game_text.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/scene.h"
#include "text_test_support.h"

namespace twd {
namespace {

using test::FakeApp;
using test::LogCapture;

TEST(GameText, ReadCodeSplitsAtTheFirstColon) {
    struct Case {
        std::string input, code, suffix;
    };
    // Whatever follows a second colon is dropped, so "a:b:c" gives the suffix "b". One GameText
    // serves all cases, so "a:" also shows that the earlier suffix is cleared.
    const Case cases[] = {
        {"menu_online", "menu_online", ""},
        {"button_map: Bay", "button_map", " Bay"},
        {"a:b:c", "a", "b"},
        {"a:", "a", ""},
        {":x", "", "x"},
        {"", "", ""},
    };
    GameText text(nullptr, nullptr);
    for (const Case& c : cases) {
        text.ReadCode(c.input);
        EXPECT_EQ(text.text_code, c.code) << c.input;
        EXPECT_EQ(text.text_suffix, c.suffix) << c.input;
    }
}

TEST(GameText, LineWrapIsGreedyByWordOrByCharacter) {
    struct Case {
        std::string input;
        int length;
        bool japanese;
        std::string out;
    };
    // By word, a break replaces the space once the next word no longer fits: in "a  b" at 3 the
    // line "a " plus another space and "b" would be 4 long. A first word that is too long still
    // gets its break, which leaves an empty first line. By character, a break goes in before the
    // character that would exceed the length, so length 0 breaks before the first one.
    const Case cases[] = {
        {"one two three", 7, false, "one two\nthree"},
        {"three one two", 3, false, "\nthree\none\ntwo"},  // a first word longer than the line
        {"one two three", 100, false, "one two three"},
        {"aa bbbbbb cc", 4, false, "aa\nbbbbbb\ncc"},
        {"a  b", 3, false, "a \nb"},                      // the empty word between two spaces still counts
        {"one\ntwo three", 7, false, "one\ntwo\nthree"},  // written breaks are just characters
        {"héé hé", 6, false, "héé hé"},                   // lengths count characters, not bytes
        {"", 5, false, ""},
        {"城を建てましょう", 3, true, "城を建\nてまし\nょう"},
        {"ab cd", 2, true, "ab\n c\nd"},  // by character, spaces included, nothing added
        {"あ", 0, true, "\nあ"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameText::LineWrap(c.input, c.length, c.japanese), c.out) << c.input << " @" << c.length;
}

class GameTextScene : public ::testing::Test {
protected:
    void SetUp() override {
        list.AddText("title", "English", "Castle");
        list.AddText("title", "Japanese", "城を建てる");
        list.AddText("long", "English", "one two three");
        list.AddText("long", "Japanese", "あいうえお");
        node = root.AddChild("Title");
        // Height 2.0 and spacing 0.7 are the starting values that the Japanese layout shifts and
        // that English has to bring back.
        node->position.y = 2.0f;
        node->has_text = true;
        node->text.line_spacing = 0.7f;
    }
    FakeApp app;
    GameTextList list{&app};
    Node root{"Menu"};
    Node* node = nullptr;
};

TEST_F(GameTextScene, SetupReadsTheDesignedCodeAndRegisters) {
    node->text.code = "title:!";
    GameText text(node, &list);
    text.Setup();
    EXPECT_EQ(node->text.value, "Castle!");
    EXPECT_EQ(text.text, "Castle!");
    EXPECT_EQ(node->text.font, GameText::kFontPixel);
    ASSERT_EQ(list.items.size(), 1u);
    // A second entry in items would make Refresh handle the same text twice.
    text.Setup();  // once only
    EXPECT_EQ(list.items.size(), 1u);
}

TEST_F(GameTextScene, JapaneseChangesFontHeightAndSpacingAndBack) {
    GameText text(node, &list);
    text.Get("title");
    EXPECT_FLOAT_EQ(node->position.y, 2.0f);
    EXPECT_FLOAT_EQ(node->text.line_spacing, 0.7f);

    app.language = "Japanese";
    // Refresh reuses the code kept from Get. Japanese lowers the node by 0.04 and widens the
    // spacing from 0.7 to 0.85; the return to English must undo both exactly, or the text would
    // drift with each switch.
    list.Refresh();
    EXPECT_EQ(node->text.value, "城を建てる");
    EXPECT_EQ(node->text.font, GameText::kFontJapanese);
    EXPECT_EQ(node->values["font_style"], "bold");
    EXPECT_FLOAT_EQ(node->position.y, 1.96f);
    EXPECT_FLOAT_EQ(node->text.line_spacing, 0.85f);

    app.language = "English";
    list.Refresh();
    EXPECT_EQ(node->text.value, "Castle");
    EXPECT_EQ(node->text.font, GameText::kFontPixel);
    EXPECT_EQ(node->values["font_style"], "normal");
    EXPECT_FLOAT_EQ(node->position.y, 2.0f);
    EXPECT_FLOAT_EQ(node->text.line_spacing, 0.7f);
}

TEST_F(GameTextScene, OtherSpacingsAreLeftAlone) {
    // The spacing change is tied to the value 0.7, so a node designed with 1.2 keeps it in
    // Japanese too.
    node->text.line_spacing = 1.2f;
    app.language = "Japanese";
    GameText text(node, &list);
    text.Get("title");
    EXPECT_FLOAT_EQ(node->text.line_spacing, 1.2f);
}

TEST_F(GameTextScene, WrapsByLanguageAndShowsMissingTexts) {
    GameText text(node, &list);
    text.line_length = 7;
    text.Get("long");
    EXPECT_EQ(node->text.value, "one two\nthree");
    app.language = "Japanese";
    // The same field counts characters for Japanese, without regard to words: five characters at 2
    // give three lines.
    text.line_length = 2;
    list.Refresh();
    EXPECT_EQ(node->text.value, "あい\nうえ\nお");

    LogCapture log;
    // The suffix is added even to the "-" of a missing text, and "-5" just fits the line length of
    // 2.
    text.Get("missing_code:5");
    EXPECT_EQ(node->text.value, "-5");
    EXPECT_EQ(log.app, std::vector<std::string>{"Twd: Text code: (missing_code) not found on Title (Menu)."});
}

TEST_F(GameTextScene, EmptyCodeKeepsWhatTheNodeShows) {
    node->text.value = "+";
    GameText text(node, &list);
    text.Get("");
    EXPECT_EQ(node->text.value, "+");
}

TEST_F(GameTextScene, DestroyedTextsLeaveTheList) {
    auto first = std::make_unique<GameText>(node, &list);
    first->Get("title");
    Node* other = root.AddChild("Other");
    GameText second(other, &list);
    second.Get("long");
    ASSERT_EQ(list.items.size(), 2u);
    // The list holds plain pointers, so the destructor has to take its own out; otherwise the
    // Refresh below would call into a destroyed object.
    first.reset();
    EXPECT_EQ(list.items, std::vector<GameText*>{&second});
    app.language = "Japanese";
    list.Refresh();
    EXPECT_EQ(other->text.value, "あいうえお");
}

}  // namespace
}  // namespace twd
