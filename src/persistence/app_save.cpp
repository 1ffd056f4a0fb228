/*
 * Saves the running match under a name, asking first when that name is taken. In that case
 * `AppSave` leaves the name with the menus and returns false; `AppSaveAnswer` later picks it up
 * and calls `AppSave` again.
 */
#include "persistence/app_save.h"

#include "persistence/match_writer.h"
#include "persistence/save_files.h"
#include "platform/log.h"
#include "simulation/match.h"

namespace twd {

bool AppSave(Match& _match, const CamSeam* _cam, SaveMenus& _menus, const std::string& _save_name,
             bool _confirm, bool _menu_reload, std::string* _error) {
    if (_confirm && SaveFiles::MapExists(_save_name)) {
        _menus.SaveFileNameSet(_save_name);
        _menus.ConfirmShow(kSaveOverwriteTag, "confirm_save", "button_confirm", "button_cancel");
        return false;
    }
    std::string why;
    if (!SaveFiles::WriteUserDocument(_save_name, MatchWriter::Save(_match, _cam), &why)) {
        Log::App("App.Save: could not write " + _save_name + ": " + why);
        _match.ctx.ui->OverlayConfirm(std::string(SaveFiles::kSaveFailedText), "ok");
        if (_error) *_error = _save_name + ": " + why;
        return false;
    }
    if (_confirm) _menus.PausePage();
    if (_menu_reload) _match.ctx.ui->MenuSet("main-reload");
    return true;
}

void AppSaveAnswer(Match& _match, const CamSeam* _cam, SaveMenus& _menus, const std::string& _button) {
    _menus.ConfirmHide();
    if (_button != "Confirm") return;
    // `_confirm` is false here, or the existing file would raise the same question again. A failed
    // write leaves the count and the menu page as they are.
    if (!AppSave(_match, _cam, _menus, _menus.save_file_name(), false, false)) return;
    ++_match.autosave_count;
    _menus.PausePage();
}

}  // namespace twd
