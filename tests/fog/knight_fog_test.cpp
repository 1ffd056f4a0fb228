#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>

#include "shell/match_drawing.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/scenario.h"
#include "world/map.h"

using namespace twd;

namespace {

using Cells = std::set<std::pair<int, int>>;

struct Lists {
    std::unique_ptr<Scenario> s;
    MatchDrawing draw;
    Knight* k = nullptr;
    Lists() {
        ScenarioOptions o;
        o.picture = std::vector<std::string>(21, std::string(21, '.'));
        o.fog = true;
        s = std::make_unique<Scenario>(o);
        draw.Attach(s->match.get());
        s->match->ctx.draw = &draw;
        k = s->KnightAdd(0, 10, 10);
        Clear();
    }
    void Clear() {
        s->match->fog_clear.clear();
        s->match->fog_check.clear();
        s->match->fog_update.clear();
    }
    // The tiles of a list as offsets from a tile.
    static Cells From(const std::vector<GameTile*>& _list, int _x, int _y) {
        Cells out;
        for (GameTile* t : _list) out.insert({t->coord.x - _x, t->coord.y - _y});
        return out;
    }
};

// Turns offsets written for a step to smaller x into the step (_dx, _dy).
Cells Turned(const Cells& _left, int _dx, int _dy) {
    Cells out;
    for (auto [a, b] : _left) {
        if (_dx == -1) out.insert({a, b});
        if (_dx == 1) out.insert({-a, b});
        if (_dy == 1) out.insert({b, -a});
        if (_dy == -1) out.insert({b, a});
    }
    return out;
}

Cells Union(Cells _a, const Cells& _b) {
    _a.insert(_b.begin(), _b.end());
    return _a;
}

}  // namespace

TEST(KnightFog, StepsClearAheadCheckBehindAndRedrawTheRings) {
    // Offsets for a step to smaller x, from the tile ahead (next) and from the tile left (c).
    const Cells clear_next = {{-1, 1}, {-1, 0}, {-1, -1}};
    const Cells check_c = {{1, 1}, {1, 0}, {1, -1}};
    const Cells update_next = {{-1, 2}, {-2, 2}, {-2, 1}, {-2, 0}, {-2, -1}, {-2, -2}, {-1, -2}, {-2, 3},
                               {-3, 3}, {-3, 2}, {-3, 1}, {-3, 0}, {-3, -1}, {-3, -2}, {-3, -3}, {-2, -3}};
    const Cells update_c = {{1, 2}, {2, 2}, {2, 1}, {2, 0}, {2, -1}, {2, -2}, {1, -2}};
    const std::pair<int, int> steps[] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};
    for (auto [dx, dy] : steps) {
        Lists l;
        const int nx = 10 + dx, ny = 10 + dy;
        l.draw.KnightFogUpdate(l.k, l.s->tile(nx, ny));
        Match& m = *l.s->match;
        EXPECT_EQ(Lists::From(m.fog_clear, nx, ny), Turned(clear_next, dx, dy)) << dx << "," << dy;
        EXPECT_EQ(Lists::From(m.fog_check, 10, 10), Turned(check_c, dx, dy)) << dx << "," << dy;
        // Offsets from next and from c land on different tiles; compare both from c.
        Cells want;
        for (auto [a, b] : Turned(update_next, dx, dy)) want.insert({a + dx, b + dy});
        want = Union(want, Turned(update_c, dx, dy));
        EXPECT_EQ(Lists::From(m.fog_update, 10, 10), want) << dx << "," << dy;
        EXPECT_EQ(m.fog_update.size(), 23u);
    }
}

TEST(KnightFog, PlacedClearsItsBlockRemovedRechecksIt) {
    Cells block, rings;
    for (int dx = -3; dx <= 3; ++dx)
        for (int dy = -3; dy <= 3; ++dy)
            (std::max(std::abs(dx), std::abs(dy)) <= 1 ? block : rings).insert({dx, dy});
    Lists l;
    Match& m = *l.s->match;
    l.draw.KnightFogUpdate(l.k, nullptr);
    EXPECT_EQ(Lists::From(m.fog_clear, 10, 10), block);
    EXPECT_TRUE(m.fog_check.empty());
    EXPECT_EQ(Lists::From(m.fog_update, 10, 10), rings);
    EXPECT_EQ(m.fog_update.size(), 40u);
    l.Clear();
    l.k->terminating = true;
    l.draw.KnightFogUpdate(l.k, nullptr);
    EXPECT_TRUE(m.fog_clear.empty());
    EXPECT_EQ(Lists::From(m.fog_check, 10, 10), block);
    EXPECT_EQ(Lists::From(m.fog_update, 10, 10), rings);
}

TEST(KnightFog, NearTheEdgeOnlyTilesOfTheMapAreListed) {
    Lists l;
    Knight* corner = l.s->KnightAdd(0, 0, 0);
    l.Clear();
    l.draw.KnightFogUpdate(corner, nullptr);
    EXPECT_EQ(l.s->match->fog_clear.size(), 4u);
    EXPECT_EQ(l.s->match->fog_update.size(), 12u);
}

TEST(CastleFog, ChecksTheTerritoryAndRedrawsOutToFourSteps) {
    ScenarioOptions o;
    o.picture = std::vector<std::string>(21, std::string(21, '.'));
    o.fog = true;
    Scenario s(o);
    MatchDrawing draw;
    draw.Attach(s.match.get());
    s.match->ctx.draw = &draw;
    for (GameTile* t : s.match->map->TilesInOrder()) {
        t->discovered = false;
        t->fog = true;
    }
    s.CastleAdd(0, 10, 10);
    // The claimed diamond is in view at once, without waiting for a frame.
    int in_view = 0;
    for (GameTile* t : s.match->map->TilesInOrder())
        if (!t->fog) {
            ++in_view;
            EXPECT_LE(std::abs(t->coord.x - 10) + std::abs(t->coord.y - 10), 2) << t->coord.text();
        }
    EXPECT_EQ(in_view, 13);
    // The overlays are redrawn out to the tiles four steps away on the axes: three steps out
    // the veil fades towards the territory, four steps out the undiscovered cover does.
    EXPECT_EQ(s.scene.Layer("hidden").Get(12, 10), nullptr);
    ASSERT_NE(s.scene.Layer("fog").Get(13, 10), nullptr);
    EXPECT_EQ(s.scene.Layer("fog").Get(13, 10)->piece, 3);
    ASSERT_NE(s.scene.Layer("hidden").Get(14, 10), nullptr);
    EXPECT_EQ(s.scene.Layer("hidden").Get(14, 10)->piece, 3);
    EXPECT_FALSE(s.tile(14, 10)->discovered);
}
