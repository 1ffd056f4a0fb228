#pragma once
#include <string>
#include <vector>

namespace twd {

class App;
class Node;
class UIMap;
struct TechData;

// The research panel: one icon per tech ("tech-" + its name) with a background that shows
// whether it is bought and a padlock while it is not yet open, the focus frame on the entry
// shown, its title, details and cost, and the research button. It draws the match's
// research state; buying goes through the player.
class UITech {
public:
    UITech(App& _app, UIMap& _map) : app(_app), map(_map) {}
    App& app;
    UIMap& map;

    // The panel's icons, in the order the panel lays them out.
    static const std::vector<std::string>& Names();
    // The background sprite of an icon: 0 not bought, then the family's picture.
    static int BackgroundIndex(const std::string& _name, bool _researched);
    // The tech row of the balance table by name, or null.
    const TechData* TechGet(const std::string& _name) const;

    void Build(Node* _hud);
    bool open() const { return open_; }
    void Open();
    void Close();
    // Shows an entry ("" keeps the current one, or the first when none is current).
    void TechFocus(const std::string& _icon);
    // Once per frame: icons follow what is bought and open, the cost follows the corn.
    void Update();

    // What the panel shows for the focused entry (read by tests and the panel's nodes).
    std::string focused;
    std::string title_code, details_code, cost_text;
    bool research_shown = false, corn_icon_shown = false;

private:
    Node* panel_ = nullptr;
    Node* focus_frame_ = nullptr;
    Node* title_ = nullptr;
    Node* details_ = nullptr;
    Node* cost_ = nullptr;
    Node* corn_ = nullptr;
    Node* research_ = nullptr;
    Node* tech_button_ = nullptr;
    std::vector<Node*> icons_;
    bool open_ = false;
    int corn_drawn_ = -1;
};

}  // namespace twd
