#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "persistence/app_save.h"
#include "platform/scene.h"

namespace twd {

class App;
class Map;
struct MapExport;
class Node;
class UI;

// The load and save pages with their slot buttons and previews, and the editor-map list
// that the map pickers share. A slot button is named after its file with capitals
// ("Load-Auto", "Load-01", "Map-01"); its child "no" is its label. Saving asks its
// overwrite question and returns to the pause page through this page (SaveMenus).
class UIFiles : public SaveMenus {
public:
    // Slot 0 is the automatic save.
    static constexpr int kSaveSlots = 9;
    static constexpr int kMapSlots = 8;
    static constexpr const char* kSlotTag = "load-slot";
    static constexpr const char* kMapTag = "map-slot";
    static constexpr const char* kNew = "+";

    UIFiles(App& _app, UI& _ui) : app(_app), ui(_ui) {}
    App& app;
    UI& ui;

    // The page the slots were last filled for: the save page (true) or the load page.
    bool saving = false;
    // The slot button holding the preview focus ("" when none), and what its preview found.
    std::string focus;
    bool preview_damaged = false;
    // The preview's texts as last shown: the two date lines and the run time.
    std::string date_1, date_2, run_time;

    // Fills the slot buttons of the load page (false) or the save page (true).
    void SaveDisplay(bool _saving);
    // Fills the editor-map buttons; `_hide_new` hides the "+" of a new map (pickers).
    void MapDisplay(bool _hide_new);
    // The preview focus moves onto a slot button, whose file is read for its preview.
    void LoadFocus(Node* _slot);
    // A file read for a preview or a picker (`App.MatchLoadFile` with checking). Never
    // changes the running match or the page's place; a file that cannot be read shows as
    // damaged. False when nothing was read.
    bool CheckFile(const std::string& _load_name, bool _user_data);
    // The play button under the preview: writes the focused slot (save page) or loads it.
    void PreviewPlay();
    // The player confirmed overwriting the save ("save-overwrite").
    void SaveConfirmed();
    // A tap on a slot, a map button or the preview's play button; true when it was one.
    bool OnTap(Node* _hit);

    // SaveMenus.
    void ConfirmShow(const std::string& _tag, const std::string& _code, const std::string& _confirm,
                     const std::string& _cancel) override;
    void ConfirmHide() override;
    void PausePage() override;
    const std::string& save_file_name() const override { return save_file_name_; }
    void SaveFileNameSet(const std::string& _name) override { save_file_name_ = _name; }

    // The preview's texts: the date's first blank-separated part, then the rest ("unknown"
    // and an empty line without a date); the run time in whole minutes and seconds.
    static std::pair<std::string, std::string> DateLines(const std::string& _date,
                                                         const std::string& _unknown);
    static std::string RunTimeText(float _runtime);
    // The file of a slot button: its name in lower case.
    static std::string FileOf(const std::string& _button_name);

    // Shows a translated text ("code" or "code:suffix") on a node, following language changes.
    static void TextOn(App& _app, UI& _ui, Node* _node, const std::string& _code);
    // The loading screen's title.
    static void LoadingTitle(App& _app, const std::string& _code);

private:
    Node* SlotPage() const;
    void PreviewTexts(Node* _page, const MapExport* _map);
    void FocusPark(Node* _page);
    void Pack(Node* _slots);
    std::unordered_map<const Node*, Vec3> places_;
    std::string save_file_name_;
};

}  // namespace twd
