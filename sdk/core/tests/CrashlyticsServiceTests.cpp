// The crash-reporting service: found through the framework core, it writes the SDK version and the
// module table as custom keys when it initialises, and only warns on a second initialisation.

#include <gtest/gtest.h>

#include "framework/core/Core.h"
#include "sdk/core/FirebaseCrashlyticsService.h"
#include "sdk/core/ZKCoreModules.h"
#include "sdk/core/tests/SdkTestSupport.h"

namespace ZK {
namespace {

// Puts a recording Java class in place of the crash-reporting one, so the tests can read back
// which calls were made and with what arguments.
class SdkCrashlytics : public Testing::SdkTest {
protected:
    // Members are initialised before the constructor body runs, so `crashlytics_` already exists
    // here.
    SdkCrashlytics() { scoped_.emplace(crashlytics_); }

    // Picks the setCustomKey calls out of the record as pairs of key and value, in call order. A
    // call with fewer than two arguments, or with a key that is not a string, throws and fails the
    // test.
    std::vector<std::pair<std::string, Platform::JavaValue>> CustomKeys() const {
        std::vector<std::pair<std::string, Platform::JavaValue>> keys;
        for (const auto& record : crashlytics_->Records())
            if (record.member == "setCustomKey")
                keys.emplace_back(std::get<std::string>(record.args.at(0)), record.args.at(1));
        return keys;
    }

    // Declared before `scoped_`, so it is destroyed after it.
    std::shared_ptr<Platform::RecordingJavaClass> crashlytics_ =
        std::make_shared<Platform::RecordingJavaClass>(
            std::string(FirebaseCrashlyticsService::CrashlyticsClass));
    std::optional<Platform::ScopedJavaClass> scoped_;
};

TEST_F(SdkCrashlytics, InitialisationWritesTheVersionAndTheModuleTable) {
    StartEngine();
    Holmvane::Core core;
    core.Register<IFirebaseCrashlyticsService, FirebaseCrashlyticsService>();
    const auto started = core.InitializeAsync();
    // Stops the test here if the task is still running, before its result is read. No frames are
    // run, so initialisation has to finish within the call.
    ASSERT_TRUE(started.IsCompleted());
    EXPECT_TRUE(started.Result());
    ASSERT_NE(Holmvane::Core::GetService<IFirebaseCrashlyticsService>(), nullptr);

    // The version comes first and the modules follow in the order of their table. Comparing
    // vectors pins that order too.
    std::vector<std::pair<std::string, Platform::JavaValue>> expected{
        {"ZKSDK Version", std::string("1.27.0")}};
    for (const auto& [key, value] : ZKCoreModules::Modules()) expected.emplace_back(key, value);
    EXPECT_EQ(CustomKeys(), expected);
    EXPECT_EQ(ZKCoreModules::Modules().at("Application Identifier"), "com.vantorq.tossline");
    for (const char* module :
         {"ZKSDK.Core", "ZKSDK.Ads", "ZKSDK.Analytics", "Holmvane.Core", "Holmvane.Logger",
          "Holmvane.Privacy", "Holmvane.Assets", "Holmvane.CrossPromo", "Holmvane.CrossPromo.Quay"})
        EXPECT_TRUE(ZKCoreModules::Modules().at(module).ends_with(".0/beta")) << module;
    EXPECT_EQ(log_.Count(Tessel::LogType::Info, "FirebaseCrashlyticsService::Initialize"), 1);

    // Emptied so that the check below speaks for the second call alone.
    crashlytics_->ClearRecords();
    // The second call still answers a completed task, but writes no keys and logs one warning.
    const auto again = Holmvane::Core::GetService<IFirebaseCrashlyticsService>()->Initialize();
    EXPECT_TRUE(again.IsCompleted());
    EXPECT_TRUE(crashlytics_->Records().empty());
    EXPECT_EQ(
        log_.Count(
            Tessel::LogType::Warning,
            "Cannot initialize service of type 'FirebaseCrashlyticsService'. It's already initialized."),
        1);
}

// Uses the service directly, without registering it with the core.
TEST_F(SdkCrashlytics, CallsTheCrashReportingClassWithTypedValues) {
    StartEngine();
    FirebaseCrashlyticsService service;
    // The explicit types matter, because the Java side receives typed values and the description
    // tells them apart: the float shows as 0.5f.
    service.SetCustomKey("level", std::int32_t{4});
    service.SetCustomKey("ratio", 0.5f);
    service.SetCustomKey("won", true);
    service.SetUserId("user-1");
    service.LogMessage("started");
    service.LogException("std::runtime_error: boom");
    service.SetCrashlyticsCollectionEnabled(false);
    service.CrashTest();
    // Keeps the last argument of a call, which for setCustomKey is the value, so the key names are
    // not checked here. A call without arguments, such as crashTest, is described as null.
    std::vector<std::string> calls;
    for (const auto& record : crashlytics_->Records())
        calls.push_back(
            record.member + " " +
            Platform::DescribeJavaValue(record.args.empty() ? Platform::JavaValue{} : record.args.back()));
    EXPECT_EQ(calls, (std::vector<std::string>{"setCustomKey 4", "setCustomKey 0.5f", "setCustomKey true",
                                               "setUserId \"user-1\"", "logMessage \"started\"",
                                               "logException \"std::runtime_error: boom\"",
                                               "setCrashlyticsCollectionEnabled false", "crashTest null"}));
}

}  // namespace
}  // namespace ZK
