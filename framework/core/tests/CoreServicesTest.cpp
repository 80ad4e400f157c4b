/*
 * Checks the order in which Core starts and stops services, worked out from the dependencies their
 * classes declare, and what happens when no order exists or a start fails. The stub services
 * append their life-cycle calls to one shared list, so a test can compare a whole run with the
 * expected sequence. Starts wait for engine frames, so the fixture steps the engine until the task
 * from InitializeAsync completes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/DebugLog.h"
#include "engine/Engine.h"
#include "framework/core/Core.h"

namespace {

// Core creates the stubs itself, so they write to a global and not to a member of the fixture.
std::vector<std::string> events;  // initialise/deinitialise calls, in order

// Each number gives a distinct interface type, and so a separate registration key.
template <int N>
class IStub : public Holmvane::IService {};

// A service whose start order is declared by `Deps`; it records its life-cycle calls.
template <int N, bool Succeeds = true>
class Stub : public IStub<N> {
public:
    Tessel::Task<bool> Initialize() override {
        // Recorded before the wait, so "init N" means that the start began, not that it finished.
        events.push_back("init " + std::to_string(N));
        co_await Tessel::Task<>::NextFrame();  // initialisations really run one after another
        co_return Succeeds;
    }
    void Deinitialize() override { events.push_back("deinit " + std::to_string(N)); }
};

// 1 requires 2; 2 follows 3; 3 follows 9 (never registered, so it is ignored).
class One : public Stub<1> {
public:
    // Static, so the dependencies can be read without an instance. A required service must be
    // registered, or the start fails.
    static Holmvane::ServiceDependencies Dependencies() {
        return {.required = {Holmvane::ServiceKey::Of<IStub<2>>()}};
    }
};
class Two : public Stub<2> {
public:
    // A followed service only affects the order: it goes first if it is registered, and its
    // absence is no error.
    static Holmvane::ServiceDependencies Dependencies() {
        return {.follows = {Holmvane::ServiceKey::Of<IStub<3>>()}};
    }
};
class Three : public Stub<3> {
public:
    static Holmvane::ServiceDependencies Dependencies() {
        return {.follows = {Holmvane::ServiceKey::Of<IStub<9>>()}};
    }
};
// 4 requires 5, 5 follows 4: a cycle.
class Four : public Stub<4> {
public:
    // This edge is a requirement and the one back from 5 is only a follow; the two kinds together
    // still form a cycle.
    static Holmvane::ServiceDependencies Dependencies() {
        return {.required = {Holmvane::ServiceKey::Of<IStub<5>>()}};
    }
};
class Five : public Stub<5> {
public:
    static Holmvane::ServiceDependencies Dependencies() {
        return {.follows = {Holmvane::ServiceKey::Of<IStub<4>>()}};
    }
};

class CoreServices : public ::testing::Test {
protected:
    // The list outlives a test, so calls from an earlier one in the same process would spoil the
    // comparison.
    void SetUp() override { events.clear(); }
    // A folder per test: CTest runs the cases in parallel processes.
    Tessel::Engine engine{Tessel::EngineOptions{
        .persistentDataPath = ::testing::TempDir() + "core-services-" +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name()}};
    Tessel::DebugLogCapture log;

    bool Initialize(Holmvane::Core& core) {
        auto task = core.InitializeAsync();
        // Each stub waits one frame, so three in a row fit well within 20. The limit keeps a start
        // that never completes from looping forever.
        for (int frame = 0; frame < 20 && !task.IsCompleted(); ++frame) engine.Step(1.0 / 60);
        EXPECT_TRUE(task.IsCompleted());
        return task.Result();
    }
};

TEST_F(CoreServices, StartsRequiredAndFollowedServicesFirstAndStopsInReverse) {
    Holmvane::Core core;
    // Registered as 1, 2, 3 but expected to start as 3, 2, 1: 1 needs 2 and 2 comes after 3, so
    // the dependencies decide and not the order of registration.
    core.Register<IStub<1>, One>();
    core.Register<IStub<2>, Two>();
    core.Register<IStub<3>, Three>();
    int succeeded = 0;
    core.InitializationSucceeded += [&] { ++succeeded; };

    ASSERT_TRUE(Initialize(core));
    EXPECT_EQ(events, (std::vector<std::string>{"init 3", "init 2", "init 1"}));
    EXPECT_EQ(succeeded, 1);
    EXPECT_NE(Holmvane::Core::GetService<IStub<1>>(), nullptr);
    EXPECT_NE(dynamic_cast<Two*>(Holmvane::Core::GetService<IStub<2>>()), nullptr);

    // Drops the start records, so the handler below can take an empty list as proof that no
    // service has stopped yet.
    events.clear();
    bool warned = false;
    core.WillDeinitialize += [&] {
        warned = true;
        EXPECT_TRUE(events.empty()) << "WillDeinitialize comes before any service stops";
    };
    core.Deinitialize();
    EXPECT_TRUE(warned);
    // The reverse of the start order: each service stops while those it was started after are
    // still running.
    EXPECT_EQ(events, (std::vector<std::string>{"deinit 1", "deinit 2", "deinit 3"}));
    EXPECT_EQ(Holmvane::Core::GetService<IStub<1>>(), nullptr);
}

TEST_F(CoreServices, AnswersNothingForAnUnregisteredInterfaceOrWithoutCore) {
    // GetService is static and is called here before a Core exists; the answer is null, not a
    // crash.
    EXPECT_EQ(Holmvane::Core::GetService<IStub<1>>(), nullptr);
    Holmvane::Core core;
    core.Register<IStub<3>, Three>();
    ASSERT_TRUE(Initialize(core));
    EXPECT_EQ(Holmvane::Core::GetService<IStub<2>>(), nullptr);
}

TEST_F(CoreServices, MissingRequiredServiceIsAnErrorNamingBoth) {
    Holmvane::Core core;
    core.Register<IStub<1>, One>();
    EXPECT_FALSE(Initialize(core));
    // The missing requirement is found before the first service starts, so there is nothing to
    // undo.
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(log.Count(Tessel::LogType::Error, "IStub<1>"), 1);
    EXPECT_EQ(log.Count(Tessel::LogType::Error,
                        "requires (anonymous namespace)::IStub<2>, which is not registered"),
              1);
}

TEST_F(CoreServices, CycleIsAnErrorNamingItsServices) {
    Holmvane::Core core;
    core.Register<IStub<4>, Four>();
    core.Register<IStub<5>, Five>();
    try {
        // StartOrder reports the cycle by throwing, with the path closed by repeating its first
        // service. InitializeAsync, called below on the same registrations, returns false instead.
        core.StartOrder();
        FAIL() << "a cycle must not give an order";
    } catch (const Holmvane::ServiceOrderError& error) {
        EXPECT_STREQ(error.what(),
                     "Service start order has a cycle: (anonymous namespace)::IStub<4> -> "
                     "(anonymous namespace)::IStub<5> -> (anonymous namespace)::IStub<4>");
    }
    EXPECT_FALSE(Initialize(core));
    EXPECT_TRUE(events.empty());
}

TEST_F(CoreServices, FailedInitialisationStopsTheStartAndRaisesNoSuccess) {
    Holmvane::Core core;
    // Registered directly, without a Dependencies function, so a class that declares none is
    // accepted. It waits a frame and then returns false; service 2 follows it, so 2 must not
    // start.
    core.Register<IStub<3>, Stub<3, false>>();
    core.Register<IStub<2>, Two>();
    int succeeded = 0;
    core.InitializationSucceeded += [&] { ++succeeded; };
    EXPECT_FALSE(Initialize(core));
    EXPECT_EQ(events, (std::vector<std::string>{"init 3"}));
    EXPECT_EQ(succeeded, 0);
    EXPECT_EQ(log.Count(Tessel::LogType::Error, "IStub<3> failed"), 1);

    events.clear();
    core.Deinitialize();  // the failed service never became initialised, so nothing is stopped
    EXPECT_TRUE(events.empty());
}

TEST_F(CoreServices, DeinitialisingWhileAStartIsPendingEndsTheStartWithoutSuccess) {
    int succeeded = 0;
    // Declared outside the block, so the task outlives the Core that started it.
    Tessel::Task<bool> start;
    {
        Holmvane::Core core;
        core.Register<IStub<3>, Three>();
        core.Register<IStub<2>, Two>();
        core.InitializationSucceeded += [&] { ++succeeded; };
        start = core.InitializeAsync();
        // InitializeAsync runs up to the first wait before it returns, so service 3 has begun
        // without any frame.
        EXPECT_EQ(events, std::vector<std::string>{"init 3"});  // waiting for the next frame
        core.Deinitialize();
    }
    // Gives the suspended start frames to resume in after its Core is gone. It must complete with
    // false and must not go on to service 2. Service 3 had not finished starting, so no "deinit 3"
    // is expected either.
    engine.StepFrames(3, 1.0 / 60);
    ASSERT_TRUE(start.IsCompleted());
    EXPECT_FALSE(start.Result());
    EXPECT_EQ(events, std::vector<std::string>{"init 3"}) << "nothing started or stopped after the release";
    EXPECT_EQ(succeeded, 0);
}

}  // namespace
