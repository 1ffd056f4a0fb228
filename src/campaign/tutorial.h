#pragma once

namespace twd {

class Castle;
class Knight;
class MapObject;
class Match;
class Player;
class TutorialView;

// The scripted lessons of the campaign's missions: each run looks at the match's current
// step, waits for its condition, then shows a text, moves an arrow or changes a rule and
// advances the step counter (saved with the match).
class Tutorial {
public:
    explicit Tutorial(TutorialView& _view) : view(_view) {}
    TutorialView& view;

    // The match loop's turn, offline, once the script's timer has passed.
    void Run(Match& _m);
    // The dialogue's OK was tapped (the view has hidden it).
    void Ok(Match& _m);

private:
    void Mission1(Match& _m, int _step);
    // Each group of missions lives in its own file: quests 2 and 3 (tutorial_quests.cpp),
    // quest 4 (tutorial_alert.cpp), raids (tutorial_raids.cpp), sieges (tutorial_sieges.cpp).
    void Mission2(Match& _m, int _step);
    void Mission3(Match& _m, int _step);
    void Mission4(Match& _m, int _step);
    void Mission25(Match& _m, int _step);
    void Mission26(Match& _m, int _step);
    void Mission31(Match& _m, int _step);
    void Mission49(Match& _m, int _step);
    void Mission50(Match& _m, int _step);
    void Mission51(Match& _m, int _step);
    // Missions that only say one or two things.
    void Messages(Match& _m, int _mission, int _step);
    // The lesson's arrow: on a map position (pointing down) or on an object.
    void ArrowAt(float _x, float _y, float _rotation = 90);
    void ArrowOnObject(const MapObject* _object, float _x, float _y, float _rotation = 180);
    void ArrowOff(bool _second = false);
    void ArrowOnFocusBorder(float _x = -1.604f, float _y = 1.6f);
    void Show(const char* _code, bool _ok = false);
    void Hide();
};

}  // namespace twd
