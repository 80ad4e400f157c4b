// The analytics bridge: the Java calls, the Bundle conversion, once-per-installation events and the
// answers that come back through FirebaseManager.

#include <gtest/gtest.h>

#include "sdk/core/tests/SdkTestSupport.h"

namespace ZK {
namespace {

using Platform::JavaBundle;
using Platform::JavaCallKind;
using Platform::JavaCallRecord;

class SdkFirebaseBinding : public Testing::SdkTest {
protected:
    // An empty configuration is enough here, and it is in place before a test body calls
    // MakeFacade.
    SdkFirebaseBinding() { WriteConfiguration(Testing::PlistBuilder().Xml()); }

    std::vector<std::string> LoggedEvents() const {
        std::vector<std::string> names;
        // Keeps call order. at() and std::get throw on a logEvent call without a leading string,
        // which fails the test instead of skipping the record.
        for (const auto& record : AnalyticsCalls())
            if (record.member == "logEvent") names.push_back(std::get<std::string>(record.args.at(0)));
        return names;
    }
};

TEST_F(SdkFirebaseBinding, CallsTheAnalyticsClassWithTheFixedNames) {
    MakeFacade();
    FirebaseBinding::LogEvent("level_start");
    FirebaseBinding::SetConsent(false);
    FirebaseBinding::SetProperty("ad_network", "organic");
    FirebaseBinding::RequestAppInstanceId();
    FirebaseBinding::RequestFirebaseInstallationAuthToken();
    const std::string cls(FirebaseBinding::AnalyticsClass);
    // Comparing the whole list also checks the order and that nothing else was called. An event
    // without parameters goes out with its name alone, with no Bundle argument.
    EXPECT_EQ(AnalyticsCalls(), (std::vector<JavaCallRecord>{
                                    {JavaCallKind::CallStatic, cls, "logEvent", {std::string("level_start")}},
                                    {JavaCallKind::CallStatic, cls, "setConsent", {false}},
                                    {JavaCallKind::CallStatic,
                                     cls,
                                     "setUserProperty",
                                     {std::string("ad_network"), std::string("organic")}},
                                    {JavaCallKind::CallStatic, cls, "getAppInstanceId", {}},
                                    {JavaCallKind::CallStatic, cls, "getFirebaseInstallationAuthToken", {}},
                                }));
}

TEST_F(SdkFirebaseBinding, ParametersBecomeTypedBundleEntriesInOrderWithoutTheEmptyOnes) {
    MakeFacade();
    // Eight parameters go in and six come out: the monostate and the empty string are dropped, the
    // rest keep their order. 5,000,000,000 is above the 32-bit maximum of 2,147,483,647, so it has
    // to stay a 64-bit entry, and the float and the double keep separate types.
    FirebaseBinding::LogEvent("ad_impression", {
                                                   {"ad_platform", std::string("MoPub")},
                                                   {"missing", std::monostate{}},
                                                   {"rewarded", true},
                                                   {"ad_source", std::string()},
                                                   {"count", std::int32_t{3}},
                                                   {"time", std::int64_t{5'000'000'000}},
                                                   {"ratio", 0.25f},
                                                   {"value", 0.0125},
                                               });
    const auto calls = AnalyticsCalls();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].args.size(), 2u);
    EXPECT_EQ(calls[0].args[0], Platform::JavaValue(std::string("ad_impression")));
    const auto bundle = JavaBundle::From(std::get<Platform::AndroidJavaObject>(calls[0].args[1]));
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->Entries(), (std::vector<JavaBundle::Entry>{
                                     {"ad_platform", std::string("MoPub")},
                                     {"rewarded", true},
                                     {"count", std::int32_t{3}},
                                     {"time", std::int64_t{5'000'000'000}},
                                     {"ratio", 0.25f},
                                     {"value", 0.0125},
                                 }));
}

TEST_F(SdkFirebaseBinding, FailingNativeCallIsLoggedNotThrown) {
    MakeFacade();
    // Makes the Java side throw on this one method. The binding has to turn that into one error
    // entry holding the exception text, so that the code which logged the event carries on.
    analytics_->On("logEvent", [](const Platform::JavaArgs&) -> Platform::JavaValue {
        throw Platform::JavaException("java.lang.RuntimeException: plug-in not ready");
    });
    EXPECT_NO_THROW(FirebaseBinding::LogEvent("level_start"));
    EXPECT_EQ(log_.Count(Tessel::LogType::Error, "plug-in not ready"), 1);
}

TEST_F(SdkFirebaseBinding, LogEventOnceLogsOncePerInstallationAcrossRestarts) {
    MakeFacade();
    FirebaseBinding::LogEventOnce("tutorial_done");
    FirebaseBinding::LogEventOnce("tutorial_done");
    // The flag's key is the event name between "event_" and "_tracked". It lives in the store,
    // which is what lets it survive the static reset below.
    EXPECT_EQ(Tessel::Store().GetInt("event_tutorial_done_tracked"), 1);
    StopEngine();  // the run ends; no shutdown save is needed

    ZKSDK::ResetStaticState();
    MakeFacade();
    FirebaseBinding::LogEventOnce("tutorial_done");
    FirebaseBinding::LogEventOnce("first_win");
    // The call records span both runs: tutorial_done comes from the first, first_win from the
    // second, where the stored flag holds tutorial_done back.
    EXPECT_EQ(LoggedEvents(), (std::vector<std::string>{"tutorial_done", "first_win"}));
}

TEST_F(SdkFirebaseBinding, ManagerKeepsTheAnswersAndRaisesTheTokenEvent) {
    ZKSDK& sdk = MakeFacade();
    // Messages from the native side are addressed by object name, so the object has to be called
    // exactly this for Native() to reach the component.
    Tessel::GameObject::Create("FirebaseManager", &sdk.transform()).AddComponent<FirebaseManager>();
    std::vector<std::string> tokens;
    // The event is static and the handler refers to a local vector, so the token is kept to
    // unsubscribe before the vector goes.
    const auto token = FirebaseManager::FirebaseAuthTokenReceived +=
        [&](const std::string& t) { tokens.push_back(t); };

    Native("FirebaseManager", "AppInstanceIdReceived", "instance-1");
    Native("FirebaseManager", "FirebaseInstallationAuthTokenReceived", "token-1");
    Native("FirebaseManager", "RequestFirebaseAuthToken");
    FirebaseManager::FirebaseAuthTokenReceived -= token;

    EXPECT_EQ(FirebaseBinding::GetAppInstanceId(), "instance-1");
    EXPECT_EQ(FirebaseManager::FirebaseInstallationAuthToken(), "token-1");
    EXPECT_EQ(tokens, std::vector<std::string>{"token-1"});
    // Only the request message leads to a Java call; the two answers make none. The instance id
    // raises no token event, hence the single token above.
    ASSERT_EQ(AnalyticsCalls().size(), 1u);
    EXPECT_EQ(AnalyticsCalls()[0].member, "getFirebaseInstallationAuthToken");
}

}  // namespace
}  // namespace ZK
