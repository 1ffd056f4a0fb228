#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace twd {

class GameText;
class Node;

// Marks a literal text code at its call site: `text.Get(TextCode("button_ok"))`. It changes
// nothing at run time; the text tests collect every code written this way (docs/TEXT.md).
constexpr const char* TextCode(const char* _code) {
    return _code;
}

// What the translation table needs of the application.
class GameTextHost {
public:
    virtual ~GameTextHost() = default;
    // The current language name ("English", "Japanese", ...).
    virtual std::string Language() const = 0;
    virtual bool DebugTranslations() const = 0;
};

// The translation table: text code -> language name -> text, read from one XML file per language.
class GameTextList {
public:
    static constexpr const char* kEnglish = "English";
    static constexpr const char* kMissing = "-";

    explicit GameTextList(const GameTextHost* _app = nullptr) : app(_app) {}
    GameTextList(const GameTextList&) = delete;
    GameTextList& operator=(const GameTextList&) = delete;
    ~GameTextList();

    const GameTextHost* app;
    // Language name -> two-letter code, in the order the files are read.
    std::vector<std::pair<std::string, std::string>> languages;
    std::map<std::string, std::map<std::string, std::string>> data;
    // Codes in the order they were first added (the report lists them this way).
    std::vector<std::string> order;
    std::vector<GameText*> items;

    // Reads "Translations/<language>.xml" for every language from the assets folder (or
    // `_folder`). A missing or broken file is logged and that language falls back to English;
    // only a missing or broken English file fails the load, with `_error` naming the file.
    bool Load(std::string* _error = nullptr);
    bool Load(const std::string& _folder, std::string* _error);
    // Adds every "string" of one document; false (with `_error`) when it is not a translation file.
    bool LoadDocument(const std::string& _language, const std::string& _xml, std::string* _error);

    void AddText(const std::string& _text_code, const std::string& _language,
                 const std::string& _translation);
    // `_language` empty means the application's current language. `_origin` only names the
    // asking object in the log lines.
    std::string Translation(const std::string& _text_code, const Node* _origin = nullptr,
                            const std::string& _language = "") const;

    bool HasLanguage(const std::string& _language) const;
    // The language's two-letter code, or "" when it is not one of ours.
    std::string LanguageCode(const std::string& _language) const;
    std::string CurrentLanguage() const;

    // Every registered text re-translates itself (after a language change).
    void Refresh();
    void Register(GameText* _text);
    void Unregister(GameText* _text);

    // The developer report of missing texts per language.
    std::string Report() const;
};

}  // namespace twd
