/*
 * Builds small map documents by hand, turns them into a picture with MapPreview::Of and reads
 * single colours back with At. The cases cover fog, castles in both of their document forms,
 * malformed tile keys and widths that give no picture. The last test draws a large map under a
 * scene node and measures the runs.
 */
#include "persistence/map_preview.h"

#include <gtest/gtest.h>

#include "platform/scene.h"
#include "world/coord.h"
#include "world/palette.h"

namespace twd {
namespace {

// A 6 × 5 document: land in column 2, the left half discovered, castles of players 1 and 2.
MapExport Small() {
    MapExport m;
    m.width = 6;
    m.height = 5;
    // Columns 0 to 2 are discovered in all five rows, so the castle at x 2 is in sight and the one
    // at x 4 is not.
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 5; ++y) m.data_discovered.push_back(Coord::Key(x, y));
    for (int y = 0; y < 5; ++y) m.data_land.push_back(Coord::Key(2, y));
    CastleExport seen, hidden;
    seen.player_id = 1, seen.x = 2, seen.y = 3;
    hidden.player_id = 2, hidden.x = 4, hidden.y = 3;
    m.obj_castles = {seen, hidden};
    return m;
}

TEST(MapPreview, ShowsDiscoveredLandSeaAndCastles) {
    const MapPreview p = MapPreview::Of(Small());
    ASSERT_EQ(p.width, 6);
    struct Case {
        int x, y;
        Colour want;
        const char* why;
    } cases[] = {
        {2, 1, MapPreview::kLand, "discovered land"},
        {1, 1, MapPreview::kSea, "discovered sea"},
        {4, 1, MapPreview::kHidden, "undiscovered"},
        {2, 3, Palette::ColourOf(1), "a castle on a discovered tile"},
        {4, 3, MapPreview::kHidden, "a castle out of sight stays hidden"},
        {0, 2, Colour{0, 0, 0, 0}, "the first column is left out"},
        {2, 0, Colour{0, 0, 0, 0}, "the first row is left out"},
        {5, 4, MapPreview::kHidden, "the last column and row are drawn"},
    };
    for (const Case& c : cases) EXPECT_EQ(p.At(c.x, c.y), c.want) << c.why;
}

TEST(MapPreview, OldDocumentsUseTheirCastleStringsAndFoglessMapsAreSeenWhole) {
    MapExport m = Small();
    m.version = 1.3f;
    m.obj_castles.clear();
    // The first three fields are x, y and player: "1:1:3:2" puts the colour of player 3 at 1, 1.
    // The text without fields and the tile outside 6 × 5 must do no harm.
    m.data_castles = {"1:1:3:2", "4:1:0:1", "junk", "9:9:1:1"};
    m.fog = false;
    const MapPreview p = MapPreview::Of(m);
    EXPECT_EQ(p.At(1, 1), Palette::ColourOf(3));
    EXPECT_EQ(p.At(4, 1), Palette::ColourOf(0)) << "no fog: every tile is in sight";
    EXPECT_EQ(p.At(4, 2), MapPreview::kSea);
}

TEST(MapPreview, DocumentsItCannotTrustGiveAnEmptyPicture) {
    MapExport bad = Small();
    bad.data_land = {"2:", ":3", "-1:2", "2:99", "x:y", "3:3:extra"};
    bad.obj_castles[0].x = 900;
    const MapPreview p = MapPreview::Of(bad);
    EXPECT_EQ(p.At(3, 3), MapPreview::kHidden) << "a key with more fields still names its tile";
    // The new list replaced the land in column 2, so this tile turns to sea.
    EXPECT_EQ(p.At(2, 1), MapPreview::kSea);
    for (int side : {0, -4, 100000}) {
        MapExport m = Small();
        m.width = side;
        EXPECT_EQ(MapPreview::Of(m).cells.size(), 0u) << side;
    }
}

TEST(MapPreview, DrawsRunsAndKeepsItsSizeForLargeMaps) {
    Scene scene;
    Node* frame = scene.root().AddChild("Preview");
    // This child must be gone after Draw, or the count below would be 100.
    frame->AddChild("Old");
    MapExport m;
    m.width = m.height = 400;
    m.fog = false;
    MapPreview::Draw(MapPreview::Of(m), *frame, 5.0f);
    // All sea: one run per drawn row (the first row is left out), sampled to 100 rows.
    EXPECT_EQ(frame->children().size(), 99u);
    float right = 0;
    for (auto& c : frame->children()) right = std::max(right, c->position.x + c->scale.x * 2.0f / 16.0f);
    // The furthest right edge is 2.5, half of the 5.0 given to Draw.
    EXPECT_NEAR(right, 2.5f, 1e-4f);
}

}  // namespace
}  // namespace twd
