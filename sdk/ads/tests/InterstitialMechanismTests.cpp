// The interstitial mechanism around its turns: a house ad's outcomes at the end of the frame, the
// banner hidden for a house ad and shown again after it, the provider's events passed on, and the
// first provider kept.

#include <gtest/gtest.h>

#include "sdk/ads/tests/MechanismTestSupport.h"

namespace ZK {
namespace {

using Testing::AdUnit;

// With an interval of 1 and house ads in stock, every interstitial request in these tests is a
// house turn unless a test changes the interval.
class InterstitialTest : public Testing::MechanismTest {
protected:
    void SetUp() override {
        // Stocked before the start, because reading the interval already fetches a house ad and
        // would otherwise find none.
        stock_.available[AdUnit::Interstitial] = true;
        StartMechanisms({{"QuayInterstitialInterval", "1"}});
    }
};

// The failure is held until the frame ends, and the ad is destroyed no earlier, so the handle is
// still intact while its own event is being raised.
TEST_F(InterstitialTest, AHouseAdThatFailsToShowFailsAtTheEndOfTheFrameAndIsDropped) {
    Testing::RaiseCounter failures(ZKSDK::InterstitialFailEvent);
    Interstitial().ShowInterstitial("level_end");
    // Keeps hold of the first ad, since Last() moves on to the new one after the second request.
    auto ad = stock_.Last();
    ad->ShowFailed();
    EXPECT_EQ(failures.Count(), 0);
    EXPECT_FALSE(ad->destroyed);
    Frames(1);
    EXPECT_EQ(failures.Count(), 1);
    EXPECT_TRUE(ad->destroyed);
    EXPECT_FALSE(Interstitial().HoldsCpInterstitial());
    // The next request fetches a new one.
    Interstitial().ShowInterstitial("level_end");
    // The stock makes a new handle per fetch, so a different pointer proves a second fetch, and
    // one show proves that the new ad was used.
    EXPECT_NE(stock_.Last(), ad);
    EXPECT_EQ(stock_.Last()->shows, 1);
}

TEST_F(InterstitialTest, ABannerOnScreenStepsAsideForAHouseAdAndReturnsAFrameAfterItsClose) {
    Testing::RaiseCounter closes(ZKSDK::InterstitialCloseEvent);
    ZKSDK::ShowBanner();
    ASSERT_TRUE(BannerMechanism::BannerOnScreen());
    // Asked of the mechanism directly: the facade would take the banner away itself, and the test
    // could not tell that the ad's Shown event does so too.
    Interstitial().ShowInterstitial("level_end");
    stock_.Last()->Shown();
    EXPECT_FALSE(BannerMechanism::BannerOnScreen());
    stock_.Last()->Hidden();
    // Hidden changes nothing within the call; the banner's return and the close event both wait
    // for the frame step.
    EXPECT_FALSE(BannerMechanism::BannerOnScreen());
    EXPECT_EQ(closes.Count(), 0);
    Frames(1);
    EXPECT_TRUE(BannerMechanism::BannerOnScreen());
    EXPECT_EQ(closes.Count(), 1);
}

TEST_F(InterstitialTest, TheFacadeTakesTheBannerAwayBeforeAReadyAdAndBringsItBackAfter) {
    ZKSDK::ShowBanner();
    ZKSDK::ShowInterstitial("level_end");
    // Checked before Shown is raised, so it is the facade's request that removed the banner.
    EXPECT_FALSE(BannerMechanism::BannerOnScreen());
    EXPECT_TRUE(Banner().InterstitialOnScreen());
    stock_.Last()->Shown();
    stock_.Last()->Hidden();
    Frames(1);
    EXPECT_TRUE(BannerMechanism::BannerOnScreen());
    // This flag has to be cleared with the close, because a banner asked for while it is set is
    // not shown.
    EXPECT_FALSE(Banner().InterstitialOnScreen());
}

TEST_F(InterstitialTest, TheProvidersEventsArePassedOn) {
    std::vector<std::string> seen;
    auto& mechanism = Interstitial();
    mechanism.InterstitialDisplayEvent +=
        [&](const std::string& placement) { seen.push_back("display " + placement); };
    mechanism.InterstitialClickEvent += [&] { seen.push_back("click"); };
    mechanism.InterstitialCloseEvent += [&] { seen.push_back("close"); };
    mechanism.InterstitialFailEvent += [&] { seen.push_back("fail"); };
    // Raised without a request and without stepping a frame: unlike a house ad's outcomes, the
    // provider's events are passed on within the call. EndOfAdEvent arrives as the close and
    // AdFailEvent as the fail.
    provider_->InterstitialDisplayEvent("menu");
    provider_->InterstitialClickedEvent();
    provider_->EndOfAdEvent();
    provider_->AdFailEvent();
    EXPECT_EQ(seen, (std::vector<std::string>{"display menu", "click", "close", "fail"}));
}

TEST_F(InterstitialTest, TheFirstProviderStays) {
    auto& second = Tessel::GameObject::Create("SecondProvider").AddComponent<Testing::ScriptedProvider>();
    Interstitial().SetAdsProvider(&second);
    // No subscriber on the second provider shows it was never attached, and exactly one on the
    // first shows it was not attached twice.
    EXPECT_FALSE(second.EndOfAdEvent.HasSubscribers());
    EXPECT_EQ(provider_->EndOfAdEvent.SubscriberCount(), 1u);
    Interstitial().StartCachingInterstitial();
    // Both providers would write the same text, so the single entry shows that just one of them
    // was asked.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"provider.StartCachingInterstitial"}));
}

TEST_F(InterstitialTest, ARemoteFetchRereadsTheInterval) {
    EXPECT_EQ(Interstitial().CpInterstitialInterval(), 1);
    // The remote 4 replaces the local 1 once the fetch succeeds. The values must be in place
    // before the event, which is what triggers the reading.
    nativeValues_ = {{"QuayInterstitialInterval", "4"}};
    AddRemoteConfig(*ZKSDK::Instance());
    Native("FirebaseRemoteConfig", "OnFetchSucceeded");
    EXPECT_EQ(Interstitial().CpInterstitialInterval(), 4);
    // "4.5" is not a whole number, so the interval becomes -1; the earlier 4 is not kept.
    nativeValues_ = {{"QuayInterstitialInterval", "4.5"}};
    Native("FirebaseRemoteConfig", "OnFetchSucceeded");
    EXPECT_EQ(Interstitial().CpInterstitialInterval(), -1) << "unreadable text turns house ads off";
}

}  // namespace
}  // namespace ZK

