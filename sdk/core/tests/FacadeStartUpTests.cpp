// The facade's start-up: it starts once, does nothing after its object was destroyed, waits for the
// consent before attribution, remote configuration and ads, keeps its first-session and no-ads flags
// across runs, and announces a return from the background only on a true-to-false change.

#include <gtest/gtest.h>

#include <functional>

#include "sdk/core/tests/FacadeTestSupport.h"

namespace ZK {
namespace {

using Testing::ConsentStatus;
using Testing::ConsentType;

class SdkFacadeStart : public Testing::FacadeTest {
protected:
    // What one operation did: its answer, then everything the doubles and the native classes saw.
    std::string Effect(const std::function<std::string()>& operation) {
        // Both lengths are taken before the operation runs, so entries left by start-up or by
        // earlier operations stay out of its effect.
        const std::size_t journalBefore = journal().entries.size();
        const std::size_t nativeBefore = AnalyticsCalls().size();
        std::string effect = operation();
        for (std::size_t i = journalBefore; i < journal().entries.size(); ++i)
            effect += (effect.empty() ? "" : ";") + journal().entries[i];
        // The list is fetched again after the operation, and only the records past the old length
        // are added. Journal entries come before native ones in the text, whatever their real
        // order in time.
        const auto native = AnalyticsCalls();
        for (std::size_t i = nativeBefore; i < native.size(); ++i)
            effect += (effect.empty() ? "" : ";") + ("native." + native[i].member);
        // The parts are joined by semicolons without a leading one. ShowInterstitial returns no
        // answer and adds two journal entries, giving
        // "banner.FullscreenAdShowed;interstitial.Show(p)", while a plain query gives just "true".
        return effect;
    }
};

TEST_F(SdkFacadeStart, StartsOnceAndNeverAgainOnceDestroyed) {
    EXPECT_EQ(ZKSDK::Instance(), nullptr) << "no engine runs, so nothing starts";
    ZKSDK& sdk = Start();
    // A second start must keep the same object and must not initialize the mechanisms again, hence
    // the counts of 1 below.
    ZKSDK::StartZKSDK();
    EXPECT_EQ(ZKSDK::Instance(), &sdk);
    EXPECT_EQ(journal().Count("interstitial.Initialize"), 1);
    EXPECT_EQ(journal().Count("rewarded.Initialize"), 1);

    Tessel::Destroy(sdk.gameObject());
    // The destruction is given one frame to take effect before the flag and the instance are
    // checked.
    Frames(1);
    EXPECT_TRUE(ZKSDK::WasDestroyed());
    EXPECT_EQ(ZKSDK::Instance(), nullptr);
    // Once destroyed, the facade stays down: this call must neither bring back an instance nor
    // leave a new game object behind.
    ZKSDK::StartZKSDK();
    EXPECT_EQ(ZKSDK::Instance(), nullptr);
    EXPECT_EQ(Tessel::GameObject::Find("ZKSDK"), nullptr);
    EXPECT_EQ(journal().Count("interstitial.Initialize"), 1);
}

TEST_F(SdkFacadeStart, OperationsNeedTheFacadeExceptAnalyticsAndCrashReporting) {
    struct Operation {
        const char* name;
        std::function<std::string()> run;
        std::string live;       // with the ads provider started
        std::string destroyed;  // after the facade's object was destroyed
    };
    // Adapts a call without a result to the table's signature. Its empty string adds nothing to
    // the effect, so only recorded entries show.
    auto done = [](auto call) {
        return [call] {
            call();
            return std::string();
        };
    };
    // Turns a boolean result into text, so that answers and side effects can be compared as one
    // string.
    auto answer = [](auto call) { return [call] { return std::string(call() ? "true" : "false"); }; };
    // After destruction, queries fall back to "false" or an empty string and ad calls do nothing.
    // The last four rows, for analytics and crash reporting, expect the same effect in both states
    // because they do not depend on the facade.
    const std::vector<Operation> operations = {
        {"ShowInterstitial", done([] { ZKSDK::ShowInterstitial("p"); }),
         "banner.FullscreenAdShowed;interstitial.Show(p)", ""},
        {"ShowRewarded", done([] { ZKSDK::ShowRewarded("p"); }), "banner.FullscreenAdShowed;rewarded.Show(p)",
         ""},
        {"ShowBanner", done([] { ZKSDK::ShowBanner(); }), "banner.Show", ""},
        {"HideBanner", done([] { ZKSDK::HideBanner(); }), "banner.Hide(user)", ""},
        {"IsInterstitialReady", answer([] { return ZKSDK::IsInterstitialReady("p"); }), "true", "false"},
        {"IsRewardedReady", answer([] { return ZKSDK::IsRewardedReady("p"); }), "true", "false"},
        {"IsRewardedShowed", answer([] { return ZKSDK::IsRewardedShowed(); }), "true", "false"},
        {"StartCachingInterstitial", done([] { ZKSDK::StartCachingInterstitial(); }),
         "provider.StartCachingInterstitial", ""},
        {"TrackNoRewardedVideo", done([] { ZKSDK::TrackNoRewardedVideo("p"); }), "track.Fail(rewarded,p)",
         ""},
        {"GetAppId", [] { return ZKSDK::GetAppId(); }, "com.test.game", ""},
        {"SendEvent", done([] { ZKSDK::SendEvent("level_end"); }), "native.logEvent", "native.logEvent"},
        {"SetProperty", done([] { ZKSDK::SetProperty("campaign", "x"); }), "native.setUserProperty",
         "native.setUserProperty"},
        {"CrashlyticsLogMessage", done([] { ZKSDK::CrashlyticsLogMessage("m"); }), "crash.LogMessage(m)",
         "crash.LogMessage(m)"},
        {"CrashlyticsSetCustomKey", done([] { ZKSDK::CrashlyticsSetCustomKey("k", 3); }),
         "crash.SetCustomKey(k,int)", "crash.SetCustomKey(k,int)"},
    };

    GrantAtStart();
    ZKSDK& sdk = Start();
    Frames(2);
    Attribution()->OnConversionDataSuccess("{}");
    // The live column only holds with the ads provider running, so the test stops here if the
    // bring-up did not finish.
    ASSERT_TRUE(ZKSDK::InitializationComplete());
    for (const auto& operation : operations)
        EXPECT_EQ(Effect(operation.run), operation.live) << operation.name;

    Tessel::Destroy(sdk.gameObject());
    Frames(1);
    // The same calls run again without an instance; each must return normally and match the second
    // column.
    for (const auto& operation : operations)
        EXPECT_EQ(Effect(operation.run), operation.destroyed) << operation.name << " after destruction";
}

// One answer and the traces it must leave. The attribution and collection fields are complete
// journal entries.
struct ConsentCase {
    const char* name;
    ConsentStatus answer;
    const char* attribution;
    const char* collection;
    bool nativeConsent;
    friend void PrintTo(const ConsentCase& c, std::ostream* out) { *out << c.name; }
};
class SdkFacadeConsent : public Testing::FacadeTest, public ::testing::WithParamInterface<ConsentCase> {};

// Either answer releases attribution, remote configuration and ads. A denial does not hold them
// back; it changes the flags they are given, such as the missing "gdpr" mark and crash collection
// being off.
TEST_P(SdkFacadeConsent, AttributionRemoteConfigurationAndAdsWaitForTheAnalyticsAnswer) {
    const ConsentCase& c = GetParam();
    ZKSDK& sdk = Start();
    // Thirty frames without an answer show that the facade really waits and does not go ahead
    // after a short while.
    Frames(30);
    // Both spellings are ruled out, with and without the consent mark, so a start with either
    // assumption would be caught.
    EXPECT_FALSE(journal().Has("attribution.Initialize(app.id,dev.key)"));
    EXPECT_FALSE(journal().Has("attribution.Initialize(app.id,dev.key gdpr)"));
    EXPECT_TRUE(RemoteConfigCalls().empty());
    EXPECT_FALSE(sdk.AdsInitialized());
    EXPECT_FALSE(sdk.ConsentApplied());
    for (const auto& record : AnalyticsCalls()) EXPECT_NE(record.member, "setConsent");

    AnswerConsent(c.answer);
    EXPECT_TRUE(journal().Has(c.attribution));
    EXPECT_EQ(journal().Count(c.collection), 1);
    EXPECT_EQ(RemoteConfigCalls(), std::vector<std::string>{"initialize(3600)"});
    EXPECT_TRUE(sdk.AdsInitialized());
    int nativeConsents = 0;
    for (const auto& record : AnalyticsCalls())
        if (record.member == "setConsent") {
            ++nativeConsents;
            EXPECT_EQ(record.args, Platform::JavaArgs{c.nativeConsent});
        }
    // Acting on each answered type separately would call setConsent twice.
    EXPECT_EQ(nativeConsents, 1) << "applied once, though two types were answered";

    Frames(1);
    // The conversion data lets the provider start, and the consent given earlier must be handed on
    // to it.
    Attribution()->OnConversionDataSuccess("{}");
    EXPECT_TRUE(
        journal().Has(std::string("provider.SetConsent(") + (c.nativeConsent ? "true" : "false") + ")"));
    EXPECT_TRUE(journal().Has("provider.Initialize(r,i,b auto)"));
}

INSTANTIATE_TEST_SUITE_P(Answers, SdkFacadeConsent,
                         ::testing::Values(ConsentCase{"Granted", ConsentStatus::Granted,
                                                       "attribution.Initialize(app.id,dev.key gdpr)",
                                                       "crash.Collection(on)", true},
                                           ConsentCase{"Denied", ConsentStatus::Denied,
                                                       "attribution.Initialize(app.id,dev.key)",
                                                       "crash.Collection(off)", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SdkFacadeStart, WithoutAConsentServiceNothingStartsAndOneLineSaysWhy) {
    Start(Testing::BaseConfiguration(), /*withConsentService=*/false);
    Frames(30);
    // The count is exact: thirty frames of waiting must not repeat the error.
    EXPECT_EQ(log_.Count(Tessel::LogType::Error, "no consent service is registered"), 1);
    EXPECT_FALSE(journal().Has("attribution.Initialize(app.id,dev.key)"));
    EXPECT_TRUE(RemoteConfigCalls().empty());
    EXPECT_FALSE(ZKSDK::InitializationComplete());
    // The task has to be complete even with no service to ask, so a caller waiting on it is not
    // left hanging.
    EXPECT_TRUE(ZKSDK::ShowConsent().IsCompleted());
}

TEST_F(SdkFacadeStart, AMissingRequiredParameterReadsEmptyAndNamesTheKey) {
    auto configuration = Testing::BaseConfiguration();
    configuration.erase("AppsFlyer_devKey");
    GrantAtStart();
    Start(configuration);
    // The key's place between the comma and the space is empty, which shows that attribution still
    // starts when the value is absent.
    EXPECT_TRUE(journal().Has("attribution.Initialize(app.id, gdpr)"));
    EXPECT_EQ(log_.Count(Tessel::LogType::Error, "has no \"AppsFlyer_devKey\""), 1);
}

TEST_F(SdkFacadeStart, FirstSessionAndNoAdsFlagsAcrossRuns) {
    // Held as a pointer because each Restart ends the run; it must be set again from the next
    // Start before it is used.
    ZKSDK* sdk = &Start();
    EXPECT_TRUE(sdk->IsFirstSession());
    EXPECT_FALSE(sdk->NoAds());
    // With false, the ads are off for this run only; the call with true further down is the one
    // that lasts into the next run.
    ZKSDK::DisableAds(false);
    ZKSDK::ShowInterstitial("a");
    ZKSDK::ShowBanner();
    ZKSDK::ShowRewarded("a");
    // Rewarded ads still play with ads disabled, while the interstitial and the banner requested
    // before leave no entry.
    EXPECT_EQ(journal().entries.back(), "rewarded.Show(a)");
    EXPECT_FALSE(journal().Has("interstitial.Show(a)"));
    EXPECT_FALSE(journal().Has("banner.Show"));

    Restart();
    sdk = &Start();
    EXPECT_FALSE(sdk->IsFirstSession());
    EXPECT_FALSE(sdk->NoAds()) << "ads were off for the earlier run only";
    ZKSDK::DisableAds(true);

    Restart();
    sdk = &Start();
    EXPECT_FALSE(sdk->IsFirstSession());
    EXPECT_TRUE(sdk->NoAds());
}

TEST_F(SdkFacadeStart, BackFromBackgroundOnlyWhenAPauseEnds) {
    GrantAtStart();
    ZKSDK& sdk = Start();
    int raised = 0;
    ZKSDK::BackFromBackgroundEvent += [&] { ++raised; };
    // Counts only the fetches, since the remote configuration object records its other calls in
    // the same list.
    auto fetches = [&] {
        const auto calls = RemoteConfigCalls();
        return std::count(calls.begin(), calls.end(), "fetch");
    };
    // The start-up may have fetched already, so the returns are measured against this baseline.
    const auto fetchesBefore = fetches();
    // Each pair is the pause value and the running total of events. The first false follows no
    // pause and raises nothing, the repeated true and false change nothing, and only the two
    // changes from true to false count, giving 1 and then 2.
    const std::vector<std::pair<bool, int>> steps = {{false, 0}, {true, 0}, {true, 0}, {false, 1},
                                                     {false, 1}, {true, 1}, {false, 2}};
    for (const auto& [paused, expected] : steps) {
        sdk.OnApplicationPause(paused);
        EXPECT_EQ(raised, expected) << "after pause(" << paused << ")";
    }
    EXPECT_EQ(fetches() - fetchesBefore, 2) << "every return from the background fetches again";

    // The steps end unpaused with a total of 2, so one full pause through the engine brings it to
    // 3.
    StartEngine().SetPaused(true);
    StartEngine().SetPaused(false);
    EXPECT_EQ(raised, 3) << "the engine's pause reaches the facade";
}

// Zero, negative and non-numeric delays all start the remote configuration at once; only a
// positive number postpones it.
TEST_F(SdkFacadeStart, RemoteConfigurationDelay) {
    struct DelayCase {
        const char* delay;
        double startsAfter;
    };
    for (const DelayCase& c :
         {DelayCase{"0", 0}, DelayCase{"-1", 0}, DelayCase{"abc", 0}, DelayCase{"2", 2}}) {
        SCOPED_TRACE(c.delay);
        auto configuration = Testing::BaseConfiguration();
        configuration["delay_for_remote_config"] = c.delay;
        GrantAtStart();
        Start(configuration);
        EXPECT_EQ(RemoteConfigCalls().empty(), c.startsAfter > 0);
        // Stops just short of the delay. For "2" this is 1.9 seconds with nothing called yet, and
        // the further 0.2 reach 2.1, by when initialize must have been called once.
        Seconds(c.startsAfter - 0.1);
        EXPECT_EQ(RemoteConfigCalls().empty(), c.startsAfter > 0);
        Seconds(0.2);
        EXPECT_EQ(RemoteConfigCalls(), std::vector<std::string>{"initialize(3600)"});
        Restart();
        // A new recording object drops the calls of the finished run. With the old one, the next
        // case would find an earlier initialize in the list and fail its first check or the exact
        // comparison.
        remoteConfig_ =
            std::make_shared<Platform::RecordingJavaObject>(std::string(FirebaseRemoteConfig::NativeClass));
    }
}

}  // namespace
}  // namespace ZK
