/*
 * Checks which pieces the map drawing puts on which tile layer, and how it turns, mirrors and
 * tints them. A test builds a small match from a picture, has the tiles drawn once, then changes
 * the map or calls the drawing directly and reads the cells back from the scene. The match also
 * holds a pointer to the drawing, so changes made through the simulation can redraw by themselves.
 * Picture rows run from the top down while y counts up from the bottom, so the second of four rows
 * is y = 2.
 */
#include "drawing/map_drawing.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "drawing/piece.h"
#include "simulation/castle.h"
#include "simulation/player.h"
#include "simulation/scenario.h"
#include "support/recording_seams.h"
#include "world/layers.h"
#include "world/map.h"
#include "world/palette.h"

using namespace twd;

namespace {

// The map drawing alone: no fog over it.
struct PlainDrawing : MapDrawing {
    // Empty bodies keep fog and visibility calls from touching the layers that the tests read.
    void FogPaint(GameTile*) override {}
    void FogCheck(GameTile*) override {}
    void FogSet(GameTile*, bool) override {}
    void FogUpdate(GameTile*) override {}
    void KnightFogUpdate(Knight*, GameTile*) override {}
    void CastleFogUpdate(Castle*) override {}
    void VisibilityCheck(MapObject*) override {}
    void VisibilityUpdate(MapObject*, bool) override {}
};

// A match made from a picture, with its ground, roads and features already drawn when the
// constructor returns.
struct Drawn {
    std::unique_ptr<test::RecordedScenario> s;
    PlainDrawing draw;
    explicit Drawn(std::vector<std::string> _picture) {
        ScenarioOptions o;
        o.picture = std::move(_picture);
        s = std::make_unique<test::RecordedScenario>(o);
        // The drawing needs its match before it is asked for tiles, and the match needs the
        // drawing so that later changes in the simulation reach it.
        draw.Attach(s->match.get());
        s->match->ctx.draw = &draw;
        for (GameTile* t : map().TilesInOrder()) {
            draw.UpdateSprite(t);
            draw.TileUpdateRoad(t, true);
            // With false the feature is placed at once; with true it would appear only after some
            // steps.
            draw.ItemShow(t, false);
        }
    }
    Map& map() { return *s->match->map; }
    Tilemap& layer(const std::string& _name) { return s->scene.Layer(_name); }
    // Null where the layer has nothing on that tile, which is how the tests check that something
    // is not drawn.
    const TileCell* cell(const std::string& _layer, int _x, int _y) { return layer(_layer).Get(_x, _y); }
    // Joins the list's name and the piece number, as in "land-0". An empty cell gives an empty
    // string, so a comparison fails cleanly instead of reading through null.
    std::string list(const std::string& _layer, int _x, int _y) {
        const TileCell* c = cell(_layer, _x, _y);
        return c ? layer(_layer).ListName(c->list) + "-" + std::to_string(c->piece) : "";
    }
};

}  // namespace

TEST(UpdateSprite, GroundTideAndDeepLayers) {
    Drawn d({
        "~~~~~~",
        "~..~#~",
        "~..~##",
        "~~~~~~",
    });
    // The island's top-left tile: land right and below, and the diagonal between them.
    EXPECT_EQ(d.list(layers::kLand, 1, 2), "land-0");
    // Three sea tiles with different surroundings: 5:3 has deep water at one corner and no land
    // near, 0:0 touches land only diagonally at 1:1, and 3:2 lies between land on its left and
    // deep water on its right.
    EXPECT_EQ(d.list(layers::kLand, 5, 3), "sea-5");
    EXPECT_EQ(d.list(layers::kLand, 0, 0), "sea-6");
    EXPECT_EQ(d.list(layers::kLand, 3, 2), "sea-2");
    // Foam under the island, curls at its lower corners, nothing out at sea.
    EXPECT_EQ(d.list(layers::kTide, 1, 0), "tide-0");
    // The island's bottom row is y = 1, so its lower corners curl at 0:0 and 3:0. Both use the
    // same piece, mirrored on the left.
    EXPECT_EQ(d.list(layers::kTide, 0, 0), "tide-3");
    EXPECT_TRUE(d.cell(layers::kTide, 0, 0)->mirror_x);
    EXPECT_EQ(d.list(layers::kTide, 3, 0), "tide-3");
    EXPECT_FALSE(d.cell(layers::kTide, 3, 0)->mirror_x);
    // 1:1 is land, part of the island's own bottom row, so it carries no foam.
    EXPECT_EQ(d.cell(layers::kTide, 1, 1), nullptr);
    // Deep water: its own piece and distinct glints on all sixteen layers.
    ASSERT_NE(d.cell(layers::kDeep, 4, 2), nullptr);
    // A set drops duplicates, so sixteen entries at the end prove that no two layers share a
    // piece.
    std::set<int> glints;
    for (int i = 0; i < layers::kDeepAnimated; ++i) {
        const TileCell* g = d.cell(layers::kDeepAnimatedPrefix + std::to_string(i), 4, 2);
        ASSERT_NE(g, nullptr) << i;
        glints.insert(g->piece);
        // The flips split the layers into four groups: 0 to 3 mirrored in x, 4 to 7 not at all, 8
        // to 11 in y, and 12 to 15 in both.
        EXPECT_EQ(g->mirror_x, i <= 3 || i >= 12) << i;
        EXPECT_EQ(g->mirror_y, i >= 8) << i;
    }
    EXPECT_EQ(glints.size(), 16u);
    // Raising land clears the deep cells of a tile that stops being deep water.
    GameTile* t = d.s->tile(4, 1);
    // Writing the field redraws nothing, so UpdateSprite is called by hand.
    t->deep = false;
    d.draw.UpdateSprite(t);
    EXPECT_EQ(d.cell(layers::kDeep, 4, 1), nullptr);
    EXPECT_EQ(d.cell(layers::kDeepAnimatedPrefix + std::string("0"), 4, 1), nullptr);
}

