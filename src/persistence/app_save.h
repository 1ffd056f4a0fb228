#pragma once
#include <string>

namespace twd {

class CamSeam;
class Match;

// The menus as saving sees them.
class SaveMenus {
public:
    virtual ~SaveMenus() = default;
    // The confirmation overlay: a tag, a text code and its two buttons.
    virtual void ConfirmShow(const std::string& _tag, const std::string& _code, const std::string& _confirm,
                             const std::string& _cancel) = 0;
    virtual void ConfirmHide() = 0;
    // Back to the pause page (title "menu_paused", no submenu).
    virtual void PausePage() = 0;
    // The name waiting for the player's answer to the overwrite question.
    virtual const std::string& save_file_name() const = 0;
    virtual void SaveFileNameSet(const std::string& _name) = 0;
};

// Saving with no menus on screen: only the remembered name is kept.
class NullSaveMenus : public SaveMenus {
public:
    void ConfirmShow(const std::string&, const std::string&, const std::string&,
                     const std::string&) override {}
    void ConfirmHide() override {}
    void PausePage() override {}
    const std::string& save_file_name() const override { return save_file_name_; }
    void SaveFileNameSet(const std::string& _name) override { save_file_name_ = _name; }

private:
    std::string save_file_name_;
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
