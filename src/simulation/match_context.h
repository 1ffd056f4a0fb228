#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "platform/colour.h"
#include "platform/scene.h"

namespace twd {

class Castle;
class Clock;
class GameTile;
class Knight;
class Match;
class MapObject;
class Routines;
struct GameData;

// What the match needs from the application shell. Every default does nothing, so a
// headless match runs without a shell.
class MatchShell {
public:
    virtual ~MatchShell() = default;
    // The campaign script's turn (runs while the match runs, before the clocks move).
    virtual void Tutorial(Match&) {}
    virtual void Save(const std::string& _name) { saves.push_back(_name); }
    virtual void LoadMenuMap(bool _menu_reset) {
        ++menu_reloads;
        menu_reset = _menu_reset;
    }
    virtual void QuestComplete(int _tutorial_no) { quests_completed.push_back(_tutorial_no); }
    // The menu background map began: back to the menu it came from, service checks.
    virtual void MenuReturn() {}
    // Loadout preference for a castle slot ("camp" … "fortress"); "classic" when unset.
    virtual std::string LoadoutGet(const std::string&) { return "classic"; }
    virtual bool LoadoutSpriteExists(const std::string& /*slot_type*/, const std::string&) { return true; }
    // The developer speed switch.
    bool debug_speed = false;
    // Set by the application when a menu reload should skip the menu return.
    bool menu_reset = false;

    std::vector<std::string> saves;
    std::vector<int> quests_completed;
    int menu_reloads = 0;
};

// The interface as the match sees it.
class MatchUI {
public:
    virtual ~MatchUI() = default;
    // The fading refusal (false) or acceptance marker at a world position.
    virtual void IconFade(bool _ok, Vec3 _at) { icon_fades.push_back({_ok, _at}); }
    virtual void OverlayConfirm(const std::string& _code, const std::string& _button) {
        overlays.push_back(_code + "|" + _button);
    }
    virtual void MenuSet(const std::string& _menu) { sub_menu = _menu; }
    virtual void FocusClear() { focus = nullptr; }
    virtual void FocusSet(MapObject* _object) { focus = _object; }
    virtual void FocusRefresh() { ++focus_refreshes; }
    virtual void EmoteMenuClose() {}

    // The interface's current sub-menu ("editor", "online", …).
    std::string sub_menu;
    MapObject* focus = nullptr;
    bool territory_shown = false;
    // A rally point is set (tile coordinates); -1 when none.
    int rally_x = -1, rally_y = -1;

    struct Fade {
        bool ok;
        Vec3 at;
    };
    std::vector<Fade> icon_fades;
    std::vector<std::string> overlays;
    int focus_refreshes = 0;
};

// Sound requests. Headless they are only recorded, so tests can ask what played.
class MatchSound {
public:
    virtual ~MatchSound() = default;
    virtual void Play(const std::string& _name, Vec3 /*at*/, float /*pitch*/ = 1.0f) {
        played.push_back(_name);
    }
    bool effects_on = true;
    std::vector<std::string> played;
    int Count(const std::string& _name) const {
        return static_cast<int>(std::count(played.begin(), played.end(), _name));
    }
    bool Played(const std::string& _name) const { return Count(_name) > 0; }
};

// The camera as the rules ask it: is a point on screen, how far is it zoomed.
class MatchCam {
public:
    virtual ~MatchCam() = default;
    virtual bool OnScreen(float _x, float _y) const {
        return _x >= view_x0 && _x <= view_x1 && _y >= view_y0 && _y <= view_y1;
    }
    virtual void ZoomTo(float _zoom) { zoom = _zoom; }
    virtual void LimitsSet() {}
    // The visible rectangle in world units; everything by default.
    float view_x0 = -1e9f, view_y0 = -1e9f, view_x1 = 1e9f, view_y1 = 1e9f;
    float zoom = 1.0f;
    bool drag_allowed = true;
};

// Tile drawing, fog and visibility. The drawing and fog code implement this; until then
// nothing is drawn and the whole map counts as seen.
class MatchDraw {
public:
    virtual ~MatchDraw() = default;
    virtual void UpdateSprite(GameTile*) {}
    virtual void TileUpdateRoad(GameTile*, bool /*ripple*/) {}
    virtual void ItemShow(GameTile*, bool /*animate*/) {}
    virtual void ItemHide(GameTile*, bool /*full*/) {}
    virtual int FeatureArtCount(const std::string&) const { return 1; }
    virtual void FogPaint(GameTile*) {}
    virtual void FogCheck(GameTile*) {}
    virtual void FogSet(GameTile*, bool /*state*/) {}
    virtual void FogUpdate(GameTile*) {}
    virtual void KnightFogUpdate(Knight*, GameTile* /*ahead*/) {}
    virtual void CastleFogUpdate(Castle*) {}
    virtual void VisibilityCheck(MapObject*) {}
    virtual void VisibilityUpdate(MapObject*, bool /*animate*/) {}
    virtual void HarvestEffects(GameTile*) {}
    virtual void TerritoryRedraw() {}
    virtual void ShowClaims(Castle*) {}
    // The whole map becomes visible (game over).
    virtual void FogLayersHide() {}
    // Normalised time of the tide animation (the boats bob with it).
    virtual float TideTime() const { return 0.0f; }
    // The map's frame, drawn once a match has loaded.
    virtual void BorderDraw() {}
};

// What a match is given by its application.
struct MatchContext {
    const GameData* gamedata = nullptr;
    Clock* clock = nullptr;
    Scene* scene = nullptr;
    Routines* routines = nullptr;
    MatchShell* shell = nullptr;
    MatchUI* ui = nullptr;
    MatchSound* sound = nullptr;
    MatchCam* cam = nullptr;
    MatchDraw* draw = nullptr;
    // The path search's per-frame budget in seconds.
    double frame_limit = 0.0166;
};

// The player colour palette, by colour id.
Colour PaletteColour(int _colour_id);

}  // namespace twd
