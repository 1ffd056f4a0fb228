#include "campaign/tutorial.h"
#include "campaign/tutorial_rules.h"
#include "campaign/tutorial_view.h"

namespace twd {

using namespace lesson;

namespace {

// The raids' arrows sit to the right of the object they point at, pointing left at it.
constexpr float kBesideX = 1.6f, kBesideY = 0.5f, kBesideRotation = 0;

bool AtSea(const Knight* _k) {
    return _k && _k->coord.tile && !_k->coord.tile->land;
}

bool OnLand(const Knight* _k) {
    return _k && _k->coord.tile && _k->coord.tile->land;
}

bool KnightOfPlayerOn(const Match& _m, const Player* _p, int _x, int _y) {
    const GameTile* t = TileAt(_m, _x, _y);
    return _p && t && t->unit && t->unit->k && t->unit->player == _p;
}

}  // namespace

// Raid 1: the first crossing. Choose the knight, take a boat, sail to the island the
// camera shows, land on it; then spies show where the enemy's castles are.
void Tutorial::Mission25(Match& _m, int _step) {
    Player* me = _m.local_player;
    if (!me) return;
    Knight* k1 = KnightNo(me, 1);
    switch (_step) {
        case 0:
            if (_m.runtime > 1) {
                _m.tutorial_step = 1;
                Show("raid_001", true);
                ArrowOnObject(k1, kBesideX, kBesideY, kBesideRotation);
            }
            break;
        case 1:
            if (k1 && Focus(_m) == k1) {
                _m.TutorialStep(0.75f);
                Hide();
                ArrowOff();
            }
            break;
        case 2:
            _m.TutorialStep(0);
            Show("raid_002", true);
            break;
        case 3:
            if (AtSea(k1)) {
                _m.TutorialStep(0.75f);
                Hide();
            }
            break;
        case 4:
            _m.TutorialStep(0.75f);
            Show("raid_003", true);
            break;
        case 6:
            _m.TutorialStep(0.75f);
            Show("raid_004", true);
            view.CameraGlide(14.5f, 16.2f);
            FogClear(_m, 14, 15);
            ArrowAt(14.5f, 16.6f);
            view.SetLandTarget(true, 14.5f, 15.5f);
            break;
        case 7:
            if (OnLand(k1)) {
                _m.TutorialStep(1.75f);
                Hide();
                ArrowOff();
                view.SetLandTarget(false, 0, 0);
            }
            break;
        case 8:
            me->TechUnlock("spying-1");
            view.CameraGlide(25, 14);
            _m.TutorialStep(0.75f);
            Show("raid_005", true);
            break;
        default:
            // Step 5 waits for OK; the lesson ends at step 9.
            break;
    }
}

// Raid 2: an enemy knight holds the landing. Until it is beaten (or two minutes have
// passed) the player wins every exchange, and the opponent keeps to one knight.
void Tutorial::Mission26(Match& _m, int _step) {
    Player* enemy = _m.PlayerGet(1);
    if (enemy && _m.gametime >= 120 && enemy->limit_knights == 1) {
        enemy->limit_knights = 3;
        _m.tutorial_override = -1;
    }
    switch (_step) {
        case 0:
            FogClear(_m, 6, 15);
            _m.tutorial_override = 1;
            _m.tutorial_step = 1;
            break;
        case 1:
            if (_m.runtime > 1) {
                _m.tutorial_step = 2;
                Show("raid_101", true);
            }
            break;
        case 3:
            _m.TutorialStep(0.75f);
            Show("raid_102");
            if (Knight* k = KnightNo(enemy, 1)) ArrowOnObject(k, -0.6f, 0.5f);
            break;
        case 4:
            if (!KnightOfPlayerOn(_m, enemy, 6, 15)) {
                _m.TutorialStep(0.75f);
                ArrowOff();
                Hide();
                _m.tutorial_override = -1;
                Show("raid_103", true);
            }
            break;
        default:
            // Step 2 waits for OK; the lesson ends at step 5.
            break;
    }
}

// Raid 7: a look over the island before the fight; the player takes the camera back once
// the glide has ended.
void Tutorial::Mission31(Match& _m, int _step) {
    switch (_step) {
        case 0:
            if (_m.runtime > 1) {
                _m.tutorial_step = 1;
                Show("raid_601", true);
            }
            break;
        case 2:
            view.CameraGlide(10.5f, 11.5f);
            _m.tutorial_step = 3;
            break;
        case 3:
            if (view.camera_drag_allowed()) _m.TutorialStep(1);
            break;
        case 4:
            _m.TutorialStep(0);
            Show("raid_103", true);
            break;
        default:
            // Step 1 waits for OK; the lesson ends at step 5.
            break;
    }
}

}  // namespace twd
