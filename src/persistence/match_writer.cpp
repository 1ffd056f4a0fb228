/*
 * Copies a match into a plain MatchSave and turns that into text. Record takes the map's header,
 * the camera and the counters first, then walks the tiles, then the players, castles and knights;
 * Save stamps the current time on the result and passes it to Document::Write. Without a map the
 * header fields keep MatchSave's defaults and the tile lists stay empty, while players, castles
 * and knights are still recorded.
 */
#include "persistence/match_writer.h"

#include <ctime>

#include "persistence/cam_seam.h"
#include "persistence/data_lists.h"
#include "persistence/document.h"
#include "persistence/save_date.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/match.h"
#include "simulation/player.h"
#include "world/map.h"

namespace twd::MatchWriter {

MatchSave Record(const Match& _match, const CamSeam* _cam, std::string _date) {
    MatchSave s;
    const Map* map = _match.map.get();
    if (map) {
        s.name = map->name;
        s.width = map->width;
        s.height = map->height;
        s.fog = map->fog;
        s.boats = map->boats;
        s.tech_disabled = map->tech_disabled;
        s.tutorial_no = map->tutorial_no;
    }
    s.date = std::move(_date);
    if (_cam) {
        const Vec3 t = _cam->target();
        s.cam_start_x = t.x;
        s.cam_start_y = t.y;
    }
    s.tutorial_step = static_cast<int>(_match.tutorial_step);
    s.runtime = static_cast<float>(_match.runtime);
    s.gametime = static_cast<float>(_match.gametime);
    if (map) {
        // Editor maps carry no discovery.
        const bool editor_menu = _match.ctx.ui->sub_menu() == "editor";
        for (int x = 0; x < map->width; ++x) {
            for (int y = 0; y < map->height; ++y) {
                const GameTile* t = map->TileGet(x, y);
                if (!t) continue;
                const std::string key = DataLists::TileElement(x, y);
                if (t->discovered && !editor_menu) s.data_discovered.push_back(key);
                if (t->road) s.data_roads.push_back(key);
                // Land wins over deep, so a tile lands in at most one of these lists; one that is
                // neither is known only by its absence from both.
                if (t->land)
                    s.data_land.push_back(key);
                else if (t->deep)
                    s.data_deep.push_back(key);
                const std::string* pickup = t->collectable ? &t->collectable->name : nullptr;
                if (auto item = DataLists::ItemElement(x, y, t->feature, t->resource_progress, pickup))
                    s.data_items.push_back(std::move(*item));
            }
        }
    }
    for (const auto& p : _match.players) {
        // The cast keeps just the PlayerExport part. Tech is added in the same pass, so entry i of
        // both lists belongs to the same player.
        s.obj_players.push_back(static_cast<const PlayerExport&>(*p));
        s.data_players_tech.push_back(DataLists::TechElement(p->id, p->tech_complete));
    }
    for (const Castle* c : _match.castles) s.obj_castles.push_back(c->Export());
    for (const Knight* k : _match.knights) s.obj_knights.push_back(k->Export());
    return s;
}

std::string Save(const Match& _match, const CamSeam* _cam) {
    return Document::Write(Record(_match, _cam, SaveDateAt(std::time(nullptr))));
}

}  // namespace twd::MatchWriter
