#include "campaign/tutorial.h"
#include "campaign/tutorial_rules.h"
#include "campaign/tutorial_view.h"

namespace twd {

using namespace lesson;

namespace {

// An alert was sounded since the match was loaded (the position is not saved).
bool AlertKnown(const Match& _m) {
    return _m.battle_alert_position.x > -1;
}

// The person's castle or knight that an enemy is fighting, if any.
const MapObject* Defending(const Player& _p) {
    for (const Castle* c : _p.castles)
        if (c->battle && !c->battle_attacker) return c;
    for (const Knight* k : _p.knights)
        if (k->battle && !k->battle_attacker) return k;
    return nullptr;
}

}  // namespace

// Battle alerts: wait for the first attack, point at the alert it raised, and wait until
// the player taps it and the camera heads for the fight.
void Tutorial::Mission4(Match& _m, int _step) {
    const Player* me = _m.local_player;
    // A match loaded from a save has no alert to point at: wait for the next attack.
    if (_step >= 2 && _step <= 5 && !AlertKnown(_m)) {
        view.BattleAlertSpeed(1);
        ArrowOff();
        Hide();
        _m.tutorial_step = 1;
        return;
    }
    switch (_step) {
        case 0:
            if (_m.runtime > 1) {
                _m.tutorial_step = 1;
                Show("quest_301", true);
            }
            break;
        case 1:
            // A fight the screen shows sounds no alert. On a screen that shows the whole island
            // nothing is ever out of sight, so the lesson sounds the first one itself rather
            // than wait for ever.
            if (!AlertKnown(_m) && me) {
                if (const MapObject* o = Defending(*me)) {
                    _m.battle_alert = _m.Now();
                    _m.battle_alert_position = o->coord.WorldPos();
                    _m.SoundPlay("battle_alert", _m.battle_alert_position);
                }
            }
            if (AlertKnown(_m)) _m.TutorialStep(1);
            break;
        case 2:
            _m.TutorialStep(0.75f);
            view.BattleAlertSpeed(0);
            view.SetIndicator(true, false, 0, 1.5f, 90, ArrowOn::kBattleAlert, nullptr, -2);
            Show("quest_302", true);
            break;
        case 4:
            _m.TutorialStep(0.75f);
            Show("quest_303");
            break;
        case 5:
            // A glide ends inside the view's limits, so the alert's place is compared as the
            // camera would take it.
            if (view.battle_alert_taps() > 0 && view.camera_heading_to(_m.battle_alert_position)) {
                _m.tutorial_step = 6;
                view.BattleAlertSpeed(1);
                Hide();
                ArrowOff();
            }
            break;
        default:
            // Step 3 waits for OK; step 6 is the end.
            break;
    }
}

}  // namespace twd
