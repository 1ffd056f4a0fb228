/*
 * Checks how a GameTextList is filled and how it answers when a text or a whole language is not
 * there. Texts enter through AddText, through LoadDocument for one language's XML, or through Load
 * for a directory of eight files. Translation then looks a code up in the requested language,
 * falls back to English, and ends at "-". Since the fallbacks show up in log messages as well as
 * in results, most tests hold a LogCapture while they load or translate.
 */
#include "shell/game_text_list.h"

#include <gtest/gtest.h>

#include "platform/scene.h"
#include "text_test_support.h"

namespace twd {
namespace {

using test::FakeApp;
using test::LogCapture;
using test::TempDir;

std::string Doc(const std::string& _body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<resources>\n" + _body + "\n</resources>\n";
}

// All eight files with one text each; `_override` replaces a language's file (empty: leave it out).
void WriteLanguages(const TempDir& _dir, const std::map<std::string, std::string>& _override = {}) {
    // The default text of hello is the language's own name, so a translated hello tells which file
    // it came from. An override of "" writes no file, whereas Doc("") writes a well-formed file
    // without texts.
    for (const char* name :
         {"English", "French", "German", "Italian", "Japanese", "Norwegian", "Portuguese", "Spanish"}) {
        auto it = _override.find(name);
        if (it == _override.end())
            _dir.Write(std::string(name) + ".xml",
                       Doc("<string name=\"hello\">" + std::string(name) + "</string>"));
        else if (!it->second.empty())
            _dir.Write(std::string(name) + ".xml", it->second);
    }
}

TEST(GameTextList, TranslationFallsBackAndSaysWhy) {
    FakeApp app;
    GameTextList list(&app);
    list.AddText("both", "English", "Both");
    list.AddText("both", "French", "Les deux");
    list.AddText("english_only", "English", "Only English");
    list.AddText("german_only", "German", "Nur Deutsch");
    Node parent("Panel");
    Node* origin = parent.AddChild("Label");
    Node orphan("Lonely");

    struct Case {
        std::string code, language;
        const Node* origin;
        std::string text, log;
    };
    // The cases go down the lookup order: found in the requested language, found in English with a
    // message, found in neither, and unknown everywhere. The message names the origin node and its
    // parent, with separate wording for a node without a parent and for no node at all.
    const Case cases[] = {
        {"both", "French", origin, "Les deux", ""},
        {"both", "", origin, "Both", ""},  // empty: the application's language
        {"english_only", "French", origin, "Only English",
         "Twd: Text code: (english_only) found but language (French) unavailable, reverted to English, on "
         "Label "
         "(Panel)."},
        {"german_only", "French", &orphan, "-",
         "Twd: Text code: (german_only) found but no language data on Lonely (No parent)."},
        {"nowhere", "French", nullptr, "-",
         "Twd: Text code: (nowhere) not found on No object (Unknown parent)."},
    };
    for (const Case& c : cases) {
        // Each case gets its own capture, so the comparison with a single expected message is not
        // disturbed by earlier cases.
        LogCapture log;
        EXPECT_EQ(list.Translation(c.code, c.origin, c.language), c.text) << c.code;
        if (c.log.empty()) {
            EXPECT_TRUE(log.app.empty()) << c.code;
        } else {
            EXPECT_EQ(log.app, std::vector<std::string>{c.log});
        }
    }
    // With origin and language left out, the application's language is read at the time of the
    // call, so changing it after the texts were added is enough.
    app.language = "German";
    EXPECT_EQ(list.Translation("german_only"), "Nur Deutsch");
}

TEST(GameTextList, RepeatedCodeKeepsTheFirstText) {
    GameTextList list;
    LogCapture log;
    std::string error;
    // A duplicate is reported but is no error: LoadDocument still succeeds. This list has no
    // application, so the Translation call names its language.
    ASSERT_TRUE(list.LoadDocument(
        "English", Doc(R"(<string name="a">first</string><string name="a">second</string>)"), &error));
    EXPECT_EQ(list.Translation("a", nullptr, "English"), "first");
    EXPECT_EQ(log.app, std::vector<std::string>{"Twd: Duplicate text for code 'a' in English"});
}

TEST(GameTextList, InnerMarkupIsKeptAsWritten) {
    GameTextList list;
    std::string error;
    // The text is the source between the tags, so entities stay undecoded and nested tags stay in
    // place. A closing tag inside CDATA or a comment must not end the text, which a plain search
    // for the next </string> would get wrong. An empty element is stored as an empty text and does
    // not turn into "-".
    const std::string body = R"(
<string name="entity">Fish &amp; chips &#169; &lt;b&gt;</string>
<string name="nested">Press <b color="red">here</b> or <br/> <i>there</i>!</string>
<string name="lines">one
two</string>
<string name="empty"/>
<string name="cdata"><![CDATA[a </string> b]]></string>
<other name="ignored">x</other>
<string name="commented">x <!-- </string> --> y</string>)";
    ASSERT_TRUE(list.LoadDocument("English", Doc(body), &error)) << error;
    EXPECT_EQ(list.Translation("entity", nullptr, "English"), "Fish &amp; chips &#169; &lt;b&gt;");
    EXPECT_EQ(list.Translation("nested", nullptr, "English"),
              R"(Press <b color="red">here</b> or <br/> <i>there</i>!)");
    EXPECT_EQ(list.Translation("lines", nullptr, "English"), "one\ntwo");
    EXPECT_EQ(list.Translation("empty", nullptr, "English"), "");
    EXPECT_EQ(list.Translation("cdata", nullptr, "English"), "<![CDATA[a </string> b]]>");
    EXPECT_EQ(list.Translation("commented", nullptr, "English"), "x <!-- </string> --> y");
    EXPECT_FALSE(list.data.contains("ignored"));
}

TEST(GameTextList, WindowsLineEndsAndByteOrderMarkAreHarmless) {
    GameTextList list;
    std::string error;
    // The byte order mark comes before the root element and must be skipped. Inside the text, \r\n
    // becomes \n, so both kinds of line end give the same string.
    ASSERT_TRUE(list.LoadDocument(
        "English", "\xEF\xBB\xBF<resources>\r\n<string name=\"a\">one\r\ntwo</string>\r\n</resources>\r\n",
        &error))
        << error;
    EXPECT_EQ(list.Translation("a", nullptr, "English"), "one\ntwo");
}

TEST(GameTextList, BrokenFileOtherThanEnglishFallsBackToEnglish) {
    // Three ways for French to be unusable: an unclosed string element, a root that is not
    // resources, and no file at all.
    const std::map<std::string, std::map<std::string, std::string>> cases = {
        {"malformed", {{"French", "<resources><string name=\"hello\">Bonjour</resources>"}}},
        {"wrong root", {{"French", "<strings><string name=\"hello\">Bonjour</string></strings>"}}},
        {"missing", {{"French", ""}}},
    };
    for (const auto& [what, files] : cases) {
        TempDir dir;
        WriteLanguages(dir, files);
        FakeApp app;
        app.language = "French";
        GameTextList list(&app);
        LogCapture log;
        std::string error;
        ASSERT_TRUE(list.Load(dir.path().string(), &error)) << what;
        // French now answers with the English file's text, while German keeps its own, so one bad
        // file does not affect the other languages.
        EXPECT_EQ(list.Translation("hello"), "English") << what;
        EXPECT_EQ(list.Translation("hello", nullptr, "German"), "German") << what;
        ASSERT_EQ(log.dev.size(), 1u) << what;
        EXPECT_NE(log.dev[0].find("French.xml"), std::string::npos) << log.dev[0];
        EXPECT_NE(log.dev[0].find("French falls back to English"), std::string::npos) << log.dev[0];
        // The language stays on offer although its own file could not be used.
        EXPECT_TRUE(list.HasLanguage("French")) << what;
    }
}

TEST(GameTextList, MissingOrBrokenEnglishFailsTheLoad) {
    // The first value leaves English.xml out, the second lacks the closing resources tag. English
    // is what the other languages fall back to, so here Load returns false and the error carries
    // the full path of the file.
    for (const std::string english : {"", "<resources><string name=\"hello\">Hi</string>"}) {
        TempDir dir;
        WriteLanguages(dir, {{"English", english}});
        GameTextList list;
        LogCapture log;
        std::string error;
        EXPECT_FALSE(list.Load(dir.path().string(), &error));
        EXPECT_NE(error.find((dir.path() / "English.xml").string()), std::string::npos) << error;
    }
}

TEST(GameTextList, LanguagesAndReport) {
    TempDir dir;
    WriteLanguages(dir,
                   {{"German", Doc("")},
                    {"English", Doc(R"(<string name="hello">Hi</string><string name="bye">Bye</string>)")}});
    FakeApp app;
    app.debug_translations = true;
    GameTextList list(&app);
    LogCapture log;
    // Load accepts a null error pointer. The size assertion below stops the test before index 5
    // could run past the end.
    ASSERT_TRUE(list.Load(dir.path().string(), nullptr));
    ASSERT_EQ(list.languages.size(), 8u);
    EXPECT_EQ(list.languages[5], (std::pair<std::string, std::string>{"Norwegian", "no"}));
    EXPECT_EQ(list.LanguageCode("Japanese"), "ja");
    EXPECT_FALSE(list.HasLanguage("Klingon"));
    ASSERT_EQ(log.dev.size(), 1u);
    const std::string& report = log.dev[0];
    // With debug_translations set, the report arrives as one dev message. English is the yardstick
    // and misses nothing; French has the default file with hello alone, so it lacks bye; German
    // has no texts and lacks both, listed in the order of the English file.
    EXPECT_EQ(report.substr(0, report.find("[French")), "[English, en]:\n----------\n");
    EXPECT_NE(report.find("[French, fr]:\nMissing 'bye'\n----------\n"), std::string::npos) << report;
    EXPECT_NE(report.find("[German, de]:\nMissing 'hello'\nMissing 'bye'\n----------\n"), std::string::npos)
        << report;
}

}  // namespace
}  // namespace twd
