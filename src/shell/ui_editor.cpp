/*
 * Draws and drives the map editor's controls: the tool slots with their fold-out groups, the pause
 * button, the size dialog, and the steps that load, save or delete the edited map. Build makes the
 * nodes once the interface has a root; Update then decides every frame what shows, from the
 * submenu, the match and a few flags. OnTap routes a tapped node by its tag, while ToolAct and
 * ObjectTap pass the active tool to EditorTools. The active tool is known by its node's name,
 * "tool-" plus a code, so renaming a button changes what it does.
 */
#include "shell/ui_editor.h"

#include <algorithm>
#include <memory>

#include "editor/editor_tools.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "shell/app.h"
#include "shell/game_text_list.h"
#include "shell/ui.h"
#include "simulation/match.h"
#include "world/map.h"
#include "world/palette.h"

namespace twd {

namespace {

// The toolbar in interface units: slots side by side at the bottom, groups open upwards.
constexpr float kPitch = 1.6f;
constexpr float kIconScale = 1.3f;
constexpr float kBottomMargin = 1.95f;
// A smaller z lies in front, so the active slot at -5.0 covers its neighbours at -4.8.
constexpr float kDepthActive = -5.0f;
constexpr float kDepthOther = -4.8f;
constexpr float kDetailActive = 0.687f;
constexpr float kDetailOther = 0.583f;
constexpr double kAutosaveSeconds = 20.0;

// Ties a tool's code, the part of a node name after "tool-", to the sprite of its icon.
struct ToolArt {
    const char* tool;
    const char* sprite;
    bool corner_pivot;  // tile pieces, pickups and knights stand on their bottom-left corner
};

// The first entry also serves as the picture of any tool that has no entry here.
constexpr ToolArt kArt[] = {
    {"land", "tool-land", false},
    {"deep", "tool-deep", false},
    {"road", "tool-road", false},
    {"clear", "tool-clear", false},
    {"more", "tool-more", false},
    {"reset", "tool-reset", false},
    {"generate", "tool-generate", false},
    {"deletemap", "tool-deletemap", false},
    {"colour", "tool-colour", false},
    {"wood", "wood-0", true},
    {"loose-wood", "loose-wood", true},
    {"stone", "stone-0", true},
    {"loose-stone", "loose-stone", true},
    {"rock", "sea-rock-0", true},
    {"chest", "chest", true},
    {"grass", "grass-0", true},
    {"long-grass", "long-grass-0", true},
    {"farm", "farm-0", true},
    {"village", "village-0", true},
    {"stronghold", "stronghold-0", true},
    {"castle", "classic-camp", false},
    {"knight", "gold-idle-down", true},
};

// The groups, head first; the heads are the main slots in this order, then "clear".
const std::vector<std::pair<std::string, std::vector<std::string>>>& GroupTable() {
    // The order is relied on elsewhere: Build treats the first five groups as the left-hand slots
    // and puts "clear" before the sixth, and ToolbarInteract searches those five. A group's name
    // need not be a tool: "other" has "chest" as its head.
    static const std::vector<std::pair<std::string, std::vector<std::string>>> table{
        {"land", {"land", "deep", "road"}},
        {"wood", {"wood", "loose-wood"}},
        {"stone", {"stone", "loose-stone", "rock"}},
        {"other", {"chest", "grass", "long-grass", "farm", "village", "stronghold"}},
        {"player", {"castle", "knight"}},
        {"more", {"more", "reset", "generate", "deletemap"}},
    };
    return table;
}

const ToolArt& ArtOf(const std::string& _tool) {
    for (const ToolArt& a : kArt)
        if (_tool == a.tool) return a;
    return kArt[0];
}

// A corner-pivoted sprite grows up and right from its position, so it is moved by half the icon,
// -0.5 * 1.3 = -0.65 on both axes, to sit centred in the button like the others.
void IconSet(Node* _icon, const std::string& _tool) {
    const ToolArt& a = ArtOf(_tool);
    _icon->sprite.name = a.sprite;
    const float shift = a.corner_pivot ? -0.5f * kIconScale : 0.0f;
    _icon->position = {shift, shift, -0.01f};
}

// Reads the text of the slot's "no" child. A null slot, a missing child or one without text gives
// an empty string, so OnTap can compare the result without further checks.
std::string LabelOf(const Node* _slot) {
    const Node* no = _slot ? _slot->Find("no") : nullptr;
    return no && no->has_text ? no->text.value : std::string();
}

}  // namespace

UIEditor::UIEditor(App& _app, UI& _ui) : app(_app), ui(_ui) {}

// The "tool-" prefix is five characters long, which is what active_name and ToolbarInteract cut
// off. Back, border and icon are children with their own scale, leaving the button's scale and
// thus its collider alone.
Node* UIEditor::Button(Node* _parent, const std::string& _tool, float _x, float _y) {
    Node* b = _parent->AddChild("tool-" + _tool);
    b->tag = kToolTag;
    b->position = {_x, _y, kDepthOther};
    b->collider.enabled = true;
    b->collider.width = b->collider.height = kIconScale;
    Node* back = b->AddChild("Back");
    back->sprite.name = "solid";
    back->colour = {44, 58, 66, 230};
    back->scale = {kIconScale * 8, kIconScale * 8};
    back->position = {0, 0, 0.02f};
    Node* icon = b->AddChild("Icon");
    icon->scale = {kIconScale, kIconScale};
    IconSet(icon, _tool);
    Node* border = b->AddChild("Border");
    border->sprite.name = "editor-border-mid";
    border->scale = {kIconScale, kIconScale};
    border->position = {0, 0, -0.02f};
    return b;
}

void UIEditor::Build() {
    // Update and OnTap both call this each time, so it must return at once when the toolbar
    // exists, and try again later while there is no root.
    if (toolbar_ || !ui.root()) return;
    // The interface is whole by now (it holds us before its own tables).

    ui.overlay_actions["map-reset"] = [this](bool _yes) {
        // The keys are the ones ToolbarInteract hands to OverlayConfirm. A "no" arrives here as
        // false and changes nothing. The handlers hold this object's address, so it has to live as
        // long as they can be called.
        if (_yes) Reset();
    };
    ui.overlay_actions["map-generate"] = [this](bool _yes) {
        if (_yes) Generate();
    };
    ui.overlay_actions["map-delete"] = [this](bool _yes) {
        if (_yes) Delete();
    };
    toolbar_ = ui.root()->AddChild("Editor Toolbar");
    toolbar_->active = false;
    const auto& table = GroupTable();
    // Six groups plus "clear" make 7 slots, so the row is centred by starting at -(7 - 1) * 1.6 *
    // 0.5 = -4.8.
    const int slots = static_cast<int>(table.size()) + 1;
    const float left = -(slots - 1) * kPitch * 0.5f;
    groups.clear();
    tools.clear();
    for (size_t g = 0; g < table.size(); ++g) {
        // Place 5 is left free for "clear": the groups 0 to 4 stand at -4.8 to 1.6, "clear" at 3.2
        // and "more" (g = 5, place 6) at 4.8.
        const float x = left + static_cast<float>(g < 5 ? g : g + 1) * kPitch;
        Group group{table[g].first, {}};
        for (size_t i = 0; i < table[g].second.size(); ++i) {
            // Item 0 stands in the row and the rest are stacked above it, one pitch apart, hidden
            // until Subtoolbar opens the group.
            Node* b = Button(toolbar_, table[g].second[i], x, static_cast<float>(i) * kPitch);
            if (i == 0) {
                Node* detail = b->AddChild("toolbar-detail");
                detail->sprite.name = "toolbar-detail";
                detail->scale = {kIconScale, kIconScale};
                detail->position = {0, kDetailOther * kIconScale, -0.03f};
                // The mark tells that a group can be opened; Subtoolbar hides it while the group
                // is open.
                detail->active = table[g].second.size() > 1;
            } else {
                b->active = false;
            }
            group.items.push_back(b);
        }
        groups.push_back(group);
        // After the loop `tools` holds the five heads at the same indices as their groups, then
        // "clear" at 5 and "more" at 6.
        if (g < 5) tools.push_back(group.items[0]);
    }
    // "clear" stands alone between the player group and "more".
    Node* clear = Button(toolbar_, "clear", left + 5 * kPitch, 0);
    tools.push_back(clear);
    tools.push_back(groups.back().items[0]);
    // The colour chooser stands at the toolbar's right end, clear of the groups.
    colour_button = Button(toolbar_, "colour", left + slots * kPitch + 0.2f, 0);
    Node* flag = colour_button->AddChild("Flag");
    flag->sprite.name = "solid";
    // Over the flag cloth of the icon (7 × 5 of its 16 pixels, a little above the middle).
    flag->scale = {kIconScale * 8 * 7 / 16, kIconScale * 8 * 5 / 16};
    flag->position = {kIconScale * 0.03f, kIconScale * 0.19f, -0.015f};
    colour_button->active = false;
    caption_ = toolbar_->AddChild("Caption");
    caption_->has_text = true;
    caption_->text.size = 0.6f;
    caption_->position = {0, -kPitch * 0.6f, kDepthOther};
    caption_->colour = {240, 236, 220, 255};
    caption_->collider.width = slots * kPitch;
    caption_->collider.height = 0.5f;
    caption_->values["fit"] = "box";

    // The match's own buttons are away while editing; this one opens the pause menu, whose
    // exit saves the map.
    pause_ = ui.root()->AddChild("Editor Pause");
    pause_->active = false;
    Node* pause = pause_->AddChild("Pause");
    pause->sprite.name = "pause";
    pause->scale = {kIconScale, kIconScale};
    pause->collider.enabled = true;
    pause->collider.width = pause->collider.height = 1.0f;

    size_dialog_ = ui.root()->AddChild("Size Dialog");
    size_dialog_->active = false;
    size_dialog_->position = {0, 0, -7.0f};
    Node* fill = size_dialog_->AddChild("Fill");
    fill->sprite.name = "solid";
    fill->colour = {30, 40, 48, 240};
    // Plain squares are centred and two source pixels wide: 8 of scale make a unit.
    fill->scale = {136, 84};
    fill->position = {0, 0.6f, 0.05f};
    Node* title = size_dialog_->AddChild("Title");
    title->has_text = true;
    title->text.size = 0.8f;
    title->position = {0, 4.3f, 0};
    title->colour = {245, 207, 88, 255};
    UIFiles::TextOn(app, ui, title, TextCode("editor_size"));
    const char* names[] = {"icon-small", "icon-medium", "icon-large"};
    // These numbers only make the labels. OnTap picks the real size from the node's name, so both
    // places must change together.
    const int sizes[] = {20, 30, 40};
    for (int i = 0; i < 3; ++i) {
        Node* b = size_dialog_->AddChild(names[i]);
        b->tag = kSizeTag;
        // The choices stand at -5.5, 0 and 5.5; with colliders 4 wide, 1.5 units stay free between
        // them.
        b->position = {(i - 1) * 5.5f, 0.8f, -0.05f};
        b->collider.enabled = true;
        b->collider.width = b->collider.height = 4.0f;
        // The picture is scaled on a child: a node's scale would stretch its collider too.
        Node* pic = b->AddChild("Icon");
        pic->sprite.name = names[i];
        pic->scale = {4, 4};
        Node* label = b->AddChild("Label");
        label->has_text = true;
        label->text.size = 0.7f;
        label->position = {0, -2.7f, 0};
        label->colour = {240, 236, 220, 255};
        label->text.value = std::to_string(sizes[i]) + " x " + std::to_string(sizes[i]);
    }
    Node* cancel = size_dialog_->AddChild("size-cancel");
    cancel->tag = kSizeTag;
    cancel->position = {0, -3.6f, -0.05f};
    cancel->collider.enabled = true;
    cancel->collider.width = 4.0f;
    cancel->collider.height = 1.0f;
    Node* cl = cancel->AddChild("Label");
    cl->has_text = true;
    cl->text.size = 0.75f;
    cl->colour = {240, 236, 220, 255};
    UIFiles::TextOn(app, ui, cl, TextCode("button_cancel"));

    // A tool already chosen is kept; otherwise "land" starts. SlotsDraw and ColourDraw read the
    // choice, so they come after it.
    if (!tool_active) tool_active = tools[0];
    SlotsDraw();
    ColourDraw();
}

std::string UIEditor::active_name() const {
    // Guards the cut below: with no tool, or a name shorter than the prefix, the result is an
    // empty string.
    if (!tool_active || tool_active->name.size() < 5) return "";
    return tool_active->name.substr(5);
}

void UIEditor::Update() {
    Build();
    if (!toolbar_) return;
    Match& m = app.match;
    // A match that is still loading does not count as editing, so the toolbar stays away and
    // nothing is autosaved while the map is being replaced.
    const bool editing = ui.submenu == "editor" && m.editor && m.map && m.map->loaded && !m.loading;
    // The map is kept every 20 s of editing (the match's own clock stands still here).
    if (editing && !m.paused && !m.map_load_name.empty()) {
        // Frame times add up to 20 s before a save. A pause, or a map without a name, only holds
        // the sum; leaving the editor or starting a load clears it, so each session counts from
        // zero.
        save_timer_ += m.FrameTime();
        if (save_timer_ >= kAutosaveSeconds) {
            save_timer_ = 0;
            app.Save(m.map_load_name, false, false);
        }
    } else if (!editing) {
        save_timer_ = 0;
    }
    // Visibility is worked out afresh each frame, so code that wants the toolbar gone for good
    // must clear toolbar_wanted_ and not just switch the node off.
    toolbar_->active = editing && toolbar_wanted_ && !ui.overlay_active() && !ui.pause_open() &&
                       ui.MenuState("Menu - Match");
    const float half_h = Scene::kScreenUnits * 0.5f;
    toolbar_->position = {0, -half_h + kBottomMargin, kDepthOther};
    const int sw = app.platform.ScreenWidth(), sh = app.platform.ScreenHeight();
    // The visible height is fixed and the width follows the aspect: a 1600 x 900 screen gives
    // half_h * 1.78. A height of zero would divide by zero, so 10 stands in for it.
    const float half_w = sh > 0 ? half_h * static_cast<float>(sw) / static_cast<float>(sh) : 10.0f;
    pause_->active = toolbar_->active;
    pause_->position = {half_w - 1.2f, half_h - 1.2f, kDepthOther};
    // Leaving the map list drops the dialog, so it does not reappear on the next visit. An overlay
    // merely hides it, and it returns when the overlay closes.
    if (size_open_ && ui.submenu != "maps") size_open_ = false;
    size_dialog_->active = size_open_ && !ui.overlay_active();
}

// Gives null for "clear" and "colour", which stand outside the groups, and for a null button.
UIEditor::Group* UIEditor::GroupOf(const Node* _button) {
    for (Group& g : groups)
        if (std::find(g.items.begin(), g.items.end(), _button) != g.items.end()) return &g;
    return nullptr;
}

// Toggles the group holding the button and closes the others, so at most one stays open. Null
// belongs to no group and therefore closes them all. Item 0 is the slot in the row and is never
// hidden.
void UIEditor::Subtoolbar(Node* _button) {
    for (Group& g : groups) {
        const bool holds = std::find(g.items.begin(), g.items.end(), _button) != g.items.end();
        Node* detail = g.items[0]->Find("toolbar-detail");
        for (size_t i = 1; i < g.items.size(); ++i) g.items[i]->active = holds ? !g.items[i]->active : false;
        if (detail && g.items.size() > 1) detail->active = holds ? !detail->active : true;
    }
}

// Puts a sub-tool into its group's slot by swapping names and icons while the nodes stay where
// they are, so `tools` and `groups` remain valid. With "land" in the slot and "deep" tapped, the
// slot becomes "tool-deep" and the tapped node "tool-land". The icon's position goes along because
// it carries the corner shift of IconSet.
void UIEditor::ToolbarSwitch(Node* _last, Node* _next) {
    std::swap(_last->name, _next->name);
    Node* a = _last->Find("Icon");
    Node* b = _next->Find("Icon");
    if (a && b) {
        std::swap(a->sprite, b->sprite);
        std::swap(a->position, b->position);
    }
    // The slot now bears the tapped tool's name, so it is the active node, not the one that was
    // hit.
    tool_active = _last;
}

// Must run after every change of tool_active: borders, depths and the caption are only set here,
// not per frame.
void UIEditor::SlotsDraw() {
    for (Node* slot : tools) {
        const bool on = slot == tool_active;
        const bool end = slot->name == "tool-land" || slot->name == "tool-clear";
        if (Node* border = slot->Find("Border"))
            border->sprite.name = on    ? "editor-border-active"
                                  : end ? "editor-border-end"
                                        : "editor-border-mid";
        slot->position.z = on ? kDepthActive : kDepthOther;
        if (Node* d = slot->Find("toolbar-detail"))
            d->position.y = (on ? kDetailActive : kDetailOther) * kIconScale;
    }
    // A sub-tool chosen outside its slot's group still shows which one runs.
    for (Group& g : groups)
        for (size_t i = 1; i < g.items.size(); ++i)
            if (Node* border = g.items[i]->Find("Border"))
                border->sprite.name =
                    g.items[i] == tool_active ? "editor-border-active" : "editor-border-mid";
    // The text code follows the tool, such as "editor_deep" for "tool-deep".
    if (caption_) UIFiles::TextOn(app, ui, caption_, "editor_" + active_name());
}

void UIEditor::ColourDraw() {
    if (!colour_button) return;
    if (Node* flag = colour_button->Find("Flag"))
        flag->colour = Palette::Get(Palette::CurrentNo())[colour_no % 4];
    Group* player = nullptr;
    for (Group& g : groups)
        if (g.name == "player") player = &g;
    // An open player group is recognised by its second item being shown, since Subtoolbar switches
    // the items after the head together.
    const bool open = player && player->items.size() > 1 && player->items[1]->active;
    const std::string name = active_name();
    // The chooser shows only for the two tools listed here, and gives way while their group is
    // open.
    colour_button->active = (name == "castle" || name == "knight") && !open;
}

void UIEditor::ToolbarInteract(Node* _hit) {
    ui.Click();
    const std::string name = _hit->name.substr(5);
    if (name == "colour") {
        // The colour wraps to 0 after the last one. The active tool is left as it is, so the
        // player goes on placing with the new colour.
        colour_no = (colour_no + 1) % EditorTools::kColours;
        ColourDraw();
        return;
    }
    // These are commands and never become the active tool. The group is closed first, and the work
    // itself waits in overlay_actions for the answer.
    if (name == "reset" || name == "generate" || name == "deletemap") {
        Subtoolbar(nullptr);
        if (name == "reset")
            ui.OverlayConfirm("map-reset", TextCode("confirm_map_reset"), TextCode("button_reset"),
                              TextCode("button_cancel"));
        else if (name == "generate")
            ui.OverlayConfirm("map-generate", TextCode("confirm_map_generate"), TextCode("skirmish_generate"),
                              TextCode("button_cancel"));
        else
            ui.OverlayConfirm("map-delete", TextCode("confirm_map_delete"), TextCode("button_delete"),
                              TextCode("button_cancel"));
        return;
    }
    // The first tap on a slot selects it and a second one opens or closes its group. "more" is the
    // exception below: it opens on the first tap.
    if (_hit == tool_active) {
        Subtoolbar(_hit);
    } else {
        if (name == "more")
            Subtoolbar(_hit);
        else
            Subtoolbar(nullptr);
        // Finds which of the five group slots is active; -1 means "clear", "more" or a sub-tool.
        // Only a sub-tool of that very slot's group is swapped in: with slot 0 active, tapping
        // "deep" switches, while tapping the "wood" head just moves the selection.
        int slot = -1;
        for (int k : {0, 4, 1, 2, 3})
            if (slot < 0 && tools[static_cast<size_t>(k)] == tool_active) slot = k;
        Group* g = GroupOf(_hit);
        if (slot >= 0 && g && g->items[0] == tools[static_cast<size_t>(slot)] && _hit != g->items[0])
            ToolbarSwitch(tools[static_cast<size_t>(slot)], _hit);
        else
            tool_active = _hit;
        SlotsDraw();
    }
    // Also needed when no tool changed, because opening or closing the player group affects the
    // colour chooser.
    ColourDraw();
}

// Applies the active tool to a tapped tile; a tap beside the map (null) does nothing. A refusal is
// shown to the player on the tile itself.
void UIEditor::ToolAct(GameTile* _tile) {
    if (!_tile) return;
    const EditorTools::Result r = EditorTools::Apply(app.match, _tile, active_name(), colour_no);
    if (r == EditorTools::Result::refused) ui.map.IconFade(0, _tile);
}

// The knight is asked first, so when both are given the castle is not touched. With neither, the
// tap is reported as unused.
bool UIEditor::ObjectTap(Knight* _knight, Castle* _castle) {
    const std::string name = active_name();
    if (_knight) return EditorTools::KnightTap(app.match, _knight, name);
    if (_castle) return EditorTools::CastleTap(app.match, _castle, name);
    return false;
}

// True means the tap was used up here. The tags are tested in turn, and a map slot counts only
// while the map list is open.
bool UIEditor::OnTap(Node* _hit) {
    Build();
    if (!_hit) return false;
    if (_hit->tag == kToolTag) {
        ToolbarInteract(_hit);
        return true;
    }
    if (_hit->tag == kSizeTag) {
        ui.Click();
        if (_hit->name == "size-cancel") {
            SizeDialog(false);
            return true;
        }
        NewMap(_hit->name == "icon-small" ? 20 : _hit->name == "icon-medium" ? 30 : 40);
        return true;
    }
    if (_hit->tag == UIFiles::kMapTag && ui.submenu == "maps") {
        // The map slots still lie behind the open dialog; swallowing the tap keeps one of them
        // from being loaded through it.
        if (size_open_) return true;
        ui.Click();
        const std::string file = UIFiles::FileOf(_hit->name);
        // A slot labelled as new has no map to load yet, so its file name is kept in new_name_
        // until NewMap gets a size.
        if (LabelOf(_hit) == UIFiles::kNew) {
            new_name_ = file;
            SizeDialog(true);
        } else {
            ui.submenu = "editor";
            toolbar_wanted_ = true;
            app.MatchLoadFile(file, true, true, false);
        }
        return true;
    }
    return false;
}

void UIEditor::SizeDialog(bool _show) {
    size_open_ = _show;
    if (size_dialog_) size_dialog_->active = _show;
}

// The name is taken by value because Reset and Generate pass the match's own map_load_name, and
// the copy stays intact whatever the unload does to it. The old match is unloaded before the
// flags, name and map are set, and MatchLoad comes last, when the new map is in place. The
// caller's map is moved from and must not be used afterwards.
void UIEditor::LoadEditorMap(std::string _name, std::unique_ptr<Map> _map) {
    Match& m = app.match;
    m.MatchUnload(true);
    ui.submenu = "editor";
    ui.TitleSet("");
    ui.MenuTrigger("loading");
    UIFiles::LoadingTitle(app, TextCode("loading"));
    toolbar_wanted_ = true;
    m.loading = true;
    m.editor = true;
    m.MapLoadNameSet(_name);
    m.map = std::move(_map);
    m.MapAdopt();
    app.MatchLoad();
}

// Relies on OnTap having stored new_name_ when the size dialog was opened.
void UIEditor::NewMap(int _size) {
    edit_size = _size;
    SizeDialog(false);
    auto map = std::make_unique<Map>();
    EditorTools::NewMap(*map, edit_size, edit_size);
    LoadEditorMap(new_name_, std::move(map));
}

// Swaps in a fresh map of the same width, height and name. It is built before LoadEditorMap
// unloads the old one, whose size is still needed here.
void UIEditor::Reset() {
    const Match& m = app.match;
    if (!m.map) return;
    auto map = std::make_unique<Map>();
    EditorTools::NewMap(*map, m.map->width, m.map->height);
    LoadEditorMap(m.map_load_name, std::move(map));
}

// Works like Reset, but fills the new map through the generator.
void UIEditor::Generate() {
    const Match& m = app.match;
    if (!m.map) return;
    auto map = std::make_unique<Map>();
    EditorTools::Generate(*map, m.map->width, m.map->height);
    LoadEditorMap(m.map_load_name, std::move(map));
}

void UIEditor::Delete() {
    const std::string name = app.match.map_load_name;
    // A map never saved has no file; leaving the editor is all there is to do.
    if (!name.empty()) Files::Delete(Files::DataPath(name + ".map"));
    // Without this the flag would still ask for the toolbar; opening or creating a map sets it
    // again.
    toolbar_wanted_ = false;
    ui.MenuSet("main-reload");
}

// Saves before the menu change, while the match still holds the map. A map without a name has
// nowhere to go and is left unsaved.
void UIEditor::SaveAndLeave() {
    toolbar_wanted_ = false;
    if (!app.match.map_load_name.empty()) app.Save(app.match.map_load_name, false, false);
    ui.MenuSet("main-reload");
}

}  // namespace twd
