#pragma once
#include <string>
#include <vector>

#include "platform/scene.h"

namespace twd {

struct GameData;

// The match's interface nodes: clock, loading bar, counters, power bar, speed button,
// start screen, research panel. Found by name under "HUD"; made when a layout lacks them,
// so a headless match shows the same texts a window would.
class MatchHud {
public:
    Scene* scene = nullptr;

    // The node at a "/"-separated path below the HUD root, made when missing.
    Node* Get(const std::string& _path);
    // The interface root, whose animator switches the layouts ("match", menus).
    Node* Interface();
    Node* Root();

    // Research panel: one control "tech-<name>" per item, each with a "padlock" child.
    void TechPanelBuild(const GameData& _data);
    Node* TechControl(const std::string& _name);
    bool TechAvailable(const std::string& _name);
    void TechMakeAvailable(const std::string& _name);
    // Researching `_name` opens what the tree puts after it.
    void TechPanelUpdate(const std::string& _name, const std::vector<std::string>& _complete);
    void TechPanelReset();
};

}  // namespace twd
