/*
 * Leads the player through quests 2 and 3 as two step machines driven by the match's saved step
 * number. A run looks up the first knight and the focus anew, then handles the current step: it
 * waits for a condition, or changes the match and the view and moves the step on. Several steps
 * need two runs, one to hide the text still on screen and a later one to show the next. Arrows,
 * land markers and permissions stay as earlier steps left them, so a jump to another step has to
 * leave behind what that step expects.
 */
#include <algorithm>
#include <cmath>
#include <memory>

#include "campaign/tutorial.h"
#include "campaign/tutorial_rules.h"
#include "campaign/tutorial_view.h"
#include "world/game_data.h"

namespace twd {

using namespace lesson;

namespace {

// A castle trains a knight straight onto one of its four neighbours.
void TrainOnto(Match& _m, Castle* _c, int _dx, int _dy) {
    // Nothing happens without a castle, when either tile is missing, or when the target is sea or
    // already holds a unit, and the caller is not told. The new object's id is asked for only once
    // the spawn is certain.
    if (!_c) return;
    GameTile* from = TileAt(_m, _c->coord.x, _c->coord.y);
    GameTile* to = TileAt(_m, _c->coord.x + _dx, _c->coord.y + _dy);
    if (from && to && to->land && !to->unit) _c->SpawnKnight(from, to, _m.object_id());
}

void KnightProgress(Castle* _c, float _short_of_full) {
    // Sets the progress outright, so a castle that was further along is put back. With a
    // knight_rate of 10, 3 short of full gives 7; with a rate of 2 the result of -1 is raised to
    // 0.
    if (_c) _c->knight_progress = std::max(0.0f, _c->knight_rate - _short_of_full);
}

bool ChestOn(const Match& _m, int _x, int _y) {
    // Without a map or a tile the answer is also false, which the quests read as a chest already
    // taken.
    const GameTile* t = TileAt(_m, _x, _y);
    return t && t->collectable && t->collectable->name == "Chest";
}

bool OwnFocused(const Match& _m) {
    const MapObject* f = Focus(_m);
    // Two null players would compare as equal, so this needs a match with a local player; Mission3
    // returns early without one.
    return f && f->player == _m.local_player;
}

}  // namespace

// Quest 2: chests, a land bridge, settling and upgrading, then the power bar, a rally point
// and a guard. The opponent stays at home until it is down to its last castle.
void Tutorial::Mission2(Match& _m, int _step) {
    Player* me = _m.local_player;
    if (!me) return;
    // Null when the player has no knights, and possibly another knight than on the last run, since
    // it is the one now first in the list.
    Knight* k1 = KnightNo(me, 1);
    MapObject* focus = Focus(_m);
    auto refresh = [&] {
        if (_m.ctx.ui) _m.ctx.ui->FocusRefresh();
    };
    // First: an opponent down to its last castle may fight back; once the lesson is over a
    // player without knights is given new ones at once.
    Player* second = _m.players.size() > 1 ? _m.players[1].get() : nullptr;
    if (second && second != me && !second->can_attack && second->castles.size() == 1)
        second->can_attack = true;
    // Applies from step 23 on and sets the same values again on every run without a knight. With a
    // rate of 10 the castles stand at 10, 9 and 7, so castle 1 is the first one due.
    if (_step > 22 && me->knights.empty()) {
        KnightProgress(CastleNo(me, 1), 0);
        KnightProgress(CastleNo(me, 2), 1);
        KnightProgress(CastleNo(me, 3), 3);
    }
    switch (_step) {
        case 0:
            if (_m.runtime > 1) {
                me->tech_building = 1;
                Show("quest_101");
                // The arrow stands 1.1 above the centre of its tile: the chest on (20, 21) has its
                // centre at (20.5, 21.5), which gives 22.6. The second arrow, for the chest on
                // (23, 20), is at 21.6 by the same sum.
                ArrowAt(20.5f, 22.6f);
                view.SetIndicator(true, true, 23.5f, 21.6f, 90, ArrowOn::kMap, nullptr, -2);
                _m.TutorialStep(0.75f);
            }
            break;
        case 1:
            // The chests can be taken in either order: an arrow goes with its own chest, and the
            // lesson moves on once both arrows are gone.
            if (!ChestOn(_m, 20, 21) && view.indicator_shown(false)) ArrowOff();
            if (!ChestOn(_m, 23, 20) && view.indicator_shown(true)) ArrowOff(true);
            if (!view.indicator_shown(false) && !view.indicator_shown(true)) {
                Hide();
                _m.TutorialStep(0);
            }
            break;
        case 2:
            Show("quest_015");
            ArrowAt(19.5f, 21.6f);
            view.SetLandTarget(true, 19.5f, 20.5f);
            _m.TutorialStep(0.75f);
            break;
        case 3:
            // The knight has to be on the tile both on the run that hides the old text and on the
            // one that shows the new; if it walks off in between, the lesson waits for its return.
            if (!On(k1, 19, 20)) break;
            if (view.active()) {
                Hide();
            } else {
                Show("quest_102");
                ArrowAt(18.5f, 20.6f);
                view.SetLandTarget(false, 0, 0);
                _m.TutorialStep(0.75f);
            }
            break;
        case 4:
            // Land on (18, 20) is what ends this step. The arrow from step 3, at y 20.6, stands
            // over (18, 19), as 19.5 + 1.1; once that tile is land the arrow moves to 20.5 + 1.1 =
            // 21.6, over (18, 20).
            if (IsLand(_m, 18, 20)) {
                if (view.active()) {
                    Hide();
                } else {
                    ArrowAt(15.5f, 21.6f);
                    view.SetLandTarget(true, 15.5f, 20.5f);
                    Show("quest_103");
                    _m.TutorialStep(0.75f);
                }
            } else if (IsLand(_m, 18, 19) && std::fabs(view.indicator_position(false).y - 21.6f) > 0.01f) {
                // The distance test above keeps the arrow from being set again on every run; it
                // allows a small difference because the positions are floats.
                ArrowAt(18.5f, 21.6f);
            }
            break;
        case 5:
            // With a third castle already standing there is nothing left to settle, so steps 6 and
            // 7 are passed over.
            if (me->castles.size() > 2) {
                _m.tutorial_step = 8;
            } else if (On(k1, 15, 20)) {
                _m.TutorialStep(0.1f);
                // A panel already open on the knight was filled before this permission was given,
                // hence the refresh below. If the knight is not selected, the arrow asks for it
                // instead.
                me->can_build = true;
                if (focus != k1)
                    ArrowOnObject(k1, -0.6f, 0.5f);
                else
                    refresh();
            }
            break;
        case 6:
            // A third castle counts as well as the selected knight: a player who has settled
            // already may have selected something else, and the lesson must not wait for the
            // knight then.
            if (((k1 && focus == k1) || me->castles.size() >= 3) &&
                view.indicator_on(false) != ArrowOn::kFocusBorder) {
                ArrowOnFocusBorder(-1.65f, 1.6f);
                _m.TutorialStep(0.1f);
            }
            break;
        case 7:
            if (me->castles.size() > 2) {
                view.SetLandTarget(false, 0, 0);
                _m.TutorialStep(0.75f);
            }
            break;
        case 8:
            // With exactly three castles, CastleNo(me, 3) is the last in the list, the one whose
            // upgrade step 9 waits for.
            if (me->castles.size() != 3) break;
            if (view.active()) {
                Hide();
            } else {
                Show("quest_104");
                Castle* c3 = CastleNo(me, 3);
                // A knight that had more than one point stays on its new castle and would
                // take the taps meant for it: the lesson steps it aside.
                if (c3 && Idle(k1) && On(k1, c3->coord.x, c3->coord.y)) {
                    if (_m.ctx.ui && focus == k1) _m.ctx.ui->FocusClear();
                    k1->SetTarget(Coord(c3->coord.x - 1, c3->coord.y));
                }
                // The focus was read at the start of the run, so clearing it above does not change
                // this test. A castle already selected needs no arrow here; step 9 puts it on the
                // focus panel's border.
                if (focus != c3) ArrowOnObject(c3, -1, 0, 180);
                const auto& table = _m.gamedata().castle;
                // A gift of wood towards the upgrade. The step moves on in the same run, so it is
                // given once.
                if (table.size() > 1) me->resources.wood += table[1].cost_wood;
                _m.TutorialStep(0.75f);
            }
            break;
        case 9: {
            Castle* c3 = CastleNo(me, 3);
            // Tested from the furthest state back: upgraded, being upgraded, selected, not
            // selected. If the player lets go of the castle, the arrow returns from the panel to
            // the castle; the indicator tests set it only when it has to change place.
            if (c3 && c3->level > 0) {
                Show("quest_105");
                // Staggers the next knights: with a rate of 10 the three castles stand at 9, 8 and
                // 7, so they do not all fall due together.
                KnightProgress(CastleNo(me, 1), 1);
                KnightProgress(CastleNo(me, 2), 2);
                KnightProgress(c3, 3);
                ArrowOff();
                _m.TutorialStep(0.75f);
            } else if (c3 && c3->upgrading) {
                if (view.active()) {
                    ArrowOff();
                    Hide();
                }
            } else if (c3 && focus == c3) {
                if (view.indicator_on(false) != ArrowOn::kFocusBorder) ArrowOnFocusBorder(-1.65f, 1.6f);
            } else if (c3 && view.indicator_on(false) != ArrowOn::kObject) {
                ArrowOnObject(c3, -1, 0, 180);
            }
            break;
        }
        case 10:
            if (me->castles.size() < 4) break;
            if (view.active()) {
                Hide();
            } else {
                // Our power bar stands at the screen's right edge: its arrow comes from the left.
                view.SetIndicator(true, false, 1.4f, 1.5f, 180, ArrowOn::kPowerBar, nullptr, 0);
                Show("quest_106", true);
                _m.TutorialStep(0.75f);
                // The knight appears on the tile whose y is one less than the castle's, if that is
                // free land; otherwise the lesson goes on without it.
                TrainOnto(_m, CastleNo(me, 4), 0, -1);
            }
            break;
        case 12:
            // Counted again because a castle may have been lost while the last text waited for OK.
            if (me->castles.size() >= 4) {
                Show("quest_106b", true);
                _m.TutorialStep(0.75f);
            }
            break;
        case 14:
            // The rally and research buttons sit side by side at the foot of the screen: their
            // arrows come from above.
            view.SetIndicator(true, false, -1.5f, 0.4f, 90, ArrowOn::kRallyButton, nullptr, 0);
            Show("quest_107");
            _m.TutorialStep(0.75f);
            break;
        case 15:
            if (!view.rally_mode()) break;
            if (view.active()) {
                Hide();
            } else {
                view.CameraGlide(8.5f, 17.5f);
                ArrowAt(7.5f, 17.5f, 180);
                view.SetLandTarget(true, 8.5f, 17.5f);
                Show("quest_108");
                _m.TutorialStep(0.75f);
            }
            break;
        case 16:
            if (!view.rally_point_set()) {
                // A tap the rally point refused (sea, a forest) ends rally mode: back to the
                // rally button, or the lesson would wait for a tap that can no longer set it.
                if (!view.rally_mode()) {
                    ArrowOff();
                    // Step 14 does not touch the land marker, so it has to be taken down before
                    // going back there.
                    view.SetLandTarget(false, 0, 0);
                    Hide();
                    _m.tutorial_step = 14;
                }
                break;
            }
            if (view.active()) {
                Hide();
            } else {
                ArrowOff();
                view.SetLandTarget(false, 0, 0);
                Show("quest_109", true);
                _m.TutorialStep(0.75f);
            }
            break;
        case 18:
            // Step 20 returns here when the knight is no longer selected, so this text and arrow
            // can appear more than once. Without any knight the lesson waits; with one in the
            // list, knight 1 exists.
            if (!me->knights.empty()) {
                view.RallyClear();
                Show("quest_110");
                // The rally glide left the camera in the west: knight 1 is brought back into view.
                if (k1) view.CameraGlide(k1->coord.x + 0.5f, k1->coord.y + 0.5f);
                ArrowOnObject(k1, -0.6f, 0.5f, 180);
                _m.TutorialStep(0.75f);
            }
            break;
        case 19:
            if (!(k1 && focus == k1)) break;
            if (view.active()) {
                Hide();
            } else {
                Show("quest_111");
                view.SetIndicator(true, false, 0.4f, 1.6f, 90, ArrowOn::kFocusBorder, nullptr, -4);
                _m.TutorialStep(0.75f);
            }
            break;
        case 20:
            // Guarding is tested before the focus, so once the knight stands guard the player may
            // select something else without being sent back to step 18.
            if (k1 && k1->guarding) {
                if (view.active()) {
                    Hide();
                } else {
                    _m.TutorialStep(0.75f);
                    Show("quest_112", true);
                    view.SetIndicator(true, false, 0.4f, 1.6f, 90, ArrowOn::kFocusBorder, nullptr, -4);
                }
            } else if (!(k1 && focus == k1)) {
                _m.tutorial_step = 18;
            }
            break;
        case 22:
            if (view.active()) {
                Hide();
            } else {
                Show("quest_113", true);
                // Leads to step 23, from which the check at the top of the method looks after a
                // player without knights.
                _m.TutorialStep(0.75f);
                ArrowOff();
            }
            break;
        // Steps 11, 13, 17 and 21 have no case and wait for OK; from step 23 on the lesson is
        // over.
        default:
            break;
    }
    // Last: after four points lost in battle the player wins every exchange; an opponent
    // still held back on its last castle fights with one knight at a time.
    if (_m.tutorial_losses >= 4 && _m.tutorial_override != 1) {
        _m.tutorial_override = 1;
    } else if (Player* p1 = _m.PlayerGet(1); p1 && p1 != me && !p1->can_attack && p1->castles.size() == 1) {
        p1->can_attack = true;
        p1->cpu_attack_hitpoints = 1;
        p1->limit_knights = 1;
        KnightProgress(p1->castles[0], 0);
    }
}

// Quest 3: a farm on F for corn, the castle's information box, research, and a chest on C.
void Tutorial::Mission3(Match& _m, int _step) {
    Player* me = _m.local_player;
    if (!me) return;
    constexpr int kFx = 8, kFy = 7, kCx = 9, kCy = 10;
    MapObject* focus = Focus(_m);
    // Any object of the player's counts, a castle as much as a knight; step 3 narrows the choice
    // to a knight.
    const bool own_focused = OwnFocused(_m);
    const auto on_f = [&](const MapObject* _o) { return _o && _o->coord.x == kFx && _o->coord.y == kFy; };
    switch (_step) {
        case 0:
            if (_m.runtime > 1) {
                me->tech_farming = 1;
                _m.TutorialStep(0.75f);
                Show("quest_201", true);
            }
            break;
        case 2:
            if (own_focused) {
                // An object already on F needs neither arrow nor marker, as step 3 can take it
                // from there.
                if (!on_f(focus)) {
                    ArrowAt(kFx + 0.5f, kFy + 1.1f);
                    view.SetLandTarget(true, kFx + 0.5f, kFy + 0.5f);
                }
                Hide();
                _m.TutorialStep(0.25f);
            } else if (!view.active()) {
                Show("quest_202");
                ArrowOnObject(KnightNo(me, 1), -0.5f, 0.5f);
            }
            break;
        case 3: {
            const GameTile* f = TileAt(_m, kFx, kFy);
            // own_focused comes first because it is false without a focus, which makes the reads
            // through focus valid.
            if (own_focused && focus->k && on_f(focus)) {
                _m.TutorialStep(0.75f);
                view.SetLandTarget(false, 0, 0);
                Show("quest_203");
                ArrowOnFocusBorder(-1.65f, 1.6f);
            } else if (f && f->unit && f->unit != focus) {
                // Another unit took the farm square: the lesson starts the choice again.
                Hide();
                view.SetLandTarget(false, 0, 0);
                ArrowOff();
                _m.tutorial_step = 2;
            }
            break;
        }
        case 4: {
            GameTile* f = TileAt(_m, kFx, kFy);
            // Tested before the farmer: once the farm stands and the focus is elsewhere, the last
            // branch would send the lesson back to step 2.
            if (f && f->feature == "farm") {
                _m.TutorialStep(1);
                break;
            }
            // A knight that is farming may lose the focus. One that is not must stay selected on
            // F, or the choice starts again at step 2.
            Knight* farmer = f && f->unit && f->unit->k && f->unit->player == me && f->unit->k->farming
                                 ? f->unit->k
                                 : nullptr;
            if (farmer) {
                // The lesson's farm grows twice as fast: one more frame of farming each run.
                farmer->farm_progress += _m.GameSeconds();
                Hide();
                ArrowOff();
            } else if (!on_f(focus)) {
                Hide();
                _m.tutorial_step = 2;
            }
            break;
        }
        case 5:
            // Nothing here moves the step on; that is left to OK. The test keeps the text from
            // being shown again on every run.
            if (!view.active()) Show("quest_204", true);
            break;
        case 6:
            _m.TutorialStep(0.75f);
            Show("quest_205");
            ArrowOnObject(CastleNo(me, 1), 0, 1.1f, 90);
            break;
        case 7: {
            Castle* c1 = CastleNo(me, 1);
            if (!(c1 && focus == c1)) break;
            if (view.active()) {
                Hide();
            } else {
                _m.TutorialStep(0.75f);
                ArrowOnObject(c1, 1.1f, 0, 0);
                Show("quest_206");
            }
            break;
        }
        case 8:
            // The state is compared by its exact name, here and in step 9, so the view's names
            // must match these or the lesson stops at this point.
            if (view.info_box_state() == "Info Box - In") {
                _m.TutorialStep(0.75f);
                Hide();
                view.SetIndicator(true, false, 1, 0, 0, ArrowOn::kInfoClose, nullptr, 0);
            }
            break;
        case 9:
            if (view.info_box_state() == "Info Box - Out") {
                _m.TutorialStep(0.75f);
                // Corn towards the research. Closing the research panel too early leads back to
                // step 10, not here, so it is given once.
                me->resources.corn += 10;
                Show("quest_207");
                view.SetIndicator(true, false, -1.5f, 0, 90, ArrowOn::kTechButton, nullptr, 0);
            }
            break;
        case 10:
            if (view.tech_panel_open()) {
                _m.TutorialStep(0.75f);
                Hide();
                view.SetIndicator(true, false, 2, 0, 0, ArrowOn::kTechResearch, nullptr, 0);
            }
            break;
        case 11:
            // Only a purchase moves on: an entry that cannot be bought hides the control too.
            if (view.tech_panel_open() && !view.tech_research_shown() && !me->tech_complete.empty()) {
                _m.TutorialStep(0.75f);
                view.SetIndicator(true, false, -1, 0, 180, ArrowOn::kTechClose, nullptr, 0);
            } else if (!view.tech_panel_open()) {
                // Closed before buying: back to the research button.
                view.SetIndicator(true, false, -1.5f, 0, 90, ArrowOn::kTechButton, nullptr, 0);
                _m.tutorial_step = 10;
            }
            break;
        case 12:
            if (!view.tech_panel_open()) {
                _m.TutorialStep(0.75f);
                ArrowOff();
                Show("quest_208", true);
            }
            break;
        case 13:
            // A chest taken earlier in the quest counts too: the lesson then moves on at the first
            // run of this step.
            if (!ChestOn(_m, kCx, kCy)) _m.TutorialStep(1);
            break;
        case 14:
            _m.TutorialStep(0.75f);
            Show("quest_209", true);
            break;
        case 16:
            _m.TutorialStep(0.75f);
            Show("quest_210", true);
            break;
        case 18:
            _m.TutorialStep(0.75f);
            Show("quest_211", true);
            break;
        // Steps 1, 15 and 17 have no case and wait for OK; after step 18 the lesson is over.
        default:
            break;
    }
}

}  // namespace twd
