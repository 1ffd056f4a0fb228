#pragma once
#include <string>
#include <vector>

namespace twd {

class CamSeam;
class Match;

// The menus as saving sees them. Every default only records, so a headless match saves
// without an interface.
class SaveMenus {
public:
    virtual ~SaveMenus() = default;
    // The confirmation overlay: a tag, a text code and its two buttons.
    virtual void ConfirmShow(const std::string& _tag, const std::string& _code, const std::string& _confirm,
                             const std::string& _cancel) {
        confirms.push_back(_tag + "|" + _code + "|" + _confirm + "|" + _cancel);
        confirm_shown = true;
    }
    virtual void ConfirmHide() { confirm_shown = false; }

    // The name waiting for the player's answer to the overwrite question.
    std::string save_file_name;
    bool confirm_shown = false;
    std::vector<std::string> confirms;
};

inline constexpr const char* kSaveOverwriteTag = "save-overwrite";

// Writes the running match to the user document `_save_name`. With `_confirm` an existing
// file is not touched: the overwrite question is asked instead and false is answered. The
// file is replaced atomically; when writing fails the old file stays, the player is told
// ("error_save_failed"), false is answered and `_error` says why.
bool AppSave(Match& _match, const CamSeam* _cam, SaveMenus& _menus, const std::string& _save_name,
             bool _confirm, bool _menu_reload, std::string* _error = nullptr);

// The player's answer to the overwrite question ("Confirm" writes the remembered name).
void AppSaveAnswer(Match& _match, const CamSeam* _cam, SaveMenus& _menus, const std::string& _button);

}  // namespace twd
