/*
 * Runs one player's share of the match: its knights, castles, villages, land, techs and the check
 * whether it is still in play. Run is the per-frame step and moves the knights first, then land
 * and the computer turn, then castles and villages. A tech order goes through TechResearch, which
 * checks and pays, to TechUnlock, which records the tech and applies its bonus. In an online match
 * the room decides, so orders are handed over and land is not granted here.
 */
#include "simulation/player.h"

#include <algorithm>

#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/match.h"
#include "simulation/match_online.h"
#include "simulation/team.h"
#include "world/game_data.h"
#include "world/map.h"

namespace twd {

namespace {
// Removes every occurrence and keeps the order of the rest; an item that is not listed changes
// nothing.
template <typename T>
void Erase(std::vector<T*>& _list, const T* _item) {
    _list.erase(std::remove(_list.begin(), _list.end(), _item), _list.end());
}
}  // namespace

Player::Player(Match& _match, const PlayerExport& _pe) : PlayerExport(_pe), match(&_match) {
    team = _match.TeamGet(_pe.team_id);
    if (!team) team = _match.TeamAdd(_pe.team_id);
    team_id = team->id;
    team->players.push_back(this);
    // These pointers lead into the game data's own table, which must stay in place as long as the
    // player uses them.
    for (const TechData& t : _match.gamedata().tech) unknown_tech.push_back(&t);
}

bool Player::local() const {
    return match->local_player == this;
}

// Sums health, not the number of Knight objects: two knights with health 3 and 5 give 8.
int Player::knights_count() const {
    int n = 0;
    for (const Knight* k : knights) n += k->health;
    return n;
}

std::string Player::rank_title() const {
    if (rank_name.empty()) return "unknown";
    return rank_name.substr(0, rank_name.find('-'));
}

std::string Player::rank_level() const {
    size_t dash = rank_name.find('-');
    // Exactly one dash is accepted: "baron-2" gives "2", while "baron" and "a-b-2" both give "-1".
    if (dash == std::string::npos || rank_name.find('-', dash + 1) != std::string::npos) return "-1";
    return rank_name.substr(dash + 1);
}

void Player::CastleAdd(Castle* _castle) {
    castles.push_back(_castle);
    if (_castle->level <= 3) castles_upgradable.push_back(_castle);
    // A peak value: it rises with the list and CastleRemove does not lower it.
    stat_castles_max = std::max(stat_castles_max, static_cast<int>(castles.size()));
}

void Player::CastleRemove(Castle* _castle) {
    Erase(castles, _castle);
    Erase(castles_upgradable, _castle);
}

void Player::PowerCalculate() {
    power = 0;
    for (const Castle* c : castles) power += c->health;
    for (const Knight* k : knights) power += k->health;
}

void Player::TechResearch(const std::string& _name) {
    const std::string& tech = _name;
    if (!match->research.Available(tech)) return;
    if (std::find(tech_complete.begin(), tech_complete.end(), tech) != tech_complete.end()) return;
    // Online, neither corn nor tech changes here; the order is only sent.
    if (match->online) {
        match->online->TechResearch(tech);
        return;
    }
    const TechData* t = match->gamedata().TechGet(tech);
    if (!t || resources.corn < t->cost_corn) return;
    resources.corn -= t->cost_corn;
    TechUnlock(tech);
    if (local()) match->SoundPlay("tech_buy", {});
}

void Player::TechUnlock(const std::string& _name) {
    const TechData* t = match->gamedata().TechGet(_name);
    if (!t) return;
    // Must come before the research update below, which looks in this list for the techs that open
    // others.
    tech_complete.push_back(_name);
    if (_name.find("spying") != std::string::npos && local()) {
        for (Castle* c : match->castles) {
            if (!c->player || c->player->team == team || !c->coord.tile) continue;
            match->ctx.draw->FogSet(c->coord.tile, false);
            for (GameTile* n : c->coord.tile->neighbours) match->ctx.draw->FogUpdate(n);
        }
    } else {
        // The bonus replaces the family's former one instead of adding to it, so "farming-2"
        // overrides "farming-1". Another player's spying tech also lands here and matches no
        // family.
        std::string family = _name.substr(0, _name.find('-'));
        if (family == "farming")
            tech_farming = t->bonus;
        else if (family == "building")
            tech_building = t->bonus;
        else if (family == "combat")
            tech_combat = t->bonus;
        else if (family == "tactics")
            tech_tactics = t->bonus;
        else if (family == "efficiency")
            tech_efficiency = t->bonus;
    }
    if (local()) match->research.Update(_name, tech_complete);
}

bool Player::alive() {
    if (!castles.empty()) return true;
    if (match->tutorial_no() == 1 && local()) return false;
    // Without castles, a knight still in battle keeps the player in play; otherwise the remaining
    // knights are terminated, from a copy in case that changes the list.
    for (const Knight* k : knights)
        if (k->battle) return true;
    if (knights_count() > 0) {
        std::vector<Knight*> copy = knights;
        for (Knight* k : copy)
            if (!k->terminating) k->Terminate(0);
    }
    return false;
}

void Player::KnightIdleSet(Knight* _knight, bool _idle) {
    // The flag mirrors membership of the idle list, which spares the search when nothing changes.
    if (_knight->idle_listed == _idle) return;
    _knight->idle_listed = _idle;
    auto it = std::find(knights_idle.begin(), knights_idle.end(), _knight);
    if (_idle && it == knights_idle.end()) knights_idle.push_back(_knight);
    if (!_idle && it != knights_idle.end()) knights_idle.erase(it);
}

void Player::Run() {
    const float gs = match->GameSeconds();
    run_knights_.assign(knights.begin(), knights.end());
    for (Knight* k : run_knights_) k->Run();
    if (match->editor) return;
    if (!match->online) {
        if (cpu()) {
            cpu_next -= gs;
            if (cpu_next <= 0) AI();
        }
        // One land at most per frame, and points left over are capped at 100: 250 points give one
        // land, leave 150 and are cut to 100. With 9 land the points wait at 100 until land is
        // spent.
        if (land_points >= 100 && resources.land <= 8) {
            resources.land += 1;
            land_points -= 100;
        }
        if (land_points > 100) land_points = 100;
    }
    // Copied only after the knights have run, so castles gained or lost in their step are already
    // accounted for.
    run_castles_.assign(castles.begin(), castles.end());
    // Nothing a castle does in its step changes the owner's modifiers, nor a knight's
    // health except by training one.
    Castle::RunAll(run_castles_, CastleFrame::Of(*match, *this, gs));
    const float rate = match->gamedata().village.resource_rate;
    for (GameTile* v : villages) {
        v->village_progress += gs;
        if (v->village_progress >= rate) {
            v->village_progress = 0;
            // Villages raise corn to 99 at most; the timer restarts and the harvest effect is
            // requested even when no corn is added.
            if (resources.corn <= 98) resources.corn += 1;
            match->ctx.draw->HarvestEffects(v);
        }
    }
}

}  // namespace twd
