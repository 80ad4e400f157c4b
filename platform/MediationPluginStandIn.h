#pragma once
// Stand-in for the ad-mediation plug-in, the Java class "com.mopub.unity.MediationPlugin". Its static
// methods (checked as the Java signatures would, JavaException on a mismatch):
//   initializeSdk(String adUnitId, int logLevel, String mediatedNetworksJson)
//   isSdkInitialized() -> boolean
//   loadPluginsForAdUnits(String[] adUnitIds)
//   grantConsent(), revokeConsent()
//   requestInterstitial(String adUnitId, String keywords, String userDataKeywords)
//   isInterstitialReady(String adUnitId) -> boolean
//   showInterstitial(String adUnitId)
//   requestBanner(String adUnitId, int position, float maxWidth, float maxHeight, String keywords,
//                 String userDataKeywords)
//   showBanner(String adUnitId, boolean visible)
//   destroyBanner(String adUnitId)
//   requestRewardedVideo(String adUnitId, String keywords, String userDataKeywords, double latitude,
//                        double longitude, String customerId)
//   hasRewardedVideo(String adUnitId) -> boolean
//   showRewardedVideo(String adUnitId, String customData)
// Every answer is a native message to the engine object "MoPubManager" (ReceiverObjectName), sent
// after a Task delay of real time, so it always arrives on a later main-thread frame and never inside
// the call. A message's text is a JSON array of its arguments, the ad unit first:
//   SdkInitialized [unit]                InterstitialLoaded [unit]       RewardedLoaded [unit]
//   ImpressionTracked [unit, record]     InterstitialFailed [unit, code] RewardedFailedToLoad [unit, code]
//   BannerLoaded [unit, height]          InterstitialShown [unit]        RewardedShown [unit]
//   BannerFailed [unit, code]            InterstitialClicked [unit]      RewardedReceivedReward [unit, label,
//   amount] BannerClicked [unit]                 InterstitialDismissed [unit]    RewardedClosed [unit]
//                                        InterstitialExpired [unit]      RewardedExpired [unit]
//                                                                        RewardedFailedToPlay [unit, code]
// Each ad unit fills a share of its requests (deterministically: with fill rate r, request n fills
// when floor((n+1)r) > floor(nr)), answers after its load delay, expires a loaded ad after its expiry
// time, shows a banner as it loads, and plays a shown ad to its outcome. Without a window nobody presses a
// close button, so a shown ad closes after closeAfterSeconds of real time. With an overlay (SetOverlay)
// the ads are drawn over the game: a full-screen placeholder counting closeAfterSeconds down before
// its close button appears, which the player presses to close it (a press elsewhere on an
// interstitial sends InterstitialClicked), and a banner strip while a banner is loaded and visible (a
// press on it sends BannerClicked). Defaults for every unit come from the device profile:
//   "plugins": { "mediation": { "fillRate": 1, "loadDelaySeconds": 0.5, "expirySeconds": null,
//     "closeAfterSeconds": 2, "revenue": 0.002, "failureCode": "NO_FILL", "network": "Simulated",
//     "initializeDelaySeconds": 0.1 } }
// A test sets a unit's behaviour with SetUnit. Journal() lists what happened, in order, one line
// each ("load interstitial-unit", "fill interstitial-unit", "show interstitial-unit", ...).
// Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Lifetime.h"
#include "engine/Object.h"
#include "engine/Task.h"
#include "platform/AdOverlay.h"
#include "platform/DeviceProfile.h"
#include "platform/bridge/JavaImpl.h"

namespace Platform {

// How a shown ad ends.
enum class AdShowOutcome {
    Dismissed,          // shown, then closed (a rewarded video without its reward)
    RewardBeforeClose,  // rewarded: the reward, then the close
    RewardAfterClose,   // rewarded: the close, then the reward rewardDelaySeconds later
    FailedToPlay,       // the show fails after the call
};

struct MediationUnitSettings {
    double fillRate = 1;  // 0 to 1
    std::string failureCode = "NO_FILL";
    double loadDelaySeconds = 0.5;
    std::optional<double> expirySeconds;                       // empty: a loaded ad never expires
    AdShowOutcome outcome = AdShowOutcome::RewardBeforeClose;  // Dismissed for interstitials alike
    double closeAfterSeconds = 2;
    double rewardDelaySeconds = 0.5;        // after the close, for RewardAfterClose
    std::optional<double> revenue = 0.002;  // publisher revenue per show; empty: not reported
    std::string network = "Simulated";
    std::string format;  // "Rewarded Video", "Interstitial" or "Banner"; empty: from the request kind
};

struct MediationPluginSettings {
    MediationUnitSettings unitDefaults;
    double initializeDelaySeconds = 0.1;

