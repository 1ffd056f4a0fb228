/*
 * Turns taps on the map and its interface into orders for the running match, and draws what
 * belongs to the selection. OnPrimary hands the hit node to OnPrimaryFrom, whose rules are tried
 * in order until one takes the tap. FocusSet keeps either a castle or a knight selected and works
 * out the panel's contents in panel_, which PanelDraw copies to the nodes; the two buttons then
 * act on that selection. Farming, guarding, upgrading and raising land go through the match's
 * online object when there is one, and straight to the simulation otherwise. Update follows the
 * selection and times the markers frame by frame.
 */
#include "shell/ui_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/log.h"
#include "platform/platform.h"
#include "shell/app.h"
#include "shell/ui_match_emotes.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/match.h"
#include "simulation/match_online.h"
#include "simulation/player.h"
#include "simulation/team.h"
#include "world/game_data.h"
#include "world/game_tile.h"
#include "world/layers.h"
#include "world/map.h"

namespace twd {

namespace {

// The land collider at 50 lies behind the other depths here, so a tap meets an embark icon or the
// panel before the land.
constexpr float kLandDepth = 50.0f;
constexpr float kEmbarkDepth = 5.0f;
constexpr float kMarkerDepth = -3.0f;
constexpr float kIconDepth = -8.0f;
constexpr float kPanelDepth = -6.0f;
// Serves both as the length of the fade and as the delay before the icon's node is destroyed, so
// the two end together.
constexpr float kIconSeconds = 1.0f;
constexpr float kMarkerSeconds = 1.2f;

// The nearest node on the way up that has a "space" value decides, starting with the node itself;
// without one the node counts as part of the world.
bool InScreenSpace(const Node* _n) {
    for (; _n; _n = _n->parent()) {
        auto it = _n->values.find("space");
        if (it != _n->values.end()) return it->second == "screen";
    }
    return false;
}

// A tile's coordinates name its lower corner, so tile (3, 4) has its centre at (3.5, 4.5).
Vec3 TileCentre(const GameTile* _t, float _z) {
    return {_t->coord.x + 0.5f, _t->coord.y + 0.5f, _z};
}

// Writes a number from 0 to 99 on two digit nodes, either of which may be null. 42 gives "num-4"
// and "num-2"; 7 puts "num-7" on the first node and hides the second; 150 is clamped to 99.
void DigitsSet(Node* _a, Node* _b, int _value, Colour _colour) {
    _value = std::clamp(_value, 0, 99);
    const int first = _value < 10 ? _value : _value / 10;
    const int second = _value < 10 ? -1 : _value % 10;
    if (_a) {
        _a->sprite.name = "num-" + std::to_string(first);
        _a->colour = _colour;
    }
    if (_b) {
        _b->active = second >= 0;
        if (second >= 0) _b->sprite.name = "num-" + std::to_string(second);
        _b->colour = _colour;
    }
}

}  // namespace

UIMap::UIMap(App& _app, UI& _ui) : app(_app), ui(_ui), tech(_app, *this), scores(_app, *this) {}

UIMap::~UIMap() = default;

Match& UIMap::match() const {
    return app.match;
}

// Null while the match has no local player, so callers test it before giving orders.
Player* UIMap::client() const {
    return app.match.local_player;
}

// The page name alone decides this, so clearing ui.submenu, as MatchLayout does, also ends the
// editor's rules for taps and panels.
bool UIMap::editor() const {
    return ui.submenu == "editor";
}

Colour UIMap::CostColour(bool _affordable) {
    return _affordable ? HudView::hud_color_no_rgba : HudView::hud_color_max_rgba;
}

// ---- MatchUI ----

const std::string& UIMap::sub_menu() const {
    return ui.submenu;
}

void UIMap::MenuSet(const std::string& _menu) {
    // The interface tells the match its page too; only a change is passed on.
    const std::string page = _menu == "main" ? std::string() : _menu;
    // The comparison uses the stored form, in which "main" is an empty name: with an empty
    // submenu, a call with "main" changes nothing.
    if (ui.submenu == page) return;
    ui.MenuSet(_menu);
}

// FocusSet nulls one of the two when it sets the other, so the order of these tests does not hide
// a selected knight.
MapObject* UIMap::focus() const {
    if (focus_castle) return focus_castle;
    return focus_unit;
}

void UIMap::FocusSet(MapObject* _object) {
    if (!_object) {
        FocusClear();
        return;
    }
    FocusSet(_object->c, _object->k);
}

// Does nothing when _ok is true. Otherwise the position is floored to its tile, so x = -0.5 asks
// for column -1 and not 0. Without a map the tile is null: the other overload still plays the
// error sound but draws no icon.
void UIMap::IconFade(bool _ok, Vec3 _at) {
    const Map* m = match().map.get();
    GameTile* t =
        m ? m->TileGet(static_cast<int>(std::floor(_at.x)), static_cast<int>(std::floor(_at.y))) : nullptr;
    if (!_ok) IconFade(0, t);
}

void UIMap::OverlayConfirm(const std::string& _code, const std::string& _button) {
    // The match's notices have one answer: no second, empty button beside it.
    ui.OverlayConfirm("", _code, _button, "", true);
}

// With _only_when_hidden the page and title stay as they are, and the layout is triggered only if
// the interface is hidden. Otherwise the page, the title and the score screen are reset as well.
void UIMap::MatchLayout(bool _only_when_hidden) {
    if (_only_when_hidden) {
        if (match_ui_hidden()) ui.MenuTrigger("match");
        return;
    }
    // A match's layout has no page over the map, and no page title.
    ui.submenu.clear();
    ui.TitleSet("");
    ui.MenuTrigger("match");
    scores.shown = false;
}

void UIMap::EmoteMenuClose() {
    ui.emote_menu->EmoteMenu(false);
}

void UIMap::EmoteShow(const std::string& _username, const std::string& _emote_name, double _timestamp) {
    ui.emote_menu->EmoteShow(_username, _emote_name, _timestamp);
}

// Drops what points into the match: the selection, the tiles with embark icons, the castle of the
// information box and the last tile of a drag. It has to run while the match's tiles still exist,
// because FocusClear reaches EmbarkIconsClear, which writes to them.
void UIMap::MatchUnload() {
    FocusClear();
    rally_set = false;
    RallySet(nullptr);
    InfoToggle(nullptr, false);
    tech.Close();
    scores.shown = false;
    if (move_marker_) move_marker_->active = false;
    if (icon_layer_) icon_layer_->ClearChildren();
    drag_cam_index = drag_tool_index = -1;
    drag_tool_active = false;
    drag_tool_last = nullptr;
}

// ---- building ----

void UIMap::Build() {
    // Several entry points call Build without knowing whether it has run; the root node marks it
    // as done, so later calls return here.
    if (root_) return;
    Scene& scene = app.platform.scene();
    root_ = scene.root().AddChild("Map Interface");
    // The whole map is one collider; everything on it is nearer.
    land_ = root_->AddChild("Land");
    land_->collider.enabled = true;
    // Takes no taps until LandColliderFit finds a loaded map in a match that has begun.
    land_->active = false;
    if (const Prefab* p = scene.GetPrefab("focus-panel"))
        panel_node_ = scene.Instantiate(*p, root_, {0, 0, kPanelDepth});
    // Without the prefab these pointers keep their old values and PanelDraw returns at once, so
    // the selection works without a visible panel.
    if (panel_node_) {
        panel_node_->active = false;
        pn_.box = panel_node_->FindPath("Box");
        pn_.border = panel_node_->FindPath("Border");
        pn_.team = panel_node_->FindPath("Team");
        pn_.action = panel_node_->FindPath("action-btn");
        pn_.secondary = panel_node_->FindPath("secondary-btn");
        pn_.cost = panel_node_->FindPath("Cost");
        pn_.cost_wood_a = panel_node_->FindPath("Cost/Wood/A");
        pn_.cost_wood_b = panel_node_->FindPath("Cost/Wood/B");
        pn_.cost_stone = panel_node_->FindPath("Cost/Stone");
        pn_.cost_stone_a = panel_node_->FindPath("Cost/Stone/A");
        pn_.cost_stone_b = panel_node_->FindPath("Cost/Stone/B");
        pn_.progress = panel_node_->FindPath("Progress");
        pn_.progress_bar = panel_node_->FindPath("Progress/Track/Bar");
    }
    if (const Prefab* p = scene.GetPrefab("marker-move")) move_marker_ = scene.Instantiate(*p, root_, {});
    if (move_marker_) move_marker_->active = false;
    if (const Prefab* p = scene.GetPrefab("marker-rally")) rally_marker_ = scene.Instantiate(*p, root_, {});
    if (rally_marker_) rally_marker_->active = false;
    icon_layer_ = root_->AddChild("Icons");
    Node* hud = scene.root().Find("HUD");
    if (hud) {
        rally_button_ = hud->FindPath("Match/btn-rally");
        info_box_ = hud->FindPath("Match/Info Box");
        if (info_box_) {
            info_box_->active = false;
            in_.title = info_box_->FindPath("Title");
            in_.picture = info_box_->FindPath("Picture");
            in_.next_column = info_box_->FindPath("Next");
            for (int i = 0; i < 6; ++i) {
                // The child names "0" to "5" follow the order in which Stats returns its values;
                // InfoDraw pairs them by index.
                in_.now.push_back(info_box_->FindPath("Now/" + std::to_string(i)));
                in_.next.push_back(info_box_->FindPath("Next/" + std::to_string(i)));
            }
        }
    }
    tech.Build(hud);
    scores.Build(hud);
}

// Sizes the land collider to the map and puts its node in the middle: a map of 40 by 30 tiles gets
// position (20, 15), so the collider covers the tiles from (0, 0) on. It is switched off while
// there is no loaded map or the match has not begun.
void UIMap::LandColliderFit() {
    if (!land_) return;
    const Map* m = match().map.get();
    const bool on = m && m->loaded && m->width > 0 && match().begun;
    land_->active = on;
    if (!on) return;
    land_->collider.width = static_cast<float>(m->width);
    land_->collider.height = static_cast<float>(m->height);
    land_->position = {m->width * 0.5f, m->height * 0.5f, kLandDepth};
}

// ---- taps ----

GameTile* UIMap::TileAt(float _x, float _y) const {
    const Map* m = match().map.get();
    if (!m) return nullptr;
    return m->TileGet(static_cast<int>(std::floor(_x)), static_cast<int>(std::floor(_y)));
}

bool UIMap::OnPrimary(Node* _hit, float _x, float _y) {
    Build();
    return OnPrimaryFrom(_hit, _x, _y, 1);
}

// Returns true when the tap is used up, and false for a tap that hit nothing, a land tap on the
// menu map or a node that no rule knows. The order of the rules matters: an earlier one hides a
// later one for the same node. The embark rule calls this method again for the node below the
// icon.
bool UIMap::OnPrimaryFrom(Node* _hit, float _x, float _y, int _rule) {
    Match& m = match();
    if (!_hit) {
        FocusClear();
        return false;
    }
    const std::string& name = _hit->name;
    const std::string& tag = _hit->tag;
    if (scores.OnTap(_hit)) return true;
    if (name == "Hide UI" || name == "Show UI") {
        ui.Click();
        ToggleMatchUI(false);
        return true;
    }
    // While the start or score screen is up, the map under it takes no orders.
    if ((m.start_screen || scores.shown) && !InScreenSpace(_hit)) return true;

    Knight* tapped_knight = nullptr;
    Castle* tapped_castle = nullptr;
    // A hit node is matched to its knight or castle by pointer. Either may stay null when no
    // object of the match owns the node, so the rules below test them.
    if (tag == "unit")
        for (Knight* k : m.knights)
            if (k->node == _hit) tapped_knight = k;
    if (tag == "castle")
        for (Castle* c : m.castles)
            if (c->node == _hit) tapped_castle = c;
    Player* cl = client();

    // With a castle selected, a tap on a knight selects that knight; the move and attack rules
    // further down are not reached.
    if (_rule <= 1 && tag == "unit" && focus_castle) {  // 1
        if (tapped_knight) SelectKnight(tapped_knight);
        return true;
    }
    // With a castle selected, the first tap on land just ends the selection, so no land is raised
    // by it.
    if (_rule <= 2 && name == "Land" && focus_castle) {  // 2
        FocusClear();
        return true;
    }
    if (name == "battle_alert") {  // 3
        // A negative x means there is no alert position; the tap is used up but the camera stays.
        if (m.battle_alert_position.x >= 0) app.cam.SmoothMove(m.battle_alert_position);
        return true;
    }
    if (name == "Info Close") {
        InfoToggle(nullptr, false);
        return true;
    }
    if (name == "Tech" || name == "Tech Close") {  // 4
        ui.Click();
        FocusClear();
        if (app.cam.zoom_target == 2) app.cam.ZoomSet(1, app.cam.position());
        if (name == "Tech")
            tech.Open();
        else
            tech.Close();
        // Opening and closing both leave no technology chosen, and Research gives no order while
        // the focus is empty.
        tech.TechFocus("");
        return true;
    }
    if (tag == "tech") {  // 5
        ui.Click();
        tech.TechFocus(name);
        return true;
    }
    if (name == "Research") {  // 6
        // The first five characters of the focused node's name are a prefix, which TechResearch
        // does not get.
        if (cl && !tech.focused.empty()) cl->TechResearch(tech.focused.substr(5));
        tech.TechFocus("");
        return true;
    }
    if (name == "Ready") {  // 7
        m.Ready();
        return true;
    }
    // While rally mode is on, this rule also takes a second tap on "btn-rally", and RallyBtn then
    // switches the mode off. A tap on some other node that gets this far, such as "Zoom", ends the
    // mode without doing its own work.
    if (rally_set) {  // 8
        if (tag == "castle" || tag == "unit" || (name == "Land" && cl)) RallyCheck(TileAt(_x, _y));
        RallyBtn();
        return true;
    }
    if (name == "btn-rally") {  // 9
        RallyBtn();
        return true;
    }
    if (name == "Territory") {  // 10
        ui.Click();
        if (focus_castle) ReFocus();
        app.TerritoryToggle();
        return true;
    }
    if (name == "Zoom") {  // 11
        ui.Click();
        ZoomToggle();
        return true;
    }
    if (name == "Speed") {  // 12
        ui.Click();
        m.SpeedToggle();
        return true;
    }
    if (tag == "btn-embark") {  // 13
        if (focus_unit && cl && focus_unit->player == cl) focus_unit->Embark();
        // The icons must go before the query below; otherwise it could find the same icon again
        // and this rule would repeat without end.
        EmbarkIconsClear();
        // The tap now reaches the sea tile below: the knight is sent there.
        return OnPrimaryFrom(app.platform.scene().PointQuery({_x, _y}), _x, _y, 1);
    }
    if (name == "action-btn") {  // 14
        if (!m.paused) ActionButton();
        return true;
    }
    if (name == "secondary-btn") {  // 15
        SecondaryButton();
        return true;
    }
    if (name == "Land") {  // 16
        // Not used up on the menu map, so the caller still sees the tap as free.
        if (m.menu_map()) return false;
        GameTile* t = TileAt(_x, _y);
        if (!t) return true;
        // Without a selected knight the tap goes to the tile itself: raising land in play, or the
        // current tool in the editor.
        if (!focus_unit) {
            MapInteract(t);
            return true;
        }
        Knight* k = focus_unit;
        if (!editor() && cl && k->player == cl) {
            // A knight standing on land raises the tapped sea tile first and is then sent there. A
            // refusal shows no icon, since the move is still tried; a tile that is land already
            // costs nothing, because TryPlaceLand returns early for it.
            if (k->coord.tile && k->coord.tile->land && !k->embarking) TryPlaceLand(t, false);
            if (t->edge())
                IconFade(0, t);
            else
                SendTo(t, true);
        }
        FocusClear();
        return true;
    }
    if (editor() && (tag == "unit" || tag == "castle")) {
        // The tool takes the tap first; a castle it leaves is selected, a knight's tile edited.
        if (editor_tools && editor_tools->ObjectTap(tapped_knight, tapped_castle)) return true;
        if (tapped_castle) {
            FocusSet(tapped_castle, nullptr);
        } else if (GameTile* t = TileAt(_x, _y)) {
            MapInteract(t);
        }
        return true;
    }
    if (tag == "unit" && !editor()) {  // 17
        GameTile* t = TileAt(_x, _y);
        // With an own knight selected, a tap on a knight on another tile is an order to go there,
        // whoever owns the tapped knight. A tap on the selected knight's own tile goes on to
        // SelectKnight.
        if (focus_unit && cl && focus_unit->player == cl && t && t != focus_unit->coord.tile) {
            SendTo(t, true);
            FocusClear();
        } else if (tapped_knight) {
            SelectKnight(tapped_knight);
        }
        return true;
    }
    if (tag == "castle" && !editor()) {  // 18
        if (focus_unit && cl && focus_unit->player == cl) {
            if (GameTile* t = TileAt(_x, _y)) SendTo(t, true);
            FocusClear();
        } else if (tapped_castle && tapped_castle != focus_castle) {
            FocusSet(tapped_castle, nullptr);
        } else if (tapped_castle) {
            InfoToggle(tapped_castle, true);
        }
        return true;
    }
    return false;
}

// The marker appears only if SetTarget accepts the tile; a refused target leaves an earlier marker
// as it was.
void UIMap::SendTo(GameTile* _tile, bool _marker) {
    if (!focus_unit || !_tile) return;
    if (focus_unit->SetTarget(_tile->coord) && _marker) MarkerShow(_tile);
}

void UIMap::MarkerShow(GameTile* _tile) {
    if (!move_marker_) return;
    move_marker_->active = true;
    move_marker_->position = TileCentre(_tile, kMarkerDepth);
    // The previous fade may have left the alpha at 0, so it is set back to full before the new
    // fade starts.
    move_marker_->colour.a = 255;
    move_marker_->animator.SetTrigger("active");
    move_marker_->TweenTo(TweenTarget::Alpha, {0, 0, 0}, kMarkerSeconds, false);
    // Update counts this down and switches the marker off when the fade is over; a new order
    // starts the time again.
    move_marker_left_ = kMarkerSeconds;
}

// Carries out the panel's main button for the selection. Returns false when the panel has the
// action disabled, when a knight has no tile or when nothing suitable is selected; a Settle or
// FarmStart that fails still returns true, after showing the refusal icon.
bool UIMap::ActionButton() {
    Match& m = match();
    Player* cl = client();
    // A refused command shows why; nothing else changes.
    if (!panel_.action_enabled && !editor()) {
        if (focus()) IconFade(0, focus()->coord.tile);
        return false;
    }
    if (focus_unit && cl && focus_unit->player == cl) {
        Knight* k = focus_unit;
        GameTile* t = k->coord.tile;
        if (!t) return false;
        // On a tile that no castle of this player claims, the button means settling. The selection
        // is not cleared here, unlike after farming.
        if (!t->claim_castle || t->claim_castle->player != cl) {
            if (!k->Settle()) IconFade(0, t);
            return true;
        }
        // A feature other than a farm leaves nothing to start or stop, so only the panel is worked
        // out afresh.
        if (!t->feature.empty() && t->feature != "farm") {
            ReFocus();
            return true;
        }
        if (k->farming) {
            if (m.online)
                m.online->KnightFarm(k);
            else
                k->FarmStop(true);
        } else if (m.online) {
            m.online->KnightFarm(k);
        } else if (!k->FarmStart()) {
            IconFade(0, t);
        }
        FocusClear();
        return true;
    }
    if (focus_castle) {
        Castle* c = focus_castle;
        // Online, the castle must belong to the local player and no result is awaited; offline,
        // UpgradeSet answers at once and a refusal shows the icon.
        if (m.online) {
            if (c->player == cl) m.online->CastleUpgrade(c);
        } else if (!c->UpgradeSet(true, false)) {
            IconFade(0, c->coord.tile);
        }
        // The editor keeps the castle selected and works out its panel again, so it can be
        // upgraded repeatedly; in play the selection ends.
        if (editor())
            ReFocus();
        else
            FocusClear();
        return true;
    }
    return false;
}

// For a castle the button opens or closes the information box; for an own knight it reverses
// guarding, so the value sent is the opposite of the present one.
void UIMap::SecondaryButton() {
    Match& m = match();
    Player* cl = client();
    if (focus_castle) {
        InfoToggle(focus_castle, !info_visible);
    } else if (focus_unit && cl && focus_unit->player == cl) {
        if (m.online)
            m.online->KnightGuard(focus_unit, !focus_unit->guarding);
        else
            focus_unit->GuardSet(!focus_unit->guarding);
    }
}

void UIMap::ZoomToggle() {
    Cam& cam = app.cam;
    // Any target other than exactly 1 goes back to 1, so a zoom in between does not lead to 2.
    cam.ZoomSet(cam.zoom_target == 1 ? 2.0f : 1.0f, cam.position());
}

// ---- selection ----

bool UIMap::Visible(const Knight* _k) const {
    if (!_k || _k->terminating || _k->alpha_target <= 0) return false;
    const Map* m = match().map.get();
    return !(m && m->fog && _k->coord.tile && _k->coord.tile->fog);
}

void UIMap::SelectKnight(Knight* _k) {
    if (!_k) return;
    // A knight on its way out hands the selection to whoever now stands on its tile.
    if (_k->terminating) {
        Knight* other = _k->coord.tile ? _k->coord.tile->unit : nullptr;
        if (!other || other == _k) return;
        _k = other;
    }
    FocusSet(nullptr, _k);
}

// Selects a castle or a knight, the castle winning if both are given, and builds the whole panel
// from its present state. Calling it for the present selection is how ReFocus refreshes the panel.
// A hidden object is refused with an icon, or dropped quietly if it was selected already.
void UIMap::FocusSet(Castle* _castle, Knight* _unit) {
    Build();
    Match& m = match();
    if (!_castle && !_unit) {
        FocusClear();
        return;
    }
    // Has to be worked out before FocusClear, which nulls both pointers.
    const bool again = (_castle && _castle == focus_castle) || (_unit && _unit == focus_unit);
    GameTile* ct = _castle ? _castle->coord.tile : nullptr;
    const bool castle_fogged = ct && m.map && m.map->fog && ct->fog;
    if ((_unit && !Visible(_unit)) || castle_fogged) {
        // What is selected and then hides loses the selection quietly.
        if (again)
            FocusClear();
        else
            IconFade(0, _unit ? _unit->coord.tile : ct);
        return;
    }
    if (m.menu_map()) return;
    EmbarkIconsClear();
    // A refresh skips the clearing, which would close an open information box. The embark icons
    // are removed above in either case, since they are built anew further down.
    if (!again) FocusClear();
    // After the clearing, which shows the toolbar again: a selection keeps it away.
    if (editor() && editor_tools) editor_tools->ToolbarShow(false);

    Player* cl = client();
    const GameData& gd = m.gamedata();
    const int last = static_cast<int>(gd.castle.size()) - 1;
    Panel p;
    p.shown = true;
    if (_castle) {
        Castle* c = _castle;
        focus_castle = c;
        focus_unit = nullptr;
        m.ctx.draw->ShowClaims(c);
        const bool own = cl && c->player == cl;
        p.at = {c->coord.x + 0.5f, c->coord.y + 0.5f, kPanelDepth};
        // The bar shows progress towards the next knight, so it disappears once the castle has
        // knight_max of them.
        p.progress_shown = own && c->level > 0 && static_cast<int>(c->knights.size()) < c->knight_max;
        const bool has_next = c->level < last;
        const CastleData* next = has_next ? &gd.castle[static_cast<size_t>(c->level + 1)] : nullptr;
        // On the last level there is no next cost. 99 stands in its place but is not drawn, since
        // cost_shown needs has_next.
        p.cost_wood = next ? next->cost_wood : 99;
        p.cost_stone = next ? next->cost_stone : 99;
        const Player* owner = c->player;
        const bool wood_ok = owner && next && owner->resources.wood >= next->cost_wood;
        const bool stone_ok = owner && next && owner->resources.stone >= next->cost_stone;
        p.cost_wood_colour = CostColour(wood_ok);
        p.cost_stone_colour = CostColour(stone_ok);
        p.secondary_shown = own;
        p.action_sprite = "action-upgrade";
        p.action_shown = editor() || (own && !c->upgrading && has_next);
        p.cost_shown = own && !c->upgrading && c->level < 4 && has_next;
        // Stricter than action_shown: with too little wood or stone, or during a battle, the
        // button stays visible but PanelDraw darkens it, and ActionButton refuses the tap.
        p.action_enabled = editor() || (own && has_next && owner->can_upgrade && c->level <= 3 &&
                                        !c->upgrading && !c->battle && wood_ok && stone_ok);
        p.secondary_sprite = "secondary-info";
        p.team = PaletteColour(owner ? owner->colour_id : 0);
    } else {
        Knight* k = _unit;
        focus_unit = k;
        focus_castle = nullptr;
        // Update compares this with the knight's present tile and calls ReFocus when they differ,
        // because claim, cost and embark icons depend on the tile.
        focus_unit_coord = k->coord;
        GameTile* t = k->coord.tile;
        const bool own = cl && k->player == cl;
        const Vec3 kp = k->position();
        p.at = {kp.x + 0.5f, kp.y + 0.5f, kPanelDepth};
        p.action_shown = own;
        const bool claimed = t && t->claim_castle;
        p.action_sprite = claimed ? "action-farm" : "action-settle";
        const int wood = k->player ? k->player->resources.wood : 0;
        bool farm_ok = false;
        if (t && claimed && t->farmable() && t->claim_castle->player == k->player) {
            const Castle* c = t->claim_castle;
            // Starting a farm needs a free place at the castle and the wood for it; a farm that
            // stands already needs neither. With farms_max 3 and farms 3, a bare tile is refused
            // while an existing farm is still accepted.
            farm_ok = t->feature == "farm" || (c->farms < c->farms_max && wood >= gd.farm.cost_wood);
        }
        p.action_enabled = own && (k->settle_check() || farm_ok);
        // The cost under the button is what this tap would spend.
        if (!claimed) {
            p.cost_wood = k->settle_wood_cost;
            p.cost_shown = own;
        } else {
            p.cost_wood = gd.farm.cost_wood;
            p.cost_shown = own && t->feature != "farm" && !k->farming && t->farmable();
        }
        // A negative value makes PanelDraw hide the stone part, as a knight's actions show a cost
        // in wood alone.
        p.cost_stone = -1;
        p.cost_wood_colour = CostColour(wood >= p.cost_wood);
        p.secondary_shown = own;
        p.secondary_sprite = k->guarding ? "secondary-unguard" : "secondary-guard";
        p.team = PaletteColour(k->player ? k->player->colour_id : 0);
        if (own && m.map && m.map->boats && t && t->land && !k->embarking) EmbarkIconsShow(k);
    }
    // PanelDraw reads panel_ and not the objects, so the finished panel must be stored first.
    panel_ = p;
    PanelDraw();
}

// Puts an icon on the four side neighbours that the knight could sail to. Nothing is shown without
// a local player, without enough wood for embarking or without a tile under the knight.
void UIMap::EmbarkIconsShow(Knight* _k) {
    Player* cl = client();
    if (!cl || cl->resources.wood < match().gamedata().knight.embark_wood || !_k->coord.tile) return;
    GameTile* t = _k->coord.tile;
    Scene& scene = app.platform.scene();
    const Prefab* p = scene.GetPrefab("embark-icon");
    for (GameTile* n : {t->top_mid, t->right, t->bottom_mid, t->left}) {
        // A neighbour may be null at the map's border; tiles with a unit on them are left out too.
        if (!n || n->unit || !n->Sailable(_k, true)) continue;
        Node* icon =
            scene.Instantiate(*p, root_, {n->coord.x + 0.5f, n->coord.y + 0.5f + 0.01f, kEmbarkDepth});
        // The tile holds the icon and focus_embark holds the tile; EmbarkIconsClear needs both to
        // find and remove it.
        n->embark_icon = icon;
        focus_embark.push_back(n);
    }
}

void UIMap::EmbarkIconsClear() {
    Scene& scene = app.platform.scene();
    for (GameTile* t : focus_embark) {
        if (!t->embark_icon) continue;
        // Out of the picture and of the point query at once; the node goes at the frame's end.
        t->embark_icon->active = false;
        scene.Destroy(t->embark_icon, 0);
        t->embark_icon = nullptr;
    }
    focus_embark.clear();
}

void UIMap::FocusClear() {
    EmbarkIconsClear();
    if (editor() && editor_tools) editor_tools->ToolbarShow(true);
    // Tested before the pointer is nulled: the claims were drawn for a selected castle, and with a
    // knight or nothing selected the layer is left alone.
    if (focus_castle)
        if (Tilemap* claims = app.platform.scene().FindLayer(layers::kClaims)) claims->ClearAll();
    focus_castle = nullptr;
    focus_unit = nullptr;
    panel_ = Panel{};
    // InfoToggle plays a click on each call, so it is called only when a box is open; otherwise
    // clearing a selection would be heard.
    if (info_visible) InfoToggle(nullptr, false);
    PanelDraw();
}

// Selects the same object again, so that FocusSet works out costs, buttons and icons from the
// present state. If the object has become hidden, FocusSet ends the selection instead.
void UIMap::ReFocus() {
    if (focus_castle)
        FocusSet(focus_castle, nullptr);
    else if (focus_unit)
        FocusSet(nullptr, focus_unit);
    else
        FocusClear();
}

void UIMap::PanelDraw() {
    if (!panel_node_) return;
    panel_node_->active = panel_.shown;
    if (!panel_.shown) return;
    panel_node_->position = panel_.at;
    if (pn_.team) pn_.team->colour = panel_.team;
    if (pn_.action) {
        pn_.action->active = panel_.action_shown;
        pn_.action->sprite.name = panel_.action_sprite;
        // A disabled action stays in place, darkened to a grey of 130 instead of 255.
        const uint8_t v = panel_.action_enabled ? 255 : 130;
        pn_.action->colour = {v, v, v, 255};
    }
    if (pn_.cost) pn_.cost->active = panel_.action_shown && panel_.cost_shown;
    DigitsSet(pn_.cost_wood_a, pn_.cost_wood_b, panel_.cost_wood, panel_.cost_wood_colour);
    if (pn_.cost_stone) pn_.cost_stone->active = panel_.cost_stone >= 0;
    if (panel_.cost_stone >= 0)
        DigitsSet(pn_.cost_stone_a, pn_.cost_stone_b, panel_.cost_stone, panel_.cost_stone_colour);
    if (pn_.secondary) {
        pn_.secondary->active = panel_.secondary_shown;
        pn_.secondary->sprite.name = panel_.secondary_sprite;
    }
    PanelProgress();
}

// Redraws just the bar, so Update can call it each frame without building the whole panel again.
void UIMap::PanelProgress() {
    if (!pn_.progress) return;
    pn_.progress->active = panel_.shown && panel_.progress_shown;
    if (!panel_.progress_shown || !focus_castle) return;
    const Castle* c = focus_castle;
    // Keeps a rate of zero or less out of the division.
    const float rate = c->knight_rate > 0 ? c->knight_rate : 1.0f;
    // The full bar is 18 wide: progress 5 at a rate of 10 gives 9. Progress 0.2 gives 0.36, which
    // rounds to 0 and is raised to 1, so a sliver stays visible.
    panel_.progress_width = std::max(1, static_cast<int>(std::nearbyint(c->knight_progress / rate * 18.0f)));
    if (pn_.progress_bar) pn_.progress_bar->scale.x = static_cast<float>(panel_.progress_width);
}

// ---- land ----

void UIMap::TryPlaceLand(GameTile* _tile, bool _error_indicator) {
    if (!_tile) return;
    Match& m = match();
    auto refuse = [&](int _icon) {
        if (_error_indicator) IconFade(_icon, _tile);
    };
    // A fogged tile can still be raised if at least one neighbour is clear; it counts as unseen
    // only when no clear neighbour exists.
    bool unseen = m.map && m.map->fog && _tile->fog;
    if (unseen)
        for (const GameTile* n : _tile->neighbours)
            if (n && !n->fog) unseen = false;
    if (_tile->edge() || (!_tile->land && _tile->deep) || unseen) {
        refuse(0);
        return;
    }
    // Online, only the request is sent; the player's stock of land is neither tested nor reduced
    // here.
    if (m.online) {
        if (!_tile->land) m.online->PlaceLand(_tile->coord);
        return;
    }
    Player* cl = client();
    if (!cl || _tile->land) return;
    if (cl->resources.land <= 0 || !cl->can_land) {
        refuse(1);
        return;
    }
    // Only land actually raised is paid for (a rock or a castle keeps the sea).
    if (_tile->LandSet(true))
        cl->resources.land -= 1;
    else
        refuse(0);
}

// Edge tiles are refused in play and in the editor alike. In play a paused match ignores the tap
// without a sign, and other refusals show their icon.
void UIMap::MapInteract(GameTile* _tile) {
    if (!_tile) return;
    if (_tile->edge()) {
        IconFade(0, _tile);
        app.Log("Edge of map. MapInteract failed.");
        return;
    }
    if (!editor()) {
        if (!match().paused && client()) TryPlaceLand(_tile, true);
    } else if (editor_tools) {
        editor_tools->ToolAct(_tile);
    }
}

void UIMap::IconFade(int _icon, const GameTile* _tile) {
    // The sound comes before the checks, so a refusal without a tile, or with no picture for its
    // icon, is still heard.
    if (_icon == 0 || _icon == 1) app.sound.SoundPlay("error");
    if (_icon < 0 || _icon >= static_cast<int>(icons.size())) {
        Log::Dev("Icon not found.");
        return;
    }
    Build();
    if (!_tile || !icon_layer_) return;
    Scene& scene = app.platform.scene();
    const Prefab* p = scene.GetPrefab("icon-fade");
    Node* n = scene.Instantiate(*p, icon_layer_, TileCentre(_tile, kIconDepth));
    n->sprite.name = icons[static_cast<size_t>(_icon)];
    n->TweenTo(TweenTarget::Alpha, {0, 0, 0}, kIconSeconds, false);
    scene.Destroy(n, kIconSeconds);
}

// ---- rally ----

void UIMap::RallyBtn() {
    rally_set = !rally_set;
    if (Node* b = rally_button_) {
        b->sprite.name = rally_set ? "rally_in" : "rally_out";
        b->animator.SetBool("active", rally_set);
    }
}

void UIMap::RallyCheck(GameTile* _tile) {
    if (!_tile) {
        app.Log("Rally tile is null.");
        return;
    }
    // The rally point has to be land inside the border and free of stone and wood.
    if (!_tile->edge() && _tile->land && _tile->feature != "stone" && _tile->feature != "wood") {
        RallySet(_tile);
    } else {
        IconFade(0, _tile);
        // The caller switches the mode again after this, so a refused tile leaves rally mode on
        // for another try: true, then false, then true. A null tile returns earlier and so ends
        // the mode.
        RallyBtn();
    }
}

// Moves the rally point to a new tile. Null, the tile that is set already, a missing local player
// or the editor removes it instead: with the point at (4, 7), choosing (4, 7) again clears it.
void UIMap::RallySet(GameTile* _tile) {
    const bool differs = _tile && (_tile->coord.x != rally_coord.x || _tile->coord.y != rally_coord.y);
    if (differs && client() && !editor()) {
        rally_coord = {_tile->coord.x, _tile->coord.y};
        if (rally_marker_) {
            rally_marker_->active = true;
            rally_marker_->position = TileCentre(_tile, kMarkerDepth);
        }
    } else {
        rally_coord = {};
        if (rally_marker_) rally_marker_->active = false;
    }
}

// ---- information box ----

void UIMap::InfoToggle(Castle* _castle, bool _in) {
    Build();
    info_visible = _in && _castle;
    info_castle = info_visible ? _castle : nullptr;
    if (info_visible) InfoDraw();
    if (info_box_) {
        // A box that never showed stays in its first state: only a shown box goes out.
        const bool was_in = info_box_->animator.state == "Info Box - In";
        info_box_->active = info_visible;
        info_box_->animator.SetBool("visible", info_visible);
        if (info_visible)
            info_box_->animator.Play("Info Box - In");
        else if (was_in)
            info_box_->animator.Play("Info Box - Out");
    }
    ui.Click();
}

namespace {
// "%g" drops trailing zeros and keeps up to six significant digits: 3.0 gives "3" and 0.25 gives
// "0.25".
std::string Number(float _v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", _v);
    return b;
}
// The six statistics of a level, in the box's order; the last drops its leading zero.
std::vector<std::string> Stats(const CastleData& _d) {
    std::string land = Number(_d.land_rate);
    // Removes the first character, so "0.25" becomes ".25"; this fits rates from 0 up to just
    // below 1.
    if (!land.empty()) land.erase(0, 1);
    return {Number(_d.resource_rate), Number(static_cast<float>(_d.knight_max)),
            Number(_d.knight_rate),   Number(static_cast<float>(_d.health_max)),
            Number(_d.health_rate),   land};
}
}  // namespace

void UIMap::InfoDraw() {
    if (!info_castle) return;
    const GameData& gd = match().gamedata();
    // The level picks both the title and the row of the table, so it is kept within the rows that
    // exist.
    const int level = std::clamp(info_castle->level, 0, static_cast<int>(gd.castle.size()) - 1);
    if (in_.title) ui.TextSet(in_.title, "castle_" + std::to_string(level));
    if (in_.picture)
        in_.picture->sprite =
            info_castle->sprite_renderer ? info_castle->sprite_renderer->sprite : info_castle->node->sprite;
    const auto now = Stats(gd.castle[static_cast<size_t>(level)]);
    const bool has_next = level <= 3 && level + 1 < static_cast<int>(gd.castle.size());
    // On the last level six empty strings stand in, so the loop can index them like real values
    // while the column is hidden.
    const auto next =
        has_next ? Stats(gd.castle[static_cast<size_t>(level + 1)]) : std::vector<std::string>(6);
    for (size_t i = 0; i < 6; ++i) {
        if (Node* n = in_.now[i]) {
            n->has_text = true;
            n->text.value = now[i];
        }
        if (Node* n = in_.next[i]) {
            n->has_text = true;
            n->text.value = next[i];
        }
    }
    if (in_.next_column) in_.next_column->active = has_next;
}

// ---- hiding the interface ----

bool UIMap::match_ui_hidden() const {
    return ui.MenuState("Menu - Match Hide UI");
}

// Hides the interface, or brings it back if it is hidden. With _hide_override true a hidden
// interface stays hidden, so the call can only hide. The way back leads to the menu layout on the
// menu map and to the match layout otherwise.
void UIMap::ToggleMatchUI(bool _hide_override) {
    if (match_ui_hidden()) {
        if (!_hide_override) ui.MenuTrigger(match().menu_map() ? "menu" : "match");
        return;
    }
    FocusClear();
    if (info_visible) InfoToggle(nullptr, false);
    ui.MenuTrigger("hideui");
}

// ---- per frame ----

void UIMap::Update() {
    Build();
    Match& m = match();
    LandColliderFit();
    if (!m.paused && client()) {
        // Compares tiles, not exact positions, so the panel is rebuilt once per tile crossed and
        // not in each frame of a move.
        if (focus_unit &&
            (focus_unit->coord.x != focus_unit_coord.x || focus_unit->coord.y != focus_unit_coord.y))
            ReFocus();
        if (focus_castle && focus_castle->player == client()) PanelProgress();
    }
    if (panel_node_ && panel_.shown) {
        // The panel rides on its knight and keeps its size on screen at either zoom.
        if (focus_unit) {
            const Vec3 kp = focus_unit->position();
            // Overrides the position from panel_, which dates from the last FocusSet and falls
            // behind while the knight moves.
            panel_node_->position = {kp.x + 0.5f, kp.y + 0.5f, kPanelDepth};
        }
        const float zl = app.cam.zoom_level > 0 ? app.cam.zoom_level : 1.0f;
        panel_node_->scale = {zl, zl};
    }
    const float dt = static_cast<float>(app.platform.clock().frame_time);
    if (move_marker_ && move_marker_->active) {
        move_marker_left_ -= dt;
        if (move_marker_left_ <= 0) move_marker_->active = false;
    }
    if (rally_marker_ && rally_marker_->active && !rally_coord.set()) rally_marker_->active = false;
    Controller(app.platform.input());
    tech.Update();
    scores.Update();
    // Filled in again each frame, so a castle that changes its level while the box is open shows
    // its new figures.
    if (info_visible && info_castle) InfoDraw();
}

}  // namespace twd
