/*
 * Turns the mediation plug-in's callbacks into the provider's own events, with flags that remember
 * what each format is doing. Initialize stores the units, subscribes the handlers and only then
 * starts the SDK; the first loads wait for OnSdkInitializedEvent. From there a load sets its
 * format's caching flag, the callbacks clear it, and for interstitials isAdShow_ tells whether a
 * callback belongs to a load or to a show. Several outcomes are raised from coroutines at the end
 * of the frame, so the code that asked has returned before it hears the answer.
 */
#include "sdk/ads/MoPubProvider.h"

#include <utility>

#include "engine/DebugLog.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/JsonText.h"
#include "engine/KeyValueStore.h"
#include "engine/RetrySchedule.h"
#include "platform/bridge/AndroidJava.h"
#include "sdk/ads/MoPubConfigurator.h"
#include "sdk/core/Configuration.h"
#include "sdk/core/FirebaseBinding.h"

namespace ZK {

namespace {

// One set shared by all providers. It is read during Initialize, so SetParts has no effect on a
// provider that has already started.
MoPubProviderParts& Parts() {
    static MoPubProviderParts parts;
    return parts;
}

// The publisher revenue of an impression record: a number, or a number written as text with a "."
// decimal point whatever the device's culture; absent otherwise.
std::optional<double> PublisherRevenue(const nlohmann::json& record) {
    // The text "0.0125" and the number 0.0125 give the same result; a JSON null, being neither
    // number nor text, counts as absent.
    const auto found = record.find("publisher_revenue");
    if (found == record.end()) return std::nullopt;
    if (found->is_number()) return found->get<double>();
    if (!found->is_string()) return std::nullopt;
    return ParseReal(found->get_ref<const std::string&>());
}

std::string TextOf(const nlohmann::json& record, const char* key) {
    return Tessel::JsonTextMember(record, key).value_or(std::string());
}

}  // namespace

void MoPubProvider::SetParts(MoPubProviderParts parts) {
    Parts() = std::move(parts);
}

// ---- start-up ----

void MoPubProvider::Initialize(const std::vector<std::string>& ids, bool autoInterstitialCaching) {
    if (initialized_) {
        Tessel::Debug::LogWarning("MoPubProvider: Initialize called again; the first start stands");
        return;
    }
    // This return comes before initialized_ is set, so a later call with all three units can still
    // start the provider.
    if (ids.size() < 3) {
        Tessel::Debug::LogError(
            "MoPubProvider: Initialize needs the rewarded, interstitial and banner units, got " +
            std::to_string(ids.size()));
        return;
    }
    initialized_ = true;
    Tessel::Debug::Log("START Init MoPub");

    // The tracker is set up before the callbacks are subscribed, so the first impression already
    // finds it.
    auto& trackerObject = Tessel::GameObject::Create("AdImpressionTracker", &transform());
    if (Parts().impressionTracker) impressionTracker_ = Parts().impressionTracker(trackerObject);
    if (impressionTracker_)
        impressionTracker_->Initialize();
    else
        Tessel::Debug::Log(
            "MoPubProvider: no impression tracker in this build; impressions go to analytics only");

    rewardedId_ = ids[0];
    interstitialId_ = ids[1];
    bannerId_ = ids[2];
    autoInterstitialCaching_ = autoInterstitialCaching;

    auto& receiver = Tessel::GameObject::Create(std::string(MoPubManager::ObjectName), &transform());
    auto& plugin = receiver.AddComponent<MoPubManager>();
    // Handlers go on before InitializeSdk below, so that no callback of the start or of a first
    // load is missed.
    SubscribePluginCallbacks(plugin);
    // The only place the switch is applied: an answer given after this point reaches the plug-in
    // through ApplyConsent, but not this switch.
    if (consent_) ApplyDataProcessingSwitch();
    plugin.OnSdkInitializedEvent +=
        lifetime_.Token().Guard([this](const std::string&) { OnSdkInitializedEvent(); });

    if (Parts().startAdRevenue)
        Parts().startAdRevenue(AdMediationName);
    else
        Tessel::Debug::Log("MoPubProvider: no attribution ad-revenue module in this build");

    MoPub::LoadPluginsForAdUnits({bannerId_});
    MoPub::LoadPluginsForAdUnits({interstitialId_});
    MoPub::LoadPluginsForAdUnits({rewardedId_});
    MoPub::InitializeSdk(MoPubConfigurator::GetConfiguration(rewardedId_));
    Tessel::Debug::Log("END Init MoPub");
}

void MoPubProvider::SubscribePluginCallbacks(MoPubManager& plugin) {
    // Every handler captures this, so each one is wrapped with the lifetime's token to tie it to
    // the provider.
    const auto guard = [token = lifetime_.Token()](auto handler) { return token.Guard(std::move(handler)); };
    using Unit = const std::string&;
    using Text = const std::string&;
    plugin.OnImpressionTrackedEvent +=
        guard([this](Unit, const nlohmann::json& record) { OnImpressionTracked(record); });
    // Rewarded video.
    plugin.OnRewardedVideoShownEvent += guard([this](Unit) { OnVideoDisplayEvent(); });
    // Only noted here; FinishVideoAfterClose reads the flag and raises the outcome, because the
    // reward may arrive after the close.
    plugin.OnRewardedVideoReceivedRewardEvent += guard([this](Unit, Text, float) { wasRewarded_ = true; });
    plugin.OnRewardedVideoClosedEvent += guard([this](Unit) {
        isVideoShowed_ = false;
        StartCoroutine(FinishVideoAfterClose());
    });
    plugin.OnRewardedVideoExpiredEvent += guard([this](Unit) { LoadRewarded(); });
    // Resetting the count makes the next failure start again with a wait of 0 seconds.
    plugin.OnRewardedVideoLoadedEvent += guard([this](Unit) {
        whileVideoCaching_ = false;
        videoFailCount_ = 0;
        OnVideoCachedSuccessfulEvent();
    });
    // The caching flag must be cleared before the retry, or LoadRewarded would return at once and
    // the retries would stop.
    plugin.OnRewardedVideoFailedEvent += guard([this](Unit, Text) {
        whileVideoCaching_ = false;
        OnVideoCachedFailEvent();
        LoadAdAfterFail(true).Forget();
    });
    // ShowVideo has already counted this video, so the count is taken back: 5 becomes 6 at the
    // show and 5 again here.
    plugin.OnRewardedVideoFailedToPlayEvent += guard([this](Unit, Text) {
        isVideoShowed_ = false;
        StartCoroutine(RaiseVideoFailAtEndOfFrame());
        AddToCounter(ShowedVideoKey, -1);
    });
    // Interstitial.
    plugin.OnInterstitialLoadedEvent += guard([this](Unit) {
        whileCachingInterstitial_ = false;
        interstitialFailCoint_ = 0;
        InterstitialCachedSuccessfulEvent();
    });
    // With a show under way this is the end of the ad, and the next one is requested. Without one
    // it is treated as a load that came to nothing, and no retry is scheduled.
    plugin.OnInterstitialDismissedEvent += guard([this](Unit) {
        if (isAdShow_) {
            isAdShow_ = false;
            EndOfAdEvent();
            LoadInterstitial();
        } else {
            whileCachingInterstitial_ = false;
            InterstitialCachedFailEvent();
        }
    });
    plugin.OnInterstitialShownEvent +=
        guard([this](Unit) { InterstitialDisplayEvent(lastInterstitialPlacement_); });
    plugin.OnInterstitialClickedEvent += guard([this](Unit) { InterstitialClickedEvent(); });
    // The plug-in reports failed loads and failed shows through this one callback; isAdShow_ tells
    // them apart. A failed show requests a new ad at once, while a failed load goes through the
    // growing wait of LoadAdAfterFail.
    plugin.OnInterstitialFailedEvent += guard([this](Unit, Text) {
        if (isAdShow_) {
            isAdShow_ = false;
            AdFailEvent();
            LoadInterstitial();
        } else {
            whileCachingInterstitial_ = false;
            InterstitialCachedFailEvent();
            LoadAdAfterFail(false).Forget();
        }
    });
    plugin.OnInterstitialExpiredEvent += guard([this](Unit) { LoadInterstitial(); });
    // Banner.
    plugin.OnAdLoadedEvent += guard([this](Unit, float) {
        BannerShowEvent();
        isBannerCached_ = true;
        isBannerCaching_ = false;
        // bannerShowed_ holds what the game last asked for while the load ran: HideBanner clears
        // it during a load, and the banner that then arrives is hidden.
        if (bannerShowed_)
            BannerShowEvent();
        else
            HideBannerStep();
    });
    // With both flags cleared, the next ShowBanner requests a new banner. Unlike the other
    // formats, no retry is scheduled here.
    plugin.OnAdFailedEvent += guard([this](Unit unit, Text) {
        MoPub::DestroyBanner(unit);
        isBannerCached_ = false;
        isBannerCaching_ = false;
        BannerIsNotShownEvent();
    });
    plugin.OnAdClickedEvent += guard([this](Unit) { ClickOnBannerEvent(std::string(AdMediationName)); });
}

void MoPubProvider::ApplyDataProcessingSwitch() {
    // A Java exception ends in an error log, so Initialize still goes on to start the plug-in.
    try {
        // An empty option list: a Java String[] of length 0.
        const auto options = Platform::AndroidJavaClass("java.lang.reflect.Array")
                                 .CallStatic<Platform::AndroidJavaObject>(
                                     "newInstance", std::string("java.lang.String"), std::int32_t{0});
        Platform::AndroidJavaClass("com.facebook.ads.AdSettings")
            .CallStatic("setDataProcessingOptions", options, std::int32_t{0}, std::int32_t{0});
    } catch (const Platform::JavaException& error) {
        Tessel::Debug::LogError(std::string("MoPubProvider: the data-processing switch failed: ") +
                                error.what());
    }
}

// Consent goes first, so that it is set before any ad is requested.
void MoPubProvider::OnSdkInitializedEvent() {
    ApplyConsent();
    if (autoInterstitialCaching_) StartCoroutine(LoadInterstitialAtEndOfFrame());
    LoadRewarded();
}

// ---- consent ----

void MoPubProvider::SetConsent(bool hasConsent) {
    // Before the SDK has started the answer is only stored. The test below asks whether anything
    // was applied yet, not whether consent was given, so a change from refused to granted passes
    // too.
    consent_ = hasConsent;
    // Once the plug-in runs, a changed answer reaches it at once: a withdrawn consent must not stay
    // granted until the next start.
    if (appliedConsent_) ApplyConsent();
}

void MoPubProvider::ApplyConsent() {
    // An empty appliedConsent_ equals neither true nor false, so the first call always tells the
    // plug-in, even a refusal. After that only a changed answer does: granting twice sends one
    // GrantConsent.
    if (appliedConsent_ == consent_) return;
    appliedConsent_ = consent_;
    if (consent_)
        MoPub::GrantConsent();
    else
        MoPub::RevokeConsent();
}

// ---- interstitial ----

void MoPubProvider::LoadInterstitial() {
    // One request at a time: the flag stays set until a loaded, failed or dismissed callback
    // clears it. A call turned away here raises no request event either.
    if (!MoPub::IsSdkInitialized() || whileCachingInterstitial_) return;
    GetInterstitialRequestEvent();
    whileCachingInterstitial_ = true;
    MoPub::RequestInterstitialAd(interstitialId_);
}

Tessel::Routine MoPubProvider::LoadInterstitialAtEndOfFrame() {
    co_await Tessel::EndOfFrame{};
    LoadInterstitial();
}

void MoPubProvider::StartCachingInterstitial() {
    if (MoPub::IsSdkInitialized() && !MoPub::IsInterstitialReady(interstitialId_)) LoadInterstitial();
}

// Not a pure query: a "no" also starts a load, so polling it is enough to get an ad cached. The
// placement plays no part, as there is one unit for all of them.
bool MoPubProvider::IsInterstitialReady(std::string_view) {
    if (!MoPub::IsSdkInitialized()) return false;
    if (MoPub::IsInterstitialReady(interstitialId_)) return true;
    LoadInterstitial();
    return false;
}

void MoPubProvider::ShowAdWithLocation(std::string_view placement) {
    if (!MoPub::IsSdkInitialized() || isAdShow_) return;
    if (MoPub::IsInterstitialReady(interstitialId_)) {
        // The shown callback carries only the unit, so the placement is kept here for
        // InterstitialDisplayEvent.
        lastInterstitialPlacement_ = placement;
        // Set before the plug-in is called, so that a failure reported from within the call is
        // already read as a failed show.
        isAdShow_ = true;
        MoPub::ShowInterstitialAd(interstitialId_);
    } else {
        // The ad loaded here is not shown when it arrives; the game has to ask again.
        LoadInterstitial();
    }
}

// ---- load retry ----

Tessel::Task<> MoPubProvider::LoadAdAfterFail(bool isRewarded) {
    // Binding comes before the wait because the code after it uses members, which are gone once
    // the provider is.
    co_await Tessel::BindLifetime(lifetime_.Token());
    int& failures = isRewarded ? videoFailCount_ : interstitialFailCoint_;
    // The wait uses the count before it is raised: 0 failures wait 0 seconds, then 1 waits 2 and 2
    // wait 4. The reference above keeps a separate count for each format.
    co_await Tessel::RetrySchedule::Linear(Tessel::Clock::Realtime).Wait(failures);
    ++failures;
    if (isRewarded)
        LoadRewarded();
    else
        LoadInterstitial();
}

// ---- rewarded video ----

void MoPubProvider::LoadRewarded() {
    if (!MoPub::IsSdkInitialized() || whileVideoCaching_) return;
    // Cleared by the loaded and failed callbacks; until then the expiry, readiness and retry paths
    // add no second request.
    whileVideoCaching_ = true;
    MoPub::RequestRewardedVideo(rewardedId_);
}

bool MoPubProvider::IsVideoAvailable(std::string_view) {
    if (!MoPub::IsSdkInitialized()) return false;
    if (MoPub::HasRewardedVideo(rewardedId_)) return true;
    LoadRewarded();
    return false;
}

void MoPubProvider::ShowVideo(std::string_view placement) {
    if (!MoPub::IsSdkInitialized()) return;
    // Stored before the availability check, because the failure raised at the end of the frame
    // reads it too.
    lastRewardedPlacement_ = placement;
    if (!IsVideoAvailable(placement)) {
        StartCoroutine(RaiseVideoFailAtEndOfFrame());
        return;
    }
    // Set when the show is requested, not when the video appears; the close or a failure to play
    // clears it.
    isVideoShowed_ = true;
    OnGetVideoRequestEvent();
    // Reset before the show, so that a reward from an earlier video cannot count for this one.
    wasRewarded_ = false;
    AddToCounter(ShowedVideoKey, 1);
    MoPub::ShowRewardedVideo(rewardedId_);
}

Tessel::Routine MoPubProvider::RaiseVideoFailAtEndOfFrame() {
    co_await Tessel::EndOfFrame{};
    VideoFailEvent(lastRewardedPlacement_);
}

Tessel::Routine MoPubProvider::FinishVideoAfterClose() {
    co_await Tessel::EndOfFrame{};
    // The next video is requested before the reward window, so loading does not wait for the
    // outcome.
    LoadRewarded();
    co_await Tessel::WaitForSecondsRealtime{RewardWindowSeconds};
    // A reward that arrives 0.4 seconds after the close is found here and gives success; without
    // one by now, the video counts as canceled.
    if (wasRewarded_) {
        VideoSuccessEvent();
    } else {
        AddToCounter(CanceledVideoKey, 1);
        VideoCaneceledEvent();
    }
}

void MoPubProvider::AddToCounter(std::string_view key, int amount) {
    auto& store = Tessel::Store();
    store.SetInt(key, store.GetInt(key) + amount);
    // Saved on each change, so the counters do not depend on a later save.
    store.Save();
}

// ---- banner ----

void MoPubProvider::ShowBanner() {
    if (!MoPub::IsSdkInitialized() || isBannerCaching_) return;
    bannerShowed_ = true;
    // A cached banner only needs to be made visible; otherwise the loaded callback finishes the
    // job, guided by bannerShowed_.
    if (isBannerCached_) {
        BannerShowEvent();
        MoPub::ShowBanner(bannerId_, true);
    } else {
        LoadBanner();
    }
}

void MoPubProvider::LoadBanner() {
    if (!MoPub::IsSdkInitialized()) return;
    isBannerCached_ = false;
    isBannerCaching_ = true;
    MoPub::RequestBanner(bannerId_);
}

void MoPubProvider::HideBanner() {
    if (!MoPub::IsSdkInitialized()) return;
    // During a load there is nothing to hide yet, so only the wish is changed and the loaded
    // callback acts on it. With neither a load nor a cached banner, nothing happens and no event
    // is raised.
    if (isBannerCaching_)
        bannerShowed_ = false;
    else if (isBannerCached_)
        HideBannerStep();
}

void MoPubProvider::HideBannerStep() {
    MoPub::ShowBanner(bannerId_, false);
    StartCoroutine(RaiseBannerHideAtEndOfFrame());
}

Tessel::Routine MoPubProvider::RaiseBannerHideAtEndOfFrame() {
    co_await Tessel::EndOfFrame{};
    BannerHideEvent();
}

// ---- impressions ----

void MoPubProvider::OnImpressionTracked(const nlohmann::json& record) {
    // The tracker receives a missing revenue as missing, while the analytics event below reports
    // it as 0.0.
    const std::optional<double> revenue = PublisherRevenue(record);
    if (impressionTracker_) impressionTracker_->TrackImpression(record, AdMediationName, revenue);
    FirebaseBinding::LogEvent("ad_impression", {{"ad_platform", std::string(AdMediationName)},
                                                {"ad_source", TextOf(record, "network_name")},
                                                {"ad_format", TextOf(record, "adunit_format")},
                                                {"ad_unit_name", TextOf(record, "adunit_name")},
                                                {"currency", TextOf(record, "currency")},
                                                {"value", revenue.value_or(0.0)}});
}

}  // namespace ZK
