// The banner, interstitial and rewarded handles over recording stand-ins of the native web views:
// what they ask the views, the single impression, clicks, the reward, and refusal once spent.

#include <thread>

#include "engine/Messages.h"
#include "framework/core/Exceptions.h"
#include "framework/crosspromo/BannerController.h"
#include "framework/crosspromo/InterstitialController.h"
#include "framework/crosspromo/RewardedAndroidListner.h"
#include "framework/crosspromo/RewardedController.h"
#include "framework/crosspromo/tests/CrossPromoTestSupport.h"
#include "platform/bridge/JavaClassRegistry.h"
#include "platform/bridge/RecordingJavaClass.h"

namespace Holmvane::CrossPromo::Testing {
namespace {

using Platform::JavaCallKind;
using Platform::JavaCallRecord;
using Tessel::LogType;
using Accepts = RecordingTarget<5, true>;

class WebViewAds : public CrossPromoFixture {
protected:
    // The body runs after all the members below are built, so the service is already started and
    // the recording views exist when they are put in place here.
    WebViewAds() {
        for (const auto& view : {banners_, interstitials_, rewardeds_}) scoped_.emplace_back(view);
        // Every placement gets a, then b, so a test can tell from the next ad handed out whether
        // an impression has moved the queue on.
        Deliver(AdUnit::Banner, {Entry("a"), Entry("b")});
        Deliver(AdUnit::Interstitial, {Entry("a"), Entry("b")});
        Deliver(AdUnit::Rewarded, {Entry("a"), Entry("b")});
        // Drops anything noted during setup, so a test's expected journal holds only what the test
        // itself caused.
        TargetJournal().clear();
    }
    // The impressions and clicks the targets were offered.
    std::vector<std::string> Offered() {
        // The targets answer on a later frame, so the journal is read only after a few have
        // passed. It is not cleared here: a second call returns the earlier entries too.
        StepFrames(3);
        return TargetJournal();
    }

