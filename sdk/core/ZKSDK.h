#pragma once
// The SDK facade: one component on one persistent object named "ZKSDK". StartZKSDK() (or the first
// read of Instance()) creates it and brings up, in order: the local configuration, the conversion
// reporter, the interstitial and rewarded mechanisms, the native analytics receiver, the subscription
// reporter, the first-session and no-ads flags, the consent subscription, the installed-app and
// device-region mechanisms, the ad analytics tracker, and then the providers (CheckAndInitProviders).
//
// The providers wait for the player's consent: once the analytics question is answered, attribution,
// the analytics consent and remote configuration start; the ads chain starts once attribution runs,
// optionally after the first remote fetch ("initialize_after_remote_config"), waits one frame, plus
// the deep-link wait on a first session, then for the attribution's conversion data (or its
// time-out), and only then initialises the ads provider, once. Every consent change runs the
// bring-up again. Each step is written to the debug log with its real time and kept in BringUpSteps().
//
// Games use the static operations and events below; after the facade's object was destroyed the
// operations that need the facade do nothing and answer false or nothing, while the analytics and
// crash-reporting operations still pass through. Everything runs on the main thread.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/DebugLog.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Task.h"
#include "framework/privacy/IConsentService.h"
#include "platform/InAppPurchase.h"
#include "sdk/core/AdMechanisms.h"
#include "sdk/core/Configuration.h"
#include "sdk/core/FirebaseBinding.h"
#include "sdk/core/IAdsProvider.h"
#include "sdk/core/IAnalyticsTracker.h"
#include "sdk/core/IAttributionProvider.h"
#include "sdk/core/ISubscriptionReporter.h"

namespace Holmvane {
class Core;
}

namespace ZK {

class IFirebaseCrashlyticsService;
class IFirebaseMessagingService;
class WhitelistMechanism;
class DeviceRegionMechanism;

// Adds the component for one of the facade's children to `child` and returns it.
template <class Interface>
using ComponentFactory = std::function<Interface*(Tessel::GameObject& child)>;

// Where the facade's children come from. Set before the SDK starts; an empty entry means this build
// has no such part: the facade logs that once and goes on without it (no mechanism, no tracker, no
// ads provider). By default only the attribution provider is present.
struct ZKSDKComponents {
    ComponentFactory<IInterstitialMechanism> interstitialMechanism;
    ComponentFactory<IRewardedMechanism> rewardedMechanism;
    ComponentFactory<IBannerMechanism> bannerMechanism;
    ComponentFactory<ISubscriptionReporter> subscriptionReporter;
    ComponentFactory<IAttributionProvider> attributionProvider;
    std::function<std::unique_ptr<IAnalyticsTracker>()> analyticsTracker;
    // The ads providers, each a component implementing IAdsProvider: "MoPubProvider" (ads mediation
    // "MP"), "IronSourceProvider" (any other tag) and "HuaweiAdsService" (identifiers ending in
    // ".huawei").
    ComponentFactory<IAdsProvider> moPubProvider;
    ComponentFactory<IAdsProvider> ironSourceProvider;
    ComponentFactory<IAdsProvider> huaweiAdsService;

    // A factory adding a T.
    template <class T>
    static auto Add() {
        return [](Tessel::GameObject& child) { return &child.AddComponent<T>(); };
    }
    // The attribution provider of this build only.
    static ZKSDKComponents Defaults();
};

class ZKSDK : public Tessel::Component {
public:
    // The text resource holding the local configuration.
    static constexpr std::string_view ConfigurationResource = "Android/AndroidConfiguration";
    static constexpr std::string_view FirstSessionKey = "ZKSDK_FIRST_SESSION";
    static constexpr std::string_view NoAdsKey = "ZKSDK_NO_ADS";
    // The first-session wait before the ads when no wait time is configured.
    static constexpr float DefaultDeeplinkWaitSeconds = 6;

    // ---- start-up ----

    // Replaces the creation points of the facade's children; only before the SDK starts.
    static void SetComponents(ZKSDKComponents components);
    // Creates the facade and brings the SDK up. Does nothing after the facade was destroyed, without
    // a running engine, or when the facade exists.
    static void StartZKSDK();
    // The facade, started first when it does not exist yet; null after it was destroyed.
    static ZKSDK* Instance();
    // Set once InitAds has begun to start the ads provider.
    static bool InitializationComplete() { return initializationComplete_; }
    static bool WasDestroyed() { return wasDestroyed_; }

    // One bring-up step and the real time (seconds since the engine started) it happened at.
    struct BringUpStep {
        std::string step;
        double time = 0;
    };
    static const std::vector<BringUpStep>& BringUpSteps() { return bringUpSteps_; }

    // ---- parameters ----