namespace ZK {
namespace {

// The mechanisms as the application makes them: house ads from the cross-promotion service, which
// this core does not have. Every house turn finds none and the provider serves.
class MechanismsWithoutTheService : public Testing::MechanismTest {
protected:
    // The base constructor has already set factories that connect the stock. These assignments
    // replace them, and must do so before StartMechanisms builds the components.
    MechanismsWithoutTheService() {
        components_.interstitialMechanism = ZKSDKComponents::Add<InterstitialMechanism>();
        components_.rewardedMechanism = ZKSDKComponents::Add<RewardedMechanism>();
        components_.bannerMechanism = ZKSDKComponents::Add<BannerMechanism>();
    }
};

TEST_F(MechanismsWithoutTheService, CountItAsNoHouseAd) {
    StartMechanisms({{"QuayInterstitialInterval", "1"}, {"QuayRewardedInterval", "1"}},
                    {{"QuayBannerInterval", "1"}});
    ZKSDK::ShowBanner();
    EXPECT_TRUE(BannerMechanism::BannerOnScreen()) << "a house turn without a house banner still counts";
    ZKSDK::ShowInterstitial("level_end");
    ZKSDK::ShowRewarded("double_coins");
    // No provider.ShowBanner appears although the banner counts as on screen. The hides all come
    // before the interstitial; the rewarded request adds none, as the banner is already away.
    EXPECT_EQ(TakeJournal(),
              (std::vector<std::string>{"provider.HideBanner", "provider.HideBanner", "provider.HideBanner",
                                        "provider.ShowAdWithLocation(level_end)",
                                        "provider.ShowVideo(double_coins)"}));
    // LastTurn tells who served: with an interval of 1 this was a house turn, yet it reads
    // Provider after the fallback.
    EXPECT_EQ(Interstitial().LastTurn(), AdTurn::Provider);
    // Now the fallback has nothing either, so the request ends in one failure after the frame.
    provider_->interstitialReady = false;
    Testing::RaiseCounter failures(ZKSDK::InterstitialFailEvent);
    ZKSDK::ShowInterstitial("level_end");
    Frames(1);
    EXPECT_EQ(failures.Count(), 1);
}

}  // namespace
}  // namespace ZK
