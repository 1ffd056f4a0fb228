/*
 * Fills and refreshes the research panel from the match's research state. Build looks up the
 * nodes, TechFocus writes one entry's texts and button state, and Update repaints the icons and
 * calls TechFocus again once the corn or the bought state has moved on. Icon nodes carry a "tech-"
 * prefix while the research state uses bare names, so the five characters are cut off in between.
 * Nodes that were not found stay null and are skipped, so TechFocus still computes its fields
 * without a panel.
 */
#include "shell/ui_tech.h"

#include "platform/scene.h"
#include "shell/app.h"
#include "shell/ui_map.h"
#include "simulation/match.h"
#include "simulation/player.h"
#include "world/game_data.h"
#include "world/map.h"

namespace twd {

const std::vector<std::string>& UITech::Names() {
    // The order is shared: Build fills icons_ in it, Update pairs icons_[i] with entry i, and the
    // first entry is the default focus.
    static const std::vector<std::string> names{"tech-farming-1",    "tech-farming-2",  "tech-farming-3",
                                                "tech-building-1",   "tech-building-2", "tech-building-3",
                                                "tech-combat-1",     "tech-combat-2",   "tech-combat-3",
                                                "tech-efficiency-1", "tech-tactics-1",  "tech-spying-1"};
    return names;
}

// Takes the name with or without its prefix. A researched "tech-combat-2" becomes "combat-2",
// matches families[2] and gives 3; an unknown family gives 0, the same as not bought.
int UITech::BackgroundIndex(const std::string& _name, bool _researched) {
    if (!_researched) return 0;
    static const char* families[] = {"farming", "building", "combat", "efficiency", "tactics", "spying"};
    const std::string bare = _name.rfind("tech-", 0) == 0 ? _name.substr(5) : _name;
    for (int i = 0; i < 6; ++i)
        if (bare.rfind(std::string(families[i]) + "-", 0) == 0) return i + 1;
    return 0;
}

const TechData* UITech::TechGet(const std::string& _name) const {
    return app.gamedata.TechGet(_name);
}

void UITech::Build(Node* _hud) {
    if (!_hud) return;
    panel_ = _hud->FindPath("Tech Panel");
    tech_button_ = _hud->FindPath("Match/Tech");
    if (!panel_) return;
    panel_->active = false;
    focus_frame_ = panel_->FindPath("Focus");
    title_ = panel_->FindPath("Title");
    details_ = panel_->FindPath("Details");
    cost_ = panel_->FindPath("Cost");
    corn_ = panel_->FindPath("Corn");
    research_ = panel_->FindPath("Research");
    // A missing icon is stored as null so the indexes stay in step with Names(). Entries are
    // appended, so this has to run only once.
    for (const std::string& n : Names()) icons_.push_back(panel_->FindPath("Icons/" + n));
}

void UITech::Open() {
    open_ = true;
    if (panel_) {
        panel_->active = true;
        panel_->animator.SetBool("Active", true);
    }
}

// The focused entry is kept, so a later TechFocus("") returns to it.
void UITech::Close() {
    open_ = false;
    if (panel_) {
        panel_->active = false;
        panel_->animator.SetBool("Active", false);
    }
}

// A name passed in needs at least five characters, since substr(5) throws on a shorter one.
void UITech::TechFocus(const std::string& _icon) {
    Match& m = app.match;
    std::string icon = _icon;
    if (icon.empty()) icon = focused.empty() ? Names().front() : focused;
    focused = icon;
    const std::string name = icon.substr(5);
    m.research.selected = name;
    title_code = icon.substr(5) + "-title";
    details_code = icon.substr(5) + "-details";
    const bool researched = m.research.Researched(name);
    const bool locked = !m.research.Available(name);
    const Player* cl = m.local_player;
    const TechData* t = TechGet(name);
    research_shown = false;
    corn_icon_shown = false;
    // Tested ahead of locked, so a bought entry reads as researched whatever Available says.
    if (researched) {
        cost_text = app.texts.Translation("tech_researched");
    } else if (locked) {
        cost_text = app.texts.Translation("tech_locked");
    } else {
        const int corn = cl ? cl->resources.corn : 0;
        const int cost = t ? t->cost_corn : 0;
        cost_text = std::to_string(corn) + "/" + std::to_string(cost);
        // With 120 corn and a cost of 100 the text is "120/100" and the button shows; with 80 it
        // stays hidden. The pointer tests keep "0/0" from offering a purchase.
        research_shown = cl && t && corn >= cost;
        corn_icon_shown = true;
    }
    corn_drawn_ = cl ? cl->resources.corn : -1;
    if (title_) map.ui.TextSet(title_, title_code);
    if (details_) map.ui.TextSet(details_, details_code);
    if (cost_) {
        cost_->has_text = true;
        // The cost is finished text, not a text code, so the code is emptied and the value written
        // directly.
        cost_->text.code.clear();
        cost_->text.value = cost_text;
    }
    if (corn_) corn_->active = corn_icon_shown;
    if (research_) research_->active = research_shown;
    for (Node* n : icons_)
        if (n && n->name == icon && focus_frame_) {
            // The icon's position is relative to its parent, so the parent's position is added to
            // reach the panel's units.
            focus_frame_->position = {n->position.x + n->parent()->position.x,
                                      n->position.y + n->parent()->position.y, focus_frame_->position.z};
        }
}

void UITech::Update() {
    Match& m = app.match;
    const bool in_match = m.begun && !m.menu_map() && !m.editor && m.map && !(m.map->tech_disabled);
    if (tech_button_) tech_button_->active = in_match && m.local_player;
    if (!open_ || !panel_) return;
    // The research panel closes with the match.
    if (!in_match) {
        Close();
        return;
    }
    for (size_t i = 0; i < icons_.size(); ++i) {
        Node* n = icons_[i];
        if (!n) continue;
        const std::string name = Names()[i].substr(5);
        if (Node* bg = n->Find("background"))
            bg->sprite.name = "tech-bg-" + std::to_string(BackgroundIndex(name, m.research.Researched(name)));
        if (Node* lock = n->Find("padlock")) lock->active = !m.research.Available(name);
    }
    const Player* cl = m.local_player;
    // The cost says how much corn there is; it follows the stock.
    if (cl && cl->resources.corn != corn_drawn_) TechFocus("");
    if (!focused.empty()) {
        const std::string name = focused.substr(5);
        const bool researched = m.research.Researched(name);
        // Catches a purchase that left the corn count unchanged. TechFocus clears research_shown,
        // so this runs once.
        if (researched && research_shown) TechFocus("");
    }
}

}  // namespace twd