    // Reads ConfigurationResource and keeps its dictionary in configuration(). A missing or malformed
    // resource writes one error naming it and leaves the configuration empty; a root that is not a
    // dictionary leaves it empty with a warning.
    void LoadConfiguration();
    const Configuration& configuration() const { return configuration_; }

    // The text form of the local value; empty when the facade was destroyed or does not exist, or the
    // key is absent.
    static std::string GetLocalParameter(std::string_view key);
    // The fetched remote value (FirebaseRemoteConfig::GetValueForKey); empty when there is none.
    static std::string GetRemoteParameter(std::string_view key);
    // The remote value when it is not empty, otherwise the local value.
    static std::string GetParameter(std::string_view key);

    // ---- state ----

    bool IsFirstSession() const { return isFirstSession_; }
    bool NoAds() const { return noAds_; }
    bool IsPaused() const { return isPaused_; }
    bool AdsInitialized() const { return adsInitialized_; }
    bool ConsentApplied() const { return fConsent_; }
    IAdsProvider* AdsProvider() const;
    IAttributionProvider* Attribution() const { return appsFlyer_.Get(); }
    IInterstitialMechanism* InterstitialMechanism() const { return interstitialMechanism_.Get(); }
    IRewardedMechanism* RewardedMechanism() const { return rewardedMechanism_.Get(); }
    IBannerMechanism* BannerMechanism() const { return bannerMechanism_.Get(); }
    ISubscriptionReporter* SubscriptionReporter() const { return subscriptionReporter_.Get(); }
    IAnalyticsTracker* AnalyticsTracker() const { return analyticsTracker_.get(); }
    static std::size_t QueuedPurchases() { return purchaseQueue_.size(); }

    // The framework services, looked up on every read; null when absent.
    static Holmvane::Privacy::IConsentService* consentService();
    static IFirebaseCrashlyticsService* FirebaseCrashlytics();
    static IFirebaseMessagingService* FirebaseMessaging();

    // The provider bring-up; see the top of this file. Run at start-up, on every consent change and
    // when the social plug-in has initialised.
    void CheckAndInitProviders();
    // The social plug-in's completion callback: raises FbInitComplete, then runs the bring-up.
    static void OnFbInitComplete();

    // ---- events (raised only with subscribers, on the main thread) ----

    static inline Tessel::Event<> VideoSuccessEvent;
    static inline Tessel::Event<> VideoFailEvent;
    static inline Tessel::Event<> VideoCancelEvent;
    static inline Tessel::Event<> VideoDisplayEvent;
    static inline Tessel::Event<> VideoClickEvent;
    static inline Tessel::Event<> InterstitialCloseEvent;
    static inline Tessel::Event<> InterstitialDisplayEvent;
    static inline Tessel::Event<> InterstitialClickEvent;
    static inline Tessel::Event<> InterstitialFailEvent;
    static inline Tessel::Event<> InitializationStartEvent;
    static inline Tessel::Event<> BannerDisplayEvent;
    static inline Tessel::Event<> BackFromBackgroundEvent;  // on a resume after a pause
    static inline Tessel::Event<> FbInitComplete;
    // Declared for a game-services login; never raised on this platform.
    static inline Tessel::Event<> LoginInGCSuccessfullEvent;
    static inline Tessel::Event<> LoginInGCFailEvent;
    static inline Tessel::Event<> LoggedOutGC;

    // ---- operations ----

    // Skipped with ads off (DisableAds) or without a mechanism. A ready ad first tells the banner
    // mechanism that a full-screen ad is coming.
    static void ShowInterstitial(std::string_view placement);
    // Not blocked by DisableAds.
    static void ShowRewarded(std::string_view placement);
    static void ShowBanner();
    static void HideBanner();
    static bool IsInterstitialReady(std::string_view placement);
    static bool IsRewardedReady(std::string_view placement);
    static bool IsRewardedShowed();
    static void StartCachingInterstitial();
    // Ads off for this run; `pernament` also stores "ZKSDK_NO_ADS" = 1 for later runs.
    static void DisableAds(bool pernament);
    static std::string GetAppId();
    // In review mode the advertising-identifier consent popup is shown once per run, unless
    // "ZKSDK_SHOW_IDFA_POPUP" reads "FALSE" in any case.
    static void SetReviewMode(bool reviewMode);
    // Asks for the privacy-policy and analytics consent; completes when the view has closed.
    static Tessel::Task<> ShowConsent();
    // The device's two-letter country code; empty when it cannot be told.
    static std::string GetDeviceRegion();
    static void SendEvent(std::string_view name);
    static void SendEvent(std::string_view name, const EventParameters& parameters);
    static void SetProperty(std::string_view propertyName, std::string_view propertyValue);
    static void TrackNoRewardedVideo(std::string_view placement);
    static void CrashlyticsSetCustomKey(std::string_view key, std::string_view value);
    static void CrashlyticsSetCustomKey(std::string_view key, std::int32_t value);
    static void CrashlyticsSetCustomKey(std::string_view key, float value);
    static void CrashlyticsSetCustomKey(std::string_view key, bool value);
    static void CrashlyticsLogMessage(std::string_view message);
    static void CrashlyticsSetUserId(std::string_view identifier);
    static void CrashlyticsLogException(std::string_view exceptionText);
    static void SetCrashlyticsCollectionEnabled(bool enabled);
    // Opens the platform's Wi-Fi settings screen from the current activity.
    static void ShowWifiSettings();
    // A subscription (while "ZK_SUB_TRACKING" is not "FALSE") goes to the subscription reporter
    // once; any other purchase not already owned (as `extensions` tell, when given) goes to the
    // attribution provider, or waits in a queue until the provider starts.
    static void TrackPurchase(const Platform::PurchaseEventArgs& purchase,
                              const Platform::StoreExtensions* extensions, bool restoringInapps);
    static void TrackTenjinPurchase(const Platform::PurchaseEventArgs& purchase);
    static void RegisterNotification() {}  // no push registration on this platform

