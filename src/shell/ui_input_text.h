#pragma once
#include <string>

namespace twd {

class Node;

// A text field (tag "input-text"). The node's values give its "type" ("username",
// "password", "email", "number" or "text") and "maxlength" (0: no limit); its child "Text"
// shows what was typed, password fields as dots, with a blinking cursor while focused.
class UIInputText {
public:
    explicit UIInputText(Node* _node);

    Node* node;
    std::string type = "text";
    int maxlength = 0;
    // What the field holds (not what it shows).
    std::string value;
    bool focused = false;

    // Focused at real time `_now`: the cursor shows at once.
    void Focus(double _now);
    void Unfocus();
    // Appends typed or pasted text, keeping the field's rules.
    void Type(const std::string& _text);
    void Backspace();
    void Clear();
    // What the field shows at real time `_now` (the cursor blinks every 0.35 s).
    std::string Shown(double _now) const;
    // Shows the value on the "Text" child.
    void Update(double _now);

    // Keeps the rules of a field of `_type` with `_maxlength` (0: none) on a UTF-8 text.
    static std::string Filter(const std::string& _text, const std::string& _type, int _maxlength);

    static constexpr double kBlinkSeconds = 0.35;

private:
    double focus_time_ = 0;
};

}  // namespace twd
