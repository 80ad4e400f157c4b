// The harness itself: what it sets up, what it resets, and that a wait which never ends fails the
// test instead of hanging it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>

#include "engine/quality/QualitySettings.h"
#include "engine/web/WebClient.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Performance.h"
#include "framework/core/ThreadUtility.h"
#include "platform/DesktopJavaClasses.h"
#include "platform/DeviceProfile.h"
#include "platform/bridge/JavaClassRegistry.h"
#include "sdk/core/FirebaseManager.h"
#include "sdk/core/FirebaseRemoteConfig.h"
#include "testing/Harness.h"

namespace Testing {
namespace {

TEST(Harness, SetsUpAnEngineStandInsAndABackendAndRemovesTheFolder) {
    // A copy of the path, since DataFolder returns a reference into the harness, which is gone by
    // the time the folder is looked for again.
    std::filesystem::path folder;
    {
        // The inner block makes the harness's destructor run before the checks below it, which
        // look at what is left afterwards.
        Harness harness;
        folder = harness.DataFolder();
        EXPECT_EQ(Tessel::Engine::Current(), &harness.Engine());
        EXPECT_EQ(harness.Engine().Options().persistentDataPath, folder / "data");
        EXPECT_NE(Platform::JavaClassRegistry::Find("com.tessel.player.TesselPlayer"), nullptr);
        EXPECT_FALSE(Platform::DeviceProfile::Current().packageName.empty());
        EXPECT_EQ(Holmvane::Core::Current(), &harness.Core());

        auto health = Tessel::WebClient::Get().Send({.url = harness.Backend().Url("/health")});
        ASSERT_TRUE(harness.StepUntil(health));
        EXPECT_TRUE(health.Result().Succeeded()) << health.Result().errorText;
        EXPECT_LT(harness.Engine().frameCount(), 10);  // it waited for the answer, not spun frames
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(Tessel::Engine::Current(), nullptr);
    EXPECT_EQ(Platform::JavaClassRegistry::Find("com.tessel.player.TesselPlayer"), nullptr);
}

TEST(Harness, AWaitThatNeverEndsFailsTheTestOnEitherBound) {
    Harness harness;
    // Nobody completes this source, so its task stays pending for the whole test.
    Tessel::TaskCompletionSource<int> never;
    // ADD_FAILURE inside StepUntilDone records the one failure expected here. The inner
    // EXPECT_FALSE has to pass, since a second failure would break the outer macro. Five frames
    // run out long before the default 10 s do.
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(harness.StepUntil(never.GetTask(), 5)), "not done after 5 frames");

    // The stall of 30 s far outlasts the 0.2 s allowed below, and a million frames are too many to
    // use up in that time, so the clock is the bound that ends this wait.
    harness.Backend().SetFault("/health", {.kind = Backend::Fault::Kind::Stall, .seconds = 30});
    auto stalled = Tessel::WebClient::Get().Send({.url = harness.Backend().Url("/health")});
    // The transfer is still open when the test ends, so this also exercises the teardown order, in
    // which the engine goes before the backend.
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(harness.StepUntil(stalled, 1000000, 0.2)), "not done after 0.2 s");
}

// Each row dirties one static the way a test would, and tells whether it reads as at start.
struct StaticCase {
    const char* name;
    // Must change the static so that `clean` answers false, or the row proves nothing.
    std::function<void()> dirty;
    // Called twice: it has to answer false after `dirty` and true after the reset.
    std::function<bool()> clean;
};

// Uses no Harness, whose running engine would make ResetStaticState throw.
TEST(ResetStaticState, PutsEveryStaticBack) {
    using Holmvane::Utility::Performance;
    using Holmvane::Utility::ThreadUtility;
    // A static newly added to ResetStaticState needs a row here, since the test sees just what the
    // rows look at.
    const StaticCase cases[] = {
        {"quality levels",
         [] {
             // Two levels with the second active, where the reset leaves a single one named
             // Default.
             Tessel::QualitySettings::SetLevels({{"Low"}, {"High"}}, 1);
         },
         [] { return Tessel::QualitySettings::names() == std::vector<std::string>{"Default"}; }},
        {"main thread", [] { ThreadUtility::SetMainThreadId(); },
         [] { return !ThreadUtility::IsMainThread(); }},
        {"dispatched", [] { ThreadUtility::InvokeAwaitingCallbacks(); },
         [] { return !ThreadUtility::WasDispatched(); }},
        {"performance marks", [] { Performance::StartExecution("load"); },
         [] { return Performance::RegisteredExecutions().empty(); }},
        {"SDK events",
         [] { ZK::FirebaseManager::FirebaseAuthTokenReceived.Subscribe([](const std::string&) {}); },
         [] { return !ZK::FirebaseManager::FirebaseAuthTokenReceived.HasSubscribers(); }},
        {"remote configuration events",
         [] { ZK::FirebaseRemoteConfig::FirebaseRemoteConfigFetchedSuccessfulEvent.Subscribe([] {}); },
         [] {
             return !ZK::FirebaseRemoteConfig::FirebaseRemoteConfigFetchedSuccessfulEvent.HasSubscribers();
         }},
        {"exception policy", [] { Holmvane::Exceptions::throwExceptions = true; },
         [] { return !Holmvane::Exceptions::throwExceptions; }},
        {"java classes",
         [] {
             Platform::RegisterDesktopJavaClasses(
                 Platform::DeviceProfile::Load(Platform::DeviceProfile::DefaultPath()));
         },
         [] { return Platform::JavaClassRegistry::Find("com.tessel.player.TesselPlayer") == nullptr; }},
        {"device profile",
         [] {
             Platform::DeviceProfile::SetCurrent(
                 Platform::DeviceProfile::Load(Platform::DeviceProfile::DefaultPath()));
         },
         [] { return Platform::DeviceProfile::Current().packageName.empty(); }},
    };
    // Every row is dirtied before the single reset, so the test also shows that one call restores
    // them all together. The assertion catches a row whose `dirty` has no effect: it would pass
    // the later check even if the reset forgot its static.
    for (const auto& row : cases) {
        row.dirty();
        ASSERT_FALSE(row.clean()) << row.name << ": the row does not dirty it";
    }
    ResetStaticState();
    // EXPECT rather than ASSERT, so one run names each static that was left dirty.
    for (const auto& row : cases) EXPECT_TRUE(row.clean()) << row.name;
}

TEST(ResetStaticState, RefusesWhileAnEngineRuns) {
    // Declared before the engine and so destroyed after it: the folder outlives the engine that
    // works in it.
    Tessel::Testing::TempFolder folder;
    Tessel::Engine engine(Tessel::Testing::OptionsIn(folder));
    // The engine check is the first statement of ResetStaticState, so the throw leaves the statics
    // untouched.
    EXPECT_THROW(ResetStaticState(), std::logic_error);
}

}  // namespace
}  // namespace Testing
