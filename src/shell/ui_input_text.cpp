/*
 * Holds the text of a one-line field and works out what it shows. Type passes the joined text
 * through Filter, which applies the rules for type and maxlength, and Update copies the result of
 * Shown to the "Text" child. Lengths and deletions go by UTF-8 character, not by byte, and the
 * caller supplies the clock.
 */
#include "shell/ui_input_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/scene.h"

namespace twd {

namespace {

// Splits UTF-8 into characters (a malformed byte counts as one character).
std::vector<std::string> Characters(const std::string& _text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < _text.size();) {
        unsigned char c = static_cast<unsigned char>(_text[i]);
        // The lead byte's top bits give the length: 0xE2 shifted right by 4 is 14, so three bytes
        // are taken.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        // A sequence cut off by the end of the text is taken byte by byte.
        if (i + n > _text.size()) n = 1;
        out.push_back(_text.substr(i, n));
        i += n;
    }
    return out;
}

bool UserNameCharacter(const std::string& _c) {
    if (_c.size() != 1) return false;
    char c = _c[0];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

UIInputText::UIInputText(Node* _node) : node(_node) {
    if (auto it = node->values.find("type"); it != node->values.end()) type = it->second;
    if (auto it = node->values.find("maxlength"); it != node->values.end())
        maxlength = std::max(0, std::atoi(it->second.c_str()));
}

std::string UIInputText::Filter(const std::string& _text, const std::string& _type, int _maxlength) {
    std::string out;
    int count = 0;
    for (const std::string& c : Characters(_text)) {
        // Line breaks and other control characters never belong in a one-line field.
        if (c.size() == 1 && static_cast<unsigned char>(c[0]) < 0x20) continue;
        if (_type == "username" && !UserNameCharacter(c)) continue;
        if (_type == "number" && !(c.size() == 1 && c[0] >= '0' && c[0] <= '9')) continue;
        if (_maxlength > 0 && count >= _maxlength) break;
        out += c;
        ++count;
    }
    return out;
}

void UIInputText::Focus(double _now) {
    focused = true;
    focus_time_ = _now;
}

void UIInputText::Unfocus() {
    focused = false;
}

void UIInputText::Type(const std::string& _text) {
    // The old value is filtered again with the addition, so maxlength counts both: with a limit of
    // 5, "abc" plus "def" gives "abcde".
    value = Filter(value + _text, type, maxlength);
}

void UIInputText::Backspace() {
    auto chars = Characters(value);
    if (chars.empty()) return;
    value.resize(value.size() - chars.back().size());
}

void UIInputText::Clear() {
    value.clear();
}

std::string UIInputText::Shown(double _now) const {
    std::string shown;
    if (type == "password") {
        for (size_t i = 0; i < Characters(value).size(); ++i) shown += "\u25CF";
    } else {
        shown = value;
    }
    // Even periods since the focus show the cursor: 0.4 s gives floor(1.14) = 1, hidden; 0.8 s
    // gives 2, shown.
    if (focused && static_cast<long>(std::floor((_now - focus_time_) / kBlinkSeconds)) % 2 == 0) shown += "|";
    return shown;
}

void UIInputText::Update(double _now) {
    if (Node* t = node->Find("Text")) {
        t->has_text = true;
        t->text.value = Shown(_now);
    }
}

}  // namespace twd
