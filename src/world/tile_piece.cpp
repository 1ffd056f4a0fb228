/*
 * Draws pieces into tile-map cells, turning clockwise degrees into the cell's counter-clockwise
 * quarter turns and leaving cells that already match alone.
 */
#include "world/tile_piece.h"

#include "platform/scene.h"

namespace twd::draw {

int QuarterTurnsCcw(int _turn_cw) {
    // Adding 4 keeps negative turns in 0 to 3: -90 gives -1, then 3, and the result is 1.
    const int quarters = ((_turn_cw / 90) % 4 + 4) % 4;
    return (4 - quarters) % 4;
}

void Paint(Tilemap& _layer, int _x, int _y, const std::string& _list, const Piece& _p) {
    const int rotation = QuarterTurnsCcw(_p.turn);
    // Whole-map redraws mostly repeat what a cell already shows.
    if (const TileCell* c = _layer.Get(_x, _y))
        if (c->piece == _p.piece && c->rotation == rotation && c->mirror_x == _p.mirror_x &&
            c->mirror_y == _p.mirror_y && c->colour == Colour{} && _layer.ListName(c->list) == _list)
            return;
    _layer.Set(_x, _y, _list, _p.piece);
    _layer.SetTransform(_x, _y, rotation, _p.mirror_x, _p.mirror_y);
    _layer.SetColour(_x, _y, Colour{});
}

}  // namespace twd::draw
