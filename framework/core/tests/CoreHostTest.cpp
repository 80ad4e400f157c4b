/*
 * Checks the ScriptletHost service inside a running engine, and how Exceptions::Throw behaves with
 * its switch off and on. The fixture starts the host through Core, and the test then steps the
 * engine by hand to see when queued actions, update callbacks and routines run. Work handed over
 * from another thread waits for the next step.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/DebugLog.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "framework/core/Application.h"
#include "framework/core/Core.h"
#include "framework/core/Exceptions.h"
#include "framework/core/ScriptletHost.h"
#include "framework/core/ThreadUtility.h"

namespace {

using Holmvane::Utility::ThreadUtility;

class CoreHost : public ::testing::Test {
protected:
    // Declared before the log and the core, so it exists when they are built and is destroyed
    // after them.
    Tessel::Engine engine{Tessel::EngineOptions{.persistentDataPath = ::testing::TempDir() + "core-host"}};
    Tessel::DebugLogCapture log;
    Holmvane::Core core;

    Holmvane::ScriptletHost& Start() {
        core.Register<Holmvane::ScriptletHost>();
        auto started = core.InitializeAsync();
        // No frame is stepped in between: starting the host alone must complete at once.
        EXPECT_TRUE(started.IsCompleted() && started.Result());
        return *Holmvane::Core::GetService<Holmvane::ScriptletHost>();
    }
};

// Never ends by itself; it stops only when its owner drops it. It keeps a reference to the
// counter, which must therefore outlive the routine.
Tessel::Routine CountFrames(int& frames) {
    for (;;) {
        ++frames;
        co_await Tessel::NextFrame{};
    }
}

TEST_F(CoreHost, KeepsAPersistentObjectThatDispatchesOncePerFrameAfterItsUpdate) {
    Holmvane::ScriptletHost& host = Start();
    EXPECT_TRUE(ThreadUtility::WasDispatched()) << "the host dispatches once when it is created";
    EXPECT_EQ(Holmvane::Utility::Application::PersistentDataPath(), engine.Options().persistentDataPath);
    Tessel::GameObject* object = Tessel::GameObject::Find("ScriptletHost");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(&object->scene(), &engine.PersistentScene());

    int ran = 0, updatesBeforeRun = -1, updates = 0;
    host.OnUpdate([&] { ++updates; });
    // join returns once the action is queued, so the check that nothing has run yet does not race
    // with the thread.
    std::jthread([&] {
        ThreadUtility::ExecuteOnMainThread([&] {
            ++ran;
            updatesBeforeRun = updates;
        });
    }).join();
    EXPECT_EQ(ran, 0);
    engine.Step(1.0 / 60);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(updatesBeforeRun, 1) << "dispatched at the end of the host's update";

    int frames = 0;
    host.StartRoutine(CountFrames(frames));
    engine.StepFrames(3, 1.0 / 60);
    // One count comes from starting the routine, which runs to its first co_await, and three from
    // the three frames.
    EXPECT_EQ(frames, 4);

    core.Deinitialize();
    // A routine still alive would count a fifth time in this frame.
    engine.Step(1.0 / 60);
    EXPECT_EQ(Tessel::GameObject::Find("ScriptletHost"), nullptr);
    EXPECT_EQ(frames, 4) << "routines stop with the host";
}

TEST(CoreExceptions, ThrowsOnlyWithTheDiagnosticsSwitchOtherwiseReportsAndGoesOn) {
    Tessel::DebugLogCapture log;
    std::string reported;
    auto token = Holmvane::Exceptions::WouldThrow += [&](const std::exception& e) { reported = e.what(); };
    Holmvane::Exceptions::Throw(std::invalid_argument("bad id"));
    EXPECT_EQ(reported, "bad id");
    EXPECT_EQ(log.Messages(Tessel::LogType::Error),
              std::vector<std::string>{"Exception has not been thrown! bad id"});

    // The switch is shared by the whole process, so it is set back below; otherwise later tests
    // would throw where they expect a log entry.
    Holmvane::Exceptions::throwExceptions = true;
    EXPECT_THROW(Holmvane::Exceptions::Throw(std::invalid_argument("again")), std::invalid_argument);
    Holmvane::Exceptions::throwExceptions = false;
    // The handler refers to a local string, so it must be gone before the test returns.
    Holmvane::Exceptions::WouldThrow -= token;
}

}  // namespace
