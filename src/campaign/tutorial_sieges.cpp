#include "campaign/tutorial.h"
#include "campaign/tutorial_rules.h"
#include "campaign/tutorial_view.h"
#include "platform/log.h"
#include "world/game_data.h"

namespace twd {

using namespace lesson;

namespace {

// The opponent of a siege is the player with id 1.
Player* Opponent(const Match& _m) {
    return _m.PlayerGet(1);
}

void Guard(Player* _p, size_t _first, size_t _last, bool _guarding) {
    for (size_t no = _first; no <= _last; ++no)
        if (Knight* k = KnightNo(_p, no)) k->GuardSet(_guarding);
}

void Send(Player* _p, size_t _no, int _x, int _y) {
    if (Knight* k = KnightNo(_p, _no)) k->SetTarget(Coord(_x, _y));
}

void GuardAll(Player* _p, bool _guarding) {
    // GuardSet may refresh the focus panel, never the list: a copy keeps the walk simple.
    const std::vector<Knight*> knights = _p->knights;
    for (Knight* k : knights) k->GuardSet(_guarding);
}

void KnightProgressShort(Player* _p, size_t _castle_no, float _short_of) {
    if (Castle* c = CastleNo(_p, _castle_no)) c->knight_progress = c->knight_rate - _short_of;
}

}  // namespace

// Siege 1: the knight marches to the front line, then three words on how a siege is won.
void Tutorial::Mission49(Match& _m, int _step) {
    Player* me = _m.local_player;
    if (!me) return;
    Knight* k1 = KnightNo(me, 1);
    // The arrow waits for the knight; a quick OK on the first words must not lose it, so it
    // is looked for until the last words take it away.
    if (_step >= 1 && _step <= 3 && On(k1, 9, 5) && !view.indicator_shown(false)) ArrowAt(8.6f, 5.5f, 180);
    switch (_step) {
        case 0:
            if (_m.runtime > 1) {
                if (k1) k1->SetTarget(Coord(9, 5));
                _m.tutorial_step = 1;
                Show("siege_001", true);
            }
            break;
        case 2:
            if (!view.active()) Show("siege_002", true);
            break;
        case 3:
            if (!view.active()) Show("siege_003", true);
            break;
        case 4:
            if (!view.active()) {
                ArrowOff();
                Show("siege_004", true);
            }
            break;
        default:
            // Step 1 waits for OK (above, the arrow); after step 4 the lesson is over.
            break;
    }
}

// Siege 2: the opponent's guards walk their rounds; when the village is left unwatched the
// player takes it, and the first castle the opponent loses wakes it up.
void Tutorial::Mission50(Match& _m, int _step) {
    Player* me = _m.local_player;
    Player* foe = Opponent(_m);
    if (!me || !foe) return;
    if (_step >= 8 && !foe->can_attack && foe->castles.size() == 2) {
        _m.tutorial_step = 9;
        GuardAll(foe, false);
        foe->can_attack = true;
        foe->can_upgrade = true;
        foe->can_land = true;
        return;
    }
    switch (_step) {
        case 0:
            Guard(foe, 1, 3, true);
            Send(foe, 3, 9, 2);
            Send(foe, 1, 9, 8);
            _m.tutorial_step = 1;
            ArrowAt(8.5f, 13.5f, 180);
            Show("siege_101", true);
            break;
        case 2:
            if (On(KnightNo(foe, 1), 9, 8)) {
                _m.tutorial_step = 3;
                Show("siege_102", true);
                Send(foe, 3, 6, 6);
                Send(foe, 1, 9, 13);
            }
            break;
        case 4:
            if (On(KnightNo(foe, 1), 9, 13)) {
                _m.TutorialStep(1.5f);
                ArrowOff();
            }
            break;
        case 5:
            _m.TutorialStep(1);
            Send(foe, 3, 8, 4);
            Send(foe, 1, 9, 10);
            Show("siege_103");
            ArrowAt(8.5f, 13.5f, 180);
            break;
        case 6:
            _m.tutorial_step = 7;
            me->can_attack = true;
            me->can_build = true;
            KnightProgressShort(me, 1, 1);
            break;
        case 7:
            if (me->villages.size() == 1) {
                _m.TutorialStep(1);
                me->villages.front()->village_progress = _m.gamedata().village.resource_rate - 2;
                KnightProgressShort(me, 1, 2);
                Hide();
                ArrowOff();
            }
            break;
        case 8:
            if (!view.active()) Show("siege_004", true);
            KnightProgressShort(me, 1, 1);
            KnightProgressShort(me, 2, 5.5f);
            KnightProgressShort(me, 3, 12);
            break;
        default:
            // Steps 1 and 3 wait for OK; from step 9 on only the release above is looked at.
            break;
    }
}

// Siege 3: the opponent's knights hold the crossing; a step onto its near end brings up the
// reserve to its far end, and the first castle lost sends them all to attack.
void Tutorial::Mission51(Match& _m, int _step) {
    Player* foe = Opponent(_m);
    if (!foe) return;
    switch (_step) {
        case 0:
            if (_m.runtime > 1) {
                _m.tutorial_step = 1;
                Show("siege_004", true);
            }
            break;
        case 1:
            if (_m.runtime > 4) {
                Guard(foe, 1, 4, true);
                _m.tutorial_step = 2;
            }
            break;
        case 2:
            if (Occupied(_m, 16, 14)) {
                _m.tutorial_step = 3;
                Send(foe, 5, 16, 16);
            }
            break;
        case 3:
            if (Occupied(_m, 16, 16)) {
                _m.tutorial_step = 4;
                Guard(foe, 5, 5, true);
            }
            break;
        case 4:
            if (!foe->can_attack && foe->castles.size() <= 3) {
                Log::App("attack now");
                GuardAll(foe, false);
                foe->can_attack = true;
                foe->can_upgrade = true;
                foe->can_land = true;
                foe->can_build = true;
            }
            break;
        default:
            break;
    }
}

}  // namespace twd
