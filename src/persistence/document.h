#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "persistence/match_save.h"
#include "world/map.h"
#include "world/records.h"

namespace twd {

// The JSON form of save and map documents. Keys are written in record order; on reading,
// absent keys keep the record's creation defaults and unknown keys are ignored. A text
// that is not a JSON object, a value of the wrong type or an integer outside what the
// game holds (below) is refused with a reason and leaves the target untouched. Nothing
// here throws.
namespace Document {

using Json = nlohmann::ordered_json;

// What the game can hold, enforced when a document is read. A document is outside input,
// and these values reach sums and counters in the rules: a health of 2^31 - 1 would
// overflow a player's power, a team id of 2^31 - 1 its label.
inline constexpr int kMaxPlayers = 4;
inline constexpr int kMaxHealth = 1000;
// Tile positions, which the rules square and add: far beyond any map side.
inline constexpr int kCoordLimit = 10000;
// Every other number (ids, levels, counters, resources), except the web service's user ids.
inline constexpr int kIntLimit = 1000000000;
// The match clocks: past this a clock would stop advancing by a frame.
inline constexpr double kMaxClock = 1e9;

// A document's stored clock as the match keeps it: clamped to 0 … kMaxClock (a stored
// clock is a float; the match counts in doubles so that it keeps advancing).
double MatchClock(float _stored);

// Seats for a document that names no players: one per castle owner id up to the highest,
// counting only ids a match can hold (0 … kMaxPlayers - 1). Castles of other ids are left
// out by the loader.
int CastleSeats(const MapExport& _map);

// The running map's own keys, written after the map record and read back when present.
struct MapExtras {
    int tile_surround_count = 0;
    bool loaded = false;
    int size_small = 20;
    int size_medium = 30;
    int size_large = 40;
    int tutorial_step = 0;
};

// Indented text of a whole document.
std::string Write(const MatchSave& _save);
std::string Write(const MapExport& _map);
// The map record followed by the running map's own keys.
std::string Write(const MapExport& _map, const MapExtras& _extras);
std::string WriteMap(const Map& _map);

// A leading UTF-8 byte-order mark is skipped: maps saved with one must still load.
bool Read(std::string_view _text, MapExport& _out, std::string* _error = nullptr);
bool Read(std::string_view _text, MatchSave& _out, std::string* _error = nullptr);
// Any document read as the map shape, plus the running map's own keys when present.
bool Read(std::string_view _text, MapExport& _out, MapExtras& _extras, std::string* _error = nullptr);
bool ReadMap(std::string_view _text, Map& _out, std::string* _error = nullptr);
// Moves the running map's own keys between a map and their record.
MapExtras ExtrasOf(const Map& _map);
void ApplyExtras(const MapExtras& _extras, Map& _map);

// Single records (the room protocol sends castles on their own).
Json ToJson(const PlayerResources& _r);
Json ToJson(const PlayerLoadout& _r);
Json ToJson(const PlayerExport& _r);
Json ToJson(const CastleExport& _r);
Json ToJson(const KnightExport& _r);
bool FromJson(const Json& _json, PlayerResources& _out, std::string* _error = nullptr);
bool FromJson(const Json& _json, PlayerLoadout& _out, std::string* _error = nullptr);
bool FromJson(const Json& _json, PlayerExport& _out, std::string* _error = nullptr);
bool FromJson(const Json& _json, CastleExport& _out, std::string* _error = nullptr);
bool FromJson(const Json& _json, KnightExport& _out, std::string* _error = nullptr);

// Indented text; a number that is exactly a 32-bit float is written in that float's
// shortest round-trip form (0.1f gives 0.1), and strings with broken UTF-8 are repaired
// rather than refused.
std::string Dump(const Json& _json);
// Shortest decimal text that reads back as the same float ("." separator).
std::string FloatText(float _value);

}  // namespace Document
}  // namespace twd
