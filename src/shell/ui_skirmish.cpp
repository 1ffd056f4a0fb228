#include "shell/ui_skirmish.h"

namespace twd {

bool UISkirmish::OnTap(Node* /*_hit*/) {
    return false;
}

void UISkirmish::Reset() {}

}  // namespace twd