TEST(UpdateSprite, LandSetRedrawsTheNeighbours) {
    Drawn d({
        "~~~~~",
        "~~~~~",
        "~~.~~",
        "~~~~~",
        "~~~~~",
    });
    EXPECT_EQ(d.list(layers::kLand, 2, 2), "land-11");
    // No drawing call follows: LandSet reaches the drawing through the match. The tile below must
    // change as well, from the lone piece 11 to the end piece 13.
    ASSERT_TRUE(d.s->tile(2, 3)->LandSet(true));
    EXPECT_EQ(d.list(layers::kLand, 2, 2), "land-13");
    // The two tiles share one end piece facing opposite ways, the lower one turned by half a turn
    // and the upper one left as it is.
    EXPECT_EQ(d.cell(layers::kLand, 2, 2)->rotation, draw::QuarterTurnsCcw(180));
    EXPECT_EQ(d.list(layers::kLand, 2, 3), "land-13");
    EXPECT_EQ(d.cell(layers::kLand, 2, 3)->rotation, 0);
    EXPECT_EQ(d.cell(layers::kTide, 2, 3), nullptr);
}

TEST(Roads, PiecesJoinAndRippleOneStep) {
    Drawn d({
        "~~~~~~",
        "~....~",
        "~....~",
        "~~~~~~",
    });
    GameTile* a = d.s->tile(1, 1);
    a->RoadSet(true);
    d.draw.TileUpdateRoad(a, false);
    // Piece 4 is a road with no neighbour to join.
    EXPECT_EQ(d.list(layers::kRoads, 1, 1), "road-4");
    GameTile* b = d.s->tile(2, 1);
    b->RoadSet(true);
    // Both tiles look at their neighbours again before the redraw, now that the second road is
    // there.
    b->CheckNeighbours();
    a->CheckNeighbours();
    // Only the new road is passed in, yet the next checks expect the first one to be redrawn too.
    d.draw.TileUpdateRoad(b, false);
    EXPECT_EQ(d.list(layers::kRoads, 2, 1), "road-2");
    EXPECT_EQ(d.cell(layers::kRoads, 2, 1)->rotation, draw::QuarterTurnsCcw(270));
    // The neighbour it joins now ends towards it.
    EXPECT_EQ(d.list(layers::kRoads, 1, 1), "road-2");
    EXPECT_EQ(d.cell(layers::kRoads, 1, 1)->rotation, draw::QuarterTurnsCcw(90));
    // A road on water is drawn only in the editor, and there half transparent.
    GameTile* sea = d.s->tile(3, 0);
    sea->RoadSet(true);
    d.draw.TileUpdateRoad(sea, true);
    EXPECT_EQ(d.cell(layers::kRoads, 3, 0), nullptr);
    // This value is what puts the drawing in the editor's mode; the call after it is the same as
    // the one that drew nothing.
    d.s->ui.sub_menu_value = "editor";
    d.draw.TileUpdateRoad(sea, true);
    ASSERT_NE(d.cell(layers::kRoads, 3, 0), nullptr);
    EXPECT_EQ(d.cell(layers::kRoads, 3, 0)->colour.a, 127);
    // A tile without a road keeps no piece.
    b->RoadSet(false);
    d.draw.TileUpdateRoad(b, false);
    EXPECT_EQ(d.cell(layers::kRoads, 2, 1), nullptr);
    // The remaining road falls back to the lone piece without a call of its own.
    EXPECT_EQ(d.list(layers::kRoads, 1, 1), "road-4");
}

