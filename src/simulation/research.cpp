/*
 * Keeps the locked, open and bought state of each tech in a plain list, apart from any drawing.
 * Build fills the list in table order, Update marks a purchase and opens what follows from it, and
 * Player::TechResearch asks Available before it buys.
 */
#include "simulation/research.h"

#include <algorithm>
#include <cstdlib>

#include "world/game_data.h"

namespace twd {

void Research::Build(const GameData& _data) {
    // Running this again adds no duplicates and leaves existing flags alone; Reset is what locks
    // them.
    for (const TechData& t : _data.tech) Get(t.name);
}

const Research::Entry* Research::Find(const std::string& _name) const {
    for (const Entry& e : entries_)
        if (e.name == _name) return &e;
    return nullptr;
}

// Adds a locked entry for an unknown name. The reference may dangle once another entry is added,
// so use it at once.
Research::Entry& Research::Get(const std::string& _name) {
    for (Entry& e : entries_)
        if (e.name == _name) return e;
    entries_.push_back({_name});
    return entries_.back();
}

bool Research::Available(const std::string& _name) const {
    const Entry* e = Find(_name);
    return e && e->available;
}

bool Research::Researched(const std::string& _name) const {
    const Entry* e = Find(_name);
    return e && e->researched;
}

void Research::MakeAvailable(const std::string& _name) {
    Get(_name).available = true;
}

void Research::Update(const std::string& _name, const std::vector<std::string>& _complete) {
    Get(_name).researched = true;
    auto done = [&](const char* _n) {
        return std::find(_complete.begin(), _complete.end(), _n) != _complete.end();
    };
    for (const char* family : {"farming", "building", "combat"}) {
        const std::string prefix = std::string(family) + "-";
        if (_name.rfind(prefix, 0) != 0) continue;
        const int level = std::atoi(_name.c_str() + prefix.size());
        if (level >= 1 && level < 3) MakeAvailable(prefix + std::to_string(level + 1));
    }
    // These depend on two branches, so they read the completed list, which must already contain
    // the tech just bought.
    if (done("farming-3") && done("building-3")) MakeAvailable("efficiency-1");
    if (done("combat-3") && done("building-3")) MakeAvailable("tactics-1");
    if (done("efficiency-1") && done("tactics-1")) MakeAvailable("spying-1");
}

void Research::Reset() {
    for (Entry& e : entries_) e.available = e.researched = false;
    selected.clear();
}

}  // namespace twd
