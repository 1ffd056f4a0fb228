#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "persistence/document.h"
#include "persistence/match_save.h"

namespace twd {

class Map;

// Where save files, editor maps and prepared maps live, and how they are written.
namespace SaveFiles {

inline constexpr std::string_view kExtension = ".map";
inline constexpr std::string_view kAutoSave = "load-auto";
// Shown to the player when a save could not be written.
inline constexpr std::string_view kSaveFailedText = "error_save_failed";

// Slot 0 is "load-auto"; slot n is "load-" and n with at least two digits.
std::string SlotName(int _slot);
// "map-" and the number with at least two digits.
std::string EditorMapName(int _number);

// A document name must stay a plain file name inside its folder: not empty, and without
// "/", "\", ".." or NUL.
bool ValidName(std::string_view _name);

// The file of a user document in the data directory; none for an invalid name.
std::optional<std::string> UserPath(std::string_view _name);
// The file of a prepared map in the package (assets/maps/); none for an invalid name.
std::optional<std::string> PackagePath(std::string_view _name);

// Whether the user document `_name` + ".map" exists.
bool MapExists(std::string_view _name);

// Writes a user document atomically: a failure leaves the previous file as it was and
// answers false with the reason, so the caller can tell the player instead of pretending
// the save worked.
bool WriteUserDocument(std::string_view _name, const std::string& _text, std::string* _error = nullptr);
// The save written through WriteUserDocument.
bool WriteSave(std::string_view _name, const MatchSave& _save, std::string* _error = nullptr);

enum class ReadResult { ok, bad_name, missing, unreadable, bad_document };
// Reads a user document (`_user_data`) or a prepared map as the map shape. On anything
// but ok, `_out` is untouched and `_error` says why.
ReadResult ReadMapFile(std::string_view _name, bool _user_data, MapExport& _out, Document::MapExtras& _extras,
                       std::string* _error = nullptr);
ReadResult ReadMapFile(std::string_view _name, bool _user_data, Map& _out, std::string* _error = nullptr);

}  // namespace SaveFiles
}  // namespace twd
