// The controllers over the running service: waterfalls into queues per placement, availability and
// handles, and the native events routed to the handles through the receivers and entry points.

#include "engine/Messages.h"
#include "framework/crosspromo/BannerController.h"
#include "framework/crosspromo/EmbeddedSquare.h"
#include "framework/crosspromo/InterstitialController.h"
#include "framework/crosspromo/RewardedController.h"
#include "framework/crosspromo/tests/CrossPromoTestSupport.h"
#include "platform/bridge/JavaClassRegistry.h"
#include "platform/bridge/RecordingJavaClass.h"

namespace Holmvane::CrossPromo::Testing {
namespace {

using Tessel::LogType;

// The service is started anew for each test, after the base fixture is built, with one target type
// that serves both impressions and clicks under the name "Tests.Accepts".
class AdUnitControllers : public CrossPromoFixture {
protected:
    CrossPromoService& service_ = Start(TestNode(), [](TypeRegistry& types) {
        types.Register<RecordingTarget<5, true>, IImpressionTarget, IClickTarget>("Tests.Accepts");
    });
};

// Before any waterfall, a unit answers false and a null handle rather than failing, whether asked
// through its controller or through the service.
TEST_F(AdUnitControllers, AnswerNoAdBeforeTheFirstWaterfall) {
    for (AdUnit unit : {AdUnit::EmbeddedSquare, AdUnit::Banner, AdUnit::Interstitial, AdUnit::Rewarded}) {
        EXPECT_FALSE(service_.GetAdUnitController(unit).IsAvailable());
        EXPECT_FALSE(service_.IsAdAvailable(unit));
        EXPECT_EQ(service_.GetAd(unit), nullptr);
    }
}

TEST_F(AdUnitControllers, TurnAWaterfallIntoQueuesPerPlacementAndFetchAhead) {
    // An entry that names no placement goes to "default", so the five entries become three queues:
    // a, c and d in "default", b in "pause", and no-host in "hostless".
    Deliver(AdUnit::Interstitial,
            {Entry("a"), Entry("b", "pause"), Entry("c"), Entry("d"), Entry("no-host", "hostless", false)});
    auto& controller =
        static_cast<InterstitialController&>(service_.GetAdUnitController(AdUnit::Interstitial));
    EXPECT_TRUE(controller.IsAvailable());
    // Creatives are fetched ahead for the first ad still missing some, in each placement: the
    // second call waits on the first ad's transfers, so c follows once the queue moves on.
    EXPECT_EQ(TransfersOf("a.mp4") + TransfersOf("a.html"), 2);
    // Each sum of 2 is one video and one host page, so b is fetched although a comes before it in
    // the waterfall: the placements fetch independently.
    EXPECT_EQ(TransfersOf("b.mp4") + TransfersOf("b.html"), 2);
    EXPECT_EQ(TransfersOf("c.mp4") + TransfersOf("d.mp4"), 0);
    EXPECT_EQ(log_.Count(LogType::Info, "[CP] Received waterfalls for Interstitial. Entries: 5"), 1);
    EXPECT_EQ(log_.Count(LogType::Info, "[CP] Finished setting waterfalls data for Interstitial"), 1);

    // Two requests: two handles for the same ad; the placement's own queue answers by name only.
    auto first = service_.GetAd<Interstitial>();
    auto second = service_.GetAd<Interstitial>();
    ASSERT_TRUE(first && second);
    // Asking for an ad does not move the queue on. Both handles stand for a and differ by
    // identifier, which is the key that native events are routed by.
    EXPECT_NE(first->Identifier(), second->Identifier());
    EXPECT_EQ(first->Identifier().size(), 36u);
    EXPECT_EQ(first->CurrentlyDisplayedAdInfo().promotedAppId, "a");
    EXPECT_EQ(second->LocalContentAssetUrl(), first->LocalContentAssetUrl());
    EXPECT_EQ(controller.ActiveAdCount(), 2u);
    // Copied by value, because the accessor returns a reference into a handle that the test does
    // not keep.
    const DisplayedAdInfo info = service_.GetAd<Interstitial>("pause")->CurrentlyDisplayedAdInfo();
    EXPECT_EQ(info.placementIdentifier, "pause");
    EXPECT_EQ(info.promotedAppName, "b name");
    EXPECT_EQ(info.clickTrackingUrl, "http://127.0.0.1:9/click/b");
    EXPECT_EQ(info.impressionTrackingUrl, "http://127.0.0.1:9/impression/b");
    // The creation id is the address of the content creative, not the local path it was downloaded
    // to.
    EXPECT_EQ(info.creationId, Url("b.mp4"));
    EXPECT_EQ(info.promotedMediaType, "video");

    // The cursor goes from a to c, since b sits in another queue. Without the wait that follows, c
    // would still miss its creatives and be passed over for an ad that is ready.
    controller.AdvanceQueue("default");
    StepUntilDownloaded();
    EXPECT_EQ(TransfersOf("c.mp4") + TransfersOf("c.html"), 2);
    EXPECT_EQ(service_.GetAd<Interstitial>()->CurrentlyDisplayedAdInfo().promotedAppId, "c");

    // Availability asks only for the content creative; a handle needs the host page too.
    EXPECT_TRUE(service_.IsAdAvailable(AdUnit::Interstitial, "hostless"));
    EXPECT_EQ(service_.GetAd(AdUnit::Interstitial, "hostless"), nullptr);

    // A second waterfall replaces every queue of the unit and fetches again.
    Deliver(AdUnit::Interstitial, {Entry("e", "pause")});
    // The new waterfall names only "pause", so the "default" queue is gone, along with a and c
    // whose creatives had already arrived.
    EXPECT_FALSE(service_.IsAdAvailable(AdUnit::Interstitial));
    EXPECT_EQ(controller.FindQueue("default"), nullptr);
    EXPECT_EQ(service_.GetAd<Interstitial>("pause")->CurrentlyDisplayedAdInfo().promotedAppId, "e");
}

// An entry without a video costs only itself: it is reported as an error, and the next entry of
// the same placement is served in its place.
TEST_F(AdUnitControllers, LeaveOutAnEntryWithoutAVideo) {
    WaterfallEntry broken = Entry("broken");
    broken.contentAssetsUrl.clear();
    Deliver(AdUnit::Rewarded, {broken, Entry("fine")});
    EXPECT_EQ(
        log_.Count(LogType::Error, "[CP] Waterfall entry broken for placement default has no \"video\""), 1);
    EXPECT_EQ(service_.GetAd<Rewarded>()->CurrentlyDisplayedAdInfo().promotedAppId, "fine");
}

// The entry has no host page, just like the "hostless" interstitial above that yields a null
// handle; for this unit the video alone is enough to get one.
TEST_F(AdUnitControllers, AnEmbeddedSquareNeedsOnlyItsVideo) {
    Deliver(AdUnit::EmbeddedSquare, {Entry("square", "default", false)});
    auto square = service_.GetAd<EmbeddedSquare>();
    ASSERT_NE(square, nullptr);
    EXPECT_TRUE(square->IsVideo());
    EXPECT_FALSE(square->AssetUrl().empty());
    EXPECT_EQ(square->CurrentlyDisplayedAdInfo().promotedAppId, "square");
}

// One case: the data sent with a "shown" event and whether it must count as a successful show.
struct ShownFlag {
    const char* data;
    bool success;
};

// Only the word "true", in whatever case, means success. Other data, such as "1", is taken as a
// failed show.
TEST_F(AdUnitControllers, ReadTheShownFlagAsABooleanInAnyCase) {
    Deliver(AdUnit::Rewarded, {Entry("a")});
    for (const ShownFlag& flag : {ShownFlag{"True", true}, ShownFlag{"FALSE", false}, ShownFlag{"1", false},
                                  ShownFlag{"", false}, ShownFlag{"true", true}}) {
        // Each case needs a handle of its own: after "FALSE" the controller has forgotten the
        // handle, and a further event under its identifier would reach nothing.
        auto ad = service_.GetAd<Rewarded>();
        int shown = 0, failed = 0;
        ad->Shown += [&] { ++shown; };
        ad->ShowFailed += [&] { ++failed; };
        // The entry point runs the handler within the call, so the counters can be read without
        // stepping a frame. Both are checked, as an outcome must raise exactly one of the two
        // events.
        RewardedController::HandleAdEvent(ad->Identifier(), "shown", flag.data);
        EXPECT_EQ(shown, flag.success ? 1 : 0) << flag.data;
        EXPECT_EQ(failed, flag.success ? 0 : 1) << flag.data;
    }
}

TEST_F(AdUnitControllers, LogEventsTheyDoNotKnowAndEventsForAdsTheyNoLongerHave) {
    Deliver(AdUnit::Interstitial, {Entry("a")});
    // The braces in the data show that it is logged literally: "x{0}" must come out unchanged, not
    // be read as a format placeholder.
    BannerController::HandleAdEvent("b1", "wobble", "x{0}");
    InterstitialController::HandleAdEvent("i1", "", "");
    RewardedController::HandleAdEvent("r1", "override", "d");
    EXPECT_EQ(
        log_.Count(LogType::Error, "[CP] Unrecognized ad event wobble for banner with id b1 and data: x{0}"),
        1);
    EXPECT_EQ(
        log_.Count(LogType::Error, "[CP] Unrecognized ad event  for interstitial with id i1 and data: "), 1);
    EXPECT_EQ(
        log_.Count(LogType::Error, "[CP] Unrecognized ad event override for rewarded with id r1 and data: d"),
        1);

    // The warnings use other words than the native events: "shown" is reported as 'executed' and
    // "click" as 'clicked'.
    InterstitialController::HandleAdEvent("gone", "shown", "true");
    InterstitialController::HandleAdEvent("gone", "click", "");
    InterstitialController::HandleAdEvent("gone", "hidden", "");
    RewardedController::HandleAdEvent("gone", "hidden", "true");
    BannerController::HandleAdEvent("gone", "shown", "true");
    EXPECT_EQ(log_.Count(LogType::Warning,
                         "Received an 'executed' event for interstitial which is no longer available."),
              1);
    EXPECT_EQ(log_.Count(LogType::Warning,
                         "Received a 'clicked' event for interstitial which is no longer available."),
              1);
    EXPECT_EQ(log_.Count(LogType::Warning,
                         "Received a 'hidden' event for interstitial which is no longer available."),
              1);
    EXPECT_EQ(
        log_.Count(LogType::Warning, "Received a 'hidden' event for rewarded which is no longer available."),
        1);
    // The banner event above leaves no warning. TakeOrWarn stays silent for a unit whose
    // kUnknownAdWarning is null, and the unknown identifier is simply ignored.
    EXPECT_EQ(log_.Count(LogType::Warning, "banner"), 0);
}

// Four handles to the same ad meet four different events. Failing, being replaced and being
// unloaded each end a handle; being hidden does not.
TEST_F(AdUnitControllers, ForgetBannersThatFailedWereReplacedOrUnloaded) {
    Deliver(AdUnit::Banner, {Entry("a")});
    auto& controller = *BannerController::Controller();
    auto failed = service_.GetAd<Banner>(), replaced = service_.GetAd<Banner>(),
         unloaded = service_.GetAd<Banner>(), hidden = service_.GetAd<Banner>();
    ASSERT_EQ(controller.ActiveAdCount(), 4u);

    // Through the receiver object, as the native view sends them: delivered on the next frame.
    Tessel::SendMessage(BannerController::kReceiverName, "OnBannerFailedToShow", failed->Identifier());
    Tessel::SendMessage(BannerController::kReceiverName, "OnBannerOverriden", replaced->Identifier());
    Tessel::SendMessage(BannerController::kReceiverName, "OnBannerUnloaded", unloaded->Identifier());
    BannerController::HandleAdEvent(hidden->Identifier(), "hidden", "");
    // Still four: the three messages wait for the next frame, and the hidden event, though handled
    // at once, removes nothing.
    EXPECT_EQ(controller.ActiveAdCount(), 4u);
    StepFrames(1);

    EXPECT_EQ(controller.FindAd(failed->Identifier()), nullptr);
    EXPECT_EQ(controller.FindAd(replaced->Identifier()), nullptr);
    // The test's own shared pointer keeps the handle readable after the controller has dropped it
    // from its map.
    EXPECT_TRUE(replaced->IsDestroyed());
    EXPECT_EQ(controller.FindAd(unloaded->Identifier()), nullptr);
    // A hidden banner stays registered under its identifier, so later native events can still
    // reach it.
    EXPECT_EQ(controller.FindAd(hidden->Identifier()), hidden.get());
    EXPECT_FALSE(hidden->IsDestroyed());
    EXPECT_EQ(log_.Count(LogType::Info, "[CP] Managed - OnBannerFailedToShow `" + failed->Identifier() + "`"),
              1);
    EXPECT_EQ(log_.Count(LogType::Warning,
                         "[CP] You've shown another banner w/o properly destroying previous banner."),
              1);
    EXPECT_EQ(log_.Count(LogType::Info, "[CP] Banner hidden."), 1);
    EXPECT_EQ(BannerController::GetSupportedBannerSize(), (BannerSize{320, 50}));
}

// For these units, unlike banners, being hidden ends the handle: it is marked destroyed and leaves
// the controller's map.
TEST_F(AdUnitControllers, EndInterstitialsAndRewardedAdsWhenHiddenOrFailed) {
    Deliver(AdUnit::Interstitial, {Entry("a")});
    Deliver(AdUnit::Rewarded, {Entry("a")});
    auto& interstitials = *InterstitialController::Controller();
    auto& rewardeds = *RewardedController::Controller();
    auto closed = service_.GetAd<Interstitial>(), refused = service_.GetAd<Interstitial>();
    auto unrewarded = service_.GetAd<Rewarded>();
    std::vector<std::string> events;
    closed->Hidden += [&] { events.push_back("closed hidden"); };
    refused->ShowFailed += [&] { events.push_back("refused failed"); };
    // The rewarded ad's event carries the reward decision, so the "false" sent below must arrive
    // here as "not granted".
    unrewarded->HiddenWithResult += [&](bool grant) { events.push_back(grant ? "granted" : "not granted"); };

    Tessel::SendMessage(InterstitialController::kReceiverName, "OnAdHidden", closed->Identifier());
    Tessel::SendMessage(InterstitialController::kReceiverName, "OnAdFailedToShow", refused->Identifier());
    RewardedController::HandleAdEvent(unrewarded->Identifier(), "hidden", "false");
    StepFrames(1);

    // The rewarded event was sent last but comes first, because HandleAdEvent acts within the
    // call. The two messages are delivered in the following frame, in the order they were sent.
    EXPECT_EQ(events, (std::vector<std::string>{"not granted", "closed hidden", "refused failed"}));
    EXPECT_TRUE(closed->IsDestroyed());
    EXPECT_TRUE(unrewarded->IsDestroyed());
    EXPECT_FALSE(unrewarded->GrantReward());
    // Both interstitials have left the map, the refused one because OnAdExecuted forgets a handle
    // whose show failed before passing the outcome on to it.
    EXPECT_EQ(interstitials.ActiveAdCount(), 0u);
    EXPECT_EQ(rewardeds.ActiveAdCount(), 0u);
}

}  // namespace
}  // namespace Holmvane::CrossPromo::Testing
