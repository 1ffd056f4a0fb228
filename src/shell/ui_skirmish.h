#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "persistence/match_load.h"

namespace twd {

class App;
class Map;
class Node;
class UI;

// The skirmish page: map choice (a new island of a chosen size, or an editor map), fog and
// boats, two to four player rows with colour, team and difficulty, and the start. Row 0 is
// the player at this device; rows 1 to 3 are computer players. The rules run on the fields
// below; the page's nodes only show them (`View`), so the rules work without a page too.
class UISkirmish {
public:
    static constexpr int kRows = 4;
    static constexpr int kTeams = 4;
    // The difficulty pictures' names, Easy to Insane; the loader reads the difficulty from them.
    static constexpr const char* kDifficultySprites[] = {"Difficulty - Easy", "Difficulty - Medium",
                                                         "Difficulty - Hard", "Difficulty - Insane"};
    static constexpr int kDifficulties = 4;

    struct Row {
        int colour = 0;      // palette colour index
        int team = 0;        // team icon index
        int difficulty = 1;  // index into kDifficultySprites
    };

    UISkirmish(App& _app, UI& _ui);
    ~UISkirmish();
    App& app;
    UI& ui;

    bool fog = true, boats = true;
    bool generate = false;
    int width = 30, height = 30;
    std::string map_name;
    // The chosen map, read for preview; handed to the match on start.
    std::unique_ptr<Map> map_temp;
    int player_count = 2;
    std::array<Row, kRows> rows;
    // Player ids found in the chosen map.
    std::vector<int> ids;
    // The start button shows; the two warnings.
    bool start_shown = false, warn_team = false, warn_map_players = false;
    bool add_shown = true;

    // Finds the page's objects (once the interface is built).
    void Setup();
    // A fresh setup, when the page is opened from the main menu.
    void Reset();
    void FogSet(bool _state);
    void BoatsSet(bool _state);
    // "" for none, "auto" for a new island, otherwise the chosen map's name with its map.
    void MapSet(const std::string& _map_name, std::unique_ptr<Map> _map);
    void PlayersSet(int _count);
    void StartCheck();
    // The most rows the current choice allows.
    int MaxPlayers() const;
    // Generated size: "s", "m" or "l".
    void SizeSet(const std::string& _letter);
    // Stepping a row's colour (taking the old colour to a row that had the new one), team
    // and difficulty.
    void ColourNext(int _row);
    void TeamNext(int _row);
    void DifficultyNext(int _row);
    // The rows as the loader reads them.
    SkirmishSetup Rows() const;
    // Starts the match; false (nothing happens) while the start is not possible.
    bool Start();

    // A tap on this page's controls (tag "UI_Skirmish"); true when it was one of them.
    bool OnTap(Node* _hit);
    // Shows the fields on the page.
    void View();

private:
    Node* Find(const std::string& _name) const;
    void Show(const std::string& _name, bool _shown) const;
    int RowOf(const Node* _hit) const;
    Node* page_ = nullptr;
    std::array<Node*, kRows> row_nodes_{};
};

}  // namespace twd
