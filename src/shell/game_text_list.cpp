/*
 * Loads the translation table and answers lookups from it. Load reads one XML file per language,
 * LoadDocument checks a file completely before passing its texts to AddText, and Translation falls
 * back from the wanted language to English and then to "-". The parser supplies structure and
 * offsets, but the texts are cut from the raw source, so inner tags and entities stay as written.
 * The list also keeps unowned pointers to the live texts, so that Refresh can redraw them after a
 * language change.
 */
#include "shell/game_text_list.h"

#include <algorithm>
#include <optional>
#include <pugixml.hpp>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "shell/game_text.h"

namespace twd {

namespace {

// English stands first, so when its file fails, Load stops before any other language has been
// added.
constexpr std::pair<const char*, const char*> kLanguages[] = {
    {"English", "en"},  {"French", "fr"},    {"German", "de"},     {"Italian", "it"},
    {"Japanese", "ja"}, {"Norwegian", "no"}, {"Portuguese", "pt"}, {"Spanish", "es"},
};

// Just past the '>' of the tag that starts at `_pos`, skipping quoted attribute values.
size_t TagEnd(const std::string& _s, size_t _pos) {
    // Holds the quote character that opened the value, so an apostrophe inside double quotes does
    // not close it and a '>' inside quotes does not end the tag.
    char quote = 0;
    for (; _pos < _s.size(); ++_pos) {
        char c = _s[_pos];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return _pos + 1;
        }
    }
    return std::string::npos;
}

// The markup between the end of a start tag (`_begin`) and its matching end tag, byte for byte.
// The document has already been parsed, so this only needs to find the way, not to check it.
std::optional<std::string> InnerMarkup(const std::string& _s, size_t _begin) {
    // Counts the open elements, starting with the enclosing one. In "a<b>c</b>d</string>" it goes
    // to 2 at <b>, back to 1 at </b> and to 0 at </string>, which returns "a<b>c</b>d".
    int depth = 1;
    size_t pos = _begin;
    while (pos < _s.size()) {
        size_t lt = _s.find('<', pos);
        if (lt == std::string::npos) return std::nullopt;
        size_t next;
        // Comments, CDATA sections and processing instructions are skipped whole, because a '<'
        // inside them opens or closes nothing.
        if (_s.compare(lt, 4, "<!--") == 0) {
            next = _s.find("-->", lt + 4);
            if (next != std::string::npos) next += 3;
        } else if (_s.compare(lt, 9, "<![CDATA[") == 0) {
            next = _s.find("]]>", lt + 9);
            if (next != std::string::npos) next += 3;
        } else if (_s.compare(lt, 2, "<?") == 0) {
            next = _s.find("?>", lt + 2);
            if (next != std::string::npos) next += 2;
        } else if (_s.compare(lt, 2, "</") == 0) {
            if (--depth == 0) return _s.substr(_begin, lt - _begin);
            next = TagEnd(_s, lt + 2);
        } else {
            next = TagEnd(_s, lt + 1);
            // A self-closing tag such as <br/> has no end tag, so it must not raise the depth. The
            // character at next - 2 is the one just before the '>'.
            if (next != std::string::npos && _s[next - 2] != '/') ++depth;
        }
        if (next == std::string::npos) return std::nullopt;
        pos = next;
    }
    return std::nullopt;
}

std::string NoCarriageReturns(std::string _text) {
    // The texts are cut from the raw bytes, so the parser's own line-end handling does not reach
    // them.
    _text.erase(std::remove(_text.begin(), _text.end(), '\r'), _text.end());
    return _text;
}

}  // namespace

GameTextList::~GameTextList() {
    // Texts may outlive the list. Clearing their pointer keeps their destructors from calling
    // Unregister on a destroyed list.
    for (GameText* t : items) t->list = nullptr;
}

bool GameTextList::Load(std::string* _error) {
    return Load(Files::AssetPath("Translations"), _error);
}

bool GameTextList::Load(const std::string& _folder, std::string* _error) {
    // A reload replaces the table but leaves the registered texts alone; they show the new wording
    // only after their next Get.
    languages.assign(std::begin(kLanguages), std::end(kLanguages));
    data.clear();
    order.clear();
    for (const auto& [name, code] : languages) {
        const std::string path = _folder + "/" + name + ".xml";
        std::string error;
        std::optional<std::string> xml = Files::ReadText(path);
        if (!xml) {
            error = "cannot be read";
        } else {
            LoadDocument(name, *xml, &error);
        }
        // The outcome is judged by the message and not by the returned bool, so each failing path
        // in LoadDocument has to set one.
        if (error.empty()) continue;
        if (name == kEnglish) {
            if (_error) *_error = "The English translation file " + path + " " + error + ".";
            Log::Dev("Translations: " + path + " " + error + "; cannot start without it.");
            return false;
        }
        Log::Dev("Translations: " + path + " " + error + "; " + name + " falls back to English.");
    }
    if (app && app->DebugTranslations()) Log::Dev(Report());
    return true;
}

