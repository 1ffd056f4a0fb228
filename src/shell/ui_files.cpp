#include "shell/ui_files.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "persistence/app_save.h"
#include "persistence/map_preview.h"
#include "persistence/match_load.h"
#include "persistence/save_files.h"
#include "platform/platform.h"
#include "shell/app.h"
#include "shell/text_fit.h"
#include "shell/ui_online.h"
#include "world/map.h"

namespace twd {

namespace {

constexpr Colour kWhite{255, 255, 255, 255};
// The automatic slot on the save page: it can be looked at but not written.
constexpr Colour kAutoWhileSaving{145, 122, 161, 255};
constexpr float kPreviewSide = 5.0f;

std::string SaveButtonName(int _slot) {
    if (_slot == 0) return "Load-Auto";
    char buf[16];
    std::snprintf(buf, sizeof buf, "Load-%02d", _slot);
    return buf;
}

std::string MapButtonName(int _number) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "Map-%02d", _number);
    return buf;
}

void LabelSet(Node* _slot, const std::string& _text) {
    if (Node* no = _slot->Find("no")) {
        no->active = true;
        no->has_text = true;
        no->text.value = _text;
    }
}

std::string LabelOf(const Node* _slot) {
    const Node* no = _slot->Find("no");
    return no ? no->text.value : std::string();
}

void Tint(Node* _slot, Colour _c) {
    if (Node* back = _slot->Find("Back")) back->colour = _c;
}

}  // namespace

void UIFiles::Pack(Node* _slots) {
    if (!_slots) return;
    // The shown slots take the grid's places in order, so hidden ones leave no holes. The
    // places are the buttons' own positions in the page's layout, remembered on first use.
    std::vector<Vec3> places;
    for (auto& c : _slots->children())
        places.push_back(places_.try_emplace(c.get(), c->position).first->second);
    size_t next = 0;
    for (auto& c : _slots->children())
        if (c->active) c->position = places[next++];
}

