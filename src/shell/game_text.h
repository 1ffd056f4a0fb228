#pragma once
#include <string>

#include "shell/game_text_list.h"

namespace twd {

class Node;

// The translated text of one scene node. It must not outlive its node; it leaves the table's
// list when destroyed.
class GameText {
public:
    // Font names the renderer resolves: our pixel font for Latin scripts, DotGothic16 for Japanese.
    static constexpr const char* kFontPixel = "pixel";
    static constexpr const char* kFontJapanese = "dotgothic16";
    static constexpr const char* kJapanese = "Japanese";

    GameText(Node* _textmesh, GameTextList* _list);
    GameText(const GameText&) = delete;
    GameText& operator=(const GameText&) = delete;
    ~GameText();

    Node* textmesh;
    GameTextList* list;
    std::string text_code;
    std::string text_suffix;
    std::string text;
    int line_length = 0;
    float line_spacing_default = 0.0f;
    float position_silkscreen_y = 0.0f;
    float size_default = 1.0f;
    bool setup = false;

    void Setup();
    // "code" or "code:suffix"; parts after a second ":" are dropped.
    void ReadCode(const std::string& _code);
    // Re-fonts the node for the language and shows the translation of the code (a new one
    // when `_new_code` is not empty) followed by the suffix.
    void Get(const std::string& _new_code = "");
    // Greedy wrap at `line_length` characters: by word, or by character in Japanese.
    std::string LineWrap(const std::string& _input) const;
    static std::string LineWrap(const std::string& _input, int _line_length, bool _by_character);

private:
    std::string Language() const;
};

}  // namespace twd
