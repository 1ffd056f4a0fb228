#pragma once
#include <string>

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

// What the match needs from the application shell.
class MatchShell {
public:
    virtual ~MatchShell() = default;
    // The campaign script's turn (runs while the match runs, before the clocks move).
    virtual void Tutorial(Match&) = 0;
    virtual void Save(const std::string& _name) = 0;
    virtual void LoadMenuMap(bool _menu_reset) = 0;
    virtual void QuestComplete(int _tutorial_no) = 0;
    // The menu background map began: back to the menu it came from, service checks.
    virtual void MenuReturn() = 0;
    // True once after the application asked for a menu reset; the request is used up.
    virtual bool MenuResetTake() = 0;
    // Loadout preference for a castle slot ("camp" … "fortress"); "classic" when unset.
    virtual std::string LoadoutGet(const std::string& _slot) = 0;
    virtual bool LoadoutSpriteExists(const std::string& _slot_type, const std::string& _name) = 0;
    // The developer speed switch.
    virtual bool debug_speed() const = 0;
};

// A tile chosen as the rally point; x < 0 when none is set.
struct RallyPoint {
    int x = -1, y = -1;
    bool set() const { return x >= 0 && y >= 0; }
};

// The interface as the match sees it.
class MatchUI {
public:
    virtual ~MatchUI() = default;
    // The interface's current sub-menu ("editor", "online", "skirmish", …; "" for none).
    virtual const std::string& sub_menu() const = 0;
    virtual void MenuSet(const std::string& _menu) = 0;
    virtual MapObject* focus() const = 0;
    virtual void FocusSet(MapObject* _object) = 0;
    virtual void FocusClear() = 0;
    virtual void FocusRefresh() = 0;
    virtual RallyPoint rally() const = 0;
    // The fading refusal (false) or acceptance marker at a world position.
    virtual void IconFade(bool _ok, Vec3 _at) = 0;
    virtual void OverlayConfirm(const std::string& _code, const std::string& _button) = 0;
    virtual void EmoteMenuClose() = 0;
    // An emote to show in the match's stack: the room's "e" events and connection notices.
    virtual void EmoteShow(const std::string& /*_username*/, const std::string& /*_emote_name*/,
                           double /*_timestamp*/) {}
    // The match layout ("match"); with `_only_when_hidden` only a hidden interface returns.
    virtual void MatchLayout(bool _only_when_hidden) = 0;
    virtual void TechPanelClose() = 0;
    // Game over opened the score screen (again, with `_repeat`).
    virtual void ShowScores(bool _repeat) = 0;
    // The match is unloading: its rally point, tutorial panel and indicators go.
    virtual void MatchUnload() = 0;
};

// Sound requests.
class MatchSound {
public:
    virtual ~MatchSound() = default;
    virtual bool effects_on() const = 0;
    // An effect at a world position; with `_check_tile` it is heard only while that tile
    // is on screen.
    virtual void Play(const std::string& _name, Vec3 _at, const GameTile* _check_tile, float _pitch) = 0;
};

// The camera as the rules ask it: is a point on screen, how far is it zoomed.
class MatchCam {
public:
    virtual ~MatchCam() = default;
    virtual bool OnScreen(float _x, float _y) const = 0;
    virtual float zoom() const = 0;
    virtual void ZoomTo(float _zoom) = 0;
    virtual void LimitsSet() = 0;
    virtual void DragAllowedSet(bool _allowed) = 0;
};

// Tile drawing, fog and visibility; the drawing and fog code implement it.
class MatchDraw {
public:
    virtual ~MatchDraw() = default;
    virtual void UpdateSprite(GameTile*) = 0;
    virtual void TileUpdateRoad(GameTile*, bool _ripple) = 0;
    virtual void ItemShow(GameTile*, bool _animate) = 0;
    virtual void ItemHide(GameTile*, bool _full) = 0;
    virtual int FeatureArtCount(const std::string& _feature) const = 0;
    virtual void FogPaint(GameTile*) = 0;
    virtual void FogCheck(GameTile*) = 0;
    virtual void FogSet(GameTile*, bool _state) = 0;
    virtual void FogUpdate(GameTile*) = 0;
    virtual void KnightFogUpdate(Knight*, GameTile* _ahead) = 0;
    virtual void CastleFogUpdate(Castle*) = 0;
    virtual void VisibilityCheck(MapObject*) = 0;
    virtual void VisibilityUpdate(MapObject*, bool _animate) = 0;
    virtual void HarvestEffects(GameTile*) = 0;
    // The every-player territory view: is it shown, redraw it, and take it away (the match
    // is unloading).
    virtual bool territory_shown() const = 0;
    virtual void TerritoryRedraw() = 0;
    virtual void TerritoryHide() = 0;
    virtual void ShowClaims(Castle*) = 0;
    // The whole map becomes visible (game over).
    virtual void FogLayersHide() = 0;
    // Normalised time of the tide animation (the boats bob with it).
    virtual float TideTime() const = 0;
    // The map's frame, drawn once a match has loaded.
    virtual void BorderDraw() = 0;
};

