#pragma once
#include <map>
#include <string>

#include "image.h"
#include "platform/scene.h"

namespace twd::test {

// The generated tile sheet, cut into its pieces by name.
class TileSheet {
public:
    bool Load(const std::string& _sheet);
    const art::Image* Find(const std::string& _name) const;
    std::string error;

private:
    std::map<std::string, art::Image> pieces_;
};

// Draws layers as the renderer does: each cell's piece, mirrored, then turned counter-clockwise
// by its quarter turns, multiplied by the cell's colour, over what lies below. World y grows
// upwards, so row 0 of the picture is the top row of cells. `_x0`, `_y0`: the bottom-left cell.
art::Image Compose(const TileSheet& _sheet, const std::vector<const Tilemap*>& _layers, int _x0, int _y0,
                   int _w, int _h);

}  // namespace twd::test
