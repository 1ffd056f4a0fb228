#pragma once

namespace twd {

class App;
class Node;
class UI;

// What a tap, drag or key does on the map itself: selection and its panel, orders to the
// selected knight, land placement, rally points and the tech panel. The interface hands it
// every tap the menus did not take.
class UIMap {
public:
    UIMap(App& _app, UI& _ui) : app(_app), ui(_ui) {}
    App& app;
    UI& ui;

    // A tap at world point (_x, _y); `_hit` is the topmost collider there (null: none).
    // True when the tap was used.
    bool OnPrimary(Node* _hit, float _x, float _y);
    // Once per frame: the selection follows its knight, the panel its numbers.
    void Update();
    void FocusClear();
};

}  // namespace twd
