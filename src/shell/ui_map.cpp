#include "shell/ui_map.h"

namespace twd {

bool UIMap::OnPrimary(Node* /*_hit*/, float /*_x*/, float /*_y*/) {
    return false;
}

void UIMap::Update() {}

void UIMap::FocusClear() {}

}  // namespace twd
