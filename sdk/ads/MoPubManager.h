#pragma once
// The SDK's side of the ad-mediation plug-in: static calls into its Java class, and the receiver
// component (on the engine object "MoPubManager") that turns the plug-in's native messages into
// events. A call the plug-in refuses writes one error naming the call and answers false or nothing;
// without the plug-in in the build every call answers so, and one error for the whole run says so; a message
// whose text is not the plug-in's JSON array writes one error naming the message. Main thread only.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Component.h"
#include "engine/Event.h"

namespace ZK {

// The plug-in's start-up configuration: the ad unit it starts with, its log level and the
// adapter configurations of the mediated networks.
struct MediatedNetwork {
    std::string adapterConfigurationClass;
    std::vector<std::pair<std::string, std::string>> configuration;  // adapter key and value, in order
};
struct MoPubSdkConfiguration {
    enum LogLevel { Debug = 20, Info = 30, None = 70 };
    std::string adUnitId;
    LogLevel logLevel = None;
    std::vector<MediatedNetwork> mediatedNetworks;
};

class MoPub {
public:
    static constexpr std::string_view PluginClass = "com.mopub.unity.MediationPlugin";
    // Maximum banner size and its place on screen.
    static constexpr float BannerMaxWidth = 320;
    static constexpr float BannerMaxHeight = 50;
    static constexpr int BottomCenter = 7;
    // The plug-in's value for "no location".
    static constexpr double NoLocation = 99999;

    static bool IsSdkInitialized();
    static void InitializeSdk(const MoPubSdkConfiguration& configuration);
    static void LoadPluginsForAdUnits(const std::vector<std::string>& adUnitIds);
    static void GrantConsent();
    static void RevokeConsent();
    static void RequestInterstitialAd(const std::string& adUnitId);
    static bool IsInterstitialReady(const std::string& adUnitId);
    static void ShowInterstitialAd(const std::string& adUnitId);
    static void RequestBanner(const std::string& adUnitId);
    static void ShowBanner(const std::string& adUnitId, bool visible);
    static void DestroyBanner(const std::string& adUnitId);
    static void RequestRewardedVideo(const std::string& adUnitId);
    static bool HasRewardedVideo(const std::string& adUnitId);
    static void ShowRewardedVideo(const std::string& adUnitId);

    // The missing-plug-in report belongs to one run; a test starting a new run clears it.
    static void ResetStaticState();
};

// Receives the plug-in's messages; add it to an object named ObjectName. The events carry the ad
// unit first; the impression carries the plug-in's whole record.
class MoPubManager : public Tessel::Component {
public:
    static constexpr std::string_view ObjectName = "MoPubManager";

    Tessel::Event<const std::string&> OnSdkInitializedEvent;
    Tessel::Event<const std::string&, const nlohmann::json&> OnImpressionTrackedEvent;
    Tessel::Event<const std::string&> OnRewardedVideoShownEvent;
    Tessel::Event<const std::string&, const std::string&, float> OnRewardedVideoReceivedRewardEvent;
    Tessel::Event<const std::string&> OnRewardedVideoClosedEvent;
    Tessel::Event<const std::string&> OnRewardedVideoExpiredEvent;
    Tessel::Event<const std::string&> OnRewardedVideoLoadedEvent;
    Tessel::Event<const std::string&, const std::string&> OnRewardedVideoFailedEvent;
    Tessel::Event<const std::string&, const std::string&> OnRewardedVideoFailedToPlayEvent;
    Tessel::Event<const std::string&> OnInterstitialLoadedEvent;
    Tessel::Event<const std::string&> OnInterstitialDismissedEvent;
    Tessel::Event<const std::string&> OnInterstitialShownEvent;
    Tessel::Event<const std::string&> OnInterstitialClickedEvent;
    Tessel::Event<const std::string&, const std::string&> OnInterstitialFailedEvent;
    Tessel::Event<const std::string&> OnInterstitialExpiredEvent;
    Tessel::Event<const std::string&, float> OnAdLoadedEvent;  // a banner, with its height
    Tessel::Event<const std::string&, const std::string&> OnAdFailedEvent;
    Tessel::Event<const std::string&> OnAdClickedEvent;

    void Awake() override;
};

}  // namespace ZK