    // Reads plugins.mediation of `profile`; throws ProfileError naming the field when it is malformed.
    static MediationPluginSettings FromProfile(const DeviceProfile& profile);
};

class MediationPluginStandIn : public JavaClassImpl {
public:
    static constexpr const char* JavaClassName = "com.mopub.unity.MediationPlugin";
    static constexpr const char* ReceiverObjectName = "MoPubManager";

    explicit MediationPluginStandIn(MediationPluginSettings settings = {});

    JavaValue CallStatic(std::string_view method, const JavaArgs& args) override;

    // Replaces the behaviour of `unit` from its next request on.
    void SetUnit(const std::string& unit, MediationUnitSettings settings);
    const std::vector<std::string>& Journal() const { return journal_; }
    // Called with every impression record as it is reported, as the attribution plug-in's ad-revenue
    // module sees the mediation's impressions on the phone.
    void SetImpressionObserver(std::function<void(const nlohmann::json& record)> observer) {
        impressionObserver_ = std::move(observer);
    }
    // What the last initializeSdk passed, and the consent last applied (empty before any).
    const std::string& MediatedNetworksJson() const { return networksJson_; }
    std::optional<bool> Consent() const { return consent_; }
    bool IsBannerVisible(const std::string& unit) const;
    // Draws the ads from now on in `overlay` (a null Ref: back to closing them by themselves).
    void SetOverlay(Tessel::Ref<AdOverlay> overlay) { overlay_ = overlay; }

private:
    enum class Kind { Interstitial, Rewarded, Banner };
    struct Unit {
        MediationUnitSettings settings;
        int requests = 0;
        bool loading = false;
        bool loaded = false;
        bool visible = false;
        Tessel::Lifetime loadedAd;  // ends when the loaded ad is shown, expires or is destroyed
        AdOverlay::Showing bannerShowing = 0;
    };

    Unit& UnitOf(const std::string& unit);
    void Request(const std::string& unit, Kind kind);
    void Show(const std::string& unit, Kind kind);
    Tessel::Task<> AnswerLoad(std::string unit, Kind kind, bool fills);
    Tessel::Task<> Expire(std::string unit, Kind kind, double seconds, Tessel::LifetimeToken ad);
    Tessel::Task<> Play(std::string unit, Kind kind, MediationUnitSettings settings);
    Tessel::Task<> InitializeLater(std::string unit);
    // Until the ad closes: the player's close in the overlay, or closeAfterSeconds without one.
    Tessel::Task<> UntilClosed(const std::string& unit, Kind kind, const MediationUnitSettings& settings);
    // The banner strip follows the unit's loaded and visible state.
    void ShowBannerView(const std::string& unit, Unit& state);
    // Sends `method` with `args` at the start of the next frame; the journal gets `line` now.
    void Send(const std::string& method, const std::string& argsJson, std::string line);
    void SendImpression(const std::string& unit, nlohmann::json record, std::string line);

    MediationPluginSettings settings_;
    std::map<std::string, std::unique_ptr<Unit>> units_;
    std::vector<std::string> journal_;
    std::string networksJson_;
    std::optional<bool> consent_;
    std::function<void(const nlohmann::json&)> impressionObserver_;
    bool initialized_ = false;
    Tessel::Ref<AdOverlay> overlay_;
    Tessel::Lifetime lifetime_;  // ends with the stand-in: nothing is answered afterwards
};

// Registers a stand-in configured from `profile` in the Java class registry and returns it.
std::shared_ptr<MediationPluginStandIn> RegisterMediationPluginStandIn(const DeviceProfile& profile);

}  // namespace Platform
