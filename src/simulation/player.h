#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "world/records.h"

namespace twd {

class Castle;
class GameTile;
class Knight;
class Match;
class Node;
class Team;
struct TechData;

class Player : public PlayerExport {
public:
    Match* match = nullptr;
    Team* team = nullptr;
    bool winner = false;
    int power = 0;
    std::vector<Castle*> castles;
    std::vector<Castle*> castles_upgradable;
    std::vector<Knight*> knights;
    std::vector<Knight*> knights_idle;
    std::vector<GameTile*> claim_sea;
    std::vector<const TechData*> unknown_tech;
    std::vector<std::string> tech_complete;
    float tech_combat = 0, tech_tactics = 0, tech_building = 0, tech_farming = 0, tech_efficiency = 0;
    std::vector<GameTile*> villages;
    // Frame-clock time of the computer director's last research.
    float tech_checked = 0;

    // The player carries its whole record and joins the record's team (made when missing).
    Player(Match& _match, const PlayerExport& _pe);
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    float modifier_battle() const { return 1 + tech_combat + tech_tactics; }
    float modifier_farm() const { return modifier + tech_efficiency + tech_farming; }
    float modifier_resource() const { return modifier + tech_efficiency; }
    float modifier_build() const { return 1 + tech_building; }
    int knights_count() const;
    std::string rank_title() const;
    std::string rank_level() const;
    // As a view: its length is asked first and the three letters compared in line.
    bool cpu() const { return std::string_view(type) == "cpu"; }
    bool local() const;

    void CastleAdd(Castle* _castle);
    void CastleRemove(Castle* _castle);
    void PowerCalculate();
    // The research order from a control named "tech-" + the item's name.
    // The local player's purchase from the research panel: only what the panel has opened.
    void TechResearch(const std::string& _name);
    void TechUnlock(const std::string& _name);
    // Evaluated by the match's state check; may terminate the knights of a player without castles.
    bool alive();
    void Run();
    // The computer director's turn (sets the next `cpu_next`).
    void AI();

    void KnightIdleSet(Knight* _knight, bool _idle);

private:
    // What Run walks over, copied each frame (a knight or castle may leave the list while
    // the walk runs); kept between frames so the copy does not allocate.
    std::vector<Knight*> run_knights_;
    std::vector<Castle*> run_castles_;
};

}  // namespace twd
