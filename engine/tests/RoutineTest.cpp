/*
 * Checks when coroutines attached to a component start, resume and end. A started routine runs at
 * once up to its first wait; later parts resume while the engine steps, at a point in the frame
 * set by the kind of wait. Routines and the component's callbacks write into the same lists on the
 * host, so comparing a list checks the order as well as the content. The remaining tests cover how
 * a routine ends: with its object, through an exception, or by being refused at the start.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/DebugLog.h"
#include "engine/Engine.h"
#include "engine/TestSupport.h"
#include "engine/Time.h"

using namespace Tessel;

namespace {

// Records the frame on which each step of a routine ran.
class Host : public Component {
public:
    std::vector<std::int64_t> frames;
    // Filled both by the callbacks below and by the routines, which makes their interleaving
    // visible.
    std::vector<std::string> order;
    void Update() override { order.push_back("Update"); }
    void LateUpdate() override { order.push_back("LateUpdate"); }
};

// Member order matters: the engine needs the folder and the host needs the engine. Destruction
// runs in reverse, so the engine is gone before the folder is removed.
class RoutineTest : public ::testing::Test {
protected:
    Testing::TempFolder folder;
    Engine engine{Testing::OptionsIn(folder)};
    Host& host = GameObject::Create("host").AddComponent<Host>();
};

// Records the starting frame as well as the resuming one, so a wait that never ends leaves one
// entry. The Host is taken by reference and must outlive the suspended routine.
Routine WaitScaled(Host& host, float seconds) {
    host.frames.push_back(Time::frameCount());
    co_await WaitForSeconds{seconds};
    host.frames.push_back(Time::frameCount());
}

Routine WaitRealtime(Host& host, float seconds) {
    co_await WaitForSecondsRealtime{seconds};
    host.frames.push_back(Time::frameCount());
}

struct TimeScaleCase {
    float timeScale;
    std::int64_t scaledResumeFrame;  // 0: never within the run
    std::int64_t realtimeResumeFrame;
};

// Adds the parameter to the existing fixture, so these cases get the same folder, engine and host.
class RoutineWaitsUnderTimeScale : public RoutineTest, public ::testing::WithParamInterface<TimeScaleCase> {};

// Frames of 0.5 s real time; both routines wait 2 s, started before frame 1.
TEST_P(RoutineWaitsUnderTimeScale, ResumeOnTheFrameTheirClockReachesTheDueTime) {
    const TimeScaleCase c = GetParam();
    Time::SetTimeScale(c.timeScale);
    // A second host keeps the two recordings apart, since both routines write to frames.
    Host& realtimeHost = GameObject::Create("rt").AddComponent<Host>();
    host.StartCoroutine(WaitScaled(host, 2));
    realtimeHost.StartCoroutine(WaitRealtime(realtimeHost, 2));
    for (int i = 0; i < 12; ++i) engine.Step(0.5);

    // The first entry is frame 0 because the routine starts before any step.
    std::vector<std::int64_t> scaled{0};
    if (c.scaledResumeFrame) scaled.push_back(c.scaledResumeFrame);
    EXPECT_EQ(host.frames, scaled);
    EXPECT_EQ(realtimeHost.frames, (std::vector<std::int64_t>{c.realtimeResumeFrame}));
}

// A wait of 2 s takes four frames of 0.5 s. At scale 0.5 each frame adds 0.25 s of game time, so
// the scaled wait takes eight; at 0 it does not end within the twelve frames. The realtime wait
// resumes on frame 4 each time.
INSTANTIATE_TEST_SUITE_P(Scales, RoutineWaitsUnderTimeScale,
                         ::testing::Values(TimeScaleCase{1.0f, 4, 4}, TimeScaleCase{0.5f, 8, 4},
                                           TimeScaleCase{0.0f, 0, 4}),
                         [](const auto& info) {
                             // Test names may not contain a dot, so the scale is written as a
                             // percentage: 0.5 becomes Scale50.
                             return "Scale" + std::to_string(int(info.param.timeScale * 100));
                         });

Routine Steps(Host& host) {
    host.order.push_back("started");
    co_await NextFrame{};
    host.order.push_back("next frame");
    co_await EndOfFrame{};
    host.order.push_back("end of frame");
    co_await WaitForSeconds{0};
    host.order.push_back("zero wait");
}

TEST_F(RoutineTest, EachWaitResumesInItsPhaseOfTheFrame) {
    host.StartCoroutine(Steps(host));
    engine.Step(0.1);
    engine.Step(0.1);
    engine.Step(0.1);
    std::vector<std::string> expected{
        "started",                                              // runs at once, before frame 1
        "Update",  "next frame", "LateUpdate", "end of frame",  // frame 1: after Update, then at its end
        "Update",  "zero wait",  "LateUpdate",                  // frame 2: a zero wait still yields a frame
        "Update",  "LateUpdate",                                // frame 3: finished
    };
    EXPECT_EQ(host.order, expected);
}

Routine Inner(Host& host) {
    host.order.push_back("inner start");
    co_await NextFrame{};
    host.order.push_back("inner end");
}

// The flag is passed by pointer so that the condition sees the test change it later; it must live
// as long as the routine.
Routine Outer(Host& host, bool* flag) {
    co_await WaitUntil{[flag] { return *flag; }};
    host.order.push_back("condition");
    // The inner routine starts in the same frame, and when it ends the outer one goes on without
    // losing a frame.
    co_await Inner(host);
    host.order.push_back("outer end");
}

TEST_F(RoutineTest, WaitUntilAndNestedRoutines) {
    bool flag = false;
    host.StartCoroutine(Outer(host, &flag));
    engine.Step(0.1);
    // Set between two steps, so the condition is first seen as true in the second frame, after
    // Update.
    flag = true;
    engine.Step(0.1);
    engine.Step(0.1);
    std::vector<std::string> expected{"Update",     "LateUpdate", "Update",    "condition", "inner start",
                                      "LateUpdate", "Update",     "inner end", "outer end", "LateUpdate"};
    EXPECT_EQ(host.order, expected);
}

// Does not end by itself, so a frame missing from the list means that it was stopped from outside.
Routine Forever(Host& host) {
    for (;;) {
        host.frames.push_back(Time::frameCount());
        co_await NextFrame{};
    }
}

TEST_F(RoutineTest, RoutinesStopWithTheirObject) {
    host.StartCoroutine(Forever(host));
    engine.Step(0.1);
    host.gameObject().SetActive(false);
    engine.Step(0.1);
    host.gameObject().SetActive(true);  // reactivation does not restart it
    engine.Step(0.1);
    // 0 comes from the start and 1 from the first step; neither the inactive frame nor the one
    // after reactivation adds an entry.
    EXPECT_EQ(host.frames, (std::vector<std::int64_t>{0, 1}));

    Host& other = GameObject::Create("other").AddComponent<Host>();
    other.StartCoroutine(Forever(other));
    // The host's list must not be read after this, so the steps themselves are the check.
    Destroy(other.gameObject());
    engine.Step(0.1);
    engine.Step(0.1);  // the frame was freed with the component; nothing resumes it
}

// The wait comes first so that the exception leaves a resumed routine during a step and not the
// call that starts it.
Routine Throws(Host&) {
    co_await NextFrame{};
    throw std::runtime_error("boom");
}

TEST_F(RoutineTest, AnEscapedExceptionEndsTheRoutineAndIsLogged) {
    DebugLogCapture log;
    host.StartCoroutine(Throws(host));
    engine.Step(0.1);
    // A second step shows that the routine is not resumed again: the error stays logged once.
    engine.Step(0.1);
    EXPECT_EQ(log.Count(LogType::Error, "boom"), 1);
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectIsRefused) {
    DebugLogCapture log;
    host.gameObject().SetActive(false);
    EXPECT_FALSE(host.StartCoroutine(Forever(host)));
    // Forever records a frame before its first wait, so an empty list proves that the body did not
    // run at all.
    EXPECT_TRUE(host.frames.empty());
    EXPECT_EQ(log.Count(LogType::Error, "inactive"), 1);
}

TEST_F(RoutineTest, InvokeRunsAfterScaledDelay) {
    int calls = 0;
    host.Invoke([&] { ++calls; }, 1.0f);
    // Nine steps of 0.1 s make 0.9 s, just short of the delay; the tenth reaches it.
    engine.StepFrames(9, 0.1);
    EXPECT_EQ(calls, 0);
    engine.Step(0.1);
    EXPECT_EQ(calls, 1);
}

}  // namespace
