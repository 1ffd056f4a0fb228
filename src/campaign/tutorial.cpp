/*
 * Runs the campaign's lessons as step machines: the mission number selects a script, and
 * tutorial_step selects what that script waits for or shows. Run reads the step once and passes it
 * on, so a step changed inside a script takes effect at the next run. Scripts watch the match
 * (focus, knights, castles, land) and answer through the view with messages, arrows and land
 * targets. Steps that wait for the player to confirm a message are moved on by Ok instead, so its
 * lists of steps must agree with the numbering in the scripts.
 */
#include "campaign/tutorial.h"

#include <cmath>

#include "campaign/tutorial_rules.h"
#include "campaign/tutorial_view.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/match.h"
#include "simulation/player.h"
#include "world/game_tile.h"
#include "world/map.h"

namespace twd {

using namespace lesson;

void Tutorial::ArrowAt(float _x, float _y, float _rotation) {
    view.SetIndicator(true, false, _x, _y, _rotation, ArrowOn::kMap, nullptr, -2);
}

// A null object leaves the indicator as it was instead of hiding it, so callers can pass the
// result of a lookup directly. Where a stale arrow would mislead, ArrowOff has to be called
// separately.
void Tutorial::ArrowOnObject(const MapObject* _object, float _x, float _y, float _rotation) {
    if (!_object) return;
    view.SetIndicator(true, false, _x, _y, _rotation, ArrowOn::kObject, _object, -2);
}

// The two indicators are switched off separately. Step 18 of Mission1 shows both, which is why
// step 20 calls this twice.
void Tutorial::ArrowOff(bool _second) {
    view.SetIndicator(false, _second, 0, 0, 0, ArrowOn::kMap, nullptr, -2);
}

void Tutorial::ArrowOnFocusBorder(float _x, float _y) {
    view.SetIndicator(true, false, _x, _y, 90, ArrowOn::kFocusBorder, nullptr, -2);
}

// Pass true for _ok when the following step is one that Ok handles: quest_001, for example, leads
// to step 1, which is in the list for mission 1.
void Tutorial::Show(const char* _code, bool _ok) {
    view.Set(true, _code, _ok);
}

void Tutorial::Hide() {
    view.Set(false, "", false);
}

void Tutorial::Run(Match& _m) {
    // The view runs before the script, so its state is already updated when the script asks
    // whether a message is still active.
    view.Run();
    const int step = static_cast<int>(_m.tutorial_step);
    const int mission = _m.tutorial_no();
    // The cases follow the campaign's numbering, where 25 is the first raid and 49 the first
    // siege. Missions without a script of their own go to Messages, which ignores numbers it does
    // not know.
    switch (mission) {
        case 1:
            Mission1(_m, step);
            break;
        case 2:
            Mission2(_m, step);
            break;
        case 3:
            Mission3(_m, step);
            break;
        case 4:
            Mission4(_m, step);
            break;
        case 25:
            Mission25(_m, step);
            break;
        case 26:
            Mission26(_m, step);
            break;
        case 31:
            Mission31(_m, step);
            break;
        case 49:
            Mission49(_m, step);
            break;
        case 50:
            Mission50(_m, step);
            break;
        case 51:
            Mission51(_m, step);
            break;
        default:
            Messages(_m, mission, step);
            break;
    }
}

// Confirms the message of the current step. A confirmation at a step not listed for the mission
// changes nothing, so it cannot skip a task the player still has to do; missions 49 and 50 are the
// exception and accept it at every step.
void Tutorial::Ok(Match& _m) {
    const int mission = _m.tutorial_no();
    const int step = static_cast<int>(_m.tutorial_step);
    auto at = [step](std::initializer_list<int> _steps) {
        for (int s : _steps)
            if (s == step) return true;
        return false;
    };
    // These are the steps at which Mission1 waits for a confirmation. Renumbering a step there
    // means changing this list too.
    if (mission == 1 && at({1, 5, 9, 13, 15, 19, 21, 28, 30, 36, 38, 46, 50, 59})) {
        _m.TutorialStep(0.75f);
    } else if (mission == 2 && at({1, 11, 13, 17, 21})) {
        _m.TutorialStep(0.75f);
    } else if ((mission == 3 && at({1, 3, 5, 15, 17})) || (mission == 4 && step == 3) ||
               ((mission == 7 || mission == 8 || mission == 30 || mission == 31) && step == 1)) {
        // Advances the step directly. For missions 7, 8 and 30 this turns 1 into 2, the value at
        // which Messages shows the second text.
        _m.tutorial_step += 1;
    } else if ((mission == 25 && step == 5) || (mission == 26 && step == 2)) {
        _m.TutorialStep(0.75f);
    } else if (mission == 49 || mission == 50) {
        _m.TutorialStep(0.5f);
    }
}

// Handles missions that need only texts. Each text is shown in the same run that moves the step
// on, so it is not shown again by the next run. The opening text waits until runtime has passed 1.
void Tutorial::Messages(Match& _m, int _mission, int _step) {
    const bool started = _m.runtime > 1;
    const Player* me = _m.local_player;
    switch (_mission) {
        case 5:
        case 6:
        case 9:
            if (_step == 0 && started) {
                _m.tutorial_step = 1;
                Show(_mission == 5 ? "quest_401" : _mission == 6 ? "quest_501" : "quest_801", true);
            }
            break;
        case 7:
        case 8:
        case 30:
            if (_step == 0 && started) {
                _m.tutorial_step = 1;
                Show(_mission == 8 ? "quest_701" : "quest_601", true);
            } else if (_step == 2) {
                // Step 2 is reached only through Ok. Setting 3, which has no branch here, ends the
                // sequence after the second text.
                _m.tutorial_step = 3;
                Show(_mission == 8 ? "quest_702" : "quest_602", true);
            }
            break;
        case 27:
            if (_step == 0 && started) {
                _m.tutorial_step = 1;
                Show("raid_201", true);
            } else if (_step == 1 && me && !me->castles.empty()) {
                // The second text waits for the player's first castle, not for a confirmation of
                // the first text.
                _m.TutorialStep(0.75f);
                Show("raid_202", true);
            }
            break;
        case 28:
            if (_step == 0 && started) {
                _m.tutorial_step = 1;
                Show("raid_301", true);
            } else if (_step == 1 && me && me->castles.size() >= 2) {
                _m.TutorialStep(0.75f);
                Show("raid_103", true);
            }
            break;
        case 32:
            if (_step == 0 && started) {
                _m.tutorial_step = 1;
                Show("raid_701", true);
            }
            break;
        default:
            break;
    }
}

// The guided first mission. Steps run mostly in rising order, but several go back when the player
// drops the selection or leaves the required tile. A common pattern takes at least two runs: when
// the goal is met while a message is active, the message is hidden, and only a later run that
// finds the view inactive shows the next one and moves on.
void Tutorial::Mission1(Match& _m, int _step) {
    Player* me = _m.local_player;
    if (!me) return;
    Player* enemy = _m.PlayerGet(1);
    Knight* k1 = KnightNo(me, 1);
    MapObject* focus = Focus(_m);
    const bool knight_focused = focus && focus->k;
    // The test for k1 is needed: with no knight and nothing focused, both pointers would be null
    // and compare equal.
    const bool k1_focused = k1 && focus == k1;
    auto refresh = [&] {
        if (_m.ctx.ui) _m.ctx.ui->FocusRefresh();
    };
    // Throughout the merge lesson, reaching the long grass moves on to the next lesson.
    if (_step >= 45 && _step <= 50 && OnFeature(k1, "long-grass")) {
        // The run ends here because _step still holds the old number. At the next run step 51
        // finds the knight on the grass and passes straight on.
        _m.tutorial_step = 51;
        return;
    }
    switch (_step) {
        case 0:
            if (_m.runtime > 1.2) {
                _m.TutorialStep(0.75f);
                _m.tutorial_override = 0;
                Show("quest_001", true);
            }
            break;
        case 2:
            if (!k1) {
                // With no knight left there is nothing to select, so the lesson jumps to the
                // castle check. If no castle exists and nothing is focused, step 8 leads back to
                // 6.
                _m.tutorial_step = 8;
            } else {
                _m.TutorialStep(0.75f);
                Show("quest_002");
                ArrowOnObject(k1, -0.6f, 0.5f);
            }
            break;
        case 3:
            if (!knight_focused) break;
            if (view.active()) {
                Hide();
            } else {
                _m.TutorialStep(0.75f);
                Show("quest_003");
                ArrowAt(9.5f, 5.6f);
                // Land targets are given as tile centres: 9.5, 4.5 marks tile (9, 4), the one step
                // 4 checks. The arrow's y of 5.6 lies 1.1 beyond that centre.
                view.SetLandTarget(true, 9.5f, 4.5f);
            }
            break;
        case 4:
            // Waits for the knight to stop as well, because the tile can count as occupied while
            // he is still moving.
            if (Occupied(_m, 9, 4) && k1 && !k1->moving) {
                _m.TutorialStep(0.75f);
                ArrowOff();
                Show("quest_004", true);
            } else if (k1 && k1->moving && view.indicator_shown(false)) {
                Hide();
                ArrowOff();
            } else if (!focus && Idle(k1) && k1->coord == k1->move_target) {
                // Deselected and standing at his own move target, the knight has no order pending,
                // so the player is asked to select him again.
                _m.tutorial_step = 2;
            }
            break;
        case 5:
            // The knight may leave the tile before the message is confirmed. The lesson then
            // returns to selecting him (2) or, if something is still focused and the view is
            // empty, to choosing the tile (3).
            if (!Occupied(_m, 9, 4)) {
                Hide();
                if (!focus)
                    _m.tutorial_step = 2;
                else if (view.empty())
                    _m.tutorial_step = 3;
            }
            break;
        // Both branches go on to step 7; the message and arrow are skipped when the knight is
        // already selected.
        case 6:
            view.SetLandTarget(false, 0, 0);
            if (!k1_focused) {
                Show("quest_005");
                ArrowOnObject(k1, -0.6f, 0.5f);
                _m.TutorialStep(0.75f);
            } else {
                _m.TutorialStep(0);
            }
            break;
        case 7:
            if (!focus) {
                // Losing the focus is taken as progress only when a castle exists; otherwise the
                // step keeps waiting.
                if (!me->castles.empty()) _m.tutorial_step = 8;
            } else if (view.active()) {
                Hide();
            } else if (On(k1, 9, 4)) {
                _m.TutorialStep(0.75f);
                // Building is allowed only while the knight stands on the lesson's tile. The flag
                // is set before the refresh so that the refreshed focus display is drawn from the
                // new value.
                me->can_build = true;
                refresh();
                Show("quest_006");
                ArrowOnFocusBorder();
            } else {
                // Away from the tile, building is withdrawn again and the lesson returns to step
                // 3, which points at the tile once more.
                me->can_build = false;
                refresh();
                _m.tutorial_step = 3;
            }
            break;
        case 8:
            if (me->castles.empty()) {
                // No castle and no selection means the build was abandoned, so the knight has to
                // be selected again.
                if (!focus) _m.tutorial_step = 6;
            } else if (view.active()) {
                Hide();
            } else {
                _m.TutorialStep(0.75f);
                Show("quest_007", true);
                // The lesson now turns from building to upgrading: the first right is withdrawn as
                // the second is granted, and the new castle's knight_max is set to 0.
                me->can_build = false;
                me->can_upgrade = true;
                me->castles[0]->knight_max = 0;
                me->tech_building = 2;
                ArrowOff();
            }
            break;
        case 10: {
            Castle* c1 = CastleNo(me, 1);
            const bool own_castle_focused = focus && focus->c && focus->player == me;
            // Any own castle counts as selected here and in step 11, while step 12 insists on the
            // first castle.
            if (!own_castle_focused) {
                Show("quest_008");
                ArrowOnObject(c1, -1, 0, 180);
            }
            _m.TutorialStep(c1 && focus == c1 ? 0 : 0.75f);
            break;
        }
        case 11:
            if (focus && focus->c && focus->player == me) {
                if (view.active()) {
                    Hide();
                } else {
                    Show("quest_009");
                    refresh();
                    ArrowOnFocusBorder();
                    _m.TutorialStep(0.75f);
                }
            }
            break;
        // The order of the tests matters: a finished upgrade is recognised before one in progress,
        // and selection counts only when neither applies. Checking where the indicator stands
        // avoids placing the same arrow again at every run.
        case 12: {
            Castle* c1 = CastleNo(me, 1);
            if (c1 && c1->level > 0) {
                Show("quest_010", true);
                ArrowOff();
                _m.TutorialStep(0.75f);
            } else if (c1 && c1->upgrading) {
                if (view.active()) {
                    ArrowOff();
                    Hide();
                }
            } else if (c1 && focus == c1) {
                if (view.indicator_on(false) != ArrowOn::kFocusBorder) ArrowOnFocusBorder();
            } else if (c1 && view.indicator_on(false) != ArrowOn::kObject) {
                ArrowOnObject(c1, -1, 0, 180);
            }
            break;
        }
        case 14:
            Show("quest_011", true);
            _m.TutorialStep(0.75f);
            break;
        case 16: {
            Show("quest_012");
            if (_m.ctx.cam) _m.ctx.cam->DragAllowedSet(true);
            const Vec3 cam = view.camera_position();
            // The camera position is stored as the reference that step 17 measures the drag
            // against.
            _m.map->cam_start_x = cam.x;
            _m.map->cam_start_y = cam.y;
            _m.tutorial_step = 17;
            break;
        }
        case 17: {
            const Vec3 cam = view.camera_position();
            // Both coordinates must have changed: going from (10, 5) to (12, 5) is not enough,
            // (12, 6) is.
            if (cam.x != _m.map->cam_start_x && cam.y != _m.map->cam_start_y) {
                _m.TutorialStep(0.75f);
                Hide();
            }
            break;
        }
        case 18:
            Show("quest_013", true);
            view.SetIndicator(true, false, 0.25f, 1, 90, ArrowOn::kHudX, nullptr, 0);
            // Our y bar stands at the screen's right edge: its arrow comes from the left.
            view.SetIndicator(true, true, 1, 0.25f, 180, ArrowOn::kHudY, nullptr, 0);
            _m.TutorialStep(1);
            break;
        case 20:
            // The selection and both bar arrows are cleared before the knight is trained, so that
            // the next text starts from a clean screen.
            if (_m.ctx.ui) _m.ctx.ui->FocusClear();
            ArrowOff();
            ArrowOff(true);
            Train(_m, CastleNo(me, 1), 1);
            Show("quest_014", true);
            _m.TutorialStep(1.25f);
            break;
        case 22:
            Show("quest_015");
            // The tile is raised before it is marked, since the knight has to be able to step onto
            // it. Steps 23 and 24 continue the row with tiles 12 and 13.
            RaiseLand(_m, 12, 4);
            ArrowOnObject(k1, -0.5f, 0.5f);
            view.SetLandTarget(true, 12.5f, 4.5f);
            _m.TutorialStep(0.75f);
            break;
        case 23:
            if (On(k1, 12, 4)) {
                ArrowOff();
                Hide();
                _m.TutorialStep(0.75f);
            } else if (k1 && k1->moving) {
                // While the knight walks no arrow is needed. Standing still, he is either
                // selected, and the arrow shows the destination, or not, and the arrow shows him.
                ArrowOff();
            } else if (k1_focused) {
                ArrowAt(12.5f, 5.6f);
            } else if (k1) {
                ArrowOnObject(k1, -0.5f, 0.5f);
            }
            break;
        case 24:
            view.SetLandTarget(false, 0, 0);
            RaiseLand(_m, 13, 4);
            Show("quest_016");
            _m.TutorialStep(0.75f);
            break;
        case 25:
            // This step ends only when the player has no knights left. Until then the arrow
            // alternates between the idle knight and the enemy's first castle, depending on
            // whether anything is focused.
            if (me->knights.empty()) {
                _m.TutorialStep(0.75f);
                Hide();
                ArrowOff();
            } else if (Idle(k1)) {
                if (!focus)
                    ArrowOnObject(k1, -0.6f, 0.5f);
                else if (Castle* target = CastleNo(enemy, 1))
                    ArrowOnObject(target, 0, 1.1f, 90);
            } else {
                ArrowOff();
            }
            break;
        case 26:
            if (me->knights.empty()) {
                _m.tutorial_override = 1;
                // Replaces the knight lost in the previous step, so the lesson can go on with a
                // KnightNo(me, 1) again.
                Train(_m, CastleNo(me, 1), 1);
                Show("quest_017");
                _m.TutorialStep(1.5f);
            }
            break;
        case 27:
            // Counts castles exactly: the first castle plus one gained by the new knight.
            if (me->castles.size() == 2) {
                if (view.active()) {
                    Hide();
                } else {
                    ArrowOff();
                    Show("quest_018", true);
                    _m.TutorialStep(0.75f);
                }
            } else if (me->castles.size() == 1 && Idle(k1)) {
                if (!focus)
                    ArrowOnObject(k1, -0.6f, 0.5f);
                else
                    ArrowAt(14.5f, 5.6f);
                // Moves the timer to 0.25 past the current runtime without changing the step.
                _m.tutorial_timer = _m.runtime + 0.25;
            } else if (k1 && k1->moving) {
                ArrowOff();
            }
            break;
        case 29:
            Show("quest_019", true);
            view.SetIndicator(true, false, -2.5f, -1.5f, 270, ArrowOn::kResources, nullptr, 0);
            _m.TutorialStep(0.75f);
            break;
        case 31:
            Show("quest_020");
            ArrowAt(15.5f, 5.1f);
            me->can_land = true;
            // Provides the land the player needs for the task; step 32 waits until tile (15, 4)
            // has become land.
            me->resources.land = 4;
            _m.TutorialStep(0.75f);
            break;
        case 32:
            if (IsLand(_m, 15, 4)) {
                if (view.active()) {
                    Hide();
                } else {
                    Show("quest_021");
                    ArrowOnObject(k1, -0.6f, 0.5f);
                    // The target 16.5, 4.5 is tile (16, 4), one beyond the land just raised.
                    view.SetLandTarget(true, 16.5f, 4.5f);
                    _m.TutorialStep(0.75f);
                }
            }
            break;
        case 33:
            if (knight_focused) {
                ArrowAt(16.5f, 5.6f);
                _m.TutorialStep(0.75f);
            }
            break;
        case 34:
            if (k1 && k1->moving) {
                ArrowOff();
                view.SetLandTarget(false, 0, 0);
                _m.TutorialStep(0.75f);
            }
            break;
        case 35:
            // Uses at least three, so an extra castle does not block the lesson.
            if (me->castles.size() >= 3) {
                if (view.active()) {
                    Hide();
                } else {
                    Show("quest_022", true);
                    _m.TutorialStep(0.75f);
                }
            }
            break;
        case 37:
            view.CameraGlide(16, 11);
            view.SetLandTarget(true, 14.5f, 10.5f);
            Show("quest_023");
            _m.TutorialStep(0.75f);
            // The tile marked above, (14, 10), is uncovered so that the player can see where to
            // go.
            FogClear(_m, 14, 10);
            break;
        case 38:
            // Points at the knight only if nothing is selected, then moves on in either case; step
            // 39 does the waiting.
            if (!focus) ArrowOnObject(k1, -0.6f, 0.5f);
            _m.TutorialStep(0.75f);
            break;
        case 39:
            if (knight_focused) {
                // The arrow to the tile is left out when the knight already stands there, as step
                // 40 then points at the focus border instead.
                if (!On(k1, 14, 10)) ArrowAt(14.5f, 11.6f);
                _m.TutorialStep(0);
            }
            break;
        case 40:
            if (me->castles.size() >= 4) {
                if (view.active()) {
                    Hide();
                } else {
                    view.SetLandTarget(false, 0, 0);
                    _m.TutorialStep(0.75f);
                    // The building right lent by this step is taken back once the fourth castle
                    // stands.
                    me->can_build = false;
                }
            } else if (On(k1, 14, 10) && k1_focused && view.indicator_on(false) != ArrowOn::kFocusBorder) {
                ArrowOnFocusBorder();
                // Granted once per visit: the arrow placed on the focus border just before makes
                // the condition false at the next run.
                me->can_build = true;
                refresh();
            } else if (!On(k1, 14, 10) && me->can_build) {
                // The knight left the tile while building was allowed. The right is withdrawn and
                // the lesson returns to step 38 to guide him back.
                _m.tutorial_step = 38;
                me->can_build = false;
                refresh();
            }
            break;
        case 41:
            ArrowOff();
            Show("quest_024");
            _m.TutorialStep(0);
            break;
        case 42: {
            Castle* c4 = CastleNo(me, 4);
            if (c4 && c4->level > 0) {
                _m.TutorialStep(0.75f);
                // Same sequence as step 12, for the fourth castle, except that the arrow on an
                // unselected castle is set at every run.
                ArrowOff();
            } else if (c4 && c4->upgrading) {
                if (view.active()) {
                    ArrowOff();
                    Hide();
                }
            } else if (c4 && focus == c4) {
                if (view.indicator_on(false) != ArrowOn::kFocusBorder) ArrowOnFocusBorder();
            } else if (c4) {
                ArrowOnObject(c4, 0, 1.1f, 90);
            }
            break;
        }
        case 43:
            if (_m.ctx.ui) _m.ctx.ui->FocusClear();
            Train(_m, CastleNo(me, 4), -1);
            _m.TutorialStep(0.5f);
            break;
        case 44:
            Train(_m, CastleNo(me, 4), 1);
            _m.TutorialStep(0.5f);
            break;
        case 45:
            Show("quest_025", true);
            _m.TutorialStep(0.75f);
            break;
        case 47:
            Show("quest_026");
            _m.TutorialStep(0.75f);
            // The arrow marks the second knight, who has to be selected first; step 48 then moves
            // it to the first knight as the merge target.
            if (me->knights.size() >= 2) ArrowOnObject(KnightNo(me, 2), 0.5f, 1.6f, 90);
            break;
        case 48:
            // The merge is recognised by the first knight's health reaching 2, so he must be the
            // one who remains as number 1.
            if (k1 && k1->health == 2) {
                Hide();
                _m.TutorialStep(0.5f);
            } else if (Knight* k2 = KnightNo(me, 2); k2 && focus == k2) {
                ArrowOnObject(k1, 0.5f, 1.6f, 90);
            }
            break;
        case 49:
            Show("quest_027", true);
            _m.TutorialStep(0.75f);
            break;
        case 51:
            // Checked first because the jump from the merge steps can arrive here with the knight
            // already on the grass.
            if (OnFeature(k1, "long-grass")) {
                _m.TutorialStep(0);
            } else if (k1 && k1->moving) {
                ArrowOff();
            } else if (k1_focused) {
                ArrowAt(12.5f, 12.6f);
            } else if (k1) {
                ArrowOnObject(k1, -0.6f, 0.5f);
            }
            break;
        case 52:
            if (k1 && k1->health == 2) {
                Show("quest_028", true);
                _m.TutorialStep(0.75f);
                ArrowOff();
                _m.tutorial_override = 0;
            }
            break;
        case 53:
            // Health falling from 2 to 1 shows that the knight has been hit, and the override
            // cleared in step 52 is set again.
            if (k1 && k1->health == 1) {
                _m.TutorialStep(0.75f);
                _m.tutorial_override = 1;
            }
            break;
        case 54:
            if (enemy && enemy->knights.empty()) {
                Show("quest_021");
                _m.TutorialStep(0.75f);
            }
            break;
        case 55:
            if (me->castles.size() >= 5) {
                Castle* c5 = CastleNo(me, 5);
                // Sends the knight one tile to the lower x side of the fifth castle: for a castle
                // at (20, 12) the target is (19, 12).
                if (k1 && c5) k1->SetTarget(Coord(c5->coord.x - 1, c5->coord.y));
                Hide();
                _m.TutorialStep(0.75f);
            }
            break;
        case 56:
            Train(_m, CastleNo(me, 5), -1);
            Show("quest_029");
            view.SetIndicator(true, false, -1.5f, -0.45f, 180, ArrowOn::kZoomButton, nullptr, -2);
            _m.TutorialStep(0);
            break;
        case 57:
            // Steps 57 and 58 require a full round, to level 2 and back to level 1. The arrow on
            // the zoom button stays until the return is complete.
            if (view.zoom_level() == 2) {
                if (view.active()) {
                    Hide();
                } else {
                    Show("quest_029b");
                    _m.TutorialStep(0.25f);
                }
            }
            break;
        case 58:
            if (view.zoom_level() == 1) {
                if (view.active()) {
                    Hide();
                } else {
                    ArrowOff();
                    Show("quest_030", true);
                    _m.TutorialStep(0.25f);
                }
            }
            break;
        case 60:
            if (view.zoom_level() == 1) {
                Show("quest_031", true);
                ArrowOnObject(k1, -0.6f, 0.5f);
                view.SetLandTarget(true, 9.5f, 15.5f);
                _m.TutorialStep(0.25f);
            }
            break;
        case 61:
            // The land target serves as a marker that this branch has not run yet. It also
            // requires the knight to be moving while (9, 15) is occupied, so the arrow moves on to
            // the next tile, x 8.5, before he stops.
            if (k1 && k1->moving && Occupied(_m, 9, 15) && view.land_target_shown()) {
                view.SetLandTarget(false, 0, 0);
                ArrowAt(8.5f, 16.6f);
                _m.TutorialStep(0);
            } else if (k1 && k1->moving) {
                ArrowOff();
            } else if (k1_focused) {
                ArrowAt(9.5f, 16.6f);
            } else if (k1) {
                ArrowOnObject(k1, -0.6f, 0.5f);
            }
            break;
        case 62:
            // Waits until tile (8, 15) is land, then shifts the arrow from 8.5 to 6.5. Positions
            // are floats, hence the tolerance of 0.01.
            if (IsLand(_m, 8, 15) && std::fabs(view.indicator_position(false).x - 6.5f) > 0.01f) {
                ArrowAt(6.5f, 16.6f);
                _m.TutorialStep(0);
            }
            break;
        case 63:
            if (OnFeature(k1, "grass")) {
                ArrowOff();
                _m.TutorialStep(0);
                Show("quest_032", true);
                _m.TutorialStep(0.75f);
            }
            break;
        default:
            // The steps that wait for OK (and the end of the lesson) do nothing here.
            break;
    }
}

}  // namespace twd
