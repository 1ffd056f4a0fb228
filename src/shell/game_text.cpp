/*
 * Shows the translation of a text code on a scene node and restyles that node for the current
 * language. Setup records the designed height, line spacing and size once, registers with the list
 * and draws the text if there is a code. Each later Get, including those made by the list's
 * Refresh, starts from the recorded values, so switching languages back and forth adds no drift.
 * Wrapping happens before the suffix is added, so the suffix does not count towards the line
 * length.
 */
#include "shell/game_text.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/scene.h"

namespace twd {

namespace {

constexpr float kJapaneseDrop = 0.04f;
constexpr float kDesignedSpacing = 0.7f;
constexpr float kJapaneseSpacing = 0.85f;
// Japanese glyphs fill their whole 16-pixel cell where the pixel font's capitals stand 7
// of 12 rows: drawn a quarter smaller, a Japanese line keeps the height of a Latin one.
constexpr float kJapaneseScale = 0.75f;

// Code points of a UTF-8 text, each as its own bytes. A stray byte counts as one character.
std::vector<std::string> Characters(const std::string& _text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < _text.size();) {
        unsigned char c = static_cast<unsigned char>(_text[i]);
        // The lead byte's high bits give the length: 0xE3 >> 4 is 0xE, so three bytes. The loop
        // below stops at the first byte that is not a continuation, so a cut-off sequence does not
        // swallow the character after it.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        size_t k = 1;
        while (k < n && i + k < _text.size() && (static_cast<unsigned char>(_text[i + k]) & 0xC0) == 0x80)
            ++k;
        out.push_back(_text.substr(i, k));
        i += k;
    }
    return out;
}

size_t Length(const std::string& _text) {
    size_t n = 0;
    for (unsigned char c : _text) n += (c & 0xC0) != 0x80;
    return n;
}

std::vector<std::string> Words(const std::string& _text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        // Two spaces in a row yield an empty word, which lets LineWrap put both spaces back in the
        // middle of a line.
        size_t space = _text.find(' ', start);
        out.push_back(_text.substr(start, space == std::string::npos ? std::string::npos : space - start));
        if (space == std::string::npos) return out;
        start = space + 1;
    }
}

}  // namespace

GameText::GameText(Node* _textmesh, GameTextList* _list) : textmesh(_textmesh), list(_list) {}

GameText::~GameText() {
    if (list) list->Unregister(this);
}

std::string GameText::Language() const {
    return list ? list->CurrentLanguage() : GameTextList::kEnglish;
}

void GameText::Setup() {
    if (setup) return;
    // Set before Get is called, because Get calls Setup for as long as this is false.
    setup = true;
    position_silkscreen_y = textmesh->position.y;
    line_spacing_default = textmesh->text.line_spacing;
    size_default = textmesh->text.size;
    if (!textmesh->text.code.empty()) ReadCode(textmesh->text.code);
    if (list) list->Register(this);
    if (!text_code.empty()) Get("");
}

void GameText::ReadCode(const std::string& _code) {
    size_t colon = _code.find(':');
    text_code = _code.substr(0, colon);
    text_suffix.clear();
    if (colon == std::string::npos) return;
    size_t second = _code.find(':', colon + 1);
    text_suffix =
        _code.substr(colon + 1, second == std::string::npos ? std::string::npos : second - colon - 1);
}

void GameText::Get(const std::string& _new_code) {
    if (!setup) Setup();
    const bool japanese = Language() == kJapanese;
    textmesh->text.font = japanese ? kFontJapanese : kFontPixel;
    textmesh->values["font_style"] = japanese ? "bold" : "normal";
    textmesh->position.y = position_silkscreen_y - (japanese ? kJapaneseDrop : 0.0f);
    // Only nodes designed with a spacing of 0.7 switch between the two spacings; others keep their
    // own.
    if (std::fabs(line_spacing_default - kDesignedSpacing) < 1e-4f)
        textmesh->text.line_spacing = japanese ? kJapaneseSpacing : kDesignedSpacing;

    // The styling above is applied even when there turns out to be no code to translate.
    if (!_new_code.empty()) ReadCode(_new_code);
    if (text_code.empty()) return;
    std::string t = list ? list->Translation(text_code, textmesh, "") : GameTextList::kMissing;
    if (line_length > 0) t = LineWrap(t);
    text = t + text_suffix;
    textmesh->has_text = true;
    textmesh->text.code = text_suffix.empty() ? text_code : text_code + ":" + text_suffix;
    textmesh->text.value = text;
    // The designed size: a label fitted to its button shrinks from it again, not from the last fit.
    textmesh->text.size = japanese ? size_default * kJapaneseScale : size_default;
}

std::string GameText::LineWrap(const std::string& _input) const {
    return LineWrap(_input, line_length, Language() == kJapanese);
}

std::string GameText::LineWrap(const std::string& _input, int _line_length, bool _by_character) {
    const std::vector<std::string> pieces = _by_character ? Characters(_input) : Words(_input);
    const char* separator = _by_character ? "" : " ";
    std::string finished;
    std::string line;
    for (const std::string& piece : pieces) {
        std::string candidate = line.empty() ? piece : line + separator + piece;
        // With a limit of 7, "one two six" keeps "one two" (7 characters) and breaks before "six",
        // since 11 is too long. A negative limit is raised to 0 first, as the cast would turn it
        // into a huge number.
        if (Length(candidate) > static_cast<size_t>(std::max(_line_length, 0))) {
            finished += line + "\n";
            line = piece;
        } else {
            line = std::move(candidate);
        }
    }
    return finished + line;
}

}  // namespace twd
