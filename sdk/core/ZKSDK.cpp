/*
 * Brings up the ad, analytics, attribution and remote-configuration parts behind one facade and
 * passes the game's calls on to them. StartUp loads the local configuration, creates the parts
 * that need no consent and runs CheckAndInitProviders, which runs again on consent changes and
 * starts whatever has become possible. Ads come last: they need attribution, then optionally a
 * remote fetch and a deep-link wait, then conversion data. Member flags record the stages already
 * begun, so repeated passes do not start them twice. Event handlers look the facade up through
 * Live(), since it may be gone when an event is raised.
 */
#include "sdk/core/ZKSDK.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <optional>

#include "engine/Application.h"
#include "engine/DebugLog.h"
#include "engine/Engine.h"
#include "engine/Resources.h"
#include "engine/Time.h"
#include "framework/core/Core.h"
#include "platform/SocialLogin.h"
#include "platform/bridge/AndroidJava.h"
#include "sdk/core/AndroidUtils.h"
#include "sdk/core/AppsFlyer.h"
#include "sdk/core/AppsFlyerProvider.h"
#include "sdk/core/ConversionReporter.h"
#include "sdk/core/DeviceRegionMechanism.h"
#include "sdk/core/FirebaseManager.h"
#include "sdk/core/FirebaseRemoteConfig.h"
#include "sdk/core/IFirebaseCrashlyticsService.h"
#include "sdk/core/IFirebaseMessagingService.h"
#include "sdk/core/ParameterKeys.h"
#include "sdk/core/WhitelistMechanism.h"

