#pragma once
#include <string>
#include <vector>

#include "image.h"
#include "sprite_source.h"
#include "world/neighbour_bits.h"

namespace twd::art {

// A finished sprite ready for a sheet: frames side by side in one image.
struct SheetSprite {
    std::string name;
    std::string sheet;
    Image image;
    int frames = 1;
    int pivot_x = 0, pivot_y = 0;
};

// Neighbour masks: a bit is set when that neighbour is of the piece's own kind
// (land for land pieces, sea for sea pieces, deep for deep pieces, territory for claims).
using enum draw::NeighbourBit;

// The fourteen joined pieces as drawn (no turn, no mirror).
const std::vector<unsigned>& BlobMasks();
// The same set with the open-water piece and the strip end swapped, as the deep list is ordered.
const std::vector<unsigned>& DeepMasks();
// Fog and hidden pieces: which corners are clear (bits kTopLeft … kBottomLeft).
const std::vector<unsigned>& FogCorners();
// Road pieces: which sides the road leaves by (bits kTop … kLeft).
const std::vector<unsigned>& RoadSides();

unsigned TransformMask(unsigned _mask, int _quarter_turns_cw, bool _mirror_x, bool _mirror_y);
// Diagonals only count where both orthogonal neighbours beside them are of the same kind.
unsigned RelevantBits(unsigned _mask);

struct Choice {
    int piece = -1;
    int turns = 0;
    bool mirror_x = false, mirror_y = false;
};
// The first piece and transform whose mask equals _mask on the bits that matter.
Choice ChooseBlob(const std::vector<unsigned>& _masks, unsigned _mask);

// The procedural piece lists: land, sea, deep, deep-ani, tide, fog, hidden, claim, road, edge.
void MakePieces(const Palette& _palette, std::vector<SheetSprite>& _out);

}  // namespace twd::art
