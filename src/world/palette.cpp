/*
 * Holds the player colour tables and the number of the palette in use, and answers lookups against
 * it. Palette numbers are clamped to the table, while colour ids wrap within a palette. Since the
 * current number is shared by the whole program, the same id gives another colour after
 * SetCurrent.
 */
#include "world/palette.h"

#include <algorithm>

namespace twd::Palette {

namespace {
const std::vector<std::vector<Colour>>& All() {
    // The position of a list is its palette number, so the order must match the enum in the
    // header.
    static const std::vector<std::vector<Colour>> all = {
        // Standard: warm red, sea-blue, leaf green, gold, then extras for larger lobbies.
        {{214, 48, 49, 255},
         {9, 132, 227, 255},
         {0, 184, 148, 255},
         {253, 203, 110, 255},
         {108, 92, 231, 255},
         {232, 67, 147, 255},
         {225, 112, 85, 255},
         {99, 110, 114, 255}},
        // IBM design colour-blind set.
        {{100, 143, 255, 255},
         {220, 38, 127, 255},
         {254, 97, 0, 255},
         {255, 176, 0, 255},
         {120, 94, 240, 255}},
        // Wong's set, black left out: it vanishes on the dark fog.
        {{230, 159, 0, 255},
         {86, 180, 233, 255},
         {0, 158, 115, 255},
         {240, 228, 66, 255},
         {0, 114, 178, 255},
         {213, 94, 0, 255},
         {204, 121, 167, 255}},
        // Tol's bright set.
        {{68, 119, 170, 255},
         {238, 102, 119, 255},
         {34, 136, 51, 255},
         {204, 187, 68, 255},
         {102, 204, 238, 255},
         {170, 51, 119, 255},
         {187, 187, 187, 255}},
    };
    return all;
}
int g_current = kMain;
}  // namespace

const std::vector<Colour>& Get(int _no) {
    return All()[std::clamp(_no, 0, Count() - 1)];
}
int Count() {
    return static_cast<int>(All().size());
}
int CurrentNo() {
    return g_current;
}
void SetCurrent(int _no) {
    g_current = std::clamp(_no, 0, Count() - 1);
}
const std::vector<Colour>& Current() {
    return Get(g_current);
}

Colour ColourOf(int _colour_id) {
    const auto& p = Current();
    if (_colour_id < 0) _colour_id = 0;
    // Id 6 in the five-colour palette gives 6 % 5 = 1. Negative ids are raised to 0 first, as the
    // cast would turn them into huge numbers.
    return p[static_cast<size_t>(_colour_id) % p.size()];
}

// A wrapped id does not come back: ids 1 and 6 share a colour there, and both give 1.
int IndexOf(Colour _colour) {
    const auto& p = Current();
    for (size_t i = 0; i < p.size(); ++i)
        if (p[i] == _colour) return static_cast<int>(i);
    return -1;
}

}  // namespace twd::Palette
