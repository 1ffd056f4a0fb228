#pragma once
#include <vector>

#include "platform/colour.h"

namespace twd {

// Player colours by colour id. Four palettes: our standard one and three that stay
// distinguishable for colour-blind players. Every player colour is looked up here.
namespace Palette {

enum : int { kMain = 0, kIbm = 1, kWong = 2, kTol = 3 };

const std::vector<Colour>& Get(int _no);
int Count();
// The palette in use; ColoursSet changes it.
int CurrentNo();
void SetCurrent(int _no);
const std::vector<Colour>& Current();
// The colour for a colour id in the current palette (wraps past the end).
Colour ColourOf(int _colour_id);
// Index of the first colour of the current palette equal to `_colour`, -1 when none.
int IndexOf(Colour _colour);

}  // namespace Palette

}  // namespace twd
