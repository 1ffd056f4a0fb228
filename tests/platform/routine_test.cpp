/*
 * Drives coroutines through a Routines list and checks the exact order of their steps. Starting a
 * routine runs it to its first wait, and each tick then resumes it once. The coroutines here write
 * to a shared trace, which the tests compare after each step. The trace is declared before the
 * list, so it still exists when the list destroys the frames that refer to it. The later tests
 * change the list from inside a running tick.
 */
#include "platform/routine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace twd {
namespace {

using Trace = std::vector<std::string>;

// Notes when the frame holding it is destroyed, so a test can see a chain being dropped.
struct Guard {
    Trace* trace;
    std::string name;
    // Destroying a suspended coroutine frame runs the destructors of its live locals, which is
    // what makes a cancel visible here.
    ~Guard() { trace->push_back(name + " dropped"); }
};

// The name is copied into the coroutine frame because the caller's temporary is gone after the
// first suspension. The trace is only referenced and must outlive the routine.
Routine Wait(Trace& _t, std::string _name, int _frames) {
    _t.push_back(_name + " start");
    for (int i = 0; i < _frames; ++i) {
        co_await NextFrame{};
        _t.push_back(_name + " frame " + std::to_string(i + 1));
    }
    _t.push_back(_name + " end");
}

TEST(RoutineTest, StartRunsToTheFirstWaitAndTicksResumeOncePerFrame) {
    Trace t;
    Routines r;
    auto id = r.Start(Wait(t, "a", 2));
    EXPECT_EQ(t, Trace{"a start"});
    EXPECT_TRUE(r.Running(id));
    r.Tick();
    EXPECT_EQ(t, (Trace{"a start", "a frame 1"}));
    r.Tick();
    EXPECT_EQ(t.back(), "a end");
    EXPECT_FALSE(r.Running(id));
    EXPECT_EQ(r.size(), 0u);

    auto instant = r.Start(Wait(t, "b", 0));
    EXPECT_FALSE(r.Running(instant)) << "a routine that never waits is done at once";
    // An empty Routine has no body to run and must not leave an entry in the list.
    r.Start(Routine());
    EXPECT_EQ(r.size(), 0u);
}

Routine Outer(Trace& _t) {
    _t.push_back("outer start");
    // While the inner routine waits, a tick resumes it rather than this body. When it ends, this
    // body goes on within the same tick, so the second tick runs from "inner frame 2" to "outer
    // after quick".
    co_await Wait(_t, "inner", 2);
    _t.push_back("outer after inner");
    co_await Wait(_t, "quick", 0);
    _t.push_back("outer after quick");
    co_await NextFrame{};
    _t.push_back("outer end");
}

TEST(RoutineTest, NestedRoutinesRunInline) {
    Trace t;
    Routines r;
    auto id = r.Start(Outer(t));
    EXPECT_EQ(t, (Trace{"outer start", "inner start"}));
    r.Tick();
    EXPECT_EQ(t.back(), "inner frame 1");
    r.Tick();
    EXPECT_EQ(t, (Trace{"outer start", "inner start", "inner frame 1", "inner frame 2", "inner end",
                        "outer after inner", "quick start", "quick end", "outer after quick"}));
    EXPECT_TRUE(r.Running(id));
    r.Tick();
    EXPECT_EQ(t.back(), "outer end");
    EXPECT_FALSE(r.Running(id));
}

Routine Guarded(Trace& _t, std::string _name, int _frames) {
    Guard g{&_t, _name};
    for (int i = 0; i < _frames; ++i) co_await NextFrame{};
}

Routine GuardedOuter(Trace& _t) {
    Guard g{&_t, "outer"};
    co_await Guarded(_t, "inner", 100);
    _t.push_back("outer continued");
}

TEST(RoutineTest, CancelDropsTheWholeChain) {
    Trace t;
    Routines r;
    auto id = r.Start(GuardedOuter(t));
    r.Tick();
    EXPECT_TRUE(t.empty());
    r.Cancel(id);
    // The inner frame goes before the outer one's own guard, and "outer continued" is absent
    // because cancelling does not resume the outer body.
    EXPECT_EQ(t, (Trace{"inner dropped", "outer dropped"}));
    EXPECT_FALSE(r.Running(id));
    r.Tick();
    EXPECT_EQ(t.size(), 2u) << "nothing of the chain runs again";

    t.clear();
    {
        Routines scoped;
        scoped.Start(GuardedOuter(t));
        scoped.Start(Guarded(t, "other", 5));
    }
    // Three drops: inner and outer from the first chain, other from the second.
    EXPECT_EQ(t.size(), 3u) << "dropping the list drops every chain";
    t.clear();
    Routines all;
    all.Start(Guarded(t, "x", 5));
    all.CancelAll();
    EXPECT_EQ(t, Trace{"x dropped"});
}

TEST(RoutineTest, ARoutineStartedDuringATickWaitsForTheNextOne) {
    Trace t;
    Routines r;
    // The lambda captures nothing and takes its references as parameters. Captures live in the
    // lambda object, not in the coroutine frame, while parameters are kept in the frame.
    auto spawner = [](Trace& _t, Routines& _r) -> Routine {
        co_await NextFrame{};
        _t.push_back("spawner resumed");
        // Start runs the child to its first wait at once, inside the tick, but that tick must not
        // resume it again.
        _r.Start(Wait(_t, "child", 2));
        _t.push_back("spawner after start");
        co_await NextFrame{};
        _t.push_back("spawner end");
    };
    r.Start(spawner(t, r));
    r.Tick();
    EXPECT_EQ(t, (Trace{"spawner resumed", "child start", "spawner after start"}));
    r.Tick();
    EXPECT_EQ(
        t, (Trace{"spawner resumed", "child start", "spawner after start", "spawner end", "child frame 1"}));
    r.Tick();
    EXPECT_EQ(t.back(), "child end");
    EXPECT_EQ(r.size(), 0u);
}

TEST(RoutineTest, CancellingAnotherRoutineMidTickSkipsNobody) {
    Trace t;
    Routines r;
    Routines::Id first = r.Start(Wait(t, "first", 5));
    auto canceller = [](Trace& _t, Routines& _r, Routines::Id _victim) -> Routine {
        co_await NextFrame{};
        _r.Cancel(_victim);
        _t.push_back("cancelled first");
        co_await NextFrame{};
    };
    auto self = r.Start(canceller(t, r, first));
    r.Start(Wait(t, "last", 5));
    // The id is taken by reference because it is known only after Start returns. The body reads it
    // on the first tick, when me has been assigned.
    auto self_cancel = [](Routines& _r, Routines::Id& _me) -> Routine {
        co_await NextFrame{};
        _r.Cancel(_me);
        co_await NextFrame{};
    };
    Routines::Id me = 0;
    me = r.Start(self_cancel(r, me));
    t.clear();
    r.Tick();
    // Routines resume in the order they were started, so first gets its frame before it is
    // cancelled. Removing it must not shift the pass so that last is missed.
    EXPECT_EQ(t, (Trace{"first frame 1", "cancelled first", "last frame 1"}));
    EXPECT_FALSE(r.Running(first));
    EXPECT_TRUE(r.Running(self));
    EXPECT_FALSE(r.Running(me)) << "a routine may cancel itself";
}

}  // namespace
}  // namespace twd