TEST(Items, ShowHideAndAppearance) {
    Drawn d({
        "~~~~~",
        "~TV.~",
        "~R..~",
        "~~~~~",
    });
    EXPECT_EQ(d.list(layers::kFeatures, 1, 2), "wood-0");
    EXPECT_EQ(d.list(layers::kFeatures, 1, 1), "sea-rock-0");
    EXPECT_NE(d.s->tile(2, 2)->village_flag, nullptr);
    // Dimmed, the piece stays, tinted.
    d.draw.ItemHide(d.s->tile(1, 2), false);
    ASSERT_NE(d.cell(layers::kFeatures, 1, 2), nullptr);
    EXPECT_EQ(d.cell(layers::kFeatures, 1, 2)->colour.a, 153);
    d.draw.ItemShow(d.s->tile(1, 2), false);
    EXPECT_EQ(d.cell(layers::kFeatures, 1, 2)->colour.a, 255);
    d.draw.ItemHide(d.s->tile(1, 2), true);
    EXPECT_EQ(d.cell(layers::kFeatures, 1, 2), nullptr);
    // A farm appears after its animation; one used up before then never shows.
    GameTile* f = d.s->tile(3, 1);
    f->FeatureSet("farm", 1);
    // Right after an animated show the cell is still empty; the piece is there once 30 steps have
    // run.
    d.draw.ItemShow(f, true);
    EXPECT_EQ(d.cell(layers::kFeatures, 3, 1), nullptr);
    d.s->Step(30);
    EXPECT_EQ(d.list(layers::kFeatures, 3, 1), "farm-1");
    GameTile* g = d.s->tile(3, 2);
    g->FeatureSet("grass", 0);
    d.draw.ItemShow(g, true);
    // The feature goes while its animation is still running, so the delayed placing must not put
    // down what was there when it began.
    g->FeatureSet("", -1);
    d.s->Step(30);
    EXPECT_EQ(d.cell(layers::kFeatures, 3, 2), nullptr);
}

TEST(Items, FeatureArtCounts) {
    // Never attached to a match, so the counts cannot depend on one.
    PlainDrawing draw;
    struct Case {
        const char* feature;
        int count;
    } cases[] = {{"wood", 3},  {"stone", 2},      {"farm", 2},       {"village", 2},
                 {"grass", 2}, {"long-grass", 2}, {"stronghold", 1}, {"rock", 2}};
    for (const Case& c : cases) EXPECT_EQ(draw.FeatureArtCount(c.feature), c.count) << c.feature;
}

TEST(Harvest, PopsOnlyWhereTheViewerSees) {
    Drawn d({
        "~~~~",
        "~S.~",
        "~~~~",
    });
    GameTile* t = d.s->tile(1, 1);
    d.draw.HarvestEffects(t);
    Node* other = d.s->match->Container("Other");
    // The effect is a node added to this container, so the number of children tells whether a call
    // made one.
    ASSERT_EQ(other->children().size(), 1u);
    EXPECT_EQ(other->children()[0]->sprite.name, "resource-1");
    EXPECT_TRUE(d.s->sound.Played("harvest"));
    // Pulls the right edge of the view to 0.5, left of the tile at x = 1. The second call must
    // then add nothing and the count stays at 1.
    d.s->cam.view_x1 = 0.5f;
    d.draw.HarvestEffects(t);
    EXPECT_EQ(other->children().size(), 1u);
}

TEST(Border, CornersAndSidesTurnOutwards) {
    Drawn d({
        "~~~~",
        "~~~~",
        "~~~~",
    });
    d.draw.BorderDraw();
    // Piece 0 is the corner and piece 1 the side. Going clockwise from the bottom left, the
    // corners turn by 0, 90, 180 and 270 degrees; the sides do the same from the left edge.
    struct Case {
        int x, y;
        int piece, turn;
    } cases[] = {{0, 0, 0, 0},  {0, 2, 0, 90},  {3, 2, 0, 180}, {3, 0, 0, 270},
                 {1, 2, 1, 90}, {2, 0, 1, 270}, {0, 1, 1, 0},   {3, 1, 1, 180}};
    for (const Case& c : cases) {
        const TileCell* cell = d.cell(layers::kFeatures, c.x, c.y);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->piece, c.piece);
        EXPECT_EQ(cell->rotation, draw::QuarterTurnsCcw(c.turn)) << c.x << ":" << c.y;
    }
    // 1:1 is not on the rim of this map of 4 by 3 tiles.
    EXPECT_EQ(d.cell(layers::kFeatures, 1, 1), nullptr);
    // Like every feature it lies under the fog overlays (smaller z draws on top).
    EXPECT_GT(d.layer(layers::kFeatures).z, d.layer(layers::kHidden).z);
    EXPECT_GT(d.layer(layers::kFeatures).z, d.layer(layers::kFog).z);
}