// The seams of a match with nobody watching: nothing is shown or heard, every point is
// on screen and the whole map counts as seen. The state the rules ask about (sub-menu,
// focus, rally point) is kept, so a tool can set it.
class NullShell : public MatchShell {
public:
    void Tutorial(Match&) override {}
    void Save(const std::string&) override {}
    void LoadMenuMap(bool) override {}
    void QuestComplete(int) override {}
    void MenuReturn() override {}
    bool MenuResetTake() override { return false; }
    std::string LoadoutGet(const std::string&) override { return "classic"; }
    bool LoadoutSpriteExists(const std::string&, const std::string&) override { return true; }
    bool debug_speed() const override { return false; }
};

class NullUI : public MatchUI {
public:
    const std::string& sub_menu() const override { return sub_menu_; }
    void MenuSet(const std::string& _menu) override { sub_menu_ = _menu; }
    MapObject* focus() const override { return focus_; }
    void FocusSet(MapObject* _object) override { focus_ = _object; }
    void FocusClear() override { focus_ = nullptr; }
    void FocusRefresh() override {}
    RallyPoint rally() const override { return rally_; }
    void RallySet(RallyPoint _rally) { rally_ = _rally; }
    void IconFade(bool, Vec3) override {}
    void OverlayConfirm(const std::string&, const std::string&) override {}
    void EmoteMenuClose() override {}
    void MatchLayout(bool) override {}
    void TechPanelClose() override {}
    void ShowScores(bool) override {}
    void MatchUnload() override { rally_ = {}; }

private:
    std::string sub_menu_;
    MapObject* focus_ = nullptr;
    RallyPoint rally_;
};

class NullSound : public MatchSound {
public:
    bool effects_on() const override { return false; }
    void Play(const std::string&, Vec3, const GameTile*, float) override {}
};

class NullCam : public MatchCam {
public:
    bool OnScreen(float, float) const override { return true; }
    float zoom() const override { return 1.0f; }
    void ZoomTo(float) override {}
    void LimitsSet() override {}
    void DragAllowedSet(bool) override {}
};

class NullDraw : public MatchDraw {
public:
    void UpdateSprite(GameTile*) override {}
    void TileUpdateRoad(GameTile*, bool) override {}
    void ItemShow(GameTile*, bool) override {}
    void ItemHide(GameTile*, bool) override {}
    int FeatureArtCount(const std::string&) const override { return 1; }
    void FogPaint(GameTile*) override {}
    void FogCheck(GameTile*) override {}
    void FogSet(GameTile*, bool) override {}
    void FogUpdate(GameTile*) override {}
    void KnightFogUpdate(Knight*, GameTile*) override {}
    void CastleFogUpdate(Castle*) override {}
    void VisibilityCheck(MapObject*) override {}
    void VisibilityUpdate(MapObject*, bool) override {}
    void HarvestEffects(GameTile*) override {}
    bool territory_shown() const override { return false; }
    void TerritoryRedraw() override {}
    void TerritoryHide() override {}
    void ShowClaims(Castle*) override {}
    void FogLayersHide() override {}
    float TideTime() const override { return 0.0f; }
    void BorderDraw() override {}
};

// The five seams one application hands a match; an empty one gets a do-nothing seam.
struct MatchSeams {
    MatchShell* shell = nullptr;
    MatchUI* ui = nullptr;
    MatchSound* sound = nullptr;
    MatchCam* cam = nullptr;
    MatchDraw* draw = nullptr;
};

// What a match is given by its application; a seam left empty gets a do-nothing one.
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
