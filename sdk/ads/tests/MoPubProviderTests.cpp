// The provider's start-up, consent, interstitials, banner and impressions against the desktop
// mediation plug-in.

#include <gtest/gtest.h>

#include "platform/DesktopJavaClasses.h"
#include "sdk/ads/tests/ProviderTestSupport.h"

namespace ZK::Testing {
namespace {

using Names = std::vector<std::string>;

// Copies the tail of the journal so that a test can compare what was added after a known point.
// `from` must not exceed the journal's length, since the iterator would then start beyond the end.
Names JournalFrom(const Names& journal, std::size_t from) {
    return Names(journal.begin() + from, journal.end());
}

// Follows one start from the calls made inside Initialize, through the plug-in's delayed start, to
// the first filled ads. No frame runs before the first group of checks, so they see just what
// Initialize does synchronously.
TEST_F(ProviderTest, StartsThePluginInOrderAndLoadsOnceItsSdkIsUp) {
    auto& provider = MakeProvider({{"MP_LOG_LEVEL", "Info"}, {"Vungle_id", "vungle-app"}});
    // Given before Initialize, the answer has to be kept until the SDK runs: the journal shows
    // "consent granted" after "initialized" and ahead of the first load.
    provider.SetConsent(true);
    provider.Initialize({RewardedUnit, InterstitialUnit, BannerUnit}, true);
    // The units are prepared in the order banner, interstitial, rewarded, whatever order
    // Initialize received them in, and the SDK is started with the rewarded unit.
    EXPECT_EQ(plugin_->Journal(), (Names{"prepare banner-unit", "prepare interstitial-unit",
                                         "prepare rewarded-unit", "initialize rewarded-unit"}));
    EXPECT_EQ(plugin_->MediatedNetworksJson(),
              R"([{"adapterConfigurationClass":"com.mopub.mobileads.VungleAdapterConfiguration",)"
              R"("configuration":{"appId":"vungle-app"}}])");
    EXPECT_EQ(revenueModules_, (Names{"MoPub"}));
    ASSERT_NE(Tracker(provider), nullptr);
    EXPECT_EQ(Tracker(provider)->initialized, 1);
    EXPECT_FALSE(provider.IsInterstitialReady("p"));  // before the SDK is up: false, and no load

    Engine().StepSeconds(0.3, Frame);
    // Skips the four entries already checked above. The single "load interstitial-unit" also
    // proves that the early readiness question left no load behind.
    EXPECT_EQ(JournalFrom(plugin_->Journal(), 4),
              (Names{"initialized", "consent granted", "load rewarded-unit", "load interstitial-unit",
                     "fill rewarded-unit", "fill interstitial-unit"}));
    // The start-up interstitial load announces itself with GetInterstitialRequest, while the
    // rewarded load brings VideoCached alone.
    EXPECT_EQ(Events(), (Names{"GetInterstitialRequest", "VideoCached", "InterstitialCached"}));
    EXPECT_TRUE(provider.IsInterstitialReady("p"));
    EXPECT_TRUE(provider.IsVideoAvailable("p"));
}

TEST_F(ProviderTest, ManualCachingLoadsNoInterstitialUntilAsked) {
    auto& provider = StartProvider(false);
    // Journal() is called once for each end of the range, so this form of count relies on both
    // calls returning a reference to the same vector.
    EXPECT_EQ(std::count(plugin_->Journal().begin(), plugin_->Journal().end(), "load interstitial-unit"), 0);
    provider.StartCachingInterstitial();
    provider.StartCachingInterstitial();  // one in flight: no second load
    Engine().StepFrames(3, Frame);
    // StartProvider cleared the start-up events, so this pair belongs to the two requests above. A
    // second load would have repeated it.
    EXPECT_EQ(Events(), (Names{"GetInterstitialRequest", "InterstitialCached"}));
}

// Handlers registered twice would show up as doubled events for one show and as two tracked
// impressions, which is why the test plays a whole interstitial instead of looking at the second
// Initialize alone.
TEST_F(ProviderTest, ASecondInitializeAddsNoSecondSetOfHandlers) {
    auto& provider = StartProvider();
    provider.Initialize({RewardedUnit, InterstitialUnit, BannerUnit}, true);
    // Long enough for a second SDK start to finish, had one been made, so its effects would reach
    // the checks below.
    Engine().StepSeconds(0.3, Frame);
    provider.ShowAdWithLocation("menu");
    // The ad closes after 1 s; the remaining half second lets the next interstitial load.
    Engine().StepSeconds(1.5, Frame);
    EXPECT_EQ(Events(), (Names{"InterstitialDisplay(menu)", "EndOfAd", "GetInterstitialRequest",
                               "InterstitialCached"}));
    EXPECT_EQ(std::count(plugin_->Journal().begin(), plugin_->Journal().end(), "initialize rewarded-unit"),
              1);
    EXPECT_EQ(Tracker(provider)->impressions.size(), 1u);
}

// One sequence of consent answers with what the plug-in and the audience network's switch should
// have received. PrintTo makes a failing case appear by its name.
struct ConsentCase {
    const char* name;
    bool before;                // SetConsent before Initialize
    std::optional<bool> later;  // SetConsent once the SDK runs
    bool dataProcessingSwitch;  // the audience network's switch was called
    Names consentJournal;       // what the plug-in was told, in order
    friend void PrintTo(const ConsentCase& c, std::ostream* os) { *os << c.name; }
};

class ProviderConsent : public ProviderTest, public ::testing::WithParamInterface<ConsentCase> {};

// The journal must hold a line per change of the answer, while the switch depends on the first
// answer alone: in all five cases it is expected exactly when `before` is true.
TEST_P(ProviderConsent, IsAppliedWhenTheSdkStartsAndAgainWhenItChanges) {
    const auto& c = GetParam();
    auto& provider = MakeProvider();
    provider.SetConsent(c.before);
    provider.Initialize({RewardedUnit, InterstitialUnit, BannerUnit}, false);
    Engine().StepSeconds(0.3, Frame);
    // No frame is stepped after this call, so a changed answer has to reach the plug-in within
    // SetConsent itself.
    if (c.later) provider.SetConsent(*c.later);

    // Loads and fills are interleaved with the consent lines, so these are picked out with their
    // order kept.
    Names consent;
    for (const auto& line : plugin_->Journal())
        if (line.starts_with("consent")) consent.push_back(line);
    EXPECT_EQ(consent, c.consentJournal);
    const auto calls = adSettings_->Records();
    // Fatal, because calls[0] is read next. It also rules out a second call after a later change:
    // "WithdrawnLater" still expects one, "GrantedLater" none.
    ASSERT_EQ(calls.size(), c.dataProcessingSwitch ? 1u : 0u);
    if (c.dataProcessingSwitch) {
        EXPECT_EQ(calls[0].member, "setDataProcessingOptions");
        ASSERT_EQ(calls[0].args.size(), 3u);
        EXPECT_EQ(Platform::JavaValueAs<std::vector<std::string>>(calls[0].args[0], "AdSettings", "options"),
                  Names{});
        // The values are compared together with the type they hold, so the zero has to be passed
        // as a 32-bit integer to be equal.
        EXPECT_EQ(calls[0].args[1], Platform::JavaValue(std::int32_t{0}));
        EXPECT_EQ(calls[0].args[2], Platform::JavaValue(std::int32_t{0}));
    }
}

// "RepeatedUnchanged" gives the same answer twice and expects one journal line: an answer equal to
// the last one is not sent again.
INSTANTIATE_TEST_SUITE_P(
    Answers, ProviderConsent,
    ::testing::Values(ConsentCase{"Granted", true, std::nullopt, true, {"consent granted"}},
                      ConsentCase{"Denied", false, std::nullopt, false, {"consent revoked"}},
                      ConsentCase{
                          "WithdrawnLater", true, false, true, {"consent granted", "consent revoked"}},
                      ConsentCase{"GrantedLater", false, true, false, {"consent revoked", "consent granted"}},
                      ConsentCase{"RepeatedUnchanged", true, true, true, {"consent granted"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The location passed to the show comes back in the display event, so "again" would be visible in
// the list if the second call had got through.
TEST_F(ProviderTest, AnInterstitialShowRaisesDisplayAndCloseThenLoadsTheNext) {
    auto& provider = StartProvider();
    provider.ShowAdWithLocation("level_end");
    provider.ShowAdWithLocation("again");  // a show in progress: ignored
    // Passes the close at 1 s and the reload, which has no delay. The request for the next ad
    // comes after EndOfAd, not during the show.
    Engine().StepSeconds(1.5, Frame);
    EXPECT_EQ(Events(), (Names{"InterstitialDisplay(level_end)", "EndOfAd", "GetInterstitialRequest",
                               "InterstitialCached"}));
    EXPECT_EQ(std::count(plugin_->Journal().begin(), plugin_->Journal().end(), "show interstitial-unit"), 1);
}

TEST_F(ProviderTest, AShowWithNothingReadyOnlyStartsOneLoad) {
    // With a delay of 1 s and three frames of 0.01 s stepped below, the load started by the show
    // cannot finish, so no InterstitialCached may appear.
    plugin_->SetUnit(InterstitialUnit, {.loadDelaySeconds = 1});
    auto& provider = StartProvider(false);
    // Nothing was cached, as automatic caching is off. The show turns into a load request and
    // raises no AdFail.
    provider.ShowAdWithLocation("p");
    EXPECT_FALSE(provider.IsInterstitialReady("p"));  // the load is in flight: no second one
    Engine().StepFrames(3, Frame);
    EXPECT_EQ(Events(), (Names{"GetInterstitialRequest"}));
    EXPECT_EQ(std::count(plugin_->Journal().begin(), plugin_->Journal().end(), "load interstitial-unit"), 1);
}

TEST_F(ProviderTest, AFailedShowRaisesAdFailAndReloadsAtOnce) {
    auto& provider = StartProvider();
    // Changed after the start, when an interstitial is already cached, so the show has an ad to
    // fail with. The zero delay lets the replacement load within the five frames.
    plugin_->SetUnit(InterstitialUnit,
                     {.loadDelaySeconds = 0, .outcome = Platform::AdShowOutcome::FailedToPlay});
    provider.ShowAdWithLocation("p");
    Engine().StepFrames(5, Frame);
    // A show that failed to play raises neither InterstitialDisplay nor EndOfAd. AdFail takes
    // their place and the reload follows without waiting.
    EXPECT_EQ(Events(), (Names{"AdFail", "GetInterstitialRequest", "InterstitialCached"}));
}

// Whether the banner is hidden while its load is still running, and the events that should result
// from that.
struct BannerCase {
    const char* name;
    bool hideWhileLoading;
    Names events;
    friend void PrintTo(const BannerCase& c, std::ostream* os) { *os << c.name; }
};

class BannerLoad : public ProviderTest, public ::testing::WithParamInterface<BannerCase> {};

// A hide during the load does not cancel it: the load completes once in both cases, and the last
// wish decides whether the banner is left visible.
TEST_P(BannerLoad, EndsVisibleOrHiddenAsLastAsked) {
    // The delay keeps the load open while the calls below are made; the 0.3 s stepped afterwards
    // goes well past it.
    plugin_->SetUnit(BannerUnit, {.loadDelaySeconds = 0.1});
    auto& provider = StartProvider();
    provider.ShowBanner();
    provider.ShowBanner();  // a load in flight: nothing changes
    if (GetParam().hideWhileLoading) provider.HideBanner();
    Engine().StepSeconds(0.3, Frame);
    EXPECT_EQ(Events(), GetParam().events);
    EXPECT_EQ(plugin_->IsBannerVisible(BannerUnit), !GetParam().hideWhileLoading);
    EXPECT_EQ(std::count(plugin_->Journal().begin(), plugin_->Journal().end(), "load banner-unit"), 1);
}

// Both cases begin with BannerShow once the load succeeds; the second event is BannerShow or
// BannerHide according to the last wish. A failed load, tested below, raises neither.
INSTANTIATE_TEST_SUITE_P(Wishes, BannerLoad,
                         ::testing::Values(BannerCase{"Wanted", false, {"BannerShow", "BannerShow"}},
                                           BannerCase{
                                               "HiddenWhileLoading", true, {"BannerShow", "BannerHide"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProviderTest, AFailedBannerIsDestroyedAndNotReloaded) {
    // A fill rate of 0 makes the load fail.
    plugin_->SetUnit(BannerUnit, {.fillRate = 0, .loadDelaySeconds = 0});
    auto& provider = StartProvider();
    provider.ShowBanner();
    // Three seconds leave room for a delayed retry to appear, so the load count of 1 below means
    // that none was made in that time.
    Engine().StepSeconds(3, Frame);
    EXPECT_EQ(Events(), (Names{"BannerIsNotShown"}));
    EXPECT_EQ(std::count(plugin_->Journal().begin(), plugin_->Journal().end(), "destroy banner banner-unit"),
              1);
    EXPECT_EQ(std::count(plugin_->Journal().begin(), plugin_->Journal().end(), "load banner-unit"), 1);
}

// Hiding and showing differ in timing: the hide reaches the plug-in at once but its event waits
// for the frame's end, while showing the loaded banner again raises BannerShow inside the call.
TEST_F(ProviderTest, AShownBannerIsHiddenWithItsEventAtTheEndOfTheFrame) {
    auto& provider = StartProvider();
    provider.ShowBanner();
    Engine().StepFrames(3, Frame);
    // Drops the events of the first load so that the list starts with the hide.
    events_.clear();
    provider.HideBanner();
    EXPECT_FALSE(plugin_->IsBannerVisible(BannerUnit));
    EXPECT_TRUE(Events().empty());
    Engine().Step(Frame);
    EXPECT_EQ(Events(), (Names{"BannerHide"}));
    provider.ShowBanner();
    EXPECT_EQ(Events(), (Names{"BannerHide", "BannerShow"}));
    EXPECT_TRUE(plugin_->IsBannerVisible(BannerUnit));
}

// The revenue reported by the plug-in beside the value expected in the analytics event. The two
// differ when there is no revenue: the tracker keeps the absence, analytics receives 0.
struct ImpressionCase {
    const char* name;
    std::optional<double> revenue;
    double analyticsValue;
    friend void PrintTo(const ImpressionCase& c, std::ostream* os) { *os << c.name; }
};

class ImpressionForwarding : public ProviderTest, public ::testing::WithParamInterface<ImpressionCase> {};

// One shown interstitial must produce one impression for the tracker and an "ad_impression" event
// carrying the same network and revenue.
TEST_P(ImpressionForwarding, ReachesTheTrackerAndTheAnalyticsEvent) {
    // Set before the start, because the interstitial shown below is the one loaded during
    // StartProvider.
    plugin_->SetUnit(InterstitialUnit,
                     {.loadDelaySeconds = 0, .revenue = GetParam().revenue, .network = "NetworkA"});
    auto& provider = StartProvider();
    provider.ShowAdWithLocation("p");
    Engine().StepFrames(4, Frame);

    ASSERT_EQ(Tracker(provider)->impressions.size(), 1u);
    const auto& impression = Tracker(provider)->impressions[0];
    EXPECT_EQ(impression.mediation, "MoPub");
    EXPECT_EQ(impression.revenue, GetParam().revenue);
    // The default makes a missing key fail as an ordinary mismatch instead of throwing.
    EXPECT_EQ(impression.record.value("network_name", ""), "NetworkA");

    const auto calls = AnalyticsCalls();
    // The analytics class may have received other calls as well, so the event is searched for by
    // its method and first argument instead of by position.
    const auto event = std::find_if(calls.begin(), calls.end(), [](const auto& call) {
        return call.member == "logEvent" && call.args[0] == Platform::JavaValue(std::string("ad_impression"));
    });
    // Fatal, because the iterator is dereferenced on the next line.
    ASSERT_NE(event, calls.end());
    const auto bundle = Platform::JavaBundle::From(std::get<Platform::AndroidJavaObject>(event->args[1]));
    ASSERT_NE(bundle, nullptr);
    // Turns a missing key into "<absent>", so the failure message tells a missing field from a
    // wrong one. A value that is present but not a string throws from std::get.
    const auto text = [&](const char* key) {
        const auto* value = bundle->Find(key);
        return value ? std::get<std::string>(*value) : std::string("<absent>");
    };
    EXPECT_EQ(text("ad_platform"), "MoPub");
    EXPECT_EQ(text("ad_source"), "NetworkA");
    EXPECT_EQ(text("ad_format"), "Interstitial");
    EXPECT_EQ(text("ad_unit_name"), InterstitialUnit);
    EXPECT_EQ(text("currency"), "USD");
    ASSERT_NE(bundle->Find("value"), nullptr);
    // Compared as a double, so the missing revenue has to arrive as the number 0 and not be left
    // out of the bundle.
    EXPECT_EQ(*bundle->Find("value"), Platform::JavaValue(GetParam().analyticsValue));
}

INSTANTIATE_TEST_SUITE_P(Revenues, ImpressionForwarding,
                         ::testing::Values(ImpressionCase{"WithRevenue", 0.0125, 0.0125},
                                           ImpressionCase{"WithoutRevenue", std::nullopt, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first member of each case is raw JSON, quotes included, so "0.0125" goes in as a string and
// 0.5 as a number. A decimal comma and an empty string both give no revenue, not zero or a partly
// read number.
TEST_F(ProviderTest, ReadsARevenueWrittenAsTextWithAPointWhateverTheDevicesCulture) {
    const std::vector<std::pair<const char*, std::optional<double>>> cases{
        {R"("0.0125")", 0.0125}, {R"("0,0125")", std::nullopt}, {R"("")", std::nullopt}, {"0.5", 0.5}};
    auto& provider = StartProvider();
    // Sends straight to the receiving object, bypassing the plug-in. The first case becomes
    // ["u",{"publisher_revenue":"0.0125"}].
    for (const auto& [revenue, expected] : cases)
        Tessel::SendMessage("MoPubManager", "ImpressionTracked",
                            std::string(R"(["u",{"publisher_revenue":)") + revenue + "}]");
    Engine().Step(Frame);
    const auto& impressions = Tracker(provider)->impressions;
    // An unreadable revenue must not drop the impression: all four arrive, in the order sent,
    // which lets the loop below pair them by index.
    ASSERT_EQ(impressions.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(impressions[i].revenue, cases[i].second) << "publisher_revenue " << cases[i].first;
}

}  // namespace
}  // namespace ZK::Testing
