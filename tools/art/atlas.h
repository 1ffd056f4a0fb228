#pragma once
#include <string>
#include <vector>

#include "pieces.h"

namespace twd::art {

// Packs one sheet's sprites in order into rows, writes <sheet>.png and <sheet>.json.
bool WriteSheet(const std::string& _dir, const std::string& _sheet, const std::vector<SheetSprite>& _sprites,
                std::string& _error);

// Every sprite of the sheet at 3× on a neutral ground with its name beneath, for looking at.
Image ContactSheet(const std::vector<SheetSprite>& _sprites, int _scale);

// Writes small text in the tool's own 3×5 font (lower case, digits, '-', '_', ':').
void DrawLabel(Image& _img, int _x, int _y, const std::string& _text, Rgba _colour);

}  // namespace twd::art
