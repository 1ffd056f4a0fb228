// Every text code the program uses must have a text in every language (docs/TEXT.md).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "text_test_support.h"

namespace twd {
namespace {

namespace fs = std::filesystem;

// Reads the bytes unchanged; a file that cannot be opened gives an empty string.
std::string ReadAll(const fs::path& _path) {
    std::ifstream in(_path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The code is the part before the first colon. Without a colon find gives npos, and substr then
// returns the whole string.
std::string CodeOf(const std::string& _designed) {
    return _designed.substr(0, _designed.find(':'));
}

// Codes written in code as TextCode("...") or Translation("..."), by file and line.
void CollectSource(const fs::path& _dir, std::map<std::string, std::string>* _codes) {
    // The directory iterator would throw on a missing folder.
    if (!fs::exists(_dir)) return;
    // The literal must follow the bracket directly, with nothing but spaces between, so a code
    // passed as a variable is not found here and belongs in BuiltCodes. The word boundary keeps
    // longer names that merely end in TextCode or Translation from matching. Static, as building a
    // regex is slow.
    static const std::regex marker(R"re(\b(?:TextCode|Translation)\s*\(\s*"([^"\\]*)")re");
    for (const auto& entry : fs::recursive_directory_iterator(_dir)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        std::istringstream lines(ReadAll(entry.path()));
        int n = 0;
        // Matching line by line gives the line number for the report, but it also means that a
        // call whose literal stands on the next line is not seen.
        for (std::string line; std::getline(lines, line);) {
            ++n;
            for (std::sregex_iterator m(line.begin(), line.end(), marker), end; m != end; ++m)
                _codes->try_emplace(CodeOf((*m)[1]), entry.path().string() + ":" + std::to_string(n));
        }
    }
}

// Codes of scene files: every "text": {"code": ...} object, at any depth.
void CollectScene(const nlohmann::json& _j, const std::string& _file,
                  std::map<std::string, std::string>* _codes) {
    // Only an object under "text" with a non-empty string code counts. The walk then goes on
    // through every value, so nodes nested below one that has a text are reached as well.
    if (_j.is_object()) {
        if (auto t = _j.find("text"); t != _j.end() && t->is_object()) {
            if (auto c = t->find("code"); c != t->end() && c->is_string() && !CodeOf(*c).empty())
                _codes->try_emplace(CodeOf(*c), _file);
        }
        for (const auto& [key, value] : _j.items()) CollectScene(value, _file, _codes);
    } else if (_j.is_array()) {
        for (const auto& value : _j) CollectScene(value, _file, _codes);
    }
}

// Codes the program builds from a prefix and a value, so no call site spells them out.
std::vector<std::string> BuiltCodes() {
    // This list is kept by hand. When the program gains a tech, medal, flag, style or error type,
    // its name must be added here, or a missing text for it goes unnoticed.
    std::vector<std::string> codes;
    for (int level = 0; level < 5; ++level) codes.push_back("castle_" + std::to_string(level));
    for (const char* tech : {"farming-1", "farming-2", "farming-3", "building-1", "building-2", "building-3",
                             "combat-1", "combat-2", "combat-3", "efficiency-1", "tactics-1", "spying-1"}) {
        codes.push_back(std::string(tech) + "-title");
        codes.push_back(std::string(tech) + "-details");
    }
    for (const char* type : {"login", "login_http", "login_http_other", "response", "service_issue"})
        codes.push_back(std::string("error_") + type);
    for (const char* state :
         {"map_players", "map_select", "players_connection", "players_minimum", "teams_minimum"})
        codes.push_back(std::string("error_setup_") + state);
    // The armoury's pictures: "medal-" + medal, its "-details", "flag-" + flag, "castles-" + style.
    std::vector<std::string> medals{"enemy", "friend", "skull", "anchor", "symbol-hyphen", "symbol-colon"};
    // Adding a char to a string appends the character itself, giving "letter-a" to "letter-z" and,
    // below, "number-0" to "number-9".
    for (char c = 'a'; c <= 'z'; ++c) medals.push_back(std::string("letter-") + c);
    for (char c = '0'; c <= '9'; ++c) medals.push_back(std::string("number-") + c);
    // 6 named medals, 26 letters and 10 digits make 42 medals, and so 84 codes.
    for (const std::string& medal : medals) {
        codes.push_back("medal-" + medal);
        codes.push_back("medal-" + medal + "-details");
    }
    for (const char* flag : {"tide", "oak", "sun", "crown", "star", "moon", "stripes", "chequer"})
        codes.push_back(std::string("flag-") + flag);
    for (const char* style : {"classic", "ancient", "emerald", "sand", "marble", "timber"})
        codes.push_back(std::string("castles-") + style);
    return codes;
}

// Gathers the codes from three sources, the C++ files, the scene files and the built names, then
// looks each one up in the shipped table for every language. A blank text passes here; the next
// test is the one that rejects it.
TEST(TextCodes, EveryCodeInUseHasATextInEveryLanguage) {
    const fs::path root = test::SourceRoot();
    std::map<std::string, std::string> used;  // code -> where it is used
    CollectSource(root / "src", &used);
    CollectSource(root / "apps", &used);
    const fs::path scenes = root / "assets" / "scenes";
    if (fs::exists(scenes)) {
        for (const auto& entry : fs::directory_iterator(scenes)) {
            if (entry.path().extension() != ".json") continue;
            nlohmann::json doc = nlohmann::json::parse(ReadAll(entry.path()), nullptr, false);
            ASSERT_FALSE(doc.is_discarded()) << entry.path();
            CollectScene(doc, entry.path().string(), &used);
        }
    }
    // try_emplace keeps a place already found in a file, which says more in a failure than this
    // general remark.
    for (const std::string& code : BuiltCodes()) used.try_emplace(code, "a code built from parts");
    ASSERT_FALSE(used.empty());

    const GameTextList& table = test::ShippedTable();
    for (const auto& [code, where] : used) {
        // A code the table lacks altogether fails once per language; the check against end() comes
        // first so that the entry is not read then.
        auto entry = table.data.find(code);
        for (const auto& [language, short_code] : table.languages)
            EXPECT_TRUE(entry != table.data.end() && entry->second.contains(language))
                << "'" << code << "' (used at " << where << ") has no " << language << " text";
    }
}

TEST(TextCodes, EveryLanguageTranslatesEveryEnglishText) {
    const GameTextList& table = test::ShippedTable();
    for (const auto& [code, texts] : table.data) {
        // The table joins the codes of all languages, so this also catches a code that exists only
        // in a translation.
        ASSERT_TRUE(texts.contains("English")) << code << " has no English text";
        for (const auto& [language, short_code] : table.languages) {
            auto text = texts.find(language);
            EXPECT_TRUE(text != texts.end() && !text->second.empty()) << code << " in " << language;
        }
    }
}

// Reads the XML files directly, because a table keyed by code cannot show that a code was written
// twice.
TEST(TextCodes, NoFileRepeatsACode) {
    const fs::path dir = test::SourceRoot() / "assets" / "Translations";
    for (const auto& [language, short_code] : test::ShippedTable().languages) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file((dir / (language + ".xml")).c_str())) << language;
        std::set<std::string> seen;
        for (pugi::xml_node s : doc.child("resources").children("string"))
            EXPECT_TRUE(seen.insert(s.attribute("name").value()).second)
                << "'" << s.attribute("name").value() << "' appears twice in " << language << ".xml";
    }
}

}  // namespace
}  // namespace twd