std::string UIFiles::FileOf(const std::string& _button_name) {
    std::string s = _button_name;
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::pair<std::string, std::string> UIFiles::DateLines(const std::string& _date,
                                                       const std::string& _unknown) {
    if (_date.empty()) return {_unknown, ""};
    const size_t blank = _date.find(' ');
    if (blank == std::string::npos) return {_date, ""};
    // The rest keeps the clock's AM or PM: a twelve-hour time means nothing without it.
    return {_date.substr(0, blank), _date.substr(blank + 1)};
}

std::string UIFiles::RunTimeText(float _runtime) {
    // A document may carry any number: nothing below zero, nothing past a long lifetime.
    double t = std::isfinite(_runtime) ? std::clamp(static_cast<double>(_runtime), 0.0, 1.0e9) : 0.0;
    const long long total = static_cast<long long>(std::floor(t));
    const long long minutes = total / 60, seconds = total % 60;
    std::string out;
    if (minutes > 0) out = std::to_string(minutes) + " mins ";
    return out + std::to_string(seconds) + " sec";
}

void UIFiles::TextOn(App& _app, UI& _ui, Node* _node, const std::string& _code) {
    if (!_node) return;
    // A node may already show a text the application registered; that one changes its code.
    for (GameText* t : _app.texts.items) {
        if (t->textmesh == _node) {
            t->Get(_code);
            // A new text fits its box as a label does.
            float w = 0, h = 0;
            if (TextFitBox(*_node, &w, &h)) TextFit(*_node, w, h);
            return;
        }
    }
    _ui.TextSet(_node, _code);
}

void UIFiles::LoadingTitle(App& _app, const std::string& _code) {
    if (Node* title = _app.platform.scene().root().FindPath("HUD/Loading/Title"))
        TextOn(_app, _app.ui, title, _code);
}

Node* UIFiles::SlotPage() const {
    return ui.Page(saving ? "save" : "load");
}

void UIFiles::FocusPark(Node* _page) {
    focus.clear();
    if (!_page) return;
    if (Node* f = _page->FindDeep("Focus")) f->active = false;
}

void UIFiles::SaveDisplay(bool _saving) {
    saving = _saving;
    Node* page = SlotPage();
    FocusPark(page);
    if (!page) return;
    if (Node* play = page->FindDeep("PreviewPlay"))
        if (Node* label = play->Find("Label"))
            TextOn(app, ui, label, _saving ? TextCode("button_save") : TextCode("button_play"));
    bool any = false, new_shown = false;
    Node* first = nullptr;
    for (int i = 0; i < kSaveSlots; ++i) {
        Node* slot = page->FindDeep(SaveButtonName(i));
        if (!slot) continue;
        if (Node* lock = slot->Find("padlock")) lock->active = false;
        if (SaveFiles::MapExists(SaveFiles::SlotName(i))) {
            any = true;
            slot->active = true;
            Tint(slot, _saving && i == 0 ? kAutoWhileSaving : kWhite);
            LabelSet(slot, i == 0 ? "Auto" : std::to_string(i));
            if (!first) first = slot;
        } else if (_saving && i > 0 && !new_shown) {
            // The first free numbered slot takes a new save.
            new_shown = true;
            slot->active = true;
            Tint(slot, kWhite);
            LabelSet(slot, kNew);
            if (!first) first = slot;
        } else {
            slot->active = false;
        }
    }
    Pack(page->Find("Slots"));
    if (Node* none = page->FindDeep("No Files")) none->active = !any && !_saving;
    if (Node* panel = page->FindDeep("Preview Panel")) panel->active = any || _saving;
    if (first) LoadFocus(first);
}

void UIFiles::MapDisplay(bool _hide_new) {
    Node* page = ui.Page("maps");
    if (!page) return;
    bool new_shown = false;
    for (int i = 0; i < kMapSlots; ++i) {
        Node* slot = page->FindDeep(MapButtonName(i + 1));
        if (!slot) continue;
        if (SaveFiles::MapExists(SaveFiles::EditorMapName(i + 1))) {
            slot->active = true;
            Tint(slot, kWhite);
            LabelSet(slot, std::to_string(i + 1));
        } else if (!_hide_new && !new_shown) {
            new_shown = true;
            slot->active = true;
            Tint(slot, kWhite);
            LabelSet(slot, kNew);
        } else {
            slot->active = false;
        }
    }
    Pack(page->Find("Slots"));
    if (Node* d = page->FindDeep("Damaged")) d->active = false;
}

void UIFiles::LoadFocus(Node* _slot) {
    if (!_slot) return;
    Node* page = SlotPage();
    if (!page) return;
    focus = _slot->name;
    if (Node* f = page->FindDeep("Focus")) {
        f->active = true;
        f->position = _slot->position;
        f->position.z = _slot->position.z - 0.05f;
    }
    if (LabelOf(_slot) == kNew) {
        // A new slot has nothing to show yet.
        preview_damaged = false;
        PreviewTexts(page, nullptr);
        if (Node* pic = page->FindDeep("Preview")) pic->ClearChildren();
        if (Node* d = page->FindDeep("Damaged")) d->active = false;
        if (Node* play = page->FindDeep("PreviewPlay")) play->active = true;
        return;
    }
    app.MatchLoadFile(FileOf(_slot->name), true, false, true);
}

void UIFiles::PreviewTexts(Node* _page, const MapExport* _map) {
    auto [d1, d2] = _map ? DateLines(_map->date, app.texts.Translation(TextCode("unknown")))
                         : std::pair<std::string, std::string>{};
    date_1 = d1;
    date_2 = d2;
    run_time = _map ? RunTimeText(_map->runtime) : std::string();
    if (!_page) return;
    auto set = [&](const char* _name, const std::string& _text) {
        if (Node* n = _page->FindDeep(_name)) {
            n->has_text = true;
            n->text.value = _text;
        }
    };
    set("Preview Date 1", date_1);
    set("Preview Date 2", date_2);
    set("Preview Time", run_time);
    if (Node* marker = _page->FindDeep("Campaign")) {
        marker->active = _map && _map->tutorial_no > 0;
        if (Node* no = marker->Find("no")) {
            no->has_text = true;
            no->text.value = marker->active ? std::to_string(_map->tutorial_no) : std::string();
        }
    }
}

bool UIFiles::CheckFile(const std::string& _load_name, bool _user_data) {
    // The picker the read was started from, as the page stands now.
    const std::string from = ui.submenu;
    Match& m = app.match;
    m.loading = true;
    auto map = std::make_unique<Map>();
    std::string why;
    const SaveFiles::ReadResult r = SaveFiles::ReadMapFile(_load_name, _user_data, *map, &why);
    switch (r) {
        case SaveFiles::ReadResult::ok:
            break;
        case SaveFiles::ReadResult::missing: {
            auto path = _user_data ? SaveFiles::UserPath(_load_name) : SaveFiles::PackagePath(_load_name);
            app.Log("Match.LoadMapFile: Error loading file... (" + path.value_or(_load_name) +
                    ") userdata: " + (_user_data ? "True" : "False"));
            break;
        }
        case SaveFiles::ReadResult::bad_name:
            app.Log("Match.LoadMapFile: " + why);
            break;
        default:
            app.Log("Match.LoadMapFile: Error loading map, JSON error maybe?");
            break;
    }
    // A document that reads but holds no map of a size the loader takes is shown as damaged too.
    bool ok = r == SaveFiles::ReadResult::ok && map->width > 0 && map->height > 0 &&
              map->width <= MatchLoader::kMaxSide && map->height <= MatchLoader::kMaxSide;
    m.loading = false;
    if (!ok) {
        app.Log(from == "save" ? "Match.LoadMapFile: Load map is null and saving.. could be new save file.. "
                                 "prevent trying to load in first place?"
                               : "Match.LoadMapFile: Load map is null.");
        // Looking at a broken file must not cost the player the page or the menu map: it
        // shows as damaged, and the file stays as it is.
        preview_damaged = true;
        Node* page = from == "skirmish-map" ? ui.Page("maps") : SlotPage();
        if (page) {
            if (Node* d = page->FindDeep("Damaged")) d->active = true;
            if (from != "skirmish-map") {
                PreviewTexts(page, nullptr);
                date_1 = app.texts.Translation(TextCode("unknown"));
                if (Node* n = page->FindDeep("Preview Date 1")) n->text.value = date_1;
                if (Node* pic = page->FindDeep("Preview")) pic->ClearChildren();
                // A damaged slot can still be written over; it cannot be played.
                if (Node* play = page->FindDeep("PreviewPlay")) play->active = saving;
            }
        }
        return false;
    }
    preview_damaged = false;
    if (from == "skirmish-map") {
        // The picker hands the map to the skirmish page, named without its "map-".
        const std::string name = _load_name.size() > 4 ? _load_name.substr(4) : std::string();
        ui.MenuSet("skirmish");
        ui.TitleSet(TextCode("menu_skirmish"));
        ui.skirmish.MapSet(name, std::move(map));
        return true;
    }
    if (from == "custom-map") {
        // The picker hands the map to the lobby, which sends it to the room.
        ui.online_menu->CustomMapChosen(_load_name, std::move(map));
        return true;
    }
    Node* page = SlotPage();
    if (!page) return true;
    if (Node* d = page->FindDeep("Damaged")) d->active = false;
    if (Node* play = page->FindDeep("PreviewPlay")) play->active = true;
    PreviewTexts(page, map.get());
    if (Node* pic = page->FindDeep("Preview")) MapPreview::Draw(MapPreview::Of(*map), *pic, kPreviewSide);
    return true;
}

void UIFiles::PreviewPlay() {
    Node* page = SlotPage();
    Node* slot = page && !focus.empty() ? page->FindDeep(focus) : nullptr;
    if (!slot) return;
    const std::string file = FileOf(focus);
    if (!saving) {
        if (preview_damaged) {
            app.sound.SoundPlay("error");
            return;
        }
        ui.MenuTrigger("loading");
        app.MatchLoadFile(file, true, false, false);
        return;
    }
    // The automatic slot is written by the game only; a menu map is never saved.
    if (file == SaveFiles::kAutoSave || !app.match.map || app.match.menu_map()) {
        app.sound.SoundPlay("error");
        if (Node* play = page->FindDeep("PreviewPlay")) play->animator.SetTrigger("play");
        return;
    }
    // Written at once, or the overwrite question is on screen now (ConfirmShow).
    app.Save(file, true, false);
}

void UIFiles::SaveConfirmed() {
    ConfirmHide();
    const std::string name = save_file_name_;
    if (name.empty() || !app.Save(name, false, false)) return;
    ++app.match.autosave_count;  // the saved mark plays
    PausePage();
}

void UIFiles::ConfirmShow(const std::string& _tag, const std::string& _code, const std::string& _confirm,
                          const std::string& _cancel) {
    ui.OverlayConfirm(_tag, _code, _confirm, _cancel);
}

void UIFiles::ConfirmHide() {
    if (ui.overlay_active() && ui.overlay_tag == kSaveOverwriteTag) ui.OverlayConfirmHide();
}

void UIFiles::PausePage() {
    // Leaving the save page goes back to the pause menu.
    if (ui.submenu == "save") ui.MenuSet("main");
}

bool UIFiles::OnTap(Node* _hit) {
    if (!_hit) return false;
    if (_hit->tag == kSlotTag) {
        ui.Click();
        LoadFocus(_hit);
        return true;
    }
    if (_hit->tag == kMapTag) {
        ui.Click();
        if (ui.submenu == "skirmish-map" || ui.submenu == "custom-map") {
            if (LabelOf(_hit) != kNew) app.MatchLoadFile(FileOf(_hit->name), true, false, true);
        }
        return true;
    }
    if (_hit->name == "PreviewPlay") {
        ui.Click();
        PreviewPlay();
        return true;
    }
    // The overwrite question, when the overlay itself leaves its answer to us.
    if (_hit->parent() && _hit->parent()->tag == kSaveOverwriteTag && ui.overlay_tag == kSaveOverwriteTag) {
        ui.Click();
        ui.OverlayConfirmHide();
        if (_hit->name == "Confirm") SaveConfirmed();
        return true;
    }
    return false;
}

}  // namespace twd
