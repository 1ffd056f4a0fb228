#include <benchmark/benchmark.h>

#include <memory>
#include <set>

#include "generation/generator.h"
#include "shell/match_drawing.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/player.h"
#include "simulation/scenario.h"
#include "world/map.h"

namespace {

using namespace twd;

// A generated 40 × 40 skirmish map as a scenario picture.
std::vector<std::string> Picture40() {
    Random rng(3);
    MapExport record;
    MapGenerator(record, rng).Generate(40, 40, 2);
    const std::set<std::string> land(record.data_land.begin(), record.data_land.end());
    const std::set<std::string> deep(record.data_deep.begin(), record.data_deep.end());
    std::vector<std::string> rows;
    for (int y = 39; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < 40; ++x) {
            const std::string key = std::to_string(x) + ":" + std::to_string(y);
            row += land.count(key) ? '.' : deep.count(key) ? '#' : '~';
        }
        rows.push_back(row);
    }
    return rows;
}

struct Drawn {
    std::unique_ptr<Scenario> s;
    MatchDrawing draw;
    explicit Drawn(std::vector<std::string> _picture) {
        ScenarioOptions o;
        o.picture = std::move(_picture);
        o.fog = true;
        s = std::make_unique<Scenario>(o);
        draw.Attach(s->match.get());
        s->match->ctx.draw = &draw;
    }
};

// Every layer of every tile: ground, tide, deep water and its glints, roads, features, both
// overlays, and the all-players territory view.
void BM_RedrawAllLayers40x40(benchmark::State& _state) {
    Drawn d(Picture40());
    const std::vector<GameTile*> tiles = d.s->match->map->TilesInOrder();
    for (GameTile* t : tiles)
        if (t->land && (t->coord.x + t->coord.y) % 3 == 0) t->RoadSet(true);
    for (auto _ : _state) {
        for (GameTile* t : tiles) {
            d.draw.UpdateSprite(t);
            d.draw.TileUpdateRoad(t, true);
            d.draw.ItemShow(t, false);
            d.draw.FogUpdate(t);
        }
        d.draw.Territory(true);
    }
    _state.counters["tiles"] = static_cast<double>(tiles.size());
}
BENCHMARK(BM_RedrawAllLayers40x40)->Unit(benchmark::kMicrosecond);

// One frame of the three fog lists while 30 of the viewer's knights step and 30 enemies fight
// them, on a 40 × 40 field.
void BM_FogFrameBattle60(benchmark::State& _state) {
    std::vector<std::string> rows(40, std::string(40, '.'));
    Drawn d(rows);
    Match& m = *d.s->match;
    std::vector<Knight*> mine;
    for (int i = 0; i < 30; ++i) {
        const int x = 4 + (i % 10) * 3, y = 10 + (i / 10) * 6;
        Knight* a = d.s->KnightAdd(0, x, y);
        Knight* b = d.s->KnightAdd(1, x, y + 1);
        a->battle = b->battle = true;
        a->battle_other = b;
        b->battle_other = a;
        mine.push_back(a);
    }
    for (GameTile* t : m.map->TilesInOrder()) d.draw.FogUpdate(t);
    int step = 0;
    for (auto _ : _state) {
        // Each knight asks for its step one tile to the left or right and back.
        const int dx = step++ % 2 == 0 ? 1 : -1;
        for (Knight* k : mine) d.draw.KnightFogUpdate(k, m.map->TileGet(k->coord.x + dx, k->coord.y));
        for (GameTile* t : m.fog_clear) d.draw.FogSet(t, false);
        m.fog_clear.clear();
        for (GameTile* t : m.fog_check) d.draw.FogCheck(t);
        for (GameTile* t : m.fog_check) d.draw.FogUpdate(t);
        m.fog_check.clear();
        for (GameTile* t : m.fog_update) d.draw.FogUpdate(t);
        m.fog_update.clear();
    }
}
BENCHMARK(BM_FogFrameBattle60)->Unit(benchmark::kMicrosecond);

}  // namespace
