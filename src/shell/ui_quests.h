#pragma once
#include <array>
#include <string>
#include <vector>

#include "campaign/campaign_progress.h"

namespace twd {

class App;
class Node;
class UI;

// The campaign page: a tab per series with a button per mission (tick when won, padlock
// when not yet playable), the marker on the next mission, and the start of a mission.
class UIQuests {
public:
    UIQuests(App& _app, UI& _ui) : app(_app), ui(_ui) {}
    App& app;
    UI& ui;

    // Fills the three tabs of the page with their mission buttons (once).
    void Build(Node* _page);
    // The buttons as the progress now is, and the marker on the shown tab.
    void Display();
    void Indicator();
    // A tap on a mission button: starts it when playable. False for any other node.
    bool OnTap(Node* _hit);
    // The tapped mission is running: a later return to the page is no failure.
    void Began();
    // The progress in the application's preference store.
    CampaignProgress Progress() const;

    // The buttons of each series in mission order.
    std::array<std::vector<Node*>, 3> icons;
    Node* focus = nullptr;
    // The line under the buttons that says why a mission did not start.
    Node* error_line = nullptr;

private:
    // The line under the buttons for the mission that was tapped and never ran.
    void ShowPending();
    Node* page_ = nullptr;
    std::string pending_;
};

}  // namespace twd
