#pragma once
// Keeps the bottom banner on screen while the game wants it, and only then. Every N-th banner of
// the session ("QuayBannerInterval", a remote value; empty or 0: none) is a house banner, the first
// one included; the others are the ads provider's. With N above 0 the banner is replaced after the
// remote "BannerRefreshTime" seconds of real time (20 when empty, 0 or before any readable value).
// A house banner is reused on later turns until it was on screen for longer than the refresh time
// in total. A full-screen ad takes the banner away (FullscreenAdShowed) and the facade's close,
// failure and reward events bring it back when it is still wanted; a provider banner that appears
// while the house banner is up is hidden again. A show asked for before the provider exists waits
// for it and then goes the normal way, if the banner is still wanted and no full-screen ad is up.
// Main thread only.

#include <memory>

#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "sdk/ads/AdsProviderRef.h"
#include "sdk/ads/HouseAds.h"
#include "sdk/core/AdMechanisms.h"

namespace ZK {

class BannerMechanism : public IBannerMechanism {
public:
    static constexpr float DefaultRefreshSeconds = 20;

    // The latest mechanism created, while it lives.
    static BannerMechanism* Instance() { return instance_.Get(); }
    // Whether a banner (provider or house) is on screen.
    static bool BannerOnScreen();

    // Replaces where house banners come from; before the first show.
    void SetHouseAds(HouseAdSource source) { houseAds_ = std::move(source); }

    void SetAdsProvider(IAdsProvider* provider) override;
    IAdsProvider* AdsProvider() const { return provider_.Get(); }
    void ShowBanner() override;
    void HideBanner(bool userAction) override;
    // With N above 0: the next banner of the rotation now.
    void ReloadBanners();
    void FullscreenAdShowed() override;
    void AfterFullscreenAd();
    // The provider's banner appeared: hidden again while the house banner is up.
    void CatchBanner();

    bool BannerShouldBeShowed() const { return bannerShouldBeShowed_; }
    bool QuayOnScreen() const { return quayOnScreen_; }
    bool InterstitialOnScreen() const { return interstitialOnScreen_; }
    int Count() const { return count_; }
    int Interval() const { return interval_; }
    float RefreshTimer() const { return refreshTimer_; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void ReadRefreshTime();
    void ReadInterval();
    void ShowHouseBanner();
    void DetachShown();
    Tessel::Routine BannerQueue();

    static inline Tessel::Ref<BannerMechanism> instance_;

    HouseAdSource houseAds_ = CrossPromoHouseAds();
    bool bannerOnScreen_ = false;
    bool bannerShouldBeShowed_ = false;
    int count_ = 0;
    int interval_ = 0;
    double timer_ = 0;
    float refreshTimer_ = 0;
    bool timerRunning_ = false;
    double quayBannerTime_ = 0;
    bool quayOnScreen_ = false;
    bool interstitialOnScreen_ = false;
    bool bannerQueued_ = false;
    AdsProviderRef provider_;
    Tessel::EventToken catchBanner_;
    std::shared_ptr<Holmvane::CrossPromo::IAd> currentlyDisplayedCrossPromoBanner_;
    Tessel::EventToken shownRelay_;
    Tessel::EventToken afterInterstitialClose_, afterInterstitialFail_, afterVideoCancel_, afterVideoFail_,
        afterVideoSuccess_;
};

}  // namespace ZK
