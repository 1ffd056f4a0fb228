#pragma once
#include <map>
#include <string>
#include <vector>

#include "image.h"

namespace twd::art {

// One sprite as drawn in a text source: a grid of palette characters, frames side by side.
struct TextSprite {
    std::string name;
    std::string sheet;
    int w = 16, h = 16, frames = 1;
    int pivot_x = 0, pivot_y = 0;
    bool has_pivot = false;
    bool is_template = false;       // only a base for recolours, not written to a sheet
    std::vector<std::string> rows;  // h rows of w × frames characters
    std::string file;
    int line = 0;
};

struct Palette {
    std::map<char, Rgba> colours;
    std::map<char, std::string> names;
};

// Errors name the file and line, so a typo in the art points at itself.
bool LoadPalette(const std::string& _path, Palette& _palette, std::string& _error);
bool LoadSprites(const std::string& _path, std::vector<TextSprite>& _sprites, std::string& _error);
// Resolves "recolour" and "mirror" entries after every file is read.
bool ResolveDerived(std::vector<TextSprite>& _sprites, std::string& _error);
bool RenderSprite(const TextSprite& _sprite, const Palette& _palette, Image& _out, std::string& _error);

}  // namespace twd::art
