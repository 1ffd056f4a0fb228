/*
 * Finds interface nodes by name in the scene tree and creates those that are missing, so callers
 * get a node back even when the layout lacks it. The research panel keeps its state in the nodes
 * themselves: an active "padlock" child means locked, and a "researched" value means bought. Scene
 * must be set before the first call, because each lookup starts from its root.
 */
#include "simulation/match_hud.h"

#include <algorithm>

#include "world/game_data.h"

namespace twd {

Node* MatchHud::Root() {
    Node& root = scene->root();
    if (Node* n = root.Find("HUD")) return n;
    return root.AddChild("HUD");
}

Node* MatchHud::Interface() {
    Node& root = scene->root();
    if (Node* n = root.Find("Interface")) return n;
    return root.AddChild("Interface");
}

// Walks one path segment at a time, creating what is absent: "Research/tech-farming-1" goes to
// "Research", then to its child "tech-farming-1". The segment without a following slash ends the
// walk.
Node* MatchHud::Get(const std::string& _path) {
    Node* cur = Root();
    size_t start = 0;
    while (true) {
        size_t slash = _path.find('/', start);
        std::string part =
            _path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        Node* next = cur->Find(part);
        if (!next) next = cur->AddChild(part);
        cur = next;
        if (slash == std::string::npos) return cur;
        start = slash + 1;
    }
}

Node* MatchHud::TechControl(const std::string& _name) {
    Node* control = Get("Research/tech-" + _name);
    // Only a new padlock is set active, so repeated lookups never relock an opened tech.
    if (!control->Find("padlock")) control->AddChild("padlock")->active = true;
    return control;
}

void MatchHud::TechPanelBuild(const GameData& _data) {
    for (const TechData& t : _data.tech) TechControl(t.name);
}

bool MatchHud::TechAvailable(const std::string& _name) {
    Node* padlock = TechControl(_name)->Find("padlock");
    return padlock && !padlock->active;
}

void MatchHud::TechMakeAvailable(const std::string& _name) {
    TechControl(_name)->Find("padlock")->active = false;
}

void MatchHud::TechPanelUpdate(const std::string& _name, const std::vector<std::string>& _complete) {
    TechControl(_name)->values["researched"] = "1";
    auto done = [&](const char* _n) {
        return std::find(_complete.begin(), _complete.end(), _n) != _complete.end();
    };
    for (const char* family : {"farming", "building", "combat"}) {
        const std::string prefix = std::string(family) + "-";
        if (_name.rfind(prefix, 0) != 0) continue;
        const int level = std::atoi(_name.c_str() + prefix.size());
        // "farming-1" opens "farming-2"; level 3 opens nothing within its family. Research::Update
        // holds the same rules, so a change to the tree belongs in both.
        if (level >= 1 && level < 3) TechMakeAvailable(prefix + std::to_string(level + 1));
    }
    if (done("farming-3") && done("building-3")) TechMakeAvailable("efficiency-1");
    if (done("combat-3") && done("building-3")) TechMakeAvailable("tactics-1");
    if (done("efficiency-1") && done("tactics-1")) TechMakeAvailable("spying-1");
}

void MatchHud::TechPanelReset() {
    Node* panel = Get("Research");
    for (auto& c : panel->children()) {
        if (c->name.rfind("tech-", 0) != 0) continue;
        if (Node* padlock = c->Find("padlock")) padlock->active = true;
        c->values.erase("researched");
    }
}

}  // namespace twd
