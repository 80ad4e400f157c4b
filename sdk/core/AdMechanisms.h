#pragma once
// What the facade asks of the three ad mechanisms, each a component on its own child object of the
// facade ("InterstitialMechanism", "RewardedMechanism", "BannerMechanism"). The facade relays their
// events as its own static events from the moment it creates them, and hands them the ads provider
// once that has been initialised. The mechanisms themselves decide between the provider and
// cross-promotion. Main thread only.

#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/Event.h"
#include "sdk/core/IAdsProvider.h"

namespace ZK {

class IInterstitialMechanism : public Tessel::Component {
public:
    Tessel::Event<> InterstitialCloseEvent;
    Tessel::Event<const std::string&> InterstitialDisplayEvent;  // the placement
    Tessel::Event<> InterstitialClickEvent;
    Tessel::Event<> InterstitialFailEvent;

    // Reads the mechanism's configuration; called once, right after creation.
    virtual void Initialize() = 0;
    // The first provider set stays.
    virtual void SetAdsProvider(IAdsProvider* provider) = 0;
    virtual bool IsInterstitialReady(std::string_view placement) = 0;
    virtual void ShowInterstitial(std::string_view placement) = 0;
};

class IRewardedMechanism : public Tessel::Component {
public:
    Tessel::Event<> VideoCachedSuccessfulEvent;
    Tessel::Event<const std::string&> VideoDisplayEvent;  // the placement
    Tessel::Event<> VideoSuccessEvent;
    Tessel::Event<const std::string&> VideoFailEvent;  // the placement
    Tessel::Event<> VideoCanceledEvent;
    Tessel::Event<> VideoClickEvent;

    virtual void Initialize() = 0;
    virtual void SetAdsProvider(IAdsProvider* provider) = 0;
    virtual bool IsRewardedReady(std::string_view placement) = 0;
    virtual void ShowRewarded(std::string_view placement) = 0;
    virtual bool IsRewardedShowed() = 0;
};

class IBannerMechanism : public Tessel::Component {
public:
    Tessel::Event<> BannerShown;  // a cross-promotion banner was shown

    virtual void SetAdsProvider(IAdsProvider* provider) = 0;
    virtual void ShowBanner() = 0;
    // `userAction`: the game no longer wants a banner (false: hidden for a while, wanted again later).
    virtual void HideBanner(bool userAction) = 0;
    // A full-screen ad is about to be shown: the banner steps aside until it ends.
    virtual void FullscreenAdShowed() = 0;
};

}  // namespace ZK
