// Arbitrary bytes into the document reader and the data list parsers. Besides not
// crashing, whatever reads must write back to a text that reads again to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "persistence/data_lists.h"
#include "persistence/document.h"
#include "persistence/match_save.h"
#include "world/map.h"

using namespace twd;

namespace {

// Aborts instead of returning so that the fuzzer stops on the spot and keeps the input; the reason
// and the offending text go to stderr first.
[[noreturn]] void Broken(const char* _what, const std::string& _detail) {
    std::fprintf(stderr, "fuzz_document: %s\n%s\n", _what, _detail.c_str());
    std::abort();
}

// Arbitrary text need not be in the writer's own form, so the first writing is not compared with
// the input. It becomes the reference instead: it must read, and writing what was read must give
// the same bytes again.
template <class R>
void RoundTrip(std::string_view _text) {
    R first;
    std::string error;
    if (!Document::Read(_text, first, &error)) {
        // Refusing is a normal outcome for such input, but only with an error set.
        if (error.empty()) Broken("refused without a reason", std::string(_text));
        return;
    }
    std::string written = Document::Write(first);
    R second;
    if (!Document::Read(written, second, &error))
        Broken("written document does not read", error + "\n" + written);
    if (Document::Write(second) != written) Broken("written document changes when read again", written);
}

// Each parser gets the element, whichever list it came from. Only ParseItem's result is checked;
// the others run just to show up crashes.
void Lists(std::string_view _element) {
    DataLists::ParseTile(_element);
    if (auto item = DataLists::ParseItem(_element)) {
        if (DataLists::ParseItem(item->code + ":" + item->key()) == std::nullopt)
            Broken("item key does not parse", std::string(_element));
    }
    DataLists::ParseTech(_element);
    DataLists::ParseLegacyPlayer(_element);
    DataLists::ParseLegacyCastle(_element);
    DataLists::ParseLegacyKnight(_element);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* _data, size_t _size) {
    std::string_view text(reinterpret_cast<const char*>(_data), _size);

    RoundTrip<MapExport>(text);
    RoundTrip<MatchSave>(text);

    // RoundTrip uses the overload without extras, so the one that carries them is checked here.
    MapExport map;
    Document::MapExtras extras;
    if (Document::Read(text, map, extras)) {
        std::string written = Document::Write(map, extras);
        MapExport again;
        Document::MapExtras extras_again;
        if (!Document::Read(written, again, extras_again) || Document::Write(again, extras_again) != written)
            Broken("running map does not survive writing", written);
        for (const auto* list : {&map.data_items, &map.data_players_tech, &map.data_players,
                                 &map.data_castles, &map.data_knights, &map.data_land})
            for (const std::string& element : *list) Lists(element);
    }

    // The raw bytes as one list element, too.
    Lists(text);

    // Any float's progress text must read back as a float.
    if (_size >= sizeof(float)) {
        // Copied because _data need not be aligned for a float.
        float f;
        std::memcpy(&f, _data, sizeof f);
        std::string progress = DataLists::ProgressText(f);
        // These comparisons are false for NaN, zero, negatives and infinity, so such values only
        // pass through ProgressText.
        if (f > 0 && f < 1e30f && !DataLists::ParseItem("w:1:1:" + progress)->progress)
            Broken("progress text does not read back", progress);
    }
    return 0;
}
