// The service's start-up and shut-down, its answers before, during and after its life, and the
// impression and click routines over targets that accept, decline and fail.

#include "framework/crosspromo/CrossPromoService.h"

#include "engine/GameObject.h"
#include "framework/core/Exceptions.h"
#include "framework/crosspromo/Banner.h"
#include "framework/crosspromo/BannerController.h"
#include "framework/crosspromo/EmbeddedSquare.h"
#include "framework/crosspromo/Interstitial.h"
#include "framework/crosspromo/InterstitialController.h"
#include "framework/crosspromo/Rewarded.h"
#include "framework/crosspromo/tests/CrossPromoTestSupport.h"

namespace Holmvane::CrossPromo::Testing {
namespace {

using Tessel::LogType;

// Registers a type under the waterfall-source name that is no waterfall source.
class NotASource final : public IImpressionTarget {
public:
    std::int32_t Priority() const override { return 0; }
    Tessel::Task<bool> ExecuteImpression(AdUnit, DisplayedAdInfo) override {
        return Tessel::Task<bool>::FromResult(false);
    }
};

// One faulty configuration: the node to start from and the text that must then be logged as an
// error exactly once. The name labels failures and, with its spaces replaced, the generated test.
struct StoppedStart {
    const char* name;
    nlohmann::json node;  // null: no node at all
    const char* error;
};
void PrintTo(const StoppedStart& start, std::ostream* out) {
    *out << start.name;
}

// Runs the same assertions for each row, so every faulty configuration has to end in the same
// state: a service that exists, is not initialised and answers queries without ads.
class CrossPromoStoppedStart : public CrossPromoFixture,
                               public ::testing::WithParamInterface<StoppedStart> {};

TEST_P(CrossPromoStoppedStart, LogsTheCauseAndAnswersNoAd) {
    // Start itself expects the core's initialisation to succeed, so a faulty node may stop this
    // service but must not fail the whole framework. For the null node Start writes no
    // crosspromo.json at all. NotASource is registered for every row, though just one names it.
    auto& service = Start(GetParam().node, [](TypeRegistry& types) {
        types.Register<NotASource, IImpressionTarget>("Tests.NotASource");
    });
    EXPECT_EQ(log_.Count(LogType::Error, GetParam().error), 1) << GetParam().name;
    EXPECT_FALSE(service.IsInitialized());
    EXPECT_TRUE(service.ImpressionTargets().empty());
    // Availability is asked by unit, and the ad by unit, by unit with placement and by type. Each
    // form has to answer false or null after a stopped start instead of throwing or reaching for a
    // controller that was not set up.
    EXPECT_FALSE(service.IsAdAvailable(AdUnit::Interstitial));
    EXPECT_EQ(service.GetAd(AdUnit::Interstitial), nullptr);
    EXPECT_EQ(service.GetAd(AdUnit::Banner, "default"), nullptr);
    EXPECT_EQ(service.GetAd<Rewarded>(), nullptr);
    EXPECT_FALSE(BannerController::Controller());
    // Shutting down after a stopped start has to be harmless. The fixture zeroes the static
    // counter before each test, and no source was taken into use here, so the count must still be
    // 0.
    service.Deinitialize();
    EXPECT_EQ(TestWaterfallSource::deinitializations, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, CrossPromoStoppedStart,
    ::testing::Values(
        StoppedStart{"no node", nullptr, "The configuration node 'CrossPromo' is missing"},
        StoppedStart{"empty source", {{"waterfallsSource", ""}}, "The waterfall source is not set!"},
        StoppedStart{"unknown source",
                     {{"waterfallsSource", "Holmvane.CrossPromo.Nowhere"}},
                     "The waterfall source instance type is not assignable to IWaterfallsSource!"},
        StoppedStart{"not a source",
                     {{"waterfallsSource", "Tests.NotASource"}},
                     "The waterfall source instance type is not assignable to IWaterfallsSource!"}),
    [](const auto& info) {
        std::string name = info.param.name;
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so "not a
        // source" becomes "not_a_source". Two rows whose names differ only in a space and an
        // underscore would collide.
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

using Declines20 = RecordingTarget<20, false>;
using Throws10 = RecordingTarget<10, false, true>;
using Accepts5 = RecordingTarget<5, true>;
using Accepts1 = RecordingTarget<1, true>;

// Each target is registered under both interfaces, so the same four serve impressions and clicks.
// The shutdown test relies on this when it expects every target to be deinitialised twice.
void RegisterTargets(TypeRegistry& types) {
    // Registered in an order other than their priorities.
    types.Register<Accepts1, IImpressionTarget, IClickTarget>("Tests.A1");
    types.Register<Throws10, IImpressionTarget, IClickTarget>("Tests.T10");
    types.Register<Accepts5, IImpressionTarget, IClickTarget>("Tests.A5");
    types.Register<Declines20, IImpressionTarget, IClickTarget>("Tests.D20");
}

class CrossPromoRoutines : public CrossPromoFixture {};

TEST_F(CrossPromoRoutines, OfferImpressionsAndClicksByPriorityUntilATargetAccepts) {
    auto& service = Start(TestNode(), RegisterTargets);
    ASSERT_TRUE(service.IsInitialized());
    std::vector<std::int32_t> priorities;
    for (const auto& target : service.ImpressionTargets()) priorities.push_back(target->Priority());
    // Registration runs 1, 10, 5, 20, so this order can only come from sorting by priority,
    // highest first.
    EXPECT_EQ(priorities, (std::vector<std::int32_t>{20, 10, 5, 1}));

    // The targets also write to the journal when they are initialised. Clearing it here leaves
    // just the offers for the comparison below.
    TargetJournal().clear();
    // The test waits on no task for the impression, so it steps frames instead. A target that
    // answers does so one frame later: declines20 and accepts5 take a frame each and throws10
    // takes none, so five frames are enough to finish before the click begins.
    service.ExecuteImpression(AdUnit::Interstitial,
                              {.placementIdentifier = "default", .promotedAppId = "app"});
    StepFrames(5);
    auto click = service.ExecuteClickAsync(AdUnit::Banner, {.promotedAppId = "app"});
    ASSERT_TRUE(harness_->StepUntil(click));
    // The exception from throws10 stays inside the routine, which logs it and goes on to the next
    // target, so the caller's task completes normally.
    EXPECT_FALSE(click.IsFaulted());
    // Both routines stop at accepts5, the first target to answer true. That is why accepts1, last
    // by priority, appears in neither half.
    EXPECT_EQ(TargetJournal(),
              (std::vector<std::string>{"declines20 impression app", "throws10 impression app",
                                        "accepts5 impression app", "declines20 click app",
                                        "throws10 click app", "accepts5 click app"}));
    // The failure's text is an argument of the message: its brace does not upset the formatter.
    EXPECT_EQ(log_.Count(LogType::Warning, "[cp] Error when processing impression.\nthrows10 failed {0}"), 1);
    EXPECT_EQ(log_.Count(LogType::Warning, "[cp] Error when processing click.\nthrows10 failed {0}"), 1);
    EXPECT_EQ(log_.Count(LogType::Warning, "Could not find suitable target"), 0);
}

TEST_F(CrossPromoRoutines, WarnWhenNoTargetAccepts) {
    auto& service = Start(TestNode(), [](TypeRegistry& types) {
        types.Register<Declines20, IImpressionTarget, IClickTarget>("Tests.D20");
    });
    // The placement names a queue nothing was delivered for. That does not matter to the routine:
    // a non-empty placement with no accepting target ends in the usual warning.
    service.ExecuteImpression(AdUnit::Rewarded, {.placementIdentifier = "no queue here"});
    auto click = service.ExecuteClickAsync(AdUnit::Rewarded, {});
    ASSERT_TRUE(harness_->StepUntil(click));
    // Only the click has a task to wait for. These frames give the impression routine time to
    // receive its target's answer and log its own warning.
    StepFrames(2);
    EXPECT_EQ(log_.Count(LogType::Warning, "[cp] Could not find suitable target for impression!"), 1);
    EXPECT_EQ(log_.Count(LogType::Warning, "[cp] Could not find suitable target for invoking click!"), 1);
}

// The same missing placement is sent twice, with the exception switch off and then on. Off, the
// fault is logged and the impression still goes out; on, the exception ends the routine before any
// target is asked.
TEST_F(CrossPromoRoutines, AnImpressionWithoutPlacementFollowsTheExceptionPolicy) {
    auto& service = Start(TestNode(), RegisterTargets);
    TargetJournal().clear();
    service.ExecuteImpression(AdUnit::Banner, {.promotedAppId = "lenient"});
    StepFrames(5);
    EXPECT_EQ(log_.Count(LogType::Error,
                         "Exception has not been thrown! Value cannot be null or empty. "
                         "(Parameter 'placement')"),
              1);
    ASSERT_FALSE(TargetJournal().empty());
    // Only the first entry matters here: it shows that the offers started despite the logged
    // error. The targets after it follow the usual priority order.
    EXPECT_EQ(TargetJournal().front(), "declines20 impression lenient");

    Exceptions::throwExceptions = true;
    TargetJournal().clear();
    service.ExecuteImpression(AdUnit::Banner, {.promotedAppId = "strict"});
    StepFrames(5);
    // With the switch on, the exception is really thrown and the routine catches it itself. It
    // surfaces as a log line carrying the exception's text and does not escape from
    // ExecuteImpression to the caller.
    EXPECT_EQ(log_.Count(LogType::Error,
                         "[cp] Unexpected error while processing impression.\n Value cannot be "
                         "null or empty. (Parameter 'placement')."),
              1);
    EXPECT_TRUE(TargetJournal().empty());
}

TEST_F(CrossPromoRoutines, DeinitialisationStopsEverythingAndAnswersNoAdFromThenOn) {
    auto& service = Start(TestNode(), RegisterTargets);
    Deliver(AdUnit::Interstitial, {Entry("a")});
    // These two checks make sure there is an ad and a receiver object to lose. Without them the
    // null checks after the shutdown would pass even if nothing had ever been set up.
    ASSERT_NE(service.GetAd(AdUnit::Interstitial), nullptr);
    ASSERT_NE(Tessel::GameObject::Find(InterstitialController::kReceiverName), nullptr);
    TargetJournal().clear();
    // An impression in flight when the service goes: its first target answers, no other is tried.
    service.ExecuteImpression(AdUnit::Interstitial,
                              {.placementIdentifier = "default", .promotedAppId = "late"});

    service.Deinitialize();
    StepFrames(5);
    EXPECT_EQ(TestWaterfallSource::deinitializations, 1);
    const std::vector<std::string> eachList{"declines20 deinitialized", "throws10 deinitialized",
                                            "accepts5 deinitialized", "accepts1 deinitialized"};
    // No frame is stepped between the impression and the shutdown, so this line can come first
    // only because the first target is asked before ExecuteImpression returns.
    std::vector<std::string> expected{"declines20 impression late"};
    // Every target sits in the impression list and in the click list and is deinitialised once for
    // each, in priority order. With the impression line that makes 1 + 2 × 4 = 9 entries.
    for (int list = 0; list < 2; ++list) expected.insert(expected.end(), eachList.begin(), eachList.end());
    EXPECT_EQ(TargetJournal(), expected);
    EXPECT_FALSE(service.IsInitialized());
    EXPECT_EQ(service.ConfigNode(), nullptr);
    EXPECT_EQ(service.GetAdUnitConfiguration(AdUnit::Banner), nullptr);
    EXPECT_FALSE(service.IsAdAvailable(AdUnit::Interstitial, "default"));
    EXPECT_EQ(service.GetAd(AdUnit::Interstitial), nullptr);
    EXPECT_EQ(service.GetAd(AdUnit::Interstitial, "default"), nullptr);
    EXPECT_EQ(Tessel::GameObject::Find(InterstitialController::kReceiverName), nullptr);
    EXPECT_EQ(Tessel::GameObject::Find(BannerController::kReceiverName), nullptr);
    // The handler is static, so an event can still arrive after the controller has gone. It has to
    // be reported as an error and otherwise ignored.
    InterstitialController::HandleAdEvent("id", "shown", "true");
    EXPECT_EQ(log_.Count(LogType::Error, "[CP] Interstitial event received, but the controller is not set!"),
              1);

    // A later start begins again and finds the queues the controllers kept.
    auto again = service.Initialize();
    ASSERT_TRUE(harness_->StepUntil(again));
    EXPECT_TRUE(service.IsInitialized());
    EXPECT_NE(service.GetAd(AdUnit::Interstitial), nullptr);
}

TEST_F(CrossPromoRoutines, RefusesUnitsAndTypesItDoesNotKnow) {
    auto& service = Start();
    // The cast produces a value that belongs to no known unit. Both lookups must refuse it with
    // out_of_range, not hand back some other unit's data.
    const auto outside = static_cast<AdUnit>(4);
    EXPECT_THROW(service.GetAdUnitController(outside), std::out_of_range);
    EXPECT_THROW(service.GetAdUnitConfiguration(outside), std::out_of_range);
    try {
        service.IsAdAvailable<std::string>("");
        // Reached only if the call returns, which the catch block alone would not notice.
        ADD_FAILURE() << "an unsupported type was accepted";
    } catch (const std::invalid_argument& error) {
        // The text holds the demangled type name as libstdc++ spells it, so this literal is tied
        // to that standard library.
        EXPECT_STREQ(error.what(),
                     "Unsupported ad type: std::__cxx11::basic_string<char, std::char_traits<char>, "
                     "std::allocator<char> >");
    }
    EXPECT_EQ(CrossPromoService::ConvertTypeToAdUnit<EmbeddedSquare>(), AdUnit::EmbeddedSquare);
    EXPECT_EQ(CrossPromoService::ConvertTypeToAdUnit<Banner>(), AdUnit::Banner);
    EXPECT_EQ(CrossPromoService::ConvertTypeToAdUnit<Interstitial>(), AdUnit::Interstitial);
    EXPECT_EQ(CrossPromoService::ConvertTypeToAdUnit<Rewarded>(), AdUnit::Rewarded);
    // An empty placement is an ordinary question with the answer false, unlike an unknown unit or
    // type, which throws.
    EXPECT_FALSE(service.IsAdAvailable(AdUnit::Banner, ""));
}

TEST_F(CrossPromoRoutines, ReadsTheUnitSettingsWithTheirDefaults) {
    // The node leaves out the interstitial, rewarded and embedded square sections, so what is read
    // for them below are the defaults. For example, the square's 2 ads in advance differ from the
    // 3 that TestNode would set.
    auto& service = Start({{"waterfallsSource", TestWaterfallSource::kTypeName},
                           {"bannerConfiguration", {{"defaultPlacementIdentifier", "bottom"}}},
                           {"maximumConcurrentDownloads", 1}});
    EXPECT_EQ(service.GetAdUnitConfiguration(AdUnit::Banner)->defaultPlacementIdentifier, "bottom");
    EXPECT_EQ(service.GetAdUnitConfiguration(AdUnit::Interstitial)->defaultPlacementIdentifier, "default");
    EXPECT_EQ(service.GetAdUnitConfiguration(AdUnit::Rewarded)->adsDownloadedInAdvance, 1);
    EXPECT_EQ(service.GetAdUnitConfiguration(AdUnit::EmbeddedSquare)->adsDownloadedInAdvance, 2);
    EXPECT_EQ(service.ConfigNode()->embeddedSquareConfiguration.behaviourOnClick,
              EmbeddedSquareBehaviourOnClick::ShowNextVideo);
    EXPECT_EQ(service.AssetsDownloadManager().MaximumActiveDownloads(), 1);
}

}  // namespace
}  // namespace Holmvane::CrossPromo::Testing
