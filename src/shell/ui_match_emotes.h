#pragma once
#include <array>
#include <map>
#include <string>
#include <vector>

#include "shell/emote.h"
#include "world/emotes.h"

namespace twd {

class App;
class Node;
class UI;

// The match screen's emote menu: the "Emote" button opens it; its pages of icons hold the
// player's emotes (owned packs, the two free packs and the twelve defaults), the recently
// sent ones first. Sending shows the emote (offline) or gives it to the room (online).
// It also owns the emotes on screen (`emotes`), the room's and the store's too.
class UIMatch {
public:
    static constexpr const auto& emotes_default = EmoteCatalogue::kDefault;
    static constexpr const auto& packs_free = EmoteCatalogue::kFreePacks;
    static const std::map<std::string, std::array<const char*, 4>>& emote_data() {
        return EmoteCatalogue::Packs();
    }
    // The history keeps this many names at most.
    static constexpr int kHistoryMax = 39;

    UIMatch(App& _app, UI& _ui);
    App& app;
    UI& ui;
    Emotes emotes;

    // Finds the menu in the HUD ("HUD/Match/Emote Menu") and the stack's holder.
    void Build(Node* _hud);
    // A tap on the button or the menu; true when it was one of them.
    bool OnPrimary(Node* _hit);
    void EmoteMenu(bool _show);
    bool menu_open() const;
    void EmotePage(int _page);
    // The pictures the pages show, in order (names without a picture are left out and logged).
    std::vector<std::string> EmoteList() const;
    // Sends the emote and remembers it.
    void EmoteSend(const std::string& _name);
    // The room's emotes and connection notices, and the offline ones: shown in the stack.
    void EmoteShow(const std::string& _username, const std::string& _emote_name, double _timestamp);
    void Update();

    // The history after sending `_name`: it first, then the earlier names without it,
    // each followed by ",", at most kHistoryMax names.
    static std::string HistoryAdd(const std::string& _history, const std::string& _name);

    int emotes_page = 0;
    std::vector<Node*> emote_icons;

private:
    Node* menu_ = nullptr;
    Node* left_ = nullptr;
    Node* right_ = nullptr;
};

}  // namespace twd
