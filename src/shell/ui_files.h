#pragma once

namespace twd {

class App;
class Node;
class UI;

// The load and save pages with their slot buttons and previews, and the map pickers.
class UIFiles {
public:
    UIFiles(App& _app, UI& _ui) : app(_app), ui(_ui) {}
    App& app;
    UI& ui;

    // Fills the slot buttons of the load page (false) or the save page (true).
    void SaveDisplay(bool _saving);
    // Fills the editor-map buttons; `_hide_new` hides the "+" of a new map (pickers).
    void MapDisplay(bool _hide_new);
    // A tap on a slot, a map button or the preview's play button; true when it was one.
    bool OnTap(Node* _hit);
};

}  // namespace twd
