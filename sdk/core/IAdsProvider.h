#pragma once
// The contract between the ad mechanisms and one ad-mediation service. The facade chooses the
// provider when the ads start, sets its consent, subscribes to its events, initialises it and then
// hands it to the banner, interstitial and rewarded mechanisms. Events carrying a text carry the
// placement (or, for ClickOnBannerEvent, the mediation name). Main thread only.

#include <string>
#include <string_view>
#include <vector>

#include "engine/Event.h"

namespace ZK {

class IAdsProvider {
public:
    virtual ~IAdsProvider() = default;

    Tessel::Event<> AdFailEvent;                        // a shown interstitial failed
    Tessel::Event<> EndOfAdEvent;                       // a shown interstitial was closed
    Tessel::Event<> InterstitialCachedSuccessfulEvent;  // an interstitial finished loading
    Tessel::Event<> InterstitialCachedFailEvent;        // a load failed, or a not-shown one was dismissed
    Tessel::Event<const std::string&> InterstitialDisplayEvent;
    Tessel::Event<> InterstitialClickedEvent;
    Tessel::Event<> GetInterstitialRequestEvent;  // a load request is being sent
    Tessel::Event<> VideoCachedSuccessfulEvent;
    Tessel::Event<> VideoCachedFailEvent;
    Tessel::Event<const std::string&> VideoDisplayEvent;
    Tessel::Event<> VideoSuccessEvent;  // ended with the reward earned
    Tessel::Event<const std::string&> VideoFailEvent;
    Tessel::Event<> VideoCaneceledEvent;  // closed without the reward (the contract's spelling)
    Tessel::Event<> VideoClickEvent;
    Tessel::Event<> GetVideoRequestEvent;  // a rewarded video is about to be shown
    Tessel::Event<> BannerShowEvent;
    Tessel::Event<> BannerHideEvent;
    Tessel::Event<> BannerIsNotShownEvent;  // a banner failed to load
    Tessel::Event<const std::string&> ClickOnBannerEvent;

    // Starts the provider with its ad-unit identifiers.
    virtual void Initialize(const std::vector<std::string>& ids, bool autoInterstitialCaching) = 0;
    // The privacy consent, set before Initialize.
    virtual void SetConsent(bool hasConsent) = 0;
    virtual void StartCachingInterstitial() = 0;
    virtual bool IsInterstitialReady(std::string_view placement) = 0;
    virtual void ShowAdWithLocation(std::string_view placement) = 0;
    virtual bool IsVideoAvailable(std::string_view placement) = 0;
    virtual bool IsVideoShowed() = 0;
    virtual void ShowVideo(std::string_view placement) = 0;
    virtual void ShowBanner() = 0;
    virtual void HideBanner() = 0;
};

}  // namespace ZK