    // One type serves as both impression and click target, so both kinds of entry land in the same
    // journal under the name "accepts5". The click test resets core_ to take the service away, and
    // this reference must not be used after that.
    CrossPromoService& service_ = Start(TestNode(), [](TypeRegistry& types) {
        types.Register<Accepts, IImpressionTarget, IClickTarget>("Tests.Accepts");
    });
    std::shared_ptr<Platform::RecordingJavaClass> banners_ =
        std::make_shared<Platform::RecordingJavaClass>(Banner::kJavaClass);
    std::shared_ptr<Platform::RecordingJavaClass> interstitials_ =
        std::make_shared<Platform::RecordingJavaClass>(Interstitial::kJavaClass);
    std::shared_ptr<Platform::RecordingJavaClass> rewardeds_ =
        std::make_shared<Platform::RecordingJavaClass>(Rewarded::kJavaClass);
    // Declared after the views, so it is destroyed before them.
    std::vector<Platform::ScopedJavaClass> scoped_;
};

TEST_F(WebViewAds, ABannerShowsItsCreativesAndReportsOneImpressionHoweverOftenShown) {
    auto banner = service_.GetAd<Banner>();
    int shown = 0;
    banner->Shown += [&] { ++shown; };
    banner->Show();
    // The content is a JSON object that maps a placeholder to the creative's local address. The
    // view must receive this exact text as its third argument.
    const std::string content = "{\"$asset_path_0$\":\"" + banner->LocalContentAssetUrl() + "\"}";
    ASSERT_EQ(banners_->Records(),
              (std::vector<JavaCallRecord>{{JavaCallKind::CallStatic,
                                            Banner::kJavaClass,
                                            "ShowBanner",
                                            {banner->Identifier(), banner->LocalHostAssetUrl(), content}}}));
    EXPECT_EQ(
        log_.Count(LogType::Info, "[CP] Show banner with id " + banner->Identifier() + ".\nHost asset " +
                                      banner->LocalHostAssetUrl() + "\nContents:" + content),
        1);

    // The message is sent twice for one handle. Shown is raised each time, but the impression
    // target is offered only the first.
    Tessel::SendMessage(BannerController::kReceiverName, "OnBannerShown", banner->Identifier());
    Tessel::SendMessage(BannerController::kReceiverName, "OnBannerShown", banner->Identifier());
    EXPECT_EQ(Offered(), std::vector<std::string>{"accepts5 impression a"});
    EXPECT_EQ(shown, 2);
    // The impression moved the placement's queue on.
    EXPECT_EQ(service_.GetAd<Banner>()->CurrentlyDisplayedAdInfo().promotedAppId, "b");

    // Hidden, a banner can be shown again; destroyed, it unloads and refuses.
    int hidden = 0;
    banner->Hidden += [&] { ++hidden; };
    // The calls run Show, Hide, Show, Destroy, Show. The last one reaches no view, so the recorded
    // list ends with UnloadBanner.
    banner->Hide();
    banner->Show();
    banner->Destroy();
    banner->Show();
    std::vector<std::string> calls;
    for (const auto& record : banners_->Records()) calls.push_back(record.member);
    EXPECT_EQ(calls, (std::vector<std::string>{"ShowBanner", "HideBanner", "ShowBanner", "UnloadBanner"}));
    // Destroy does not raise Hidden; the one event comes from the Hide call.
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(log_.Count(LogType::Info, "[CP] Hide banner"), 1);
}

TEST_F(WebViewAds, AnInterstitialThatFailsToShowReportsNoImpression) {
    auto ad = service_.GetAd<Interstitial>();
    std::vector<std::string> events;
    ad->Shown += [&] { events.push_back("shown"); };
    ad->ShowFailed += [&] { events.push_back("failed"); };
    ad->Show();
    ASSERT_EQ(interstitials_->Records().size(), 1u);
    EXPECT_EQ(interstitials_->Records()[0].member, "ShowInterstitial");
    EXPECT_EQ(interstitials_->Records()[0].args[0], Platform::JavaValue(ad->Identifier()));
    // Show only asks the view. Which event follows is decided by the message the view sends back,
    // here a failure.
    Tessel::SendMessage(InterstitialController::kReceiverName, "OnAdFailedToShow", ad->Identifier());
    EXPECT_TRUE(Offered().empty());
    EXPECT_EQ(events, std::vector<std::string>{"failed"});
    // Only an impression moves the queue on, so after a failed show the next handle gets the same
    // ad again.
    EXPECT_EQ(service_.GetAd<Interstitial>()->CurrentlyDisplayedAdInfo().promotedAppId, "a");
}

TEST_F(WebViewAds, ARewardedAdGrantsTheRewardTheViewReports) {
    // Both handles are taken before any impression has been reported, so the queue has not moved
    // between them.
    auto earned = service_.GetAd<Rewarded>(), skipped = service_.GetAd<Rewarded>();
    std::vector<std::string> events;
    for (const auto& [ad, name] : {std::pair{earned, "earned"}, std::pair{skipped, "skipped"}}) {
        // The name is captured by copy because the loop variable is gone by the time the event is
        // raised.
        ad->HiddenWithResult +=
            [&, name](bool grant) { events.push_back(std::string(name) + (grant ? " +" : " -")); };
        ad->Hidden += [&, name] { events.push_back(std::string(name) + " hidden"); };
    }
    std::shared_ptr<Platform::AndroidJavaProxy> listener;
    // Keeps the listener, the fourth argument of ShowRewarded, so that the test can play the
    // view's part and report events through it.
    rewardeds_->On("ShowRewarded", [&](const Platform::JavaArgs& args) -> Platform::JavaValue {
        listener = std::get<std::shared_ptr<Platform::AndroidJavaProxy>>(args.at(3));
        return {};
    });
    earned->Show();
    // Stops the test here if no listener was passed, since the lines below dereference it.
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(listener->InterfaceName(), "com.vantorq.crosspromotion.WebViewAdEventListner");

    // The view calls its listener from its own thread: the events are handled on the main thread.
    std::thread view([&] {
        listener->Invoke("OnAdEventReceived",
                         {earned->Identifier(), std::string("shown"), std::string("true")});
        listener->Invoke("OnAdEventReceived",
                         {earned->Identifier(), std::string("hidden"), std::string("true")});
    });
    // Joining first makes the next check meaningful: both reports have been made, yet no handler
    // has run on the view's thread.
    view.join();
    EXPECT_TRUE(events.empty());
    // Offered steps the frames on which the waiting events are handled, so it has to come before
    // the checks on the log and the events.
    EXPECT_EQ(Offered(), std::vector<std::string>{"accepts5 impression a"});
    EXPECT_EQ(log_.Count(LogType::Info,
                         "ENTER callback OnAndroidAdEventReceived: " + earned->Identifier() + " hidden true"),
              1);
    // The view has reported no reward for this handle, so hiding it gives a false result. For both
    // handles HiddenWithResult is raised before Hidden.
    skipped->Hide();
    EXPECT_EQ(events, (std::vector<std::string>{"earned +", "earned hidden", "skipped -", "skipped hidden"}));
    EXPECT_TRUE(earned->GrantReward());
    EXPECT_FALSE(skipped->GrantReward());
    EXPECT_EQ(RewardedController::Controller()->ActiveAdCount(), 1u);  // the skipped one: hidden by its user
}

TEST_F(WebViewAds, ASpentHandleRefusesToShowThroughTheExceptionPolicy) {
    auto interstitial = service_.GetAd<Interstitial>();
    auto rewarded = service_.GetAd<Rewarded>();
    // Unlike a banner, an interstitial is spent once hidden. The rewarded ad is spent by Destroy,
    // so both ways are covered.
    interstitial->Hide();
    rewarded->Destroy();
    int failed = 0;
    interstitial->ShowFailed += [&] { ++failed; };
    // With throwing switched off, the refusal is written to the log as an error and Show returns
    // normally.
    interstitial->Show();
    EXPECT_EQ(log_.Count(LogType::Error,
                         std::string("Exception has not been thrown! ") + WebViewAd::kDisposedMessage),
              1);

    // With the switch on, the same kind of refusal reaches the caller as a std::logic_error.
    Exceptions::throwExceptions = true;
    EXPECT_THROW(rewarded->Show(), std::logic_error);
    // Both handles refuse before calling their views, so nothing is recorded.
    EXPECT_TRUE(interstitials_->Records().empty());
    EXPECT_TRUE(rewardeds_->Records().empty());
    // ShowFailed is not raised for a refusal: the view was never asked to show anything.
    EXPECT_EQ(failed, 0);
}

TEST_F(WebViewAds, AClickGoesToTheTargetsThenRaisesClicked) {
    auto ad = service_.GetAd<Interstitial>();
    int clicked = 0;
    ad->Clicked += [&] { ++clicked; };
    Tessel::SendMessage(InterstitialController::kReceiverName, "OnAdClicked", ad->Identifier());
    StepFrames(1);
    EXPECT_EQ(clicked, 0);  // the target answers on a later frame
    // The extra frames stepped here let the target accept the click, and only then is Clicked
    // raised.
    EXPECT_EQ(Offered(), std::vector<std::string>{"accepts5 click a"});
    EXPECT_EQ(clicked, 1);

    // A spent handle still hands its click on; without the service the click fails.
    ad->Hide();
    // Takes the service away while the handle lives on, so the handle must cope with its absence
    // when clicked.
    core_.reset();
    ad->Click();
    StepFrames(1);
    // The count stays at 1 because a failed click does not raise Clicked; the failure goes to the
    // log instead of reaching the caller.
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(log_.Count(LogType::Error,
                         "[CP] Exception during click.\nThe cross-promotion service is not available."),
              1);
}

}  // namespace
}  // namespace Holmvane::CrossPromo::Testing
