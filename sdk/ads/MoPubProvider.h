#pragma once
// The ads provider on the ad-mediation plug-in: one ad unit per format (rewarded video,
// interstitial, banner). Initialize starts the plug-in with its configuration (MoPubConfigurator);
// once the plug-in reports its SDK started, consent is applied and an interstitial (unless caching
// is manual) and a rewarded video are loaded. Failed loads retry after 0, 2, 4, ... seconds of real
// time (the failures since the last success), without a limit. Every impression goes to the
// impression tracker and to the analytics event "ad_impression".
//
// Before the plug-in's SDK has started every load, show and readiness call does nothing and answers
// false. A shown rewarded video ends in exactly one of VideoSuccessEvent, VideoCaneceledEvent or
// VideoFailEvent; the reward counts when it arrives up to one second of real time after the close.
// The stored counters "zksdk_showed_video" and "zksdk_canceled_video" count started videos (a video
// that fails to play is taken back) and videos closed without the reward.
//
// Consent: SetConsent before Initialize decides the audience network's data-processing switch and
// the consent granted when the SDK starts; a later change is applied to the plug-in at once.
// A second Initialize is refused with a warning (its handlers are subscribed once).
// Main thread only; the waits end quietly with the component.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Lifetime.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/Task.h"
#include "sdk/ads/IAdImpressionTracker.h"
#include "sdk/ads/MoPubManager.h"
#include "sdk/core/IAdsProvider.h"

namespace Tessel {
class GameObject;
}

namespace ZK {

// What the provider reaches outside the plug-in, set by the application before the ads start.
// An empty entry is "nothing there": the provider logs that once and goes on without it.
struct MoPubProviderParts {
    // Adds the impression tracker to the provider's child object "AdImpressionTracker".
    std::function<IAdImpressionTracker*(Tessel::GameObject& child)> impressionTracker;
    // Starts the attribution plug-in's ad-revenue module for this mediation's revenue type.
    std::function<void(std::string_view mediationRevenueType)> startAdRevenue;
};

class MoPubProvider : public Tessel::Component, public IAdsProvider {
public:
    static constexpr std::string_view AdMediationName = "MoPub";
    static constexpr std::string_view ShowedVideoKey = "zksdk_showed_video";
    static constexpr std::string_view CanceledVideoKey = "zksdk_canceled_video";
    // How long after a close a reward still counts (real time).
    static constexpr float RewardWindowSeconds = 1;

    static void SetParts(MoPubProviderParts parts);

    // `ids`: the rewarded, interstitial and banner units, in this order; fewer is an error (logged,
    // nothing started).
    void Initialize(const std::vector<std::string>& ids, bool autoInterstitialCaching) override;
    void SetConsent(bool hasConsent) override;
    void StartCachingInterstitial() override;
    bool IsInterstitialReady(std::string_view placement) override;
    void ShowAdWithLocation(std::string_view placement) override;
    bool IsVideoAvailable(std::string_view placement) override;
    bool IsVideoShowed() override { return isVideoShowed_; }
    void ShowVideo(std::string_view placement) override;
    void ShowBanner() override;
    void HideBanner() override;

    IAdImpressionTracker* ImpressionTracker() const { return impressionTracker_; }

protected:
    virtual void OnGetVideoRequestEvent() { GetVideoRequestEvent(); }
    virtual void OnVideoCachedSuccessfulEvent() { VideoCachedSuccessfulEvent(); }
    virtual void OnVideoCachedFailEvent() { VideoCachedFailEvent(); }
    virtual void OnVideoClickEvent() { VideoClickEvent(); }
    virtual void OnVideoDisplayEvent() { VideoDisplayEvent(lastRewardedPlacement_); }

private:
    void SubscribePluginCallbacks(MoPubManager& plugin);
    void ApplyDataProcessingSwitch();
    void OnSdkInitializedEvent();
    void ApplyConsent();

    void LoadInterstitial();
    void LoadRewarded();
    void LoadBanner();
    void HideBannerStep();
    Tessel::Task<> LoadAdAfterFail(bool isRewarded);

    Tessel::Routine LoadInterstitialAtEndOfFrame();
    Tessel::Routine RaiseVideoFailAtEndOfFrame();
    Tessel::Routine RaiseBannerHideAtEndOfFrame();
    Tessel::Routine FinishVideoAfterClose();

    void OnImpressionTracked(const nlohmann::json& record);
    void AddToCounter(std::string_view key, int amount);

    bool wasRewarded_ = false;
    bool isVideoShowed_ = false;
    bool isBannerCached_ = false;
    bool bannerShowed_ = false;
    bool isBannerCaching_ = false;
    bool consent_ = false;
    std::optional<bool> appliedConsent_;  // what the plug-in was last told
    bool autoInterstitialCaching_ = false;
    bool isAdShow_ = false;
    bool whileCachingInterstitial_ = false;
    bool whileVideoCaching_ = false;
    bool initialized_ = false;
    std::string lastInterstitialPlacement_;
    std::string lastRewardedPlacement_;
    int videoFailCount_ = 0;
    int interstitialFailCoint_ = 0;
    std::string rewardedId_, interstitialId_, bannerId_;
    IAdImpressionTracker* impressionTracker_ = nullptr;  // a component on our child object
    Tessel::Lifetime lifetime_;                          // ends with the provider: retries stop
};

}  // namespace ZK
