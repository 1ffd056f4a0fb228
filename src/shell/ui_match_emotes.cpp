/*
 * Runs the match's emote menu and remembers what the player sends. Build finds the nodes first;
 * without a menu node the open, close and tap paths have nothing to act on. Opening the menu lays
 * out page 0 from EmoteList, which joins owned packs, free packs and defaults and moves names from
 * the saved history to the front. A tapped icon sends the name held in its sprite, so the sprite
 * is both picture and data. Sending rewrites the history and closes the menu, and the new order
 * appears at the next opening.
 */
#include "shell/ui_match_emotes.h"

#include <algorithm>

#include "platform/platform.h"
#include "shell/app.h"
#include "shell/ui_armoury.h"
#include "simulation/match_online.h"

namespace twd {

namespace {

constexpr const char* kHistoryKey = "emote_history";

// Keeps empty parts: "a,b," gives "a", "b" and "", and an empty text gives one empty part. Both
// users of the history skip empty names for this reason.
std::vector<std::string> Split(const std::string& _text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t comma = _text.find(',', start);
        out.push_back(_text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

}  // namespace

UIMatch::UIMatch(App& _app, UI& _ui) : app(_app), ui(_ui), emotes(_app) {}

void UIMatch::Build(Node* _hud) {
    Node* match = _hud ? _hud->Find("Match") : nullptr;
    if (!match) return;
    emotes.StackSet(match->Find("Emote Stack"));
    menu_ = match->Find("Emote Menu");
    if (!menu_) return;
    left_ = menu_->FindDeep("emotes-left");
    right_ = menu_->FindDeep("emotes-right");
    emote_icons.clear();
    // Collected in the order emote0 to emote9, which is the order a page is filled in. An absent
    // icon is left out, and the page size shrinks with it.
    for (char c = '0'; c <= '9'; ++c)
        if (Node* icon = menu_->FindDeep(std::string("emote") + c)) emote_icons.push_back(icon);
    EmoteMenu(false);
}

bool UIMatch::menu_open() const {
    return menu_ && menu_->animator.GetBool("show");
}

// Needs a non-null node. An icon is recognised by "emote" plus one more character, six in all, so
// longer names such as "emote-close" do not pass as icons. A tap on an icon without a picture is
// used up but sends nothing.
bool UIMatch::OnPrimary(Node* _hit) {
    const std::string& n = _hit->name;
    const bool icon = n.size() == 6 && n.compare(0, 5, "emote") == 0;
    if (n != "Emote" && n != "emote-close" && n != "emotes-left" && n != "emotes-right" && !icon)
        return false;
    ui.Click();
    if (n == "Emote") {
        EmoteMenu(!menu_open());
    } else if (n == "emote-close") {
        EmoteMenu(false);
    } else if (n == "emotes-left") {
        EmotePage(emotes_page - 1);
    } else if (n == "emotes-right") {
        EmotePage(emotes_page + 1);
    } else if (!_hit->sprite.name.empty()) {
        EmoteSend(_hit->sprite.name);
    }
    return true;
}

void UIMatch::EmoteMenu(bool _show) {
    if (!menu_) return;
    menu_->animator.SetBool("show", _show);
    menu_->active = _show;
    if (_show) EmotePage(0);
}

std::vector<std::string> UIMatch::EmoteList() const {
    std::vector<std::string> names;
    std::vector<std::string> packs;
    // Adds a pack's names once, even when a pack is both owned and free; a key that the catalogue
    // lacks is passed over.
    auto pack_add = [&](const std::string& _key) {
        if (std::find(packs.begin(), packs.end(), _key) != packs.end()) return;
        auto it = emote_data().find(_key);
        if (it == emote_data().end()) return;
        packs.push_back(_key);
        for (const char* e : it->second) names.emplace_back(e);
    };
    for (const std::string& item : ui.armoury->items_player)
        if (item.compare(0, 6, "emote-") == 0) pack_add(item.substr(6));
    for (const char* key : packs_free) pack_add(key);
    for (const char* e : emotes_default)
        if (std::find(names.begin(), names.end(), e) == names.end()) names.emplace_back(e);
    // The history comes to the front, its newest name first: walk it from its oldest.
    std::vector<std::string> history = Split(app.platform.prefs().GetString(kHistoryKey));
    // Each known name is rotated to the front while the others keep their order. With names a, b,
    // c and the history "c,a," first a and then c is moved, giving c, a, b.
    for (auto it = history.rbegin(); it != history.rend(); ++it) {
        auto found = std::find(names.begin(), names.end(), *it);
        if (it->empty() || found == names.end()) continue;
        std::rotate(names.begin(), found, found + 1);
    }
    std::vector<std::string> pictures;
    for (const std::string& name : names) {
        if (app.ArtHas("emotes", name))
            pictures.push_back(name);
        else
            app.Log("Emote not found: " + name + " not found in app.assets_emote_name.");
    }
    return pictures;
}

// Only the lower end is clamped; at the upper end the right arrow goes away when no picture
// follows. With 10 icons and 23 pictures, page 2 starts at 20, shows three and hides the arrow.
void UIMatch::EmotePage(int _page) {
    emotes_page = std::max(0, _page);
    const std::vector<std::string> pictures = EmoteList();
    const size_t n = emote_icons.size();
    const size_t first = static_cast<size_t>(emotes_page) * n;
    for (size_t i = 0; i < n; ++i) {
        Node* icon = emote_icons[i];
        const bool has = first + i < pictures.size();
        icon->sprite.name = has ? pictures[first + i] : std::string();
        icon->active = has;
    }
    if (left_) left_->active = emotes_page > 0;
    if (right_) right_->active = first + n < pictures.size();
}

// Sending b with the history "a,b," gives "b,a,": the old entry is skipped, so a name appears
// once. When the limit is reached the oldest names drop off the end.
std::string UIMatch::HistoryAdd(const std::string& _history, const std::string& _name) {
    std::string out = _name + ",";
    int names = 1;
    for (const std::string& entry : Split(_history)) {
        if (entry.empty() || entry == _name) continue;
        if (names >= kHistoryMax) break;
        out += entry + ",";
        ++names;
    }
    return out;
}

void UIMatch::EmoteSend(const std::string& _name) {
    // Online the name goes only to the room; offline it is put on the stack directly under the
    // player's own label. Both ways continue to the history below.
    Match& m = app.match;
    if (m.online) {
        m.online->Emote(_name);
    } else {
        EmoteShow(app.texts.Translation("player_you"), _name, m.runtime);
    }
    Prefs& prefs = app.platform.prefs();
    prefs.SetString(kHistoryKey, HistoryAdd(prefs.GetString(kHistoryKey), _name));
    prefs.Save();
    EmoteMenu(false);
}

void UIMatch::EmoteShow(const std::string& _username, const std::string& _emote_name, double _timestamp) {
    emotes.Setup(_username, _emote_name, _timestamp);
}

void UIMatch::Update() {
    // The menu belongs to a running match.
    if (menu_open() && (app.match.menu_map() || !app.match.map)) EmoteMenu(false);
    emotes.Update(app.platform.clock().real_time);
}

}  // namespace twd