bool GameTextList::LoadDocument(const std::string& _language, const std::string& _xml, std::string* _error) {
    // A byte-order mark would shift every offset the parser reports.
    std::string xml = _xml.compare(0, 3, "\xEF\xBB\xBF") == 0 ? _xml.substr(3) : _xml;
    pugi::xml_document doc;
    // load_buffer parses a private copy, so `xml` stays unchanged and the offsets reported for the
    // nodes still point into it.
    pugi::xml_parse_result parsed =
        doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        if (_error)
            *_error = std::string("is not well-formed XML (") + parsed.description() + " at byte " +
                      std::to_string(parsed.offset) + ")";
        return false;
    }
    pugi::xml_node root = doc.child("resources");
    if (!root) {
        if (_error) *_error = "has no \"resources\" root element";
        return false;
    }
    // Everything is checked before anything is added, so a broken file adds nothing.
    std::vector<std::pair<std::string, std::string>> texts;
    for (pugi::xml_node node : root.children("string")) {
        std::string code = node.attribute("name").value();
        if (code.empty()) {
            Log::App("Translation without a name in " + _language + " skipped.");
            continue;
        }
        std::optional<std::string> inner;
        // For an element this is the offset of its name, so the byte before it must be the '<'.
        // That check confirms that the offset fits the source before anything is cut from it.
        size_t name_at = static_cast<size_t>(node.offset_debug());
        if (node.offset_debug() > 0 && name_at <= xml.size() && xml[name_at - 1] == '<') {
            size_t begin = TagEnd(xml, name_at);
            // A self-closed entry is a valid empty text, not an error.
            if (begin != std::string::npos && xml[begin - 2] == '/')
                inner = std::string();
            else if (begin != std::string::npos)
                inner = InnerMarkup(xml, begin);
        }
        if (!inner) {
            if (_error) *_error = "has a text for '" + code + "' that cannot be read";
            return false;
        }
        texts.emplace_back(std::move(code), NoCarriageReturns(std::move(*inner)));
    }
    for (auto& [code, translation] : texts) AddText(code, _language, translation);
    return true;
}

void GameTextList::AddText(const std::string& _text_code, const std::string& _language,
                           const std::string& _translation) {
    // Keeps an existing entry, so a code enters `order` once, however many languages supply it.
    auto [entry, is_new] = data.try_emplace(_text_code);
    if (is_new) order.push_back(_text_code);
    // emplace does not overwrite: when a file repeats a code, the first text stays and the repeat
    // is only logged.
    if (!entry->second.emplace(_language, _translation).second)
        Log::App("Duplicate text for code '" + _text_code + "' in " + _language);
}

std::string GameTextList::Translation(const std::string& _text_code, const Node* _origin,
                                      const std::string& _language) const {
    const std::string language = _language.empty() ? CurrentLanguage() : _language;
    // Describes the asking node as "name (parent name)". It is a lambda so that the string is
    // built only when something is logged.
    auto where = [&] {
        if (!_origin) return std::string("No object (Unknown parent)");
        return _origin->name + " (" + (_origin->parent() ? _origin->parent()->name : "No parent") + ")";
    };
    auto code = data.find(_text_code);
    if (code == data.end()) {
        Log::App("Text code: (" + _text_code + ") not found on " + where() + ".");
        return kMissing;
    }
    if (auto text = code->second.find(language); text != code->second.end()) return text->second;
    if (auto english = code->second.find(kEnglish); english != code->second.end()) {
        Log::App("Text code: (" + _text_code + ") found but language (" + language +
                 ") unavailable, reverted to English, on " + where() + ".");
        return english->second;
    }
    Log::App("Text code: (" + _text_code + ") found but no language data on " + where() + ".");
    return kMissing;
}

bool GameTextList::HasLanguage(const std::string& _language) const {
    // Looks in the language list, not in the loaded texts: a language whose file failed still
    // counts, and before Load none do.
    return !LanguageCode(_language).empty();
}

std::string GameTextList::LanguageCode(const std::string& _language) const {
    for (const auto& [name, code] : languages)
        if (name == _language) return code;
    return "";
}

std::string GameTextList::CurrentLanguage() const {
    // Without a host, or when the host names no language, English is used.
    std::string language = app ? app->Language() : "";
    return language.empty() ? kEnglish : language;
}

void GameTextList::Refresh() {
    // A text may register another while it renders; walk by index.
    for (size_t i = 0; i < items.size(); ++i) items[i]->Get("");
}

void GameTextList::Register(GameText* _text) {
    // Registering the same text twice has no effect, so Refresh draws it once.
    if (std::find(items.begin(), items.end(), _text) == items.end()) items.push_back(_text);
}

void GameTextList::Unregister(GameText* _text) {
    std::erase(items, _text);
}

std::string GameTextList::Report() const {
    std::string report;
    for (const auto& [name, code] : languages) {
        report += "[" + name + ", " + code + "]:\n";
        // AddText puts a code into `order` and `data` together, so at() finds each code listed
        // here.
        for (const std::string& text_code : order)
            if (!data.at(text_code).contains(name)) report += "Missing '" + text_code + "'\n";
        report += "----------\n";
    }
    return report;
}

}  // namespace twd
