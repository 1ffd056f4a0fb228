#include "shell/ui_files.h"

namespace twd {

void UIFiles::SaveDisplay(bool /*_saving*/) {}

void UIFiles::MapDisplay(bool /*_hide_new*/) {}

bool UIFiles::OnTap(Node* /*_hit*/) {
    return false;
}

}  // namespace twd
