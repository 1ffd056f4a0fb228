#pragma once
#include <memory>
#include <string>
#include <vector>

#include "persistence/app_save.h"
#include "persistence/cam_seam.h"
#include "persistence/match_load.h"
#include "platform/clock.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "simulation/match.h"
#include "world/game_data.h"

namespace twd {

class Map;

// A match with no window: a virtual clock, an in-memory scene, the frame loop's routines
// and do-nothing seams (or those given). Tools and tests load documents into it and run
// fixed frames.
class HeadlessMatch {
public:
    // The autosave of the running match writes through the ordinary save.
    class Shell : public NullShell {
    public:
        explicit Shell(HeadlessMatch& _owner) : owner_(_owner) {}
        void Save(const std::string& _name) override;

    private:
        HeadlessMatch& owner_;
    };

    GameData data;
    Clock clock;
    Scene scene;
    Routines routines;
    Shell autosave_shell{*this};
    NullSaveMenus null_menus;
    // The menus saving talks to; `null_menus` unless a caller puts its own here.
    SaveMenus* save_menus = &null_menus;
    CamSeam default_view;
    // The camera the loader places and the save reads; `default_view` unless one is given.
    CamSeam* view = &default_view;
    std::unique_ptr<Match> match;
    double frame_time = 1.0 / 60.0;
    int frames = 0;
    // Whether the match's automatic save writes its file (tools may keep the user's own).
    bool autosave = true;
    // Why each automatic save that could not be written failed, in order.
    std::vector<std::string> save_failures;

    // Seams left empty in `_seams` are do-nothing ones; the shell is `autosave_shell`.
    explicit HeadlessMatch(GameData _data, double _frame_time = 1.0 / 60.0, CamSeam* _view = nullptr,
                           MatchSeams _seams = {});
    ~HeadlessMatch();
    HeadlessMatch(const HeadlessMatch&) = delete;
    HeadlessMatch& operator=(const HeadlessMatch&) = delete;

    // The balance table of the package.
    static bool PackageData(GameData& _out, std::string* _error);

    // Unloads what runs, puts `_map` in the match and loads it as the file loader would,
    // then runs frames until the match has begun. False (with the reason) when the load
    // failed or the match did not begin within `_max_frames`.
    bool Load(std::unique_ptr<Map> _map, const std::string& _load_name, LoadOptions _options,
              std::string* _error = nullptr, int _max_frames = 100000);
    LoadOutcome outcome;

    // One frame: the clock ticks, the match runs, routines resume, the scene updates.
    void Step(int _frames = 1);
    // Frames until the match is over (or stopped) or `_game_seconds` of game time have passed
    // from now, whatever clock the match started from. However the clock behaves, no more
    // frames run than those seconds take at speed 1. Answers the frames run.
    int RunFor(double _game_seconds);
};

}  // namespace twd
