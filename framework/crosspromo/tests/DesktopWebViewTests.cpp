// The banner, interstitial and rewarded handles over the desktop's web views themselves (not
// recorders): the views' answers reach the controllers' receivers and the rewarded listener, and
// come back as the handles' events, with one impression each.

#include <filesystem>

#include "framework/crosspromo/Banner.h"
#include "framework/crosspromo/Interstitial.h"
#include "framework/crosspromo/Rewarded.h"
#include "framework/crosspromo/tests/CrossPromoTestSupport.h"
#include "platform/WebViewStandIns.h"
#include "platform/bridge/JavaClassRegistry.h"

namespace Holmvane::CrossPromo::Testing {
namespace {

using Accepts = RecordingTarget<5, true>;
using Lines = std::vector<std::string>;

class DesktopWebViews : public CrossPromoFixture {
protected:
    DesktopWebViews() {
        // The classes are registered before any ad is delivered and stay in scoped_ for as long as
        // the fixture lives.
        for (auto& impl : views_->Classes()) scoped_.emplace_back(std::move(impl));
        // Two banners are needed because one test shows a second over the first; the node fetches
        // two ahead, so both are downloaded. The other units need just one.
        Deliver(AdUnit::Banner, {Entry("a"), Entry("b")});
        Deliver(AdUnit::Interstitial, {Entry("a")});
        Deliver(AdUnit::Rewarded, {Entry("a")});
        TargetJournal().clear();
    }
    // Counts every event of `ad`.
    struct Counts {
        int shown = 0, failed = 0, hidden = 0;
    };
    // The handlers share ownership of the counters, so it does not matter whether the ad or the
    // test lets go first.
    static std::shared_ptr<Counts> Count(IAd& ad) {
        auto counts = std::make_shared<Counts>();
        ad.Shown += [counts] { ++counts->shown; };
        ad.ShowFailed += [counts] { ++counts->failed; };
        ad.Hidden += [counts] { ++counts->hidden; };
        return counts;
    }
    // The cast drops any part of a frame and the extra frame makes up for it: 1.1 seconds gives 66
    // + 1 = 67 frames.
    void StepSeconds(double seconds) { StepFrames(static_cast<int>(seconds * 60) + 1); }

    // Members are initialised in the order of their declaration, so the service is already running
    // when the views are created and when the constructor's body delivers to it. Moving this
    // member below them changes that order.
    CrossPromoService& service_ = Start(TestNode(), [](TypeRegistry& types) {
        types.Register<Accepts, IImpressionTarget, IClickTarget>("Tests.Accepts");
    });
    std::shared_ptr<Platform::WebViewStandIns> views_ =
        std::make_shared<Platform::WebViewStandIns>(Platform::WebViewSettings{1.0});
    std::vector<Platform::ScopedJavaClass> scoped_;
};

TEST_F(DesktopWebViews, AnInterstitialIsShownImpressedOnceAndHiddenWhenTheViewClosesItself) {
    auto ad = service_.GetAd<Interstitial>();
    ASSERT_TRUE(ad);
    const auto counts = Count(*ad);
    ad->Show();
    StepFrames(3);
    EXPECT_EQ(counts->shown, 1);
    EXPECT_EQ(TargetJournal(), (Lines{"accepts5 impression a"}));
    EXPECT_EQ(counts->hidden, 0);
    StepSeconds(1.1);
    EXPECT_EQ(counts->hidden, 1);
    EXPECT_EQ(views_->FullScreenAd(), std::nullopt);
}

TEST_F(DesktopWebViews, ARewardedAdWatchedToTheEndGrantsItsReward) {
    auto ad = service_.GetAd<Rewarded>();
    ASSERT_TRUE(ad);
    std::vector<bool> results;
    ad->HiddenWithResult += [&](bool granted) { results.push_back(granted); };
    ad->Show();
    StepSeconds(1.2);
    // Comparing the whole list also proves that the event came once, not merely that a reward was
    // granted.
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_TRUE(ad->GrantReward());
}

TEST_F(DesktopWebViews, AShowWhoseCreativeIsGoneFails) {
    auto ad = service_.GetAd<Interstitial>();
    ASSERT_TRUE(ad);
    const auto counts = Count(*ad);
    // The file goes after the download, so the handle was still given out as ready. The loss only
    // shows when the view tries to load it.
    std::filesystem::remove(ad->LocalContentAssetUrl());
    ad->Show();
    StepFrames(3);
    EXPECT_EQ(counts->failed, 1);
    EXPECT_EQ(counts->shown, 0);
    EXPECT_TRUE(TargetJournal().empty());  // no impression
}

TEST_F(DesktopWebViews, ABannerShownOverAnotherOverridesItAndUnloadsWhenDestroyed) {
    auto first = service_.GetAd<Banner>();
    auto second = service_.GetAd<Banner>();
    ASSERT_TRUE(first && second);
    const auto firstCounts = Count(*first), secondCounts = Count(*second);
    first->Show();
    // These frames let the first banner be reported as shown before the second replaces it; both
    // counts below depend on that.
    StepFrames(3);
    second->Show();
    StepFrames(3);
    EXPECT_EQ(firstCounts->shown, 1);
    EXPECT_EQ(secondCounts->shown, 1);
    EXPECT_EQ(log_.Count(Tessel::LogType::Warning,
                         "[CP] You've shown another banner w/o properly destroying previous banner."),
              1);
    EXPECT_EQ(views_->LoadedBanner(), second->Identifier());
    second->Destroy();
    StepFrames(3);
    EXPECT_EQ(views_->LoadedBanner(), std::nullopt);
    EXPECT_EQ(views_->Journal().back(), "OnBannerUnloaded " + second->Identifier());
}

}  // namespace
}  // namespace Holmvane::CrossPromo::Testing
