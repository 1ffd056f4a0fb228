// Finding, reading and loading map and save documents.
#include <algorithm>
#include <filesystem>
#include <string>

#include "persistence/document.h"
#include "platform/files.h"
#include "platform/headless/art_index.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "shell/app.h"
#include "shell/loadout.h"
#include "world/map.h"
#include "world/palette.h"

namespace twd {

namespace {

// The loader's camera: the application's Cam.
class AppCamSeam : public CamSeam {
public:
    explicit AppCamSeam(Cam& _cam) : cam_(_cam) {}
    void LimitSet(const Map& _map) override { cam_.LimitSet(_map); }
    Vec3 position() const override { return cam_.position(); }
    void SetPosition(Vec3 _p) override { cam_.SetPosition(_p); }
    void TargetSet(Vec3 _t, bool _ignore) override { cam_.TargetSet(_t, _ignore); }
    Vec3 target() const override { return cam_.pos_target; }

private:
    Cam& cam_;
};

}  // namespace

bool App::LoadoutSpriteExists(const std::string& _slot_type, const std::string& _name) const {
    return ArtHas(LoadoutSlots::Sheet(_slot_type), _name);
}

std::vector<std::string> App::ArtNames(const std::string& _sheet) const {
    ArtHas(_sheet, "");
    const auto& names = art_names_.at(_sheet);
    return names ? std::vector<std::string>(names->begin(), names->end()) : std::vector<std::string>();
}

bool App::ArtHas(const std::string& _sheet, const std::string& _name) const {
    auto it = art_names_.find(_sheet);
    if (it == art_names_.end()) {
        std::optional<std::set<std::string>> names;
        if (auto text = Files::ReadText(Files::GeneratedDir() + "/sheets/" + _sheet + ".json"))
            if (auto index = SheetIndex::Parse(*text)) {
                names.emplace();
                for (const auto& [name, info] : index->sprites) names->insert(name);
            }
        it = art_names_.emplace(_sheet, std::move(names)).first;
    }
    return !it->second || it->second->count(_name) > 0;
}

bool App::Save(const std::string& _name, bool _confirm, bool _menu_reload) {
    if (!cam_seam_) cam_seam_ = std::make_unique<AppCamSeam>(cam);
    return AppSave(match, cam_seam_.get(), *save_menus, _name, _confirm, _menu_reload);
}

void App::MatchLoad(std::optional<SkirmishSetup> _skirmish) {
    // Each new map fades the running track out; the next one starts after a pause.
    if (platform.clock().real_time > 2) sound.MusicFade(true);
    if (!cam_seam_) cam_seam_ = std::make_unique<AppCamSeam>(cam);
    LoadOptions options;
    options.cam = cam_seam_.get();
    // Online, this device plays the seat of the signed-in user.
    if (match.online) options.signed_in_user_id = static_cast<int>(service->online_id());
    // Skirmish players are read while the interface is on its skirmish page.
    if (_skirmish) match.ctx.ui->MenuSet("skirmish");
    options.skirmish = std::move(_skirmish);
    load_outcome = LoadOutcome{};
    AppMatchLoad(match, routines, options, &load_outcome);
}

void App::MapRefused(const std::string& _reason) {
    load_error = _reason;
    Log("Match.LoadMapFile: " + _reason);
    match.ctx.ui->OverlayConfirm(MatchLoader::kLoadErrorText, TextCode("ok"));
}

bool App::MatchLoadFile(const std::string& _load_name, bool _user_data, bool _editor, bool _checking) {
    if (match.loading) {
        Log("Match.LoadMapFile: Cannot load file, already loading a map.");
        return false;
    }
    if (_checking) return ui.files.CheckFile(_load_name, _user_data);
    match.MatchUnload(true);
    if (!menu_reset) ui.MenuTrigger("loading");
    UIFiles::LoadingTitle(*this, TextCode("loading"));
    match.loading = true;
    match.editor = _editor;
    match.MapLoadNameSet(_load_name);
    std::string path =
        _user_data ? Files::DataPath(_load_name + ".map") : Files::AssetPath("maps/" + _load_name + ".map");
    auto map = std::make_unique<Map>();
    bool read = false, said = false;
    std::string error;
    if (auto text = Files::ReadText(path, &error)) {
        read = Document::ReadMap(*text, *map, &error);
        if (!read) {
            Log("Match.LoadMapFile: Error loading map, JSON error maybe?");
            MapRefused(path + ": " + error);
            said = true;
        }
    } else {
        Log("Match.LoadMapFile: Error loading file... (" + path +
            ") userdata: " + (_user_data ? "True" : "False"));
        // A missing file is an empty slot; anything else there that cannot be read is news.
        std::error_code ec;
        if (std::filesystem::exists(path, ec)) {
            MapRefused(error);
            said = true;
        }
    }
    if (!read) {
        match.loading = false;
        Log("Match.LoadMapFile: Load map is null.");
        // A broken menu map must not send us round in circles.
        if (!match.menu_loaded) {
            // The player asked for this file: say why the menu came back instead.
            if (!said) ui.OverlayConfirm("", TextCode("error_map_load"), TextCode("button_ok"), "", true);
            LoadMenuMap();
        }
        return false;
    }
    match.map = std::move(map);
    match.MapAdopt();
    MatchLoad();
    return true;
}

bool App::MatchLoadPath(const std::string& _path, std::string* _error) {
    auto refuse = [&](const std::string& _reason) {
        MapRefused(_reason);
        if (_error) *_error = _reason;
        return false;
    };
    std::string error;
    auto text = Files::ReadText(_path, &error);
    if (!text) return refuse(error);
    auto map = std::make_unique<Map>();
    if (!Document::ReadMap(*text, *map, &error)) return refuse(_path + " is not a map document: " + error);
    // This device plays the first seat; everyone else is a computer player.
    for (size_t i = 0; i < map->obj_players.size(); ++i) map->obj_players[i].type = i == 0 ? "player" : "cpu";
    match.MatchUnload(true);
    match.loading = true;
    match.MapLoadNameSet(std::filesystem::path(_path).stem().string());
    // A generated document names no players: seat one per castle owner, as a skirmish would.
    std::optional<SkirmishSetup> skirmish;
    if (map->obj_players.empty() && map->data_players.empty()) {
        SkirmishSetup setup;
        setup.generated = true;
        const int seats = Document::CastleSeats(*map);
        for (int i = 0; i < seats; ++i)
            setup.rows.push_back({Palette::Get(Palette::CurrentNo())[i % 4], i, "Hard"});
        skirmish = setup;
    }
    match.map = std::move(map);
    match.MapAdopt();
    MatchLoad(std::move(skirmish));
    return true;
}

void App::LoadMenuMap(bool _menu_reset) {
    menu_reset = _menu_reset;
    if (menu_maps.empty()) {
        Log("No menu background map in the package.");
        return;
    }
    const std::string& name = menu_maps[Random::Shared().Below(static_cast<int>(menu_maps.size()))];
    MatchLoadFile(name, false, false);
}

}  // namespace twd
