#pragma once

namespace twd {

class App;
class Node;
class UI;

// The skirmish page: map choice, fog and boats, the player rows, start.
class UISkirmish {
public:
    UISkirmish(App& _app, UI& _ui) : app(_app), ui(_ui) {}
    App& app;
    UI& ui;

    // A tap on this page's controls; true when it was one of them.
    bool OnTap(Node* _hit);
    // Back to a fresh setup (opening the page from the main menu).
    void Reset();
};

}  // namespace twd
