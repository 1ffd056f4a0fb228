#include "shell/ui_quests.h"

#include <algorithm>

#include "platform/platform.h"
#include "shell/app.h"
#include "shell/ui.h"

namespace twd {

namespace {

constexpr const char* kTabs[] = {"Tab quests", "Tab raids", "Tab sieges"};
constexpr const char* kLooks[] = {"mission-quest", "mission-raid", "mission-siege"};
// From this button (0-based) on, a series shows its second look.
constexpr int kSecondLook[] = {16, 4, 4};
constexpr int kColumns = 6;
constexpr float kSpacing = 2.6f, kTop = 1.3f;

}  // namespace

CampaignProgress UIQuests::Progress() const {
    return CampaignProgress(app.platform.prefs());
}

void UIQuests::Build(Node* _page) {
    if (page_ || !_page) return;
    page_ = _page;
    Scene& scene = app.platform.scene();
    const Prefab* button = scene.GetPrefab("mission-button");
    for (int s = 0; s < 3; ++s) {
        Node* tab = _page->FindDeep(kTabs[s]);
        if (!tab || !button) continue;
        const int count = CampaignProgress::Buttons(static_cast<Series>(s));
        for (int i = 0; i < count; ++i) {
            const int row = i / kColumns, col = i % kColumns;
            const int in_row = std::min(kColumns, count - row * kColumns);
            Vec3 at{(col - (in_row - 1) * 0.5f) * kSpacing, kTop - row * kSpacing, -0.01f};
            Node* b = scene.Instantiate(*button, tab, at);
            b->name = CampaignProgress::ButtonName({static_cast<Series>(s), i + 1});
            icons[s].push_back(b);
        }
    }
    // The main menu's hint beside the campaign entry, for players who have not begun.
    if (Node* main = ui.Page("main"))
        if (Node* entry = main->FindDeep("Button Quests"); entry && !entry->Find("Quest Indicator")) {
            Node* hint = entry->AddChild("Quest Indicator");
            hint->sprite.name = "mission-focus";
            hint->position = {4.05f, 0, -0.05f};
            hint->rotation = -90;
            hint->scale = {1.0f, 1.0f};
        }
    focus = _page->Find("Quest Focus");
    error_line = _page->Find("Mission Error");
    Display();
}

void UIQuests::Display() {
    const CampaignProgress progress = Progress();
    // The main menu's campaign hint is for players who have not begun.
    if (Node* main = ui.Page("main"))
        if (Node* hint = main->FindDeep("Quest Indicator"))
            hint->active = progress.Completed(Series::kQuest) <= 2;
    // Back on the page with the menu's map while a tapped mission never ran: it failed.
    if (app.match.menu_map()) ShowPending();
    Indicator();
    for (int s = 0; s < 3; ++s) {
        const Series series = static_cast<Series>(s);
        const int counter = progress.Completed(series);
        for (int i = 0; i < static_cast<int>(icons[s].size()); ++i) {
            Node* b = icons[s][i];
            const bool open = i <= counter;
            std::string look = std::string(kLooks[s]) + (i >= kSecondLook[s] ? "-b" : "");
            b->sprite.name = open ? look : look + "-locked";
            if (Node* no = b->Find("no")) no->text.value = open ? std::to_string(i + 1) : "";
            if (Node* lock = b->Find("lock")) lock->active = !open;
            if (Node* tick = b->Find("complete")) tick->active = progress.Won({series, i + 1});
        }
    }
}

void UIQuests::Began() {
    pending_.clear();
}

void UIQuests::ShowPending() {
    if (pending_.empty() || !error_line) return;
    // The overlay has said it; the page keeps a line about it until the next tap.
    error_line->text.value = app.texts.Translation(TextCode("error_map_load")) + " (" + pending_ + ")";
    error_line->active = true;
    pending_.clear();
}

void UIQuests::Indicator() {
    if (!focus) return;
    const std::string tab = ui.TabCurrent("quests");
    const int s = tab == "raids" ? 1 : tab == "sieges" ? 2 : 0;
    focus->active = false;
    if (icons[s].empty()) return;
    const int counter = Progress().Completed(static_cast<Series>(s));
    const int index = std::min(counter, static_cast<int>(icons[s].size()) - 1);
    Node* b = icons[s][index];
    // The page itself may still be on its way in: the button's own tab decides.
    if (!b->active || !b->parent() || !b->parent()->active) return;
    focus->position.x = b->position.x;
    focus->position.y = b->position.y + 1.35f;
    focus->active = true;
}

bool UIQuests::OnTap(Node* _hit) {
    if (_hit->tag != "btn-quest") return false;
    ui.Click();
    auto mission = CampaignProgress::FromButtonName(_hit->name);
    if (!mission || !Progress().Playable(*mission)) {
        _hit->animator.SetTrigger("locked");
        return true;
    }
    if (error_line) error_line->active = false;
    // After the mission (won, lost, left, or refused) the page comes back on this tab.
    ui.submenu.clear();
    ui.return_menu = "quests";
    const std::string file = CampaignProgress::FileName(*mission);
    ui.return_quest_tab = CampaignProgress::TabOf(file);
    // Until the mission runs, a page that comes back says why it did not: the file may be
    // refused at once or only later, while the match is built from it.
    pending_ = file;
    if (!app.MatchLoadFile(file, false, false, false)) ShowPending();
    return true;
}

}  // namespace twd
