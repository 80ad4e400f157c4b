/*
 * Chooses between the provider's banner and a house banner and keeps the choice in step with
 * full-screen ads and a refresh timer. Every show goes through ShowBanner, which works with a
 * running count and, with a positive interval, gives each interval_-th turn to the house banner.
 * bannerShouldBeShowed_ holds the game's wish and bannerOnScreen_ the present state; a full-screen
 * ad clears the second but not the first, so the banner can return afterwards. Subscriptions made
 * in Awake are undone in OnDestroy.
 */
#include "sdk/ads/BannerMechanism.h"

#include <string>

#include "engine/DebugLog.h"
#include "engine/Time.h"
#include "sdk/core/ParameterKeys.h"
#include "sdk/core/ZKSDK.h"

namespace ZK {

using Holmvane::CrossPromo::AdUnit;

bool BannerMechanism::BannerOnScreen() {
    const auto* banner = Instance();
    return banner && banner->bannerOnScreen_;
}

void BannerMechanism::Awake() {
    instance_ = this;
    afterInterstitialClose_ = ZKSDK::InterstitialCloseEvent += [this] { AfterFullscreenAd(); };
    afterInterstitialFail_ = ZKSDK::InterstitialFailEvent += [this] { AfterFullscreenAd(); };
    afterVideoCancel_ = ZKSDK::VideoCancelEvent += [this] { AfterFullscreenAd(); };
    afterVideoFail_ = ZKSDK::VideoFailEvent += [this] { AfterFullscreenAd(); };
    afterVideoSuccess_ = ZKSDK::VideoSuccessEvent += [this] { AfterFullscreenAd(); };
}

// The event handlers hold this, so they are removed here; left in place they would run on a
// destroyed object. The house banner's handler goes before the banner itself, as DetachShown
// reaches the event through it.
void BannerMechanism::OnDestroy() {
    ZKSDK::InterstitialCloseEvent -= afterInterstitialClose_;
    ZKSDK::InterstitialFailEvent -= afterInterstitialFail_;
    ZKSDK::VideoCancelEvent -= afterVideoCancel_;
    ZKSDK::VideoFailEvent -= afterVideoFail_;
    ZKSDK::VideoSuccessEvent -= afterVideoSuccess_;
    if (auto* provider = provider_.Get()) provider->BannerShowEvent -= catchBanner_;
    if (currentlyDisplayedCrossPromoBanner_) {
        DetachShown();
        currentlyDisplayedCrossPromoBanner_->Destroy();
        currentlyDisplayedCrossPromoBanner_.reset();
    }
}

void BannerMechanism::SetAdsProvider(IAdsProvider* provider) {
    if (auto* previous = provider_.Get()) previous->BannerShowEvent -= catchBanner_;
    provider_.Set(provider);
    if (provider) catchBanner_ = provider->BannerShowEvent += [this] { CatchBanner(); };
}

void BannerMechanism::ShowBanner() {
    if (bannerOnScreen_ || interstitialOnScreen_) return;
    HideBanner(true);
    bannerShouldBeShowed_ = true;
    ReadRefreshTime();
    timer_ = Tessel::Time::realtimeSinceStartup();
    ReadInterval();
    // With interval_ 3, counts 3 and 6 give a house banner, 4 and 5 the provider's. The test for a
    // positive interval comes first because a modulo by zero is undefined.
    if (interval_ > 0 && count_ % interval_ == 0) return ShowHouseBanner();
    if (auto* provider = provider_.Get()) {
        provider->ShowBanner();
        bannerOnScreen_ = true;
        ++count_;
    } else if (!bannerQueued_) {
        bannerQueued_ = true;
        StartCoroutine(BannerQueue());
    }
}

// A value that cannot be parsed keeps the refresh time already set; an empty or zero one gives the
// default.
void BannerMechanism::ReadRefreshTime() {
    const std::string text = ZKSDK::GetRemoteParameter(ParameterKeys::BannerRefreshTime);
    if (text.empty()) {
        refreshTimer_ = DefaultRefreshSeconds;
    } else if (const auto seconds = ParseCultureNumber(text)) {
        refreshTimer_ = *seconds;
    } else {
        Tessel::Debug::LogWarning("quay banner time refresh parse error: the remote value \"" + text +
                                  "\" of \"BannerRefreshTime\" is not a number of seconds");
    }
    if (refreshTimer_ == 0) refreshTimer_ = DefaultRefreshSeconds;
    timerRunning_ = true;
}

void BannerMechanism::ReadInterval() {
    const std::string text = ZKSDK::GetRemoteParameter(ParameterKeys::QuayBannerInterval);
    if (text.empty()) {
        interval_ = 0;
        return;
    }
    const auto interval = ParseDecimalInteger(text);
    if (!interval)
        Tessel::Debug::LogWarning("quay banner configuration parse error: the remote value \"" + text +
                                  "\" of \"QuayBannerInterval\" is not an integer; no house banners");
    interval_ = interval.value_or(0);
}

void BannerMechanism::ShowHouseBanner() {
    quayOnScreen_ = true;
    if (!currentlyDisplayedCrossPromoBanner_ && houseAds_)
        currentlyDisplayedCrossPromoBanner_ = houseAds_(AdUnit::Banner);
    if (auto banner = currentlyDisplayedCrossPromoBanner_) {
        // Subscribed before Show so that an event raised inside that call is heard.
        shownRelay_ = banner->Shown += [this] { BannerShown(); };
        banner->Show();
    }
    if (auto* provider = provider_.Get()) provider->HideBanner();
    bannerOnScreen_ = true;
    ++count_;
}

void BannerMechanism::DetachShown() {
    if (currentlyDisplayedCrossPromoBanner_ && shownRelay_)
        currentlyDisplayedCrossPromoBanner_->Shown -= shownRelay_;
    shownRelay_ = {};
}

void BannerMechanism::HideBanner(bool userAction) {
    // Must run before quayOnScreen_ is cleared. The time adds up over several showings: with
    // refreshTimer_ 30, 20 seconds merely hide the banner, which is kept, and another 15 make 35,
    // so it is destroyed and the next house show asks for a new one.
    if (quayOnScreen_) quayBannerTime_ += Tessel::Time::realtimeSinceStartup() - timer_;
    if (userAction) bannerShouldBeShowed_ = false;
    bannerOnScreen_ = false;
    quayOnScreen_ = false;
    timerRunning_ = false;
    DetachShown();
    if (quayBannerTime_ > refreshTimer_) {
        if (auto banner = std::move(currentlyDisplayedCrossPromoBanner_)) banner->Destroy();
        quayBannerTime_ = 0;
    } else if (auto banner = currentlyDisplayedCrossPromoBanner_) {
        banner->Hide();
    }
    if (auto* provider = provider_.Get()) provider->HideBanner();
}

void BannerMechanism::Update() {
    if (timerRunning_ && Tessel::Time::realtimeSinceStartup() - timer_ > refreshTimer_) ReloadBanners();
}

// Interval 0 leaves the provider's banner alone. Hiding comes first since ShowBanner returns at
// once while a banner is up.
void BannerMechanism::ReloadBanners() {
    if (interval_ == 0) return;
    HideBanner(false);
    ShowBanner();
}

void BannerMechanism::FullscreenAdShowed() {
    interstitialOnScreen_ = true;
    if (bannerOnScreen_) HideBanner(false);
}

void BannerMechanism::AfterFullscreenAd() {
    interstitialOnScreen_ = false;
    if (bannerShouldBeShowed_ && !bannerOnScreen_) ShowBanner();
}

// The provider may put up its banner after the house banner has taken over; hiding it here keeps
// the two from showing together.
void BannerMechanism::CatchBanner() {
    if (auto* provider = provider_.Get(); provider && quayOnScreen_) provider->HideBanner();
}

// Waits for the provider however long it takes; by then the game may have changed its mind or a
// full-screen ad may be up, so the show is asked again through the normal path.
Tessel::Routine BannerMechanism::BannerQueue() {
    co_await Tessel::WaitUntil{[this] { return provider_.Get() != nullptr; }};
    // Cleared before ShowBanner, which can then queue again if the provider has gone.
    bannerQueued_ = false;
    if (bannerShouldBeShowed_ && !interstitialOnScreen_ && !bannerOnScreen_) ShowBanner();
}

}  // namespace ZK
