#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "world/records.h"

namespace twd {

// The compact text elements of a document's data lists. Writers give the exact form the
// loader reads back; parsers are strict for coordinates, ids and levels (a bad field is
// an error with a reason) and lenient only for legacy players, whose missing or broken
// fields take defaults.
namespace DataLists {

// data_land, data_deep, data_discovered, data_roads: "x:y".
std::string TileElement(int _x, int _y);
struct Tile {
    int x = 0;
    int y = 0;
};
std::optional<Tile> ParseTile(std::string_view _element, std::string* _error = nullptr);

// data_items codes. A feature without a code gives "" (its element then begins with ":"
// and is ignored on reading).
std::string_view ItemCodeOfFeature(std::string_view _feature);
// The feature a code stands for, "" when the code is a pickup or unknown.
std::string_view FeatureOfItemCode(std::string_view _code);
// "Chest" gives "c-", "wood" gives "w-", any other pickup "s-".
std::string_view ItemCodeOfPickup(std::string_view _pickup_name);
// The pickup a code stands for ("Chest", "wood", "stone"), "" when not a pickup code.
std::string_view PickupOfItemCode(std::string_view _code);

// The fourth field of a feature element: the progress to two places, halves to the even
// hundredth, in shortest form ("0.12", "0.5", "1"). The arithmetic is done in 32-bit
// floats like the field itself, so the halfway test applies to the float product:
// 0.125f × 100 is exactly 12.5 and gives 0.12, while 0.135f × 100 rounds up to a float
// just above 13.5 and gives 0.14.
std::string ProgressText(float _progress);

// The data_items element of one tile, or none. A feature wins over a pickup lying on the
// same tile; the progress field follows only for a feature with progress above 0.
// `_pickup_name` is null when no pickup lies on the tile.
std::optional<std::string> ItemElement(int _x, int _y, std::string_view _feature, float _resource_progress,
                                       const std::string* _pickup_name);

struct Item {
    std::string code;
    int x = 0;
    int y = 0;
    size_t field_count = 0;
    // Set only when the element has exactly four fields and the fourth reads as a float.
    std::optional<float> progress;
    std::string key() const { return TileElement(x, y); }
};
// Fewer than three fields, or an x or y that is no integer, is an error.
std::optional<Item> ParseItem(std::string_view _element, std::string* _error = nullptr);

// data_players_tech: "id:tech,tech,…", "3:" for player 3 without any.
std::string TechElement(int _player_id, const std::vector<std::string>& _techs);
struct Tech {
    int player_id = 0;
    std::vector<std::string> techs;  // empty names dropped
};
std::optional<Tech> ParseTech(std::string_view _element, std::string* _error = nullptr);

// Legacy data_players element, read leniently. The result carries the element's fields
// with the legacy defaults (limits -1, modifier 1, flags allowed, attack timer 120, attack
// hit points 2) and corn 0; names are the loader's business.
PlayerExport ParseLegacyPlayer(std::string_view _element);

// Legacy data_castles: "x:y:player:level" or "x:y:player:level:health".
struct LegacyCastle {
    int x = 0;
    int y = 0;
    int player_id = 0;
    int level = 0;
    int health = 0;
};
std::optional<LegacyCastle> ParseLegacyCastle(std::string_view _element, std::string* _error = nullptr);

// Legacy data_knights: "x:y:tx:ty:player:owners" with an optional seventh health field;
// owners are indexes into the match's castle list joined by "," and may be empty.
struct LegacyKnight {
    int x = 0;
    int y = 0;
    int target_x = 0;
    int target_y = 0;
    int player_id = 0;
    std::vector<int> owner_indexes;
    std::optional<int> health;
};
std::optional<LegacyKnight> ParseLegacyKnight(std::string_view _element, std::string* _error = nullptr);

// Splits at every separator; an empty text gives one empty field.
std::vector<std::string_view> Split(std::string_view _text, char _separator);

}  // namespace DataLists
}  // namespace twd