namespace ZK {

using Holmvane::Privacy::ConsentStatus;
using Holmvane::Privacy::ConsentType;

namespace {

// A function-local static, built on first use, so SetComponents can replace the factories before a
// facade exists and StartUp then reads whatever set stands here.
ZKSDKComponents& Components() {
    static ZKSDKComponents components = ZKSDKComponents::Defaults();
    return components;
}

std::string Upper(std::string text) {
    // The unsigned char parameter matters: a byte above 127 passed to std::toupper as a negative
    // char would be undefined behaviour.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// A number in the invariant form ("2.5"), surrounding blanks allowed; nothing for any other text.
std::optional<float> ParseFloat(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    // std::from_chars accepts a leading minus but no plus, so "+2.5" loses its sign here and reads
    // as 2.5.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    float value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check demands that the whole text be consumed: "2,5" stops at the comma and "2.5s"
    // at the letter, and both give nothing. A number beyond float's range, such as "1e99", sets
    // error and gives nothing too.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

}  // namespace

// One reading of the three answers, taken at the top of a bring-up pass so that its steps decide
// on the same state. The Unknown defaults are what ReadConsent returns without a consent service,
// so that case behaves like a user who has not answered yet.
struct ZKSDK::ConsentAnswers {
    ConsentStatus privacyPolicy = ConsentStatus::Unknown;
    ConsentStatus analytics = ConsentStatus::Unknown;
    ConsentStatus advertisingIdentifier = ConsentStatus::Unknown;
};

// Fills in the attribution factory alone. A factory left empty means the build lacks that part,
// and the code that would create it logs this and goes on.
ZKSDKComponents ZKSDKComponents::Defaults() {
    ZKSDKComponents components;
    components.attributionProvider = Add<AppsFlyerProvider>();
    return components;
}

// ---- start-up ----

void ZKSDK::SetComponents(ZKSDKComponents components) {
    // Once a facade exists, parts may already have been built from the old factories; swapping
    // them then would mix two sets, so the call is refused.
    if (instance_ || wasDestroyed_) {
        Tessel::Debug::LogError("ZKSDK: SetComponents after the SDK started changes nothing");
        return;
    }
    Components() = std::move(components);
}

void ZKSDK::StartZKSDK() {
    // Repeated calls are harmless: with a live facade, after its destruction or outside play mode
    // this returns without creating anything.
    if (wasDestroyed_ || !Tessel::Application::isPlaying() || instance_) return;
    auto& object = Tessel::GameObject::Create("ZKSDK");
    auto& sdk = object.AddComponent<ZKSDK>();
    // Has to be set by the time StartUp runs. GetLocalParameter reads through Live(), so without
    // it each key would read empty and the mid-core choice would ignore the configuration.
    instance_ = &sdk;
    Tessel::DontDestroyOnLoad(object);
    sdk.StartUp();
}

// Starts the facade on demand. It still returns null after the facade was destroyed or while the
// application is not playing, which is why the operations below test the result.
ZKSDK* ZKSDK::Instance() {
    if (wasDestroyed_) return nullptr;
    if (!instance_) StartZKSDK();
    return instance_.Get();
}

// Unlike Instance(), this does not start a facade. Event handlers and local parameter reads use
// it, so a late callback finds null instead of bringing up a new one.
ZKSDK* ZKSDK::Live() {
    return wasDestroyed_ ? nullptr : instance_.Get();
}

void ZKSDK::RecordStep(std::string step) {
    // Read once, so the log line and the stored step carry the same time; with no engine running
    // the step is stamped 0.0.
    const double time = Tessel::Engine::Current() ? Tessel::Time::realtimeSinceStartup() : 0.0;
    Tessel::Debug::Log("ZKSDK: " + step + " at " + Seconds(time));
    // The log line has to come before this push, because the move may leave step empty.
    bringUpSteps_.push_back(BringUpStep{std::move(step), time});
}

void ZKSDK::Awake() {
    instance_ = this;
}

// The order matters. The configuration is loaded first because later steps read it, and the
// mechanisms exist before an ads provider can be handed to them. The consent subscription is made
// before the first CheckAndInitProviders pass; that pass picks up answers already present, and the
// subscription brings the later ones.
void ZKSDK::StartUp() {
    LoadConfiguration();
    RecordStep("configuration loaded, " + std::to_string(configuration_.size()) + " local parameters");

    // A property-list boolean reads as "True", so without Upper it would not match. With it, a
    // boolean true and the text "true" in any case both select the mid-core reporter.
    const bool midCore = Upper(GetLocalParameter(ParameterKeys::MidCore)) == "TRUE";
    ConversionReporter::Create(midCore);

    CreateMechanisms();

    Tessel::GameObject::Create(std::string(FirebaseManager::ObjectName), &transform())
        .AddComponent<FirebaseManager>();
    // Asked for after the receiver was created, since the answer comes back as a message addressed
    // to that object's name.
    FirebaseBinding::RequestAppInstanceId();
    RecordStep("native analytics receiver created, app instance id requested");

    // The facade has not created the remote configuration yet, so the local value normally decides
    // here. The exact text "FALSE" switches tracking off; an absent key reads empty and leaves it
    // on.
    if (GetParameter(ParameterKeys::SubscriptionTracking) != "FALSE")
        subscriptionReporter_ =
            CreateChild<ISubscriptionReporter>("SubscriptionReporter", Components().subscriptionReporter);

    auto& store = Tessel::Store();
    // The default of 1 makes a missing key count as the first session. The 0 is saved at once, so
    // the next launch reads 0 and counts as returning, however this run ends.
    if (store.GetInt(FirstSessionKey, 1) == 1) {
        isFirstSession_ = true;
        store.SetInt(FirstSessionKey, 0);
        store.Save();
    }
    // DisableAds(true) stores this 1, and reading it here carries the choice into later launches.
    if (store.GetInt(NoAdsKey, 0) == 1) noAds_ = true;
    RecordStep(std::string(isFirstSession_ ? "first session" : "returning session") +
               (noAds_ ? ", ads switched off" : ""));

    SubscribeToConsent();

    auto& whitelist = Tessel::GameObject::Create(std::string(WhitelistMechanism::ObjectName), &transform())
                          .AddComponent<WhitelistMechanism>();
    whitelist.Initialize();
    whitelistMechanism_ = &whitelist;
    deviceRegionMechanism_ =
        &Tessel::GameObject::Create(std::string(DeviceRegionMechanism::ObjectName), &transform())
             .AddComponent<DeviceRegionMechanism>();

    if (Components().analyticsTracker)
        analyticsTracker_ = Components().analyticsTracker();
    else
        Tessel::Debug::Log("ZKSDK: this build has no ad analytics tracker; ad displays are not tracked");

    CheckAndInitProviders();
    SubscribeToCoreLifecycle();
}

template <class Interface>
Interface* ZKSDK::CreateChild(std::string_view name, const ComponentFactory<Interface>& factory) {
    // With an empty factory no child object is made and the caller gets null, so a caller either
    // checks the result or tests the factory beforehand.
    if (!factory) {
        Tessel::Debug::Log("ZKSDK: this build has no " + std::string(name) + "; going on without it");
        return nullptr;
    }
    // The name is more than a label: CheckAndInitProviders searches for the banner's object by
    // name to decide whether it must be made. As a child of the facade's object, the part stays
    // with it across scene loads.
    Interface* created = factory(Tessel::GameObject::Create(std::string(name), &transform()));
    RecordStep(std::string(name) + " created");
    return created;
}

// The relays to the facade's events are wired here, once, so that an ad the mechanisms show before
// the ads provider exists (a cross-promotion one) is reported all the same.
void ZKSDK::CreateMechanisms() {
    // Looks up the facade and its tracker each time an event is raised, not when the handler is
    // wired. StartUp creates the tracker after the mechanisms, so a tracker captured here would
    // still be empty.
    auto track = [](auto call) {
        if (ZKSDK* sdk = Live(); sdk && sdk->analyticsTracker_) call(*sdk->analyticsTracker_);
    };
    if (auto* interstitial = CreateChild<IInterstitialMechanism>("InterstitialMechanism",
                                                                 Components().interstitialMechanism)) {
        interstitialMechanism_ = interstitial;
        interstitial->Initialize();
        interstitial->InterstitialCloseEvent += [] { InterstitialCloseEvent(); };
        interstitial->InterstitialDisplayEvent += [track](const std::string& placement) {
            track([&](IAnalyticsTracker& tracker) { tracker.TrackDisplay(AdType::interstitial, placement); });
            InterstitialDisplayEvent();
        };
        interstitial->InterstitialClickEvent += [] { InterstitialClickEvent(); };
        interstitial->InterstitialFailEvent += [] { InterstitialFailEvent(); };
    }
    if (auto* rewarded =
            CreateChild<IRewardedMechanism>("RewardedMechanism", Components().rewardedMechanism)) {
        rewardedMechanism_ = rewarded;
        rewarded->Initialize();
        rewarded->VideoCachedSuccessfulEvent +=
            [track] { track([](IAnalyticsTracker& tracker) { tracker.TrackFill(AdType::rewarded); }); };
        rewarded->VideoCanceledEvent += [track] {
            VideoCancelEvent();
            track([](IAnalyticsTracker& tracker) { tracker.TrackFill(AdType::rewarded); });
        };
        rewarded->VideoClickEvent += [] { VideoClickEvent(); };
        rewarded->VideoSuccessEvent += [] { VideoSuccessEvent(); };
        rewarded->VideoFailEvent += [track](const std::string& placement) {
            track([&](IAnalyticsTracker& tracker) { tracker.TrackAdFail(AdType::rewarded, placement); });
            VideoFailEvent();
        };
        rewarded->VideoDisplayEvent += [track](const std::string& placement) {
            track([&](IAnalyticsTracker& tracker) { tracker.TrackDisplay(AdType::rewarded, placement); });
            VideoDisplayEvent();
        };
    }
}

// Remembers parts by a short key such as "consent" or "banner". The bring-up passes meet the same
// gap again on each consent change, and without this list each pass would repeat the message.
void ZKSDK::LogMissingOnce(std::string_view part, Tessel::LogType type, std::string_view message) {
    if (std::find(missingPartsLogged_.begin(), missingPartsLogged_.end(), part) != missingPartsLogged_.end())
        return;
    missingPartsLogged_.emplace_back(part);
    Tessel::Debug::Write(type, message);
}

void ZKSDK::LogMissingConsentService() {
    LogMissingOnce(
        "consent", Tessel::LogType::Error,
        "ZKSDK: no consent service is registered (Holmvane::Privacy::IConsentService); consent counts "
        "as unanswered, so attribution, remote configuration and ads do not start");
}

// Runs at start-up and again whenever the framework core reports that it has initialised. If the
// registered service is a different object by then, the old subscription is dropped and a new one
// made; if it is the same object, nothing changes.
void ZKSDK::SubscribeToConsent() {
    auto* service = consentService();
    if (!service) {
        LogMissingConsentService();
        return;
    }
    if (consentSubscribedTo_ == service)
        return;  // once: a second subscription would run every bring-up twice
    UnsubscribeFromConsent();
    consentSubscribedTo_ = service;
    // The event's arguments are ignored because the pass reads all three answers afresh, and one
    // step may depend on several of them.
    consentToken_ = service->ConsentStatusChanged += [](ConsentType, ConsentStatus) {
        if (ZKSDK* sdk = Live()) sdk->CheckAndInitProviders();
    };
}

void ZKSDK::UnsubscribeFromConsent() {
    // Only from the service still registered: one that went with its core cannot be reached.
    if (consentSubscribedTo_ && consentSubscribedTo_ == consentService())
        consentSubscribedTo_->ConsentStatusChanged -= consentToken_;
    consentSubscribedTo_ = nullptr;
    consentToken_ = {};
}

// Ties the consent subscription to the core's life: it is dropped before the core deinitialises
// and made again after a successful start. This also covers a consent service that was not yet
// registered when StartUp ran.
void ZKSDK::SubscribeToCoreLifecycle() {
    core_ = Holmvane::Core::Current();
    if (!core_) {
        Tessel::Debug::LogWarning(
            "ZKSDK: no framework core; the consent subscription is not renewed on its start");
        return;
    }
    coreInitializedToken_ = core_->InitializationSucceeded += [] {
        if (ZKSDK* sdk = Live()) sdk->SubscribeToConsent();
    };
    coreDeinitializeToken_ = core_->WillDeinitialize += [] {
        if (ZKSDK* sdk = Live()) sdk->UnsubscribeFromConsent();
    };
}

void ZKSDK::OnApplicationPause(bool pauseStatus) {
    // Raised on the change from paused to running, so a call with false while isPaused_ is already
    // false raises nothing. StartRemoteConfig hooks a new remote fetch to this event.
    if (isPaused_ && !pauseStatus) BackFromBackgroundEvent();
    isPaused_ = pauseStatus;
}

void ZKSDK::OnDestroy() {
    // Set before the rest of the teardown, so code that calls Instance() from here on gets null
    // instead of creating a second facade.
    wasDestroyed_ = true;
    instance_ = nullptr;
    UnsubscribeFromConsent();
    // The stored pointer is compared before it is used: if the core was replaced or has gone, its
    // events went with it and there is nothing to unsubscribe from.
    if (core_ && core_ == Holmvane::Core::Current()) {
        core_->InitializationSucceeded -= coreInitializedToken_;
        core_->WillDeinitialize -= coreDeinitializeToken_;
    }
    // These two events are static and outlive the facade, so the waiting handlers of StartAds are
    // removed explicitly.
    FirebaseRemoteConfig::FirebaseRemoteConfigFetchedSuccessfulEvent -= fetchSucceededToken_;
    FirebaseRemoteConfig::FirebaseRemoteConfigFetchedFailEvent -= fetchFailedToken_;
}

void ZKSDK::ResetStaticState() {
    instance_ = nullptr;
    // While this flag is set, StartZKSDK and Instance() refuse to work; clearing it lets a new
    // facade start in the same process.
    wasDestroyed_ = false;
    initializationComplete_ = false;
    purchaseQueue_.clear();
    bringUpSteps_.clear();
    Components() = ZKSDKComponents::Defaults();
    ConversionReporter::ResetStaticState();
    WhitelistMechanism::ResetStaticState();
    AppsFlyer::ResetStaticState();
    AppsFlyerProvider::ResetStaticState();
    FirebaseBinding::EventLogged.Clear();
    for (auto* event :
         {&VideoSuccessEvent, &VideoFailEvent, &VideoCancelEvent, &VideoDisplayEvent, &VideoClickEvent,
          &InterstitialCloseEvent, &InterstitialDisplayEvent, &InterstitialClickEvent, &InterstitialFailEvent,
          &InitializationStartEvent, &BannerDisplayEvent, &BackFromBackgroundEvent, &FbInitComplete,
          &LoginInGCSuccessfullEvent, &LoginInGCFailEvent, &LoggedOutGC})
        event->Clear();
}

// ---- parameters ----

void ZKSDK::LoadConfiguration() {
    // Cleared before loading, so the early returns below leave an empty configuration, not the
    // values of an earlier load.
    configuration_.clear();
    const std::string resource(ConfigurationResource);
    const auto bytes = Tessel::Resources::LoadText(resource);
    if (!bytes) {
        Tessel::Debug::LogError("ZKSDK: the configuration resource '" + resource +
                                "' is missing; every local parameter reads empty");
        return;
    }
    try {
        configuration_ = ParseConfiguration(*bytes);
    } catch (const ConfigurationError& error) {
        Tessel::Debug::LogError("ZKSDK: the configuration resource '" + resource + "' is not readable (" +
                                error.what() + "); every local parameter reads empty");
        return;
    }
    if (configuration_.empty())
        Tessel::Debug::LogWarning("ZKSDK: the configuration resource '" + resource +
                                  "' holds no dictionary entries; every local parameter reads empty");
}

// Reads empty for an absent key and also while no facade is live. It does not start one, so a
// caller that needs the value before start-up has to go through Instance() first, as GetAppId
// does.
std::string ZKSDK::GetLocalParameter(std::string_view key) {
    const ZKSDK* sdk = Live();
    if (!sdk) return {};
    const auto found = sdk->configuration_.find(key);
    return found == sdk->configuration_.end() ? std::string() : found->second;
}

std::string ZKSDK::GetRemoteParameter(std::string_view key) {
    return FirebaseRemoteConfig::GetValueForKey(key);
}

// A remote value wins unless it is empty. With "IS" stored locally, a remote "MP" gives "MP",
// while an absent or empty remote value gives "IS"; a remote value therefore cannot blank out a
// local one.
std::string ZKSDK::GetParameter(std::string_view key) {
    std::string remote = GetRemoteParameter(key);
    return remote.empty() ? GetLocalParameter(key) : remote;
}

// A key the local configuration must hold: its absence is reported, naming it, and reads empty.
std::string ZKSDK::RequiredParameter(std::string_view key) const {
    const auto found = configuration_.find(key);
    if (found != configuration_.end()) return found->second;
    Tessel::Debug::LogError("ZKSDK: the local configuration '" + std::string(ConfigurationResource) +
                            "' has no \"" + std::string(key) + "\"; it reads empty");
    return {};
}

// ---- services ----

Holmvane::Privacy::IConsentService* ZKSDK::consentService() {
    return Holmvane::Core::GetService<Holmvane::Privacy::IConsentService>();
}

IFirebaseCrashlyticsService* ZKSDK::FirebaseCrashlytics() {
    return Holmvane::Core::GetService<IFirebaseCrashlyticsService>();
}

IFirebaseMessagingService* ZKSDK::FirebaseMessaging() {
    return Holmvane::Core::GetService<IFirebaseMessagingService>();
}

// The reference is held as a component, so this casts across to the provider interface. The result
// is null until InitAds has created a provider.
IAdsProvider* ZKSDK::AdsProvider() const {
    return dynamic_cast<IAdsProvider*>(adsProvider_.Get());
}

// ---- provider bring-up ----

ZKSDK::ConsentAnswers ZKSDK::ReadConsent() {
    ConsentAnswers answers;
    auto* service = consentService();
    if (!service) {
        LogMissingConsentService();
        return answers;
    }
    answers.privacyPolicy = service->GetConsentStatus(ConsentType::PrivacyPolicy);
    answers.analytics = service->GetConsentStatus(ConsentType::Analytics);
    answers.advertisingIdentifier = service->GetConsentStatus(ConsentType::AdvertisingIdentifier);
    return answers;
}

// When the popup is to be awaited, a denial counts as ready just as a grant does; what matters is
// that the question was answered. When it is not awaited, the answer plays no part.
bool ZKSDK::CheckIfIdfaReady(const ConsentAnswers& answers) const {
    return !shouldWaitForAttPopup_ || answers.advertisingIdentifier != ConsentStatus::Unknown;
}

// Safe to repeat: each stage has its own condition that closes once it has begun. A stage that
// cannot start yet is skipped and tried again on the next pass, which comes from a consent change
// or from the social plug-in finishing its initialisation.
void ZKSDK::CheckAndInitProviders() {
    const ConsentAnswers answers = ReadConsent();
    const bool analyticsAnswered = answers.analytics != ConsentStatus::Unknown;

    // Comes before the ads step because that step tests appsFlyer_, so a single pass can start
    // attribution and go straight on to the ads chain.
    if (analyticsAnswered && !appsFlyer_ && CheckIfIdfaReady(answers)) StartAttribution(answers);

    if (!Tessel::GameObject::Find("BannerMechanism")) CreateBannerMechanism();

    // Needs an answer, not a grant: a denial is applied too, and remote configuration starts in
    // both cases. fConsent_ then keeps later passes out.
    if (!fConsent_ && analyticsAnswered) ApplyAnalyticsConsent(answers.analytics == ConsentStatus::Granted);

    if (!adsInitialized_ && appsFlyer_ && CheckIfIdfaReady(answers)) StartAds();
    // A started provider follows later answers too: a withdrawn consent reaches the ad networks.
    if (auto* provider = AdsProvider();
        provider && adsConsent_ != (answers.privacyPolicy == ConsentStatus::Granted)) {
        // The condition found the stored value different from the answer, so flipping it yields
        // the answer. With adsConsent_ true and the policy now denied, true differs from false, it
        // becomes false, and false is passed on. An unanswered policy counts as not granted.
        adsConsent_ = !adsConsent_;
        provider->SetConsent(adsConsent_);
    }

    StartSocialPlugin(answers);

    if (analyticsTracker_) analyticsTracker_->TrackNoTablet();
}

void ZKSDK::StartAttribution(const ConsentAnswers& answers) {
    // Without a factory this returns null and appsFlyer_ stays empty, so the ads step is not
    // reached and purchases keep collecting in the queue.
    auto* provider = CreateChild<IAttributionProvider>("AppsFlyerProvider", Components().attributionProvider);
    if (!provider) return;
    appsFlyer_ = provider;
    // The consent goes in before Initialize, so the plug-in does not start without knowing it.
    provider->SetHasGdprConsent(answers.analytics == ConsentStatus::Granted);
    provider->Initialize(RequiredParameter(ParameterKeys::AppsFlyerAppId),
                         RequiredParameter(ParameterKeys::AppsFlyerDevKey));
    // Must follow the assignment of appsFlyer_: TrackPurchase sends a purchase to the provider
    // when there is one and would otherwise put it back in the queue.
    DrainPurchaseQueue();
}

void ZKSDK::CreateBannerMechanism() {
    if (!Components().bannerMechanism) {
        LogMissingOnce("banner", Tessel::LogType::Info,
                       "ZKSDK: this build has no BannerMechanism; going on without it");
        return;
    }
    auto* banner = CreateChild<IBannerMechanism>("BannerMechanism", Components().bannerMechanism);
    bannerMechanism_ = banner;
    banner->BannerShown += [] { BannerDisplayEvent(); };
}

// Passes the answer to analytics and crash reporting before starting remote configuration. A
// missing crash-reporting service is logged and does not stop the rest.
void ZKSDK::ApplyAnalyticsConsent(bool granted) {
    FirebaseBinding::SetConsent(granted);
    if (auto* crashlytics = FirebaseCrashlytics())
        crashlytics->SetCrashlyticsCollectionEnabled(granted);
    else
        Tessel::Debug::LogError(
            "ZKSDK: no crash-reporting service (ZK::IFirebaseCrashlyticsService); its "
            "collection switch is left as it is");
    RecordStep(std::string("analytics consent applied: ") + (granted ? "granted" : "denied"));
    InitRemoteConfig();
    fConsent_ = true;
}

void ZKSDK::InitRemoteConfig() {
    if (configuration_.contains(ParameterKeys::DelayForRemoteConfig)) {
        const auto delay = ParseFloat(configuration_.find(ParameterKeys::DelayForRemoteConfig)->second);
        // A missing, unreadable, zero or negative delay starts remote configuration at once. "2.5"
        // starts it after 2.5 seconds of real time, independent of the game's time scale.
        if (delay && *delay > 0) {
            StartCoroutine(WaitBeforeRemoteConfig(*delay));
            return;
        }
    }
    StartRemoteConfig();
}

Tessel::Routine ZKSDK::WaitBeforeRemoteConfig(float delay) {
    co_await Tessel::WaitForSecondsRealtime{delay};
    StartRemoteConfig();
}

void ZKSDK::StartRemoteConfig() {
    // Initialisation may have been requested elsewhere or during the delay; a second component and
    // a second set of handlers would make each return from the background fetch twice.
    if (FirebaseRemoteConfig::FirebaseConfigInitialized()) return;
    auto& remote = Tessel::GameObject::Create(std::string(FirebaseRemoteConfig::ObjectName), &transform())
                       .AddComponent<FirebaseRemoteConfig>();
    BackFromBackgroundEvent += [] { FirebaseRemoteConfig::FetchFirebaseRemoteConfig(); };
    // The first answer of each kind is a bring-up step.
    auto fetched = [remote = Tessel::Ref<FirebaseRemoteConfig>(remote),
                    logged = false](bool success) mutable {
        if (logged) return;
        logged = true;
        const std::size_t values = remote ? remote->remoteConfigs().size() : 0;
        RecordStep(success ? "remote configuration fetched, " + std::to_string(values) + " remote values"
                           : "remote configuration fetch failed, local values stand");
    };
    // Both handlers share one closure and so one logged flag. Whichever outcome comes first,
    // success or failure, is recorded, and later ones are not; two separate copies would each
    // record their own first.
    auto shared = std::make_shared<decltype(fetched)>(std::move(fetched));
    FirebaseRemoteConfig::FirebaseRemoteConfigFetchedSuccessfulEvent += [shared] { (*shared)(true); };
    FirebaseRemoteConfig::FirebaseRemoteConfigFetchedFailEvent += [shared] { (*shared)(false); };
    RecordStep("remote configuration started");
    // The fetch handlers above must be in place by now, because without Google services Initialize
    // ends at once as a failed fetch and its event would be missed.
    FirebaseRemoteConfig::Initialize();
    FirebaseRemoteConfig::FirebaseRemoteConfigInitializedSuccessfulEvent +=
        [] { FirebaseRemoteConfig::FetchFirebaseRemoteConfig(); };
}

// ---- the ads chain ----

void ZKSDK::StartAds() {
    const auto waitKey = configuration_.find(ParameterKeys::InitializeAfterRemoteConfig);
    // The text must be exactly "TRUE"; a property-list boolean reads as "True" and does not ask
    // for the wait.
    const bool waitForFetch = waitKey != configuration_.end() && waitKey->second == "TRUE";
    if (waitForFetch && !FirebaseRemoteConfig::FirebaseConfigFetched()) {
        // adsInitialized_ is still false during this wait, so further consent changes lead back
        // here. The token shows that the handlers exist and prevents a second pair.
        if (fetchSucceededToken_) return;  // already waiting
        RecordStep("ads wait for the first remote fetch");
        auto release = [] {
            if (ZKSDK* sdk = Live()) sdk->WaitForFetchConfig();
        };
        // Success and failure both release the ads: after a failed fetch they go on with the
        // values at hand instead of waiting without end.
        fetchSucceededToken_ = FirebaseRemoteConfig::FirebaseRemoteConfigFetchedSuccessfulEvent += release;
        fetchFailedToken_ = FirebaseRemoteConfig::FirebaseRemoteConfigFetchedFailEvent += release;
        return;
    }
    StartCoroutine(WaitBeforeInitAdsProvider());
}

void ZKSDK::WaitForFetchConfig() {
    // Both handlers are removed whichever of them fired, since either outcome ends the wait and
    // later fetches must not start the chain again.
    FirebaseRemoteConfig::FirebaseRemoteConfigFetchedSuccessfulEvent -= fetchSucceededToken_;
    FirebaseRemoteConfig::FirebaseRemoteConfigFetchedFailEvent -= fetchFailedToken_;
    if (!adsInitialized_) StartCoroutine(WaitBeforeInitAdsProvider());
}

Tessel::Routine ZKSDK::WaitBeforeInitAdsProvider() {
    // Set before the first suspension, so a bring-up pass that runs during the waits below does
    // not start a second chain.
    adsInitialized_ = true;
    RecordStep("ads chain started");
    co_await Tessel::EndOfFrame{};
    if (float wait = 0; ShouldWaitBeforeIS(wait)) {
        RecordStep("ads wait " + Seconds(wait) + " for a deep link");
        co_await Tessel::WaitForSecondsRealtime{wait};
    }
    // Fetched after the waits, not before them, because the provider may have been destroyed in
    // the meantime.
    IAttributionProvider* attribution = appsFlyer_.Get();
    if (!attribution) co_return;
    // Conversion data may have arrived during the waits, in which case its event has already
    // passed. Testing first avoids waiting for an event that may not come again.
    if (attribution->HasConversionData()) {
        InitAds();
    } else {
        RecordStep("ads wait for the conversion data");
        conversionToken_ = attribution->ReceivedConversionData += [] {
            if (ZKSDK* sdk = Live()) sdk->InitAds();
        };
    }
}

// True asks for a wait of t seconds, which happens in a first session with the wait key set to
// exactly "TRUE". t is set to the default in either case, and the result tells the caller whether
// to use it.
bool ZKSDK::ShouldWaitBeforeIS(float& t) const {
    t = DefaultDeeplinkWaitSeconds;
    const auto wait = configuration_.find(ParameterKeys::WaitForDeeplink);
    if (!isFirstSession_ || wait == configuration_.end() || wait->second != "TRUE") return false;
    auto time = configuration_.find(ParameterKeys::DeeplinkWaitTime);
    // The alternative key is consulted when the main one is absent. A main key with an unreadable
    // value is not replaced by the alternative; t then keeps its default.
    if (time == configuration_.end()) time = configuration_.find(ParameterKeys::DeeplinkWaitTimeAlternative);
    if (time != configuration_.end())
        if (const auto parsed = ParseFloat(time->second)) t = *parsed;
    return true;
}

void ZKSDK::InitAds() {
    if (auto* attribution = appsFlyer_.Get()) attribution->ReceivedConversionData -= conversionToken_;
    conversionToken_ = {};
    // ReceivedConversionData may be raised again by late data, so initializationComplete_ guards
    // against a second provider.
    if (!consentService() || initializationComplete_) return;
    initializationComplete_ = true;
    RecordStep("ads provider starting");
    InitializationStartEvent();

    const auto manual = configuration_.find(ParameterKeys::ManualInterstitialCaching);
    const bool manualCaching = manual != configuration_.end() && manual->second == "TRUE";

    std::string tag;
    std::string_view name;
    std::vector<std::string> ids;
    // A Huawei build is recognised by its application identifier and takes no identifiers from the
    // configuration. The mediation parameter is not read for it, so tag stays empty.
    if (Tessel::Application::identifier().ends_with(".huawei")) {
        name = "HuaweiAdsService";
    } else {
        // Read once, at this moment. A remote value that arrives later does not change the
        // provider, so a remote choice of mediation needs the fetch to finish before the chain
        // gets here. Any value other than "MP", including an empty one, selects the IronSource
        // provider.
        tag = GetParameter(ParameterKeys::AdsMediation);
        if (tag == "MP") {
            name = "MoPubProvider";
            // The provider receives these as a plain list without names, so their order is part of
            // the agreement with it: rewarded, interstitial, banner.
            ids = {RequiredParameter(ParameterKeys::MoPubRewarded),
                   RequiredParameter(ParameterKeys::MoPubInterstitial),
                   RequiredParameter(ParameterKeys::MoPubBanner)};
        } else {
            name = "IronSourceProvider";
            ids = {RequiredParameter(ParameterKeys::IronSourceId)};
        }
    }
    IAdsProvider* provider = CreateAdsProvider(name);

    if (provider) {
        // Consent is read again because the chain may have waited a long time since the pass that
        // started it. The value is kept so that CheckAndInitProviders can notice a later change.
        adsConsent_ = ReadConsent().privacyPolicy == ConsentStatus::Granted;
        provider->SetConsent(adsConsent_);
        provider->BannerShowEvent += [] {
            if (ZKSDK* sdk = Live(); sdk && sdk->analyticsTracker_)
                sdk->analyticsTracker_->TrackDisplay(AdType::banner, "");
            BannerDisplayEvent();
        };
    }
    // An empty tag is reported as "IS", while "MP" goes out as it stands. The data is sent even
    // when no provider could be created.
    if (auto* attribution = appsFlyer_.Get())
        attribution->SetAdditionalData({{"mediation", tag.empty() ? "IS" : tag}});
    if (!provider) return;
    provider->Initialize(ids, !manualCaching);
    // The mechanisms receive the provider after it has been initialised, so they do not call one
    // that lacks its identifiers.
    if (auto* banner = bannerMechanism_.Get()) banner->SetAdsProvider(provider);
    if (auto* interstitial = interstitialMechanism_.Get()) interstitial->SetAdsProvider(provider);
    if (auto* rewarded = rewardedMechanism_.Get()) rewarded->SetAdsProvider(provider);
    RecordStep("ads provider " + std::string(name) + " initialised");
}

IAdsProvider* ZKSDK::CreateAdsProvider(std::string_view name) {
    const auto& components = Components();
    // Any name other than the two tested here falls through to the Huawei factory, so a new
    // provider name needs its own branch.
    const auto& factory = name == "MoPubProvider"        ? components.moPubProvider
                          : name == "IronSourceProvider" ? components.ironSourceProvider
                                                         : components.huaweiAdsService;
    IAdsProvider* provider = CreateChild<IAdsProvider>(name, factory);
    // The reference holds a component, hence the cast. A provider class that does not also derive
    // from Tessel::Component would be stored as null, and AdsProvider() would not find it.
    if (provider) adsProvider_ = dynamic_cast<Tessel::Component*>(provider);
    return provider;
}

// ---- the social plug-in ----

void ZKSDK::StartSocialPlugin(const ConsentAnswers& answers) {
    auto& social = Platform::SocialLogin::Current();
    // The flag covers the time between the request and its completion, when IsInitialized() is
    // still false and another pass could ask again.
    if (!isFbInitStarted_ && !social.IsInitialized()) {
        isFbInitStarted_ = true;
        Platform::SocialLoginInitOptions options;
        options.appId = RequiredParameter(ParameterKeys::FacebookAppId);
        // Completion leads through OnFbInitComplete to another bring-up pass, and that pass gets
        // beyond the check below and applies the consent settings.
        social.Init(options, [] { OnFbInitComplete(); });
        RecordStep("social plug-in initialisation requested");
    }
    if (!social.IsInitialized()) return;
    // Done once, on the first pass that finds the plug-in ready and the privacy policy granted.
    // The tracking switch below has no such flag and is sent again on each pass with an answer, so
    // it follows changes.
    if (!isFbCcpaSet_ && answers.privacyPolicy == ConsentStatus::Granted) {
        social.SetDataProcessingOptions({});
        isFbCcpaSet_ = true;
    }
    if (answers.advertisingIdentifier != ConsentStatus::Unknown)
        social.SetAdvertiserTrackingEnabled(answers.advertisingIdentifier == ConsentStatus::Granted);
}

void ZKSDK::OnFbInitComplete() {
    FbInitComplete();
    if (ZKSDK* sdk = Live()) sdk->CheckAndInitProviders();
}

// ---- operations ----

void ZKSDK::ShowInterstitial(std::string_view placement) {
    ZKSDK* sdk = Instance();
    if (!sdk || sdk->noAds_) return;
    auto* mechanism = sdk->interstitialMechanism_.Get();
    if (!mechanism) return;
    // The banner is told before the ad opens, and only when an ad is ready. The mechanism is
    // called either way and deals with the case where nothing is ready.
    if (mechanism->IsInterstitialReady(placement))
        if (auto* banner = sdk->bannerMechanism_.Get()) banner->FullscreenAdShowed();
    mechanism->ShowInterstitial(placement);
}

// Does not look at noAds_, unlike ShowInterstitial: rewarded videos stay available after ads are
// switched off.
void ZKSDK::ShowRewarded(std::string_view placement) {
    ZKSDK* sdk = Instance();
    if (!sdk) return;
    auto* mechanism = sdk->rewardedMechanism_.Get();
    if (!mechanism) return;
    if (mechanism->IsRewardedReady(placement))
        if (auto* banner = sdk->bannerMechanism_.Get()) banner->FullscreenAdShowed();
    mechanism->ShowRewarded(placement);
}

void ZKSDK::ShowBanner() {
    ZKSDK* sdk = Instance();
    if (!sdk || sdk->noAds_) return;
    if (auto* banner = sdk->bannerMechanism_.Get()) banner->ShowBanner();
}

void ZKSDK::HideBanner() {
    ZKSDK* sdk = Instance();
    if (!sdk || sdk->noAds_) return;
    if (auto* banner = sdk->bannerMechanism_.Get()) banner->HideBanner(true);
}

bool ZKSDK::IsInterstitialReady(std::string_view placement) {
    ZKSDK* sdk = Instance();
    auto* mechanism = sdk ? sdk->interstitialMechanism_.Get() : nullptr;
    return mechanism && mechanism->IsInterstitialReady(placement);
}

bool ZKSDK::IsRewardedReady(std::string_view placement) {
    ZKSDK* sdk = Instance();
    auto* mechanism = sdk ? sdk->rewardedMechanism_.Get() : nullptr;
    return mechanism && mechanism->IsRewardedReady(placement);
}

bool ZKSDK::IsRewardedShowed() {
    ZKSDK* sdk = Instance();
    auto* mechanism = sdk ? sdk->rewardedMechanism_.Get() : nullptr;
    return mechanism && mechanism->IsRewardedShowed();
}

void ZKSDK::StartCachingInterstitial() {
    ZKSDK* sdk = Instance();
    if (!sdk || sdk->noAds_) return;
    if (auto* provider = sdk->AdsProvider()) provider->StartCachingInterstitial();
}

// A permanent switch is stored before Instance() is called, so a facade started by that call
// already reads it in StartUp. With false the switch lasts for this run. Without an engine nothing
// is stored.
void ZKSDK::DisableAds(bool pernament) {
    if (pernament && Tessel::Engine::Current()) {
        Tessel::Store().SetInt(NoAdsKey, 1);
        Tessel::Store().Save();
    }
    if (ZKSDK* sdk = Instance()) sdk->noAds_ = true;
}

std::string ZKSDK::GetAppId() {
    // Instance() is called for its effect as well: it starts the facade if needed, and so loads
    // the configuration that GetLocalParameter reads.
    return Instance() ? GetLocalParameter(ParameterKeys::AppId) : std::string();
}

void ZKSDK::SetReviewMode(bool reviewMode) {
    ZKSDK* sdk = Instance();
    if (!sdk || !reviewMode || sdk->reviewPopupShowed_) return;
    // Read through Upper, so a property-list boolean false, which reads as "False", suppresses the
    // popup too. The flag is not set in this case, and a later call may still show it.
    if (Upper(GetParameter(ParameterKeys::ShowIdfaPopup)) == "FALSE") return;
    sdk->reviewPopupShowed_ = true;
    ShowIdfaPopupInReview().Forget();
}

Tessel::Task<> ZKSDK::ShowIdfaPopupInReview() {
    auto* service = consentService();
    if (!service) co_return;
    if (service->GetConsentStatus(ConsentType::AdvertisingIdentifier) == ConsentStatus::Denied) co_return;
    try {
        // SetReviewMode discards the task, so no caller would receive an exception; it is caught
        // and logged here instead.
        co_await service->AskForConsentAsync(ConsentType::AdvertisingIdentifier);
    } catch (const std::exception& error) {
        Tessel::Debug::LogError("Error while showing popup");
        Tessel::Debug::LogError(std::string("ZKSDK: the advertising-identifier popup failed: ") +
                                error.what());
    }
}

Tessel::Task<> ZKSDK::ShowConsent() {
    auto* service = consentService();
    if (!service) {
        Tessel::Debug::LogError("ZKSDK: ShowConsent needs the consent service, which is not registered");
        co_return;
    }
    // Both questions go out in one request. The answers reach the bring-up through the
    // ConsentStatusChanged subscription, not through this task.
    co_await service->AskForConsentAsync(ConsentType::PrivacyPolicy | ConsentType::Analytics);
}

std::string ZKSDK::GetDeviceRegion() {
    return DeviceRegionMechanism::GetDeviceLocalization();
}

void ZKSDK::SendEvent(std::string_view name) {
    FirebaseBinding::LogEvent(name);
}

void ZKSDK::SendEvent(std::string_view name, const EventParameters& parameters) {
    FirebaseBinding::LogEvent(name, parameters);
}

void ZKSDK::SetProperty(std::string_view propertyName, std::string_view propertyValue) {
    FirebaseBinding::SetProperty(propertyName, propertyValue);
}

void ZKSDK::TrackNoRewardedVideo(std::string_view placement) {
    ZKSDK* sdk = Instance();
    if (sdk && sdk->analyticsTracker_) sdk->analyticsTracker_->TrackAdFail(AdType::rewarded, placement);
}

namespace {
// The crash-reporting service for one operation; its absence is logged, naming the operation.
IFirebaseCrashlyticsService* Crashlytics(std::string_view operation) {
    // Goes straight to the service registry, so the crash-reporting calls below work without a
    // facade and do not start one.
    auto* service = ZKSDK::FirebaseCrashlytics();
    if (!service)
        Tessel::Debug::LogWarning("ZKSDK: " + std::string(operation) +
                                  " skipped, no crash-reporting service is registered");
    return service;
}
}  // namespace

void ZKSDK::CrashlyticsSetCustomKey(std::string_view key, std::string_view value) {
    if (auto* service = Crashlytics("CrashlyticsSetCustomKey")) service->SetCustomKey(key, value);
}
void ZKSDK::CrashlyticsSetCustomKey(std::string_view key, std::int32_t value) {
    if (auto* service = Crashlytics("CrashlyticsSetCustomKey")) service->SetCustomKey(key, value);
}
void ZKSDK::CrashlyticsSetCustomKey(std::string_view key, float value) {
    if (auto* service = Crashlytics("CrashlyticsSetCustomKey")) service->SetCustomKey(key, value);
}
void ZKSDK::CrashlyticsSetCustomKey(std::string_view key, bool value) {
    if (auto* service = Crashlytics("CrashlyticsSetCustomKey")) service->SetCustomKey(key, value);
}
void ZKSDK::CrashlyticsLogMessage(std::string_view message) {
    if (auto* service = Crashlytics("CrashlyticsLogMessage")) service->LogMessage(message);
}
void ZKSDK::CrashlyticsSetUserId(std::string_view identifier) {
    if (auto* service = Crashlytics("CrashlyticsSetUserId")) service->SetUserId(identifier);
}
void ZKSDK::CrashlyticsLogException(std::string_view exceptionText) {
    if (auto* service = Crashlytics("CrashlyticsLogException")) service->LogException(exceptionText);
}
void ZKSDK::SetCrashlyticsCollectionEnabled(bool enabled) {
    if (auto* service = Crashlytics("SetCrashlyticsCollectionEnabled"))
        service->SetCrashlyticsCollectionEnabled(enabled);
}

void ZKSDK::ShowWifiSettings() {
    try {
        const auto activity = Platform::AndroidJavaClass("com.tessel.player.TesselPlayer")
                                  .GetStatic<Platform::AndroidJavaObject>("currentActivity");
        // Thrown so that a missing activity ends in the same handler, and the same log line, as a
        // failing native call.
        if (activity.IsNull()) throw Platform::JavaException("no current activity");
        activity.Call("startActivity",
                      Platform::AndroidJavaObject("android.content.Intent",
                                                  std::string("android.settings.WIFI_SETTINGS")));
    } catch (const Platform::JavaException& error) {
        Tessel::Debug::LogError(std::string("ZKSDK: cannot open the Wi-Fi settings: ") + error.what());
    }
}

// ---- purchases ----

void ZKSDK::TrackPurchase(const Platform::PurchaseEventArgs& purchase,
                          const Platform::StoreExtensions* extensions, bool /*restoringInapps*/) {
    ZKSDK* sdk = Instance();
    if (!sdk) return;
    const auto& product = purchase.purchasedProduct;
    const bool subscriptionTracking = GetParameter(ParameterKeys::SubscriptionTracking) != "FALSE";
    // With tracking on, a subscription ends in this branch and does not reach the attribution
    // provider. With "FALSE" it is handled below like any other product.
    if (subscriptionTracking && product.definition.type == Platform::ProductType::Subscription) {
        // Reported once, and only to a reporter that exists.
        if (auto* reporter = sdk->subscriptionReporter_.Get()) reporter->TrackSubscription(purchase);
        if (auto* conversion = ConversionReporter::Instance())
            conversion->SubscriptionPurchased(product.definition.storeSpecificId);
        return;
    }
    // Skips a product the store already lists as owned. A null extensions pointer means ownership
    // is unknown, and the purchase is then tracked.
    if (extensions && extensions->IsOwned(product.definition.id)) return;
    if (auto* attribution = sdk->appsFlyer_.Get())
        attribution->TrackAndVerifyPurchase(purchase);
    else
        purchaseQueue_.push_back(purchase);
}

void ZKSDK::TrackTenjinPurchase(const Platform::PurchaseEventArgs& purchase) {
    TrackPurchase(purchase, nullptr, false);
}

void ZKSDK::DrainPurchaseQueue() {
    // The queue is emptied into a local first: TrackPurchase may append to purchaseQueue_, which
    // would invalidate a loop running over it. The null extensions are fine here, as a purchase
    // had its ownership check, if any, before it was queued.
    auto waiting = std::move(purchaseQueue_);
    purchaseQueue_.clear();
    for (const auto& purchase : waiting) TrackPurchase(purchase, nullptr, false);
}

}  // namespace ZK
