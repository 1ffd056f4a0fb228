// A generated skirmish map drawn with every layer: every cell must name a piece of the sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "generation/generator.h"
#include "sheet.h"
#include "shell/match_drawing.h"
#include "simulation/scenario.h"
#include "world/map.h"

using namespace twd;

namespace {

// The generator's record as a scenario picture: land, water, rocks, forests, stone, chests
// and the players' castles.
std::vector<std::string> Generated(int _size, uint64_t _seed) {
    // The generator draws from this one random source, so the same size and seed give the same
    // picture as long as the generator itself is deterministic.
    Random rng(_seed);
    MapExport record;
    MapGenerator(record, rng).Generate(_size, _size, 2);
    // Cells that the record doesn't name stay water. The steps below overwrite one another, so
    // their order is a priority: deep water, land, items, then castles.
    std::vector<std::string> rows(static_cast<size_t>(_size), std::string(static_cast<size_t>(_size), '~'));
    auto put = [&](const std::string& _key, char _c) {
        const auto parsed = Coord::Parse(_key);
        if (!parsed) return;
        const Coord c = *parsed;
        // World y grows upwards but row 0 is the top of the picture: with size 40, y 0 lands in
        // row 39. Keys outside the square are dropped, which keeps the indexing in range.
        if (c.x >= 0 && c.y >= 0 && c.x < _size && c.y < _size)
            rows[static_cast<size_t>(_size - 1 - c.y)][static_cast<size_t>(c.x)] = _c;
    };
    for (auto& k : record.data_deep) put(k, '#');
    for (auto& k : record.data_land) put(k, '.');
    const std::map<std::string, char> items = {{"r", 'R'}, {"w", 'T'}, {"s", 'S'}, {"c-", '$'}};
    for (auto& item : record.data_items) {
        // An item reads as kind, colon, coordinate: "s:3:4" splits at the first colon into "s" and
        // "3:4". Kinds not in the table are left out of the picture.
        const size_t colon = item.find(':');
        auto it = items.find(item.substr(0, colon));
        if (it != items.end()) put(item.substr(colon + 1), it->second);
    }
    for (auto& c : record.obj_castles)
        put(std::to_string(c.x) + ":" + std::to_string(c.y), c.player_id ? 'B' : 'A');
    return rows;
}

art::Image Draw(const test::TileSheet& _sheet, Scene& _scene, int _size) {
    std::vector<const Tilemap*> order;
    for (auto& [name, layer] : _scene.layers())
        if (layer.visible) order.push_back(&layer);
    // Higher z is painted first, so the layer with the lowest z ends on top. The stable sort keeps
    // layers of equal z in the order the scene lists them.
    std::stable_sort(order.begin(), order.end(),
                     [](const Tilemap* _a, const Tilemap* _b) { return _a->z > _b->z; });
    art::Image out(_size * 16, _size * 16, {82, 207, 198, 255});
    out.Over(test::Compose(_sheet, order, 0, 0, _size, _size), 0, 0);
    return out;
}

}  // namespace

TEST(MapPicture, EveryCellNamesAPieceOfTheSheet) {
    test::TileSheet sheet;
    if (!sheet.Load("tiles")) GTEST_SKIP() << sheet.error;
    // Both rounds use the same size and seed, so the two sets of pictures differ by the fog alone.
    for (bool fog : {false, true}) {
        ScenarioOptions o;
        o.picture = Generated(40, 7);
        o.fog = fog;
        o.begin = false;
        Scenario s(o);
        MatchDrawing draw(s.match.get());
        draw.Attach(s.match.get());
        s.match->ctx.draw = &draw;
        // As the loader does: fog state from scratch, pieces, items, the frame, the view.
        for (GameTile* t : s.match->map->TilesInOrder()) {
            t->discovered = !fog;
            t->fog = fog;
            draw.FogPaint(t);
            draw.UpdateSprite(t);
            draw.ItemShow(t, false);
        }
        for (Castle* c : s.match->castles) draw.CastleFogUpdate(c);
        // A second pass, so that each tile already has its fog flag set before any fog piece is
        // chosen.
        for (GameTile* t : s.match->map->TilesInOrder()) draw.FogUpdate(t);
        draw.BorderDraw();
        draw.Territory(true);
        int cells = 0;
        for (auto& [name, layer] : s.scene.layers())
            layer.ForEach([&](int _x, int _y, const TileCell& _c) {
                ++cells;
                // This is the key Compose builds too. Compose silently skips a name it can't find,
                // so a missing piece has to be caught here.
                const std::string piece = layer.ListName(_c.list) + "-" + std::to_string(_c.piece);
                EXPECT_NE(sheet.Find(piece), nullptr) << name << " " << _x << ":" << _y << " " << piece;
            });
        // Asks for more than two filled cells per tile on average, 3200 in all, so the loop above
        // can't pass on nearly empty layers.
        EXPECT_GT(cells, 40 * 40 * 2);
        const std::filesystem::path dir =
            std::filesystem::path(TIDEWOLD_GENERATED_DIR).parent_path() / "drawing";
        std::filesystem::create_directories(dir);
        const art::Image picture = Draw(sheet, s.scene, 40);
        art::WritePng((dir / (fog ? "map40-fog.png" : "map40.png")).string(), picture);
        // The detail is the top left 14 by 14 cells, 224 pixels a side, enlarged to 672.
        art::WritePng((dir / (fog ? "map40-fog-detail.png" : "map40-detail.png")).string(),
                      picture.Crop(0, 0, 14 * 16, 14 * 16).Scaled(3));
    }
}
