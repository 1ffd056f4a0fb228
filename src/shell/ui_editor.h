#pragma once
#include <memory>
#include <string>
#include <vector>

#include "shell/ui_map.h"

namespace twd {

class App;
class Map;
class Node;
class UI;

// The map editor's interface: the maps page's map buttons and the size dialog of a new map,
// the toolbar with its groups and colour chooser, the tools acting on the map, the
// whole-map actions behind their confirmation, and saving when the editor is left.
// A tool button is named "tool-" + the tool; main slots 0 to 4 head the land, wood, stone,
// other and player groups.
class UIEditor : public MapEditorTools {
public:
    static constexpr const char* kToolTag = "editor-tool";
    static constexpr const char* kSizeTag = "map-size";

    UIEditor(App& _app, UI& _ui);
    App& app;
    UI& ui;

    // The groups by name, each head first; `groups` keeps the order the toolbar shows them.
    struct Group {
        std::string name;
        std::vector<Node*> items;
    };
    std::vector<Group> groups;
    std::vector<Node*> tools;  // the main slots, in order
    Node* tool_active = nullptr;
    Node* colour_button = nullptr;
    int colour_no = 0;
    // The width and height of a new map.
    int edit_size = 20;

    // Builds the toolbar and the size dialog (once the interface is built).
    void Build();
    // Once per frame: the toolbar and the size dialog show as the page and selection allow.
    void Update();
    // A tap the menus did not take: map buttons of the maps page, size buttons, tool buttons.
    bool OnTap(Node* _hit);
    // The name of the running tool, without "tool-".
    std::string active_name() const;

    void ToolbarInteract(Node* _hit);
    void Subtoolbar(Node* _button);
    void ToolbarSwitch(Node* _last, Node* _next);
    // Saves the map under its name and goes back to the main menu.
    void SaveAndLeave();

    // MapEditorTools.
    void ToolbarShow(bool _show) override { toolbar_wanted_ = _show; }
    void ToolAct(GameTile* _tile) override;
    bool ObjectTap(Knight* _knight, Castle* _castle) override;

private:
    Node* Button(Node* _parent, const std::string& _tool, float _x, float _y);
    void SlotsDraw();
    void ColourDraw();
    void SizeDialog(bool _show);
    void NewMap(int _size);
    void Reset();
    void Generate();
    void Delete();
    // Starts an editor visit of the map now in the match.
    // The name is taken by value: it is often the match's own, which the unload clears.
    void LoadEditorMap(std::string _name, std::unique_ptr<Map> _map);
    Group* GroupOf(const Node* _button);

    Node* toolbar_ = nullptr;
    Node* caption_ = nullptr;
    Node* pause_ = nullptr;
    Node* size_dialog_ = nullptr;
    bool toolbar_wanted_ = true;
    bool size_open_ = false;
    double save_timer_ = 0;
    // The file a new map will be saved as.
    std::string new_name_;
};

}  // namespace twd
