/*
 * Runs long matches to catch faults that short tests miss. One test plays the same seeded match
 * twice and compares a text digest of the results; the other gives random orders on a crowded map
 * and keeps checking that objects still refer to live partners. Both depend on seeded random
 * numbers, so a failure can be repeated by running the test again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ai/pathfinder.h"
#include "platform/random.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/player.h"
#include "simulation/scenario.h"
#include "simulation/team.h"
#include "world/map.h"

namespace twd {
namespace {

// Compares addresses without following the pointer, so it can also be asked about an object that
// may already be gone.
template <typename T>
bool Has(const std::vector<T*>& _l, const T* _x) {
    return std::find(_l.begin(), _l.end(), _x) != _l.end();
}

// Every link between knights, castles, players and tiles points both ways.
void CheckLinks(Scenario& _s) {
    Match& m = *_s.match;
    for (Knight* k : m.knights) {
        ASSERT_TRUE(Has(k->player->knights, k));
        for (Castle* c : k->owners) ASSERT_TRUE(Has(m.castles, c));
        const MapObject* o = k->battle_other;
        // No opponent is fine. Otherwise a set k means a knight and c is used for a castle, and
        // either must still be in the match.
        ASSERT_TRUE(!o || (o->k ? Has(m.knights, o->k) : Has(m.castles, o->c)));
    }
    for (Castle* c : m.castles) {
        ASSERT_TRUE(Has(c->player->castles, c));
        ASSERT_EQ(c->coord.tile->castle, c);
        for (Knight* k : c->knights) ASSERT_TRUE(Has(m.knights, k));
    }
    for (auto& [key, t] : m.map->tiles) {
        ASSERT_TRUE(!t->unit || Has(m.knights, t->unit)) << key;
        ASSERT_TRUE(!t->claim_castle || Has(m.castles, t->claim_castle)) << key;
    }
}

// A digest of what a match holds: objects, places, health, stock.
std::string Digest(Scenario& _s) {
    std::string d;
    for (Knight* k : _s.match->knights)
        d += "k" + std::to_string(k->id) + "@" + k->coord.text() + "h" + std::to_string(k->health) + ";";
    for (Castle* c : _s.match->castles)
        d += "c" + std::to_string(c->id) + "p" + std::to_string(c->player->id) + "l" +
             std::to_string(c->level) + ";";
    for (auto& p : _s.match->players)
        d += "p" + std::to_string(p->resources.wood) + "/" + std::to_string(p->resources.land) + "/" +
             std::to_string(p->land_points) + ";";
    return d;
}

TEST(Soak, ASeededMatchReplaysExactly) {
    auto run = [] {
        ScenarioOptions o;
        o.picture = {"~~~~~~~~~~~~", "~..T.....S.~", "~.A.....b..~", "~....V.....~",
                     "~..a.....B.~", "~.T....H...~", "~~~~~~~~~~~~"};
        o.seed = 42;
        Scenario s(o);
        s.knight(3, 2)->SetTarget(Coord(8, 4));
        // 2400 frames, or 40 seconds at 60 frames a second.
        s.Step(60 * 40);
        return Digest(s);
    };
    const std::string first = run();
    EXPECT_EQ(run(), first);
    // Makes sure that knights were left to compare, so the runs do not agree merely because the
    // map had emptied.
    EXPECT_NE(first.find("k"), std::string::npos);
}

TEST(Soak, ACrowdedMatchKeepsItsLinks) {
    const int n = 30;
    // The same generator lays out the map and later gives the orders, so an extra draw anywhere
    // changes everything after it.
    Random rng(5);
    std::vector<std::string> rows(n, std::string(n, '.'));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            char& ch = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
            if (x == 0 || y == 0 || x == n - 1 || y == n - 1)
                ch = '~';
            else if (rng.Below(100) < 6)
                ch = "TSFHVLg~"[rng.Below(8)];
        }
    // Placed after the random fill, so no feature can overwrite a castle.
    rows[4][4] = 'A';
    rows[4][25] = 'B';
    rows[25][4] = 'C';
    rows[25][25] = 'D';
    ScenarioOptions o;
    o.picture = rows;
    // Players 0 and 3 share team 0, so the links are also tested with allies on the map.
    o.players = {
        {0, 0, "player", 2, 30, 10, 10}, {1, 1, "cpu", 5, 30}, {2, 2, "cpu", 5, 30}, {3, 0, "player", 0, 30}};
    Scenario s(o);
    for (int frame = 0; frame < 6000 && !s.match->finished(); ++frame) {
        if (frame % 30 == 0) {
            // Loops over a copy, because an order may change the match's own list while the loop
            // runs.
            for (Knight* k : std::vector<Knight*>(s.match->knights)) {
                if (k->busy() || !k->pathfinder->path.empty() || rng.Below(3) != 0) continue;
                // Three orders get one chance in ten each. The other seven send the knight to x
                // and y from 8 to 21, the middle of the map, where the sides meet.
                const int r = rng.Below(10);
                if (r == 0)
                    k->Settle();
                else if (r == 1)
                    k->FarmStart();
                else if (r == 2)
                    k->Embark();
                else
                    k->SetTarget(Coord(8 + rng.Below(14), 8 + rng.Below(14)));
            }
            for (Castle* c : std::vector<Castle*>(s.match->castles))
                if (rng.Below(20) == 0) c->UpgradeSet(true);
            CheckLinks(s);
            if (HasFatalFailure()) return;
        }
        s.Step();
    }
    // The match can end between two checks, which come every 30 frames, so the last state is
    // checked too.
    CheckLinks(s);
    // Shows that the match was busy enough for the link checks to mean something.
    EXPECT_GT(s.player(0)->stat_knights_trained + s.player(1)->stat_knights_trained, 4);
}

}  // namespace
}  // namespace twd
