#pragma once
// A headless skirmish between computer players on a freshly generated map: the shared
// generator is seeded, the map generated and loaded as the skirmish page would, and the
// match stepped with fixed frames until one team is left or the cap is reached.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "generation/generator.h"
#include "persistence/headless_match.h"
#include "persistence/match_load.h"
#include "platform/random.h"
#include "simulation/match.h"
#include "simulation/match_context.h"
#include "simulation/player.h"
#include "simulation/team.h"
#include "world/game_data.h"
#include "world/map.h"

namespace twd {

struct SkirmishSpec {
    int size = 30;
    // One per seat, in seat order; every seat plays on its own team.
    std::vector<std::string> difficulties;
    uint64_t seed = 1;
    float cap_seconds = 90 * 60;
    // The skirmish page's boats switch (off when the page is opened from the menu).
    bool boats = false;
};

struct SkirmishResult {
    uint64_t seed = 0;
    int size = 0;
    std::vector<std::string> difficulties;
    // -1 when no team won within the cap.
    int winner_team = -1;
    std::vector<std::string> winner_difficulties;
    float gametime = 0;
    std::string error;
};

class Skirmish {
public:
    // Tournaments play thousands of matches: their autosaves are not written. Declared
    // first, so it outlives the match that points at it.
    NullShell quiet_shell;
    HeadlessMatch headless;
    SkirmishSpec spec;
    std::string error;

    Skirmish(const SkirmishSpec& _spec, const GameData& _data) : headless(_data), spec(_spec) {
        headless.match->ctx.shell = &quiet_shell;
        Random::Shared().Seed(spec.seed);
        auto map = std::make_unique<Map>();
        const int n = static_cast<int>(spec.difficulties.size());
        MapGenerator(*map).Generate(spec.size, spec.size, n);
        map->boats = spec.boats;
        SkirmishSetup setup;
        setup.generated = true;
        setup.all_computer = true;
        for (int i = 0; i < n; ++i)
            setup.rows.push_back({PaletteColour(i), i, spec.difficulties[static_cast<size_t>(i)]});
        LoadOptions options;
        options.skirmish = setup;
        options.client_player = false;
        headless.match->ctx.ui->MenuSet("skirmish");
        loaded_ = headless.Load(std::move(map), "skirmish", options, &error);
    }

    Match& match() { return *headless.match; }
    bool loaded() const { return loaded_; }
    bool over() const {
        const Match& m = *headless.match;
        return !loaded_ || m.finished() || m.paused || m.gametime >= spec.cap_seconds;
    }
    void Step() { headless.Step(); }

    SkirmishResult Result() const {
        const Match& m = *headless.match;
        SkirmishResult r;
        r.seed = spec.seed;
        r.size = spec.size;
        r.difficulties = spec.difficulties;
        r.gametime = m.gametime;
        r.error = error;
        for (const auto& p : m.players)
            if (p->winner) {
                r.winner_team = p->team->id;
                if (p->id >= 0 && static_cast<size_t>(p->id) < spec.difficulties.size())
                    r.winner_difficulties.push_back(spec.difficulties[static_cast<size_t>(p->id)]);
            }
        return r;
    }

private:
    bool loaded_ = false;
};

// Runs one match to its end (or the cap); every draw comes from the shared generator,
// seeded first, so a seed always replays the same match.
inline SkirmishResult RunSkirmish(const SkirmishSpec& _spec, const GameData& _data) {
    Skirmish s(_spec, _data);
    while (!s.over()) s.Step();
    return s.Result();
}

}  // namespace twd
