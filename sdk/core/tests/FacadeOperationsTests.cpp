// The facade's public operations and relays: purchases queued until attribution starts and sent in
// order, subscriptions reported once, the review-mode popup at most once, the country table, the
// installed-app check, the mechanisms' events relayed from their creation on, the consent
// subscription made once, and the social plug-in's start.

#include <gtest/gtest.h>

#include "platform/DesktopJavaClasses.h"
#include "sdk/core/DeviceRegionMechanism.h"
#include "sdk/core/WhitelistMechanism.h"
#include "sdk/core/tests/FacadeTestSupport.h"

namespace ZK {
namespace {

using Platform::ProductType;
using Testing::ConsentStatus;
using Testing::ConsentType;
using Testing::PurchaseOf;

// Adds a prefix filter over the shared journal to the common fixture. The parameterised purchase
// test below derives from it too.
class SdkOperations : public Testing::FacadeTest {
protected:
    // Copies the matching entries in the order they were recorded, so comparing the result with a
    // whole vector checks content, number and order at once. No match gives an empty vector.
    std::vector<std::string> EntriesStartingWith(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const auto& entry : journal().entries)
            if (entry.starts_with(prefix)) found.push_back(entry);
        return found;
    }
};

TEST_F(SdkOperations, PurchasesWaitForAttributionAndGoInOrder) {
    // No consent is answered yet, so attribution cannot start and the purchases below have to
    // wait.
    Start();
    ZKSDK::TrackPurchase(PurchaseOf("t1"), nullptr, false);
    ZKSDK::TrackPurchase(PurchaseOf("t2", ProductType::NonConsumable, "skin"), nullptr, true);
    // The Tenjin entry point feeds the same queue as TrackPurchase: the count below is 3, not 2,
    // and t3 later comes out behind t1 and t2.
    ZKSDK::TrackTenjinPurchase(PurchaseOf("t3"));
    EXPECT_EQ(ZKSDK::QueuedPurchases(), 3u);
    // The prefix also covers attribution.Initialize, so this proves both that attribution has not
    // started and that no purchase slipped through to it.
    EXPECT_TRUE(EntriesStartingWith("attribution.").empty());

    // Granting the consent starts attribution and empties the queue before the call returns. That
    // is why t4, tracked straight afterwards without running a frame, must come after t1 to t3.
    AnswerConsent(ConsentStatus::Granted);
    ZKSDK::TrackPurchase(PurchaseOf("t4"), nullptr, false);
    // Initialize has to come first: a purchase sent ahead of it would change this list, as would
    // one sent twice or out of turn.
    EXPECT_EQ(EntriesStartingWith("attribution."),
              (std::vector<std::string>{"attribution.Initialize(app.id,dev.key gdpr)",
                                        "attribution.Purchase(t1)", "attribution.Purchase(t2)",
                                        "attribution.Purchase(t3)", "attribution.Purchase(t4)"}));
    EXPECT_EQ(ZKSDK::QueuedPurchases(), 0u);
}

// One row of the routing table: the setting, the product and the store state that go in, and the
// journal entries that must come out.
struct PurchaseCase {
    // Also becomes the suffix of the generated test's name, so it must be unique among the rows
    // and hold only letters, digits or underscores.
    const char* name;
    const char* subscriptionTracking;  // local "ZK_SUB_TRACKING"
    ProductType type;
    // When true, the product id is put into the store double's owned set before the purchase is
    // tracked.
    bool owned;
    bool withReporter;
    std::vector<std::string> expected;  // reporter and attribution entries
    // GoogleTest finds this friend through argument-dependent lookup and prints the case name in
    // failure messages instead of the struct's raw bytes.
    friend void PrintTo(const PurchaseCase& c, std::ostream* out) { *out << c.name; }
};
class SdkPurchaseRoute : public SdkOperations, public ::testing::WithParamInterface<PurchaseCase> {};

TEST_P(SdkPurchaseRoute, GoesToTheReporterOnceOrToAttribution) {
    const PurchaseCase& c = GetParam();
    auto configuration = Testing::BaseConfiguration();
    configuration["ZK_SUB_TRACKING"] = c.subscriptionTracking;
    // With the consent granted from the start, attribution is already running when the purchase
    // arrives. Otherwise the purchase would sit in the queue and the attribution rows would see
    // nothing.
    GrantAtStart();
    // Has to happen before Start, so that the facade comes up without a reporter.
    if (!c.withReporter) components_.subscriptionReporter = nullptr;
    Start(configuration);

    Platform::RecordingStoreExtensions extensions;
    // The same id is given to PurchaseOf below; the two must match for the ownership check to find
    // the product.
    if (c.owned) extensions.owned.insert("product");
    ZKSDK::TrackPurchase(PurchaseOf("t1", c.type, "product"), &extensions, false);
    // Only reporter entries and attribution purchases are kept. The attribution.Initialize entry
    // from the start is left out on purpose, as it would head every list.
    std::vector<std::string> routed;
    for (const auto& entry : journal().entries)
        if (entry.starts_with("reporter.") || entry.starts_with("attribution.Purchase"))
            routed.push_back(entry);
    EXPECT_EQ(routed, c.expected);
}

// Subscription tracking is switched off only by the exact text "FALSE"; the lower-case "false" row
// still reports. With tracking on and no reporter, a subscription is dropped and does not fall
// back to attribution. With tracking off, it takes the ordinary purchase route. An owned
// non-consumable goes nowhere.
INSTANTIATE_TEST_SUITE_P(
    Cases, SdkPurchaseRoute,
    ::testing::Values(PurchaseCase{"SubscriptionReportedOnce",
                                   "TRUE",
                                   ProductType::Subscription,
                                   false,
                                   true,
                                   {"reporter.Subscription(t1)"}},
                      PurchaseCase{"LowerCaseFalseStillReports",
                                   "false",
                                   ProductType::Subscription,
                                   false,
                                   true,
                                   {"reporter.Subscription(t1)"}},
                      PurchaseCase{"NoReporterNoReport", "TRUE", ProductType::Subscription, false, false, {}},
                      PurchaseCase{"TrackingOffSendsSubscriptionsToAttribution",
                                   "FALSE",
                                   ProductType::Subscription,
                                   false,
                                   true,
                                   {"attribution.Purchase(t1)"}},
                      PurchaseCase{
                          "OwnedProductIsNotTracked", "TRUE", ProductType::NonConsumable, true, true, {}},
                      PurchaseCase{"NewProductGoesToAttribution",
                                   "TRUE",
                                   ProductType::Consumable,
                                   false,
                                   true,
                                   {"attribution.Purchase(t1)"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SdkOperations, ReviewModePopupAtMostOnce) {
    struct ReviewCase {
        const char* name;
        const char* showPopup;  // "ZKSDK_SHOW_IDFA_POPUP", empty for none
        ConsentStatus identifierStatus;
        // The arguments of successive SetReviewMode calls within one run, so {true, true} checks
        // that the second call adds no second popup.
        std::vector<bool> calls;
        int asks;
    };
    // The popup needs review mode, a setting that is not "false" in any letter case, and an
    // identifier status other than Denied. An absent setting counts as on, and a status that is
    // already Granted does not suppress the popup.
    const std::vector<ReviewCase> cases = {
        {"TwiceShowsOnce", "", ConsentStatus::Unknown, {true, true}, 1},
        {"AlreadyGrantedStillAsks", "TRUE", ConsentStatus::Granted, {true}, 1},
        {"OffInAnyCase", "false", ConsentStatus::Unknown, {true}, 0},
        {"NotInReviewMode", "", ConsentStatus::Unknown, {false, false}, 0},
        {"DeniedIsNotAskedAgain", "", ConsentStatus::Denied, {true, true}, 0},
    };
    for (const ReviewCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto configuration = Testing::BaseConfiguration();
        // An empty string leaves the key out of the configuration altogether, which tests the
        // default and not an empty value.
        if (*c.showPopup) configuration["ZKSDK_SHOW_IDFA_POPUP"] = c.showPopup;
        // The starting status is static state of the consent double, so it is set before Start for
        // each case.
        Testing::TestConsentService::initial = {{ConsentType::AdvertisingIdentifier, c.identifierStatus}};
        Start(configuration);
        for (bool reviewMode : c.calls) ZKSDK::SetReviewMode(reviewMode);
        EXPECT_EQ(journal().Count("consent.Ask(8)"), c.asks);
        // Each case needs a fresh run and a fresh journal. If the entries carried over, the second
        // case would count 2 asks instead of 1.
        Restart();
    }
}

TEST_F(SdkOperations, AFailingReviewPopupIsLogged) {
    Start();
    Testing::TestConsentService::failAsks = true;
    // The failure must stay inside this call: an exception that got out would fail the test before
    // the log is checked. Both the general message and the cause have to be logged as errors.
    ZKSDK::SetReviewMode(true);
    EXPECT_EQ(log_.Count(Tessel::LogType::Error, "Error while showing popup"), 1);
    EXPECT_EQ(log_.Count(Tessel::LogType::Error, "the view could not be shown"), 1);
}

TEST_F(SdkOperations, ShowConsentAsksForPolicyAndAnalyticsTogether) {
    Start();
    EXPECT_TRUE(ZKSDK::ShowConsent().IsCompleted());
    // A single entry means that both consents were requested in one ask. Two separate asks would
    // give two entries and fail here.
    EXPECT_EQ(EntriesStartingWith("consent."), std::vector<std::string>{"consent.Ask(3)"});
}

// Needs no fixture, since the conversion is static and works without a running facade.
TEST(SdkDeviceRegion, ConvertsThreeLetterCodes) {
    // Letter case is ignored on input and the result is upper case. Pairs such as SRB to RS and
    // MAC to MO show that cutting off the third letter would not do. A code that is not in the
    // table, an empty string or a two-letter code gives an empty result.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"USA", "US"}, {"usa", "US"}, {"Deu", "DE"}, {"SRB", "RS"}, {"MNE", "ME"}, {"ISR", "IL"},
        {"MAC", "MO"}, {"FRO", "FO"}, {"SCG", "CS"}, {"TAJ", "TJ"}, {"AFG", "AF"}, {"ZWE", "ZW"},
        {"TJK", ""},   {"XYZ", ""},   {"", ""},      {"US", ""}};
    for (const auto& [iso3, iso2] : cases)
        EXPECT_EQ(DeviceRegionMechanism::ConvertISO3ToISO2(iso3), iso2) << iso3;
    // Pins the number of entries, so adding or removing a country means changing this value as
    // well.
    EXPECT_EQ(DeviceRegionMechanism::TableSize(), 126u);
}

TEST_F(SdkOperations, DeviceRegionComesFromTheNativeUtility) {
    Start();
    std::string country = "deu";
    // The handler captures the variable by reference, so assigning to country changes the next
    // native answer without registering a new handler.
    utilsObject_->On("getISOCountry",
                     [&](const Platform::JavaArgs&) -> Platform::JavaValue { return country; });
    EXPECT_EQ(ZKSDK::GetDeviceRegion(), "DE");
    // A changed answer must show up in the very next call, so the region cannot be cached from the
    // first one.
    country = "ATL";
    EXPECT_EQ(ZKSDK::GetDeviceRegion(), "");
    EXPECT_EQ(log_.Count(Tessel::LogType::Warning, "\"ATL\" is not in the table"), 1);
    // Replaces the handler with one that throws. GetDeviceRegion must turn the Java exception into
    // an empty region and not pass it on to the caller.
    utilsObject_->On("getISOCountry", [](const Platform::JavaArgs&) -> Platform::JavaValue {
        throw Platform::JavaException("java.lang.IllegalStateException: no SIM");
    });
    EXPECT_EQ(ZKSDK::GetDeviceRegion(), "");
}

TEST_F(SdkOperations, InstalledAppsComeFromThePackageManager) {
    Platform::DeviceProfile profile;
    profile.packageName = "com.test.game";
    profile.locale = "en-US";
    profile.screen = {1080, 1920, 420};
    profile.installedPackages = {"com.test.game", "com.facebook.lite"};
    // The vector keeps the scoped class registrations alive until the test ends; temporaries would
    // be gone before the package manager is asked.
    std::vector<Platform::ScopedJavaClass> desktop;
    for (auto& impl : Platform::MakeDesktopJavaClasses(profile)) desktop.emplace_back(std::move(impl));
    Start();
    // Stops the test here if the mechanism was not created, because the next lines dereference the
    // pointer.
    ASSERT_NE(WhitelistMechanism::Instance(), nullptr);
    EXPECT_TRUE(WhitelistMechanism::Instance()->HasApp("com.test.game"));
    EXPECT_FALSE(WhitelistMechanism::Instance()->HasApp("com.other.game"));
    EXPECT_TRUE(WhitelistMechanism::IsFbInstalled());
    profile.installedPackages = {"com.test.game"};
    // A second set of classes, built from the changed profile, is registered while the first is
    // still alive, and the newer set answers. The check must therefore query the package manager
    // again instead of keeping its earlier result.
    std::vector<Platform::ScopedJavaClass> without;
    for (auto& impl : Platform::MakeDesktopJavaClasses(profile)) without.emplace_back(std::move(impl));
    EXPECT_FALSE(WhitelistMechanism::IsFbInstalled());
}

TEST_F(SdkOperations, MechanismEventsAreRelayedBeforeAndAfterTheAdsStart) {
    // Started without a consent answer, so the ads provider does not exist yet and the mechanisms
    // are driven directly.
    ZKSDK& sdk = Start();
    int displays = 0, cancels = 0, banners = 0;
    ZKSDK::InterstitialDisplayEvent += [&] { ++displays; };
    ZKSDK::VideoCancelEvent += [&] {
        ++cancels;
        // Leaves a mark in the same journal the trackers write to, so the order of the event and
        // the tracking call can be compared below.
        Testing::Journal::Add("facade.VideoCancelEvent");
    };
    ZKSDK::BannerDisplayEvent += [&] { ++banners; };

    // Before the ads provider exists: a cross-promotion ad is reported all the same.
    sdk.InterstitialMechanism()->InterstitialDisplayEvent("menu");
    sdk.RewardedMechanism()->VideoCanceledEvent();
    sdk.BannerMechanism()->BannerShown();
    EXPECT_EQ(displays, 1);
    EXPECT_EQ(banners, 1);
    // The banner shown above raised its event but left no display entry; only the interstitial is
    // tracked at this stage.
    EXPECT_EQ(EntriesStartingWith("track.Display"),
              std::vector<std::string>{"track.Display(interstitial,menu)"});
    const auto cancelled =
        std::find(journal().entries.begin(), journal().entries.end(), "facade.VideoCancelEvent");
    // Guards the iterator: with no mark in the journal, stepping past the end would be undefined.
    ASSERT_NE(cancelled, journal().entries.end());
    EXPECT_EQ(*std::next(cancelled), "track.Fill(rewarded)") << "the cancel is raised, then the fill tracked";

    AnswerConsent(ConsentStatus::Granted);
    Frames(2);
    // The provider appears only after the consent, some frames and the conversion data, in this
    // order.
    Attribution()->OnConversionDataSuccess("{}");
    ASSERT_NE(Provider(), nullptr);
    sdk.InterstitialMechanism()->InterstitialDisplayEvent("level");
    Provider()->BannerShowEvent();
    // If the ads start subscribed the relays a second time, the "level" display would count twice
    // and the total would be 3.
    EXPECT_EQ(displays, 2) << "one relay per event, not one more per start";
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(banners, 2);
    EXPECT_EQ(EntriesStartingWith("track.Display"),
              (std::vector<std::string>{"track.Display(interstitial,menu)",
                                        "track.Display(interstitial,level)", "track.Display(banner,)"}));
}

TEST_F(SdkOperations, TheConsentSubscriptionIsMadeOnce) {
    Start();
    core_->InitializationSucceeded();  // the framework announces its start again
    // Taken after the repeated announcement, so that only entries caused by the next answer are
    // counted. A doubled subscription would give a difference of 2.
    const int before = journal().Count("track.NoTablet");
    Consent().Answer(ConsentType::Profiling, ConsentStatus::Granted);
    EXPECT_EQ(journal().Count("track.NoTablet") - before, 1) << "one bring-up per consent change";

    // The reference is taken before the shutdown call, so the same service can be checked for
    // subscribers on both sides of it.
    auto& consent = Consent();
    ASSERT_TRUE(consent.ConsentStatusChanged.HasSubscribers());
    core_->WillDeinitialize();
    EXPECT_FALSE(consent.ConsentStatusChanged.HasSubscribers()) << "let go before the service goes";
}

TEST_F(SdkOperations, SocialPluginStartsOnceAndFollowsTheConsent) {
    int completions = 0;
    // Subscribed before Start, so a completion raised during start-up would be counted too.
    ZKSDK::FbInitComplete += [&] { ++completions; };
    Start();
    Frames(3);
    Platform::SocialLoginInitOptions expected;
    expected.appId = "fb.id";
    // Comparing the whole list proves that there was exactly one init, with only the app id
    // differing from the default options.
    ASSERT_EQ(social_->Calls().inits, std::vector<Platform::SocialLoginInitOptions>{expected});
    EXPECT_TRUE(social_->Calls().dataProcessingOptions.empty());

    // Completion is triggered by hand, which separates what happens at init from what has to wait
    // for the consent answers.
    social_->CompleteInit();
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(social_->Calls().dataProcessingOptions.empty()) << "the privacy policy is not answered yet";
    EXPECT_TRUE(social_->Calls().advertiserTracking.empty());

    AnswerConsent(ConsentStatus::Granted);
    Consent().Answer(ConsentType::AdvertisingIdentifier, ConsentStatus::Denied);
    Consent().Answer(ConsentType::AdvertisingIdentifier, ConsentStatus::Granted);
    EXPECT_EQ(social_->Calls().inits.size(), 1u);
    // Exactly one call, whose option list is empty; an empty outer list would mean no call at all.
    EXPECT_EQ(social_->Calls().dataProcessingOptions, std::vector<std::vector<std::string>>{{}});
    // Re-applied on every bring-up once known: the last one follows the last answer.
    ASSERT_FALSE(social_->Calls().advertiserTracking.empty());
    EXPECT_TRUE(social_->Calls().advertiserTracking.back());
    // The earlier Denied answer must have reached the plug-in as false. The full sequence is not
    // compared, because every bring-up repeats the current value.
    EXPECT_NE(std::find(social_->Calls().advertiserTracking.begin(),
                        social_->Calls().advertiserTracking.end(), false),
              social_->Calls().advertiserTracking.end());
}

}  // namespace
}  // namespace ZK

namespace ZK {
namespace {

TEST_F(SdkOperations, WifiSettingsOpenFromTheCurrentActivity) {
    Start();
    ZKSDK::ShowWifiSettings();
    // The activity double writes the started intent to the log, so the log line stands in for the
    // opened settings screen.
    EXPECT_EQ(log_.Count(Tessel::LogType::Info, "activity: starts android.settings.WIFI_SETTINGS"), 1);
}

}  // namespace
}  // namespace ZK