TEST(Territory, OnePlayerJoinsAFocusedCastleStandsAlone) {
    Drawn d({
        "~~~~~~~~~~",
        "~........~",
        "~........~",
        "~........~",
        "~........~",
        "~........~",
        "~~~~~~~~~~",
    });
    Castle* west = d.s->CastleAdd(0, 3, 3);
    Castle* east = d.s->CastleAdd(0, 6, 3);
    // The rest of the test needs the castles to claim these two adjacent tiles, the strip where
    // their territories meet.
    ASSERT_NE(d.s->tile(4, 3)->claim_castle, nullptr);
    ASSERT_NE(d.s->tile(5, 3)->claim_castle, nullptr);
    // Works as a switch: the first call shows the view and the next one hides it.
    d.draw.Territory(false);
    EXPECT_TRUE(d.draw.territory_shown());
    // Where the two territories meet the outline runs on: the tile is inside, not an edge.
    Tilemap& all = d.layer(layers::kClaimsAll);
    EXPECT_EQ(d.list(layers::kClaimsAll, 4, 3), "claim-5");
    EXPECT_EQ(d.list(layers::kClaimsAll, 5, 3), "claim-5");
    EXPECT_EQ(all.Get(4, 3)->colour, Palette::ColourOf(d.s->player(0)->colour_id));
    // Focused, the west castle's territory closes along its own edge: its tip at 5:3 ends
    // towards the west, and 4:3 shows the notches where the east castle's land begins.
    d.draw.ShowClaims(west);
    // The focused view has a layer of its own, so the joined outline above is not what is read
    // here.
    EXPECT_EQ(d.list(layers::kClaims, 5, 3), "claim-13");
    EXPECT_EQ(d.cell(layers::kClaims, 5, 3)->rotation, draw::QuarterTurnsCcw(90));
    EXPECT_EQ(d.list(layers::kClaims, 4, 3), "claim-7");
    // 5:4 is the east castle's land, and so is missing while the west castle is focused.
    EXPECT_EQ(d.cell(layers::kClaims, 5, 4), nullptr);
    d.draw.ShowClaims(east);
    // Focusing the other castle replaces the earlier outline. The east tip at 5:4 uses the same
    // end piece as the west one, turned the opposite way.
    EXPECT_EQ(d.cell(layers::kClaims, 5, 3), nullptr);
    EXPECT_EQ(d.list(layers::kClaims, 5, 4), "claim-13");
    EXPECT_EQ(d.cell(layers::kClaims, 5, 4)->rotation, draw::QuarterTurnsCcw(270));
    // Pressing again hides the view; a player without castles draws nothing.
    d.draw.Territory(false);
    EXPECT_EQ(all.size(), 0u);
    EXPECT_FALSE(d.draw.territory_shown());
    // Both castles were added for player 0, so player 1 has none.
    d.draw.TerritoryShow(d.s->player(1));
    EXPECT_EQ(all.size(), 0u);
    // Unloading takes the view away, so the next match's first press shows it.
    d.draw.Territory(false);
    d.s->match->MatchUnload(false);
    EXPECT_FALSE(d.draw.territory_shown());
    EXPECT_EQ(all.size(), 0u);
    d.draw.Territory(false);
    // Had the shown state outlived the unload, this press would have switched it off.
    EXPECT_TRUE(d.draw.territory_shown());
}

TEST(Territory, ClaimSeaRemovesTheFirstOccurrenceOnly) {
    Drawn d({"~~~"});
    Player& p = *d.s->player(1);
    GameTile* a = d.s->tile(0, 0);
    GameTile* b = d.s->tile(1, 0);
    p.claim_sea = {a, b, a};
    ClaimSeaRemove(p, a);
    // Of the two entries for the first tile the earlier one goes; the rest keep their order.
    EXPECT_EQ(p.claim_sea, (std::vector<GameTile*>{b, a}));
    // A tile that is not in the list leaves it as it was.
    ClaimSeaRemove(p, d.s->tile(2, 0));
    EXPECT_EQ(p.claim_sea.size(), 2u);
}
