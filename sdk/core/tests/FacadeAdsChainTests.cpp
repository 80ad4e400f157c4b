// The ads chain: each wait between the consent answer and the ads provider's start (the first remote
// fetch, the first session's deep-link wait, the conversion data or its time-out), the provider
// started exactly once, and the provider chosen by the application identifier and "ads_mediation".

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sdk/core/tests/FacadeTestSupport.h"

namespace ZK {
namespace {

using Testing::ConsentStatus;
using Testing::ConsentType;

// What becomes of the first remote fetch. `Never` means that no answer arrives at all.
enum class Fetch { Never, Succeeds, Fails };

// One timeline: what the configuration asks for, when the outside events arrive, and when the
// provider should start. Times are in seconds on the engine's clock.
struct ChainCase {
    const char* name;
    std::map<std::string, std::string> configuration;  // on top of the base configuration
    // True stores 0 under FirstSessionKey before the start, which marks the run as a later
    // session.
    bool returningSession = false;
    Fetch fetch = Fetch::Never;  // the first fetch attempt ends at 1 s
    // Nothing means that no conversion data arrives, leaving the time-out to end that wait.
    std::optional<double> conversionAt;
    std::optional<double> adsStartAt;  // nothing: not within 15 s
    bool booleanFetchWait = false;     // "initialize_after_remote_config" as a property-list boolean true
    friend void PrintTo(const ChainCase& c, std::ostream* out) { *out << c.name; }
};

// WithParamInterface adds the parameter without bringing in a second ::testing::Test base, since
// FacadeTest is already a fixture.
class SdkAdsChain : public Testing::FacadeTest, public ::testing::WithParamInterface<ChainCase> {};

// Plays the events of the case against the engine's clock, one frame at a time, until a provider
// appears or 15 seconds have passed. It then compares the provider's own start time with the
// expected one.
TEST_P(SdkAdsChain, StartsTheProviderAfterEachWait) {
    const ChainCase& c = GetParam();
    Testing::PlistBuilder plist;
    for (const auto& [key, value] : Testing::BaseConfiguration()) plist.Set(key.c_str(), value.c_str());
    for (const auto& [key, value] : c.configuration) plist.Set(key.c_str(), value.c_str());
    // A real boolean node reads as the text "True", which differs from the "TRUE" the wait asks
    // for. The string maps of the cases cannot express this, hence the separate flag.
    if (c.booleanFetchWait) plist.Set("initialize_after_remote_config", plist_new_bool(1));
    StartEngine();
    // Has to come after the engine starts and before the facade does, so that the facade finds the
    // stored value.
    if (c.returningSession) Tessel::Store().SetInt(ZKSDK::FirstSessionKey, 0);
    GrantAtStart();
    StartWithPlist(plist.Xml());

    bool fetched = false, converted = false;
    // 15 seconds lie well past the longest expected wait, the 10-second time-out, so a provider
    // still missing by then counts as not started.
    while (Tessel::Time::realtimeSinceStartup() < 15 && !Provider()) {
        const double now = Tessel::Time::realtimeSinceStartup();
        // The flag makes this a single event, though the condition on the time stays true in later
        // frames.
        if (!fetched && c.fetch != Fetch::Never && now >= 1.0) {
            fetched = true;
            Tessel::SendMessage("FirebaseRemoteConfig",
                                c.fetch == Fetch::Succeeds ? "OnFetchSucceeded" : "OnFetchFailed", "");
        }
        // Independent of the fetch, so the data may arrive before it, as at 0.2 s against 1 s, or
        // with no fetch at all.
        if (!converted && c.conversionAt && now >= *c.conversionAt) {
            converted = true;
            Attribution()->OnConversionDataSuccess("{\"af_status\":\"Organic\"}");
        }
        // Moves the clock on. Events sent above in this pass are followed by a frame before the
        // provider is looked for again.
        Frames(1);
    }
    // Here the loop ran its full 15 seconds, and initialisation must not count as complete either.
    if (!c.adsStartAt) {
        EXPECT_EQ(Provider(), nullptr);
        EXPECT_FALSE(ZKSDK::InitializationComplete());
        return;
    }
    ASSERT_NE(Provider(), nullptr);
    // The tolerance allows for events and waits that end on a frame and not at the exact second.
    EXPECT_NEAR(Provider()->initializedAt, *c.adsStartAt, 0.05);
}

// Just the exact text "TRUE" asks for the wait. The cases with "true" and with a boolean show that
// other spellings do not.
const std::map<std::string, std::string> kWaitForFetch = {{"initialize_after_remote_config", "TRUE"}};
const std::map<std::string, std::string> kDeeplink = {{"wait_for_deeplink", "TRUE"}};

// The fields are name, configuration, later session, fetch, conversion data and expected start.
// The start is the latest of the waits that apply. Data at 0.5 s with a fetch ending at 1 s gives
// 1.0, and a deep-link wait of 2.5 s with data at 4 s gives 4.0. Without data the time-out gives
// 10. The deep-link wait is 6 s when its key is absent or unreadable, and "deeplink_wait_time"
// wins over "deepling_wait_time", so 1.5 and 4 give 1.5. With FORCE_HMS set, no fetch event is
// needed to release the wait.
INSTANTIATE_TEST_SUITE_P(
    Waits, SdkAdsChain,
    ::testing::Values(
        ChainCase{"ConversionDataStartsTheAds", {}, false, Fetch::Never, 2.0, 2.0},
        ChainCase{"NoConversionDataEndsAfterTenSeconds", {}, false, Fetch::Never, std::nullopt, 10.0},
        ChainCase{"FetchSuccessReleasesTheWait", kWaitForFetch, false, Fetch::Succeeds, 0.5, 1.0},
        ChainCase{"FetchFailureReleasesTheWait", kWaitForFetch, false, Fetch::Fails, 0.5, 1.0},
        ChainCase{"ConversionDataBeforeTheFetchEnds", kWaitForFetch, false, Fetch::Succeeds, 0.2, 1.0},
        ChainCase{"NoFetchKeepsTheAdsWaiting", kWaitForFetch, false, Fetch::Never, 0.5, std::nullopt},
        ChainCase{"OnlyTheTextTrueWaitsForTheFetch",
                  {{"initialize_after_remote_config", "true"}},
                  false,
                  Fetch::Never,
                  0.5,
                  0.5},
        ChainCase{"APropertyListBooleanDoesNotWait", {}, false, Fetch::Never, 0.5, 0.5, true},
        ChainCase{"NoGoogleServicesCountsAsAFailedFetch",
                  {{"initialize_after_remote_config", "TRUE"}, {"FORCE_HMS", "true"}},
                  false,
                  Fetch::Never,
                  0.5,
                  0.5},
        ChainCase{"DeeplinkWaitDefaultsToSixSeconds", kDeeplink, false, Fetch::Never, 0.5, 6.0},
        ChainCase{"DeeplinkWaitFromTheOlderKey",
                  {{"wait_for_deeplink", "TRUE"}, {"deepling_wait_time", "2.5"}},
                  false,
                  Fetch::Never,
                  0.5,
                  2.5},
        ChainCase{"DeeplinkWaitNewerKeyWins",
                  {{"wait_for_deeplink", "TRUE"}, {"deeplink_wait_time", "1.5"}, {"deepling_wait_time", "4"}},
                  false,
                  Fetch::Never,
                  0.5,
                  1.5},
        ChainCase{"DeeplinkWaitUnreadableIsSix",
                  {{"wait_for_deeplink", "TRUE"}, {"deeplink_wait_time", "soon"}},
                  false,
                  Fetch::Never,
                  0.5,
                  6.0},
        ChainCase{"DeeplinkWaitThenLateConversionData",
                  {{"wait_for_deeplink", "TRUE"}, {"deeplink_wait_time", "2.5"}},
                  false,
                  Fetch::Never,
                  4.0,
                  4.0},
        ChainCase{"NoDeeplinkWaitOnALaterSession",
                  {{"wait_for_deeplink", "TRUE"}, {"deeplink_wait_time", "2.5"}},
                  true,
                  Fetch::Never,
                  0.5,
                  0.5},
        ChainCase{
            "DeeplinkWaitNeedsTheTextTrue", {{"wait_for_deeplink", "True"}}, false, Fetch::Never, 0.5, 0.5}),
    [](const auto& info) { return std::string(info.param.name); });

class SdkAdsStart : public Testing::FacadeTest {};

// Sends several events that could each start the chain again, and checks that there is still one
// start.
TEST_F(SdkAdsStart, TheProviderStartsOnceInOrder) {
    GrantAtStart();
    int starts = 0;
    // Subscribed before Start so that no start event can be missed.
    ZKSDK::InitializationStartEvent += [&] { ++starts; };
    Start();
    Frames(2);
    // The first data starts the provider. The consent answer and the second data arrive afterwards
    // and must not start it again.
    Attribution()->OnConversionDataSuccess("{}");
    Consent().Answer(ConsentType::Analytics, ConsentStatus::Denied);
    Attribution()->OnConversionDataSuccess("{}");
    Seconds(11);  // past the attribution's time-out
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(journal().Count("provider.Initialize(r,i,b auto)"), 1);

    // Consent, then initialisation, and only then the mechanisms get the provider.
    std::vector<std::string> order;
    // Providers and mechanisms write to the same journal, so filtering it keeps the order between
    // them.
    for (const auto& entry : journal().entries)
        if (entry.starts_with("provider.") || entry.ends_with(".SetAdsProvider")) order.push_back(entry);
    EXPECT_EQ(order, (std::vector<std::string>{"provider.SetConsent(true)", "provider.Initialize(r,i,b auto)",
                                               "banner.SetAdsProvider", "interstitial.SetAdsProvider",
                                               "rewarded.SetAdsProvider"}));
}

// Follows the consent values the provider is told, first at its start and then through later
// answers.
TEST_F(SdkAdsStart, AChangedPrivacyAnswerReachesTheStartedProviderOnce) {
    GrantAtStart();
    Start();
    Frames(2);
    Attribution()->OnConversionDataSuccess("{}");
    Frames(2);
    // Makes sure that the provider is running, as the answers below are meant to reach a started
    // one.
    ASSERT_EQ(journal().Count("provider.Initialize(r,i,b auto)"), 1);
    // Of the three answers, the two about the privacy policy change what the provider is told, and
    // the analytics one does not.
    Consent().Answer(ConsentType::PrivacyPolicy, ConsentStatus::Denied);
    Consent().Answer(ConsentType::Analytics, ConsentStatus::Denied);  // no change for the provider
    Consent().Answer(ConsentType::PrivacyPolicy, ConsentStatus::Granted);
    std::vector<std::string> consent;
    for (const auto& entry : journal().entries)
        if (entry.starts_with("provider.SetConsent")) consent.push_back(entry);
    // The first entry comes from the start and the other two from the privacy answers. A fourth
    // would mean that the analytics answer was passed on as well.
    EXPECT_EQ(consent, (std::vector<std::string>{"provider.SetConsent(true)", "provider.SetConsent(false)",
                                                 "provider.SetConsent(true)"}));
}

TEST_F(SdkAdsStart, BringUpsWhileWaitingForTheFetchWaitOnce) {
    auto configuration = Testing::BaseConfiguration();
    configuration["initialize_after_remote_config"] = "TRUE";
    GrantAtStart();
    Start(configuration);
    // Three more consent answers arrive while the chain is waiting for the fetch. None of them may
    // add a second wait.
    for (auto type :
         {ConsentType::Profiling, ConsentType::Over16YearsOld, ConsentType::AdvertisingIdentifier})
        Consent().Answer(type, ConsentStatus::Granted);
    Native("FirebaseRemoteConfig", "OnFetchSucceeded");
    Native("FirebaseRemoteConfig",
           "OnFetchSucceeded");  // a later fetch, as after a return from the background
    // Counts how often a step was logged. The two iterators come from separate calls, which works
    // as long as BringUpSteps() answers a reference to one container.
    auto count = [](const std::string& step) {
        return std::count_if(ZKSDK::BringUpSteps().begin(), ZKSDK::BringUpSteps().end(),
                             [&](const ZKSDK::BringUpStep& s) { return s.step == step; });
    };
    // One wait and one start, despite the repeated answers and the second fetch event.
    EXPECT_EQ(count("ads wait for the first remote fetch"), 1);
    EXPECT_EQ(count("ads chain started"), 1);
    // A wait that stayed subscribed after its release would raise this number, and could run the
    // chain again on a later fetch.
    EXPECT_EQ(FirebaseRemoteConfig::FirebaseRemoteConfigFetchedSuccessfulEvent.SubscriberCount(), 1u)
        << "only the step log of the first fetch stays subscribed";
}

// One choice of provider: the inputs, then the three places where the choice shows, namely the
// game object, the journal entry and the data given to the attribution.
struct ProviderCase {
    const char* name;
    const char* identifier;
    std::map<std::string, std::string> configuration;  // on top of the base configuration
    const char* remoteMediation;                       // nullptr: no remote value
    // The name of the game object that has to carry the provider component.
    const char* object;
    const char* initialize;
    const char* mediation;  // what the attribution is told
    friend void PrintTo(const ProviderCase& c, std::ostream* out) { *out << c.name; }
};

class SdkProviderChoice : public Testing::FacadeTest, public ::testing::WithParamInterface<ProviderCase> {};

TEST_P(SdkProviderChoice, ByIdentifierAndMediationTag) {
    const ProviderCase& c = GetParam();
    // Set before Start, so that the facade starts under this identifier.
    identifier_ = c.identifier;
    auto configuration = Testing::BaseConfiguration();
    // Assignment by key replaces a base value, which is how a case can blank out "ads_mediation".
    for (const auto& [key, value] : c.configuration) configuration[key] = value;
    GrantAtStart();
    Start(configuration);
    Frames(2);
    // The remote value arrives after the start but before the conversion data. The provider is
    // chosen once that data is in, so the remote tag still counts.
    if (c.remoteMediation) {
        Native("FirebaseRemoteConfig", "ConfigJsonReceiver",
               nlohmann::json{{"ads_mediation", c.remoteMediation}}.dump());
    }
    Attribution()->OnConversionDataSuccess("{}");

    auto* object = Tessel::GameObject::Find(c.object);
    ASSERT_NE(object, nullptr);
    // The object must carry the provider component as well as the right name.
    EXPECT_NE(object->GetComponent<Testing::TestAdsProvider>(), nullptr);
    EXPECT_TRUE(journal().Has(c.initialize));
    // Compares the whole map, so the attribution must have been told the mediation and nothing
    // else.
    EXPECT_EQ(Attribution()->AdditionalData(),
              (std::map<std::string, std::string>{{"mediation", c.mediation}}));
}

// The tag "MP" leads to MoPubProvider, while "IS", an empty tag and "XY" all lead to
// IronSourceProvider. The attribution is told the tag as it stands, so "XY" stays "XY", but an
// empty one is reported as "IS". A remote tag wins over the local one. With the identifier ending
// in ".huawei" the remote "MP" changes nothing: the object is HuaweiAdsService and the report says
// "IS". Manual caching keeps the provider and alters just the last word of the initialise entry.
INSTANTIATE_TEST_SUITE_P(Cases, SdkProviderChoice,
                         ::testing::Values(ProviderCase{"LocalMP",
                                                        "com.test.game",
                                                        {},
                                                        nullptr,
                                                        "MoPubProvider",
                                                        "provider.Initialize(r,i,b auto)",
                                                        "MP"},
                                           ProviderCase{"RemoteTagOverridesLocal",
                                                        "com.test.game",
                                                        {},
                                                        "IS",
                                                        "IronSourceProvider",
                                                        "provider.Initialize(is auto)",
                                                        "IS"},
                                           ProviderCase{"EmptyTagIsReportedAsIS",
                                                        "com.test.game",
                                                        {{"ads_mediation", ""}},
                                                        nullptr,
                                                        "IronSourceProvider",
                                                        "provider.Initialize(is auto)",
                                                        "IS"},
                                           ProviderCase{"OtherTag",
                                                        "com.test.game",
                                                        {{"ads_mediation", "XY"}},
                                                        nullptr,
                                                        "IronSourceProvider",
                                                        "provider.Initialize(is auto)",
                                                        "XY"},
                                           ProviderCase{"ManualCaching",
                                                        "com.test.game",
                                                        {{"manual_interstitial_caching", "TRUE"}},
                                                        nullptr,
                                                        "MoPubProvider",
                                                        "provider.Initialize(r,i,b manual)",
                                                        "MP"},
                                           ProviderCase{"StorefrontIdentifierNeverReadsTheTag",
                                                        "com.test.game.huawei",
                                                        {},
                                                        "MP",
                                                        "HuaweiAdsService",
                                                        "provider.Initialize( auto)",
                                                        "IS"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ZK
