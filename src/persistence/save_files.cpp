/*
 * Turns document names into paths and moves whole documents between those paths and memory. Each
 * path comes from UserPath or PackagePath, which run ValidName before adding the extension, so a
 * refused name never reaches the disk. Writes end in Files::WriteTextAtomic. Reads go through
 * Files::ReadText and Document::Read, and the Map overload then applies the extras.
 */
#include "persistence/save_files.h"

#include <cstdio>
#include <filesystem>

#include "persistence/document.h"
#include "platform/files.h"
#include "world/map.h"

namespace twd::SaveFiles {

namespace {

// A negative number gives an empty name, which ValidName refuses later. Two digits are a minimum:
// 3 gives "load-03", 120 gives "load-120".
std::string Numbered(const char* _prefix, int _number) {
    if (_number < 0) return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%02d", _prefix, _number);
    return buf;
}

std::string FileName(std::string_view _name) {
    return std::string(_name) + std::string(kExtension);
}

}  // namespace

std::string SlotName(int _slot) {
    return _slot == 0 ? std::string(kAutoSave) : Numbered("load-", _slot);
}

std::string EditorMapName(int _number) {
    return Numbered("map-", _number);
}

bool ValidName(std::string_view _name) {
    if (_name.empty()) return false;
    // The explicit length 3 is needed: without it the view would stop at the NUL and never search
    // for that byte.
    if (_name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return false;
    return _name.find("..") == std::string_view::npos;
}

std::optional<std::string> UserPath(std::string_view _name) {
    if (!ValidName(_name)) return std::nullopt;
    return Files::DataPath(FileName(_name));
}

std::optional<std::string> PackagePath(std::string_view _name) {
    if (!ValidName(_name)) return std::nullopt;
    return Files::AssetPath("maps/" + FileName(_name));
}

bool MapExists(std::string_view _name) {
    auto path = UserPath(_name);
    return path && Files::Exists(*path);
}

bool WriteUserDocument(std::string_view _name, const std::string& _text, std::string* _error) {
    auto path = UserPath(_name);
    if (!path) {
        if (_error) *_error = "not a valid file name: \"" + std::string(_name) + "\"";
        return false;
    }
    return Files::WriteTextAtomic(*path, _text, _error);
}

bool WriteSave(std::string_view _name, const MatchSave& _save, std::string* _error) {
    return WriteUserDocument(_name, Document::Write(_save), _error);
}

ReadResult ReadMapFile(std::string_view _name, bool _user_data, MapExport& _out, Document::MapExtras& _extras,
                       std::string* _error) {
    auto path = _user_data ? UserPath(_name) : PackagePath(_name);
    if (!path) {
        if (_error) *_error = "not a valid file name: \"" + std::string(_name) + "\"";
        return ReadResult::bad_name;
    }
    auto text = Files::ReadText(*path, _error);
    if (!text) {
        // The read has already failed; the path is looked at again just to choose between missing
        // and unreadable. With the error code, exists does not throw, and a path it cannot examine
        // counts as missing.
        std::error_code ec;
        return std::filesystem::exists(*path, ec) ? ReadResult::unreadable : ReadResult::missing;
    }
    return Document::Read(*text, _out, _extras, _error) ? ReadResult::ok : ReadResult::bad_document;
}

ReadResult ReadMapFile(std::string_view _name, bool _user_data, Map& _out, std::string* _error) {
    Document::MapExtras extras;
    ReadResult result = ReadMapFile(_name, _user_data, _out, extras, _error);
    if (result == ReadResult::ok) Document::ApplyExtras(extras, _out);
    return result;
}

}  // namespace twd::SaveFiles
