#pragma once
#include <memory>

#include "campaign/tutorial.h"
#include "campaign/tutorial_view.h"
#include "support/recording_seams.h"

namespace twd::test {

// A shell whose match turn runs a lesson script.
struct LessonShell : RecordingShell {
    explicit LessonShell(twd::Tutorial& _script) : script(_script) {}
    twd::Tutorial& script;
    void Tutorial(Match& _m) override { script.Run(_m); }
};

// A scenario that plays a mission's lesson against a view nobody sees.
struct LessonScenario {
    NullTutorialView view;
    twd::Tutorial script{view};
    LessonShell shell{script};
    std::unique_ptr<RecordedScenario> s;

    LessonScenario(int _mission, ScenarioOptions _o) {
        _o.tutorial_no = _mission;
        s = std::make_unique<RecordedScenario>(_o);
        s->match->ctx.shell = &shell;
    }
    Match& m() { return *s->match; }
};

}  // namespace twd::test