    // The statics describe one run of the application. A test that starts a new run in the same
    // process clears them first.
    static void ResetStaticState();

    void Awake() override;
    void OnApplicationPause(bool pauseStatus) override;
    void OnDestroy() override;

private:
    struct ConsentAnswers;
    static ZKSDK* Live();
    static void RecordStep(std::string step);

    void StartUp();
    void LogMissingOnce(std::string_view part, Tessel::LogType type, std::string_view message);
    void LogMissingConsentService();
    std::string RequiredParameter(std::string_view key) const;
    ConsentAnswers ReadConsent();
    bool CheckIfIdfaReady(const ConsentAnswers& answers) const;
    void SubscribeToConsent();
    void UnsubscribeFromConsent();
    void SubscribeToCoreLifecycle();
    template <class Interface>
    Interface* CreateChild(std::string_view name, const ComponentFactory<Interface>& factory);
    void CreateMechanisms();
    void StartAttribution(const ConsentAnswers& answers);
    void CreateBannerMechanism();
    void ApplyAnalyticsConsent(bool granted);
    void InitRemoteConfig();
    Tessel::Routine WaitBeforeRemoteConfig(float delay);
    void StartRemoteConfig();
    void StartAds();
    void WaitForFetchConfig();
    Tessel::Routine WaitBeforeInitAdsProvider();
    bool ShouldWaitBeforeIS(float& t) const;
    void InitAds();
    IAdsProvider* CreateAdsProvider(std::string_view name);
    void StartSocialPlugin(const ConsentAnswers& answers);
    void DrainPurchaseQueue();
    static Tessel::Task<> ShowIdfaPopupInReview();

    static inline Tessel::Ref<ZKSDK> instance_;
    static inline bool wasDestroyed_ = false;
    static inline bool initializationComplete_ = false;
    static inline std::deque<Platform::PurchaseEventArgs> purchaseQueue_;
    static inline std::vector<BringUpStep> bringUpSteps_;

    Configuration configuration_;
    Tessel::Ref<Tessel::Component> adsProvider_;  // the provider component, an IAdsProvider
    bool adsConsent_ = false;                     // the privacy consent the provider was last given
    Tessel::Ref<IAttributionProvider> appsFlyer_;
    std::unique_ptr<IAnalyticsTracker> analyticsTracker_;
    Tessel::Ref<IInterstitialMechanism> interstitialMechanism_;
    Tessel::Ref<IRewardedMechanism> rewardedMechanism_;
    Tessel::Ref<IBannerMechanism> bannerMechanism_;
    Tessel::Ref<ISubscriptionReporter> subscriptionReporter_;
    Tessel::Ref<WhitelistMechanism> whitelistMechanism_;
    Tessel::Ref<DeviceRegionMechanism> deviceRegionMechanism_;
    bool isPaused_ = false;
    bool isFirstSession_ = false;
    bool noAds_ = false;
    bool shouldWaitForAttPopup_ = false;  // never set on this platform
    bool adsInitialized_ = false;
    bool fConsent_ = false;
    bool isFbCcpaSet_ = false;
    bool isFbInitStarted_ = false;
    bool reviewPopupShowed_ = false;

    // Subscriptions, each made at most once and removed when the facade goes.
    Holmvane::Privacy::IConsentService* consentSubscribedTo_ = nullptr;
    Tessel::EventToken consentToken_;
    Holmvane::Core* core_ = nullptr;
    Tessel::EventToken coreInitializedToken_, coreDeinitializeToken_;
    Tessel::EventToken fetchSucceededToken_, fetchFailedToken_;
    Tessel::EventToken conversionToken_;
    std::vector<std::string> missingPartsLogged_;
};

}  // namespace ZK
