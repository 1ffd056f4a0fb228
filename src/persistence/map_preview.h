#pragma once
#include <vector>

#include "platform/colour.h"
#include "world/map.h"

namespace twd {

class Node;

// The small picture of a document shown beside the save slots and on the skirmish page:
// discovered land and sea (all of it on a map without fog), the undiscovered rest, and the
// castles on discovered tiles in their owner's colour. It reads only the document's lists; no tiles are
// built.
struct MapPreview {
    static constexpr Colour kLand{219, 238, 132, 255};
    static constexpr Colour kSea{128, 218, 255, 255};
    static constexpr Colour kHidden{28, 49, 58, 255};
    // Sides above this are sampled when drawn: the picture keeps its size anyway.
    static constexpr int kDrawnSide = 100;

    int width = 0, height = 0;
    // Row after row from y = 0; a cell the picture leaves out (the map's first column and
    // row) is fully transparent.
    std::vector<Colour> cells;
    // The campaign marker's number; 0 shows none.
    int tutorial_no = 0;

    Colour At(int _x, int _y) const {
        return cells[static_cast<size_t>(_y) * static_cast<size_t>(width) + static_cast<size_t>(_x)];
    }

    // The picture of a document. Sizes beyond the loader's limit, and keys that do not
    // parse or lie outside the map, are ignored rather than trusted.
    static MapPreview Of(const MapExport& _map);

    // Replaces the children of `_frame` with the picture, `_side` interface units along
    // its longer side and centred on the frame. Runs of one colour along a row share a node.
    static void Draw(const MapPreview& _preview, Node& _frame, float _side);
};

}  // namespace twd
