/*
 * Decides for each interstitial request whether the ads provider or a held house ad serves it, and
 * forwards the outcome through one common set of events. A counter of provider ads since the last
 * house ad drives the choice. At most one house ad is held; it is fetched ahead or on demand,
 * shown once and dropped after its close or failure. Both sources share the flag that brings a
 * hidden banner back. The outcomes of house ads pass through end-of-frame coroutines, while those
 * of the provider are relayed directly.
 */
#include "sdk/ads/InterstitialMechanism.h"

#include "sdk/ads/BannerMechanism.h"
#include "sdk/core/FirebaseRemoteConfig.h"
#include "sdk/core/ParameterKeys.h"
#include "sdk/core/ZKSDK.h"

namespace ZK {

using Holmvane::CrossPromo::AdUnit;

void InterstitialMechanism::Initialize() {
    GetConfiguration();
    if (!fetchSucceeded_)
        fetchSucceeded_ = FirebaseRemoteConfig::FirebaseRemoteConfigFetchedSuccessfulEvent +=
            [this] { GetConfiguration(); };
}

void InterstitialMechanism::GetConfiguration() {
    const std::string text = ZKSDK::GetParameter(ParameterKeys::QuayInterstitialInterval);
    if (text.empty()) return;
    cpInterstitialInterval_ = ParseDecimalInteger(text).value_or(-1);
    // Only a positive interval fetches ahead. With 0 the house ad is fetched when a readiness
    // check or a show first needs it.
    if (cpInterstitialInterval_ > 0 && !cpInterstitial_) LoadCpInterstitial();
}

void InterstitialMechanism::SetAdsProvider(IAdsProvider* provider) {
    if (provider_ || !provider) return;
    provider_.Set(provider);
    endOfAd_ = provider->EndOfAdEvent += [this] {
        // The flag is cleared before the banner call and before the close event, so a listener
        // that starts another ad from there begins with a fresh flag.
        if (showBannerAgain_) {
            showBannerAgain_ = false;
            ZKSDK::ShowBanner();
        }
        InterstitialCloseEvent();
    };
    clicked_ = provider->InterstitialClickedEvent += [this] { InterstitialClickEvent(); };
    displayed_ = provider->InterstitialDisplayEvent +=
        [this](const std::string& placement) { InterstitialDisplayEvent(placement); };
    failed_ = provider->AdFailEvent += [this] { InterstitialFailEvent(); };
}

void InterstitialMechanism::StartCachingInterstitial() {
    if (auto* provider = provider_.Get()) provider->StartCachingInterstitial();
}

bool InterstitialMechanism::IsInterstitialReady(std::string_view placement) {
    if (auto* provider = provider_.Get(); provider && provider->IsInterstitialReady(placement)) return true;
    return IsCpInterstitalReady();
}

bool InterstitialMechanism::IsCpInterstitalReady() {
    if (!cpInterstitial_) LoadCpInterstitial();
    return cpInterstitial_ != nullptr;
}

void InterstitialMechanism::ShowInterstitial(std::string_view placement) {
    lastPlacement_ = std::string(placement);
    // With an interval of 3 the counter goes 0, 1, 2 over two provider ads, and the third request
    // finds 2 + 1 >= 3 and is the house ad's turn. If no house ad can be had then, the provider
    // serves and the counter grows further; ">=" keeps the turn due until a house ad is shown.
    const bool houseTurn = cpInterstitialInterval_ > 0 && normalAdsCounter_ + 1 >= cpInterstitialInterval_;
    if (houseTurn && IsCpInterstitalReady()) return ShowCpInterstitial();
    if (auto* provider = provider_.Get(); provider && provider->IsInterstitialReady(placement)) {
        ++normalAdsCounter_;
        lastTurn_ = AdTurn::Provider;
        provider->ShowAdWithLocation(placement);
        return;
    }
    // Fallback when the provider has nothing ready. With an interval of 0 this is the only way to
    // a house ad; with a positive one it also resets the counter, so the rotation starts over.
    if (cpInterstitialInterval_ >= 0 && IsCpInterstitalReady()) return ShowCpInterstitial();
    lastTurn_ = AdTurn::None;
    StartCoroutine(FailAtEndOfFrame());
}

void InterstitialMechanism::ShowCpInterstitial() {
    normalAdsCounter_ = 0;
    lastTurn_ = AdTurn::House;
    // Show may answer at once; the handle is kept alive through its own events.
    auto ad = cpInterstitial_;
    ad->Show();
}

void InterstitialMechanism::LoadCpInterstitial() {
    if (cpInterstitialInterval_ < 0 || !houseAds_) return;
    // The new ad is fetched before the held one is destroyed, so a source with nothing to offer
    // leaves the held ad and its subscriptions as they were.
    auto ad = houseAds_(AdUnit::Interstitial);
    if (!ad) return;
    DestroyCpInterstitial();
    cpInterstitial_ = std::move(ad);
    cpClicked_ = cpInterstitial_->Clicked += [this] { InterstitialClickEvent(); };
    cpShown_ = cpInterstitial_->Shown += [this] { OnCpShown(); };
    // The handlers live in the ad's own events, so a shared pointer captured there would keep the
    // ad alive through itself.
    const std::weak_ptr<Holmvane::CrossPromo::IAd> shown = cpInterstitial_;
    cpHidden_ = cpInterstitial_->Hidden += [this, shown] {
        if (TakeOutcome(shown)) StartCoroutine(CloseCpAtEndOfFrame(shown));
    };
    cpShowFailed_ = cpInterstitial_->ShowFailed += [this, shown] {
        if (TakeOutcome(shown)) StartCoroutine(FailCpAtEndOfFrame(shown));
    };
}

// A show has one outcome: the first close or failure detaches both, so a second one is not heard.
bool InterstitialMechanism::TakeOutcome(const std::weak_ptr<Holmvane::CrossPromo::IAd>& shown) {
    auto ad = shown.lock();
    if (!ad || !ad->Hidden.Unsubscribe(cpHidden_)) return false;
    ad->ShowFailed -= cpShowFailed_;
    return true;
}

void InterstitialMechanism::DestroyCpInterstitial() {
    if (!cpInterstitial_) return;
    // The member is emptied and the handlers are detached before Destroy, so nothing the ad raises
    // while being destroyed reaches this mechanism, and a repeated call returns at once.
    auto ad = std::move(cpInterstitial_);
    ad->Clicked -= cpClicked_;
    ad->Shown -= cpShown_;
    ad->Hidden -= cpHidden_;
    ad->ShowFailed -= cpShowFailed_;
    ad->Destroy();
}

void InterstitialMechanism::DropCpInterstitial(const std::weak_ptr<Holmvane::CrossPromo::IAd>& ad) {
    // One fetched since (after a readiness check in the same frame) stays for the next request.
    if (cpInterstitial_ && cpInterstitial_ == ad.lock()) DestroyCpInterstitial();
}

void InterstitialMechanism::OnCpShown() {
    // The banner is noted only if it was on screen at this moment, so a close does not bring up
    // one that was not showing.
    if (BannerMechanism::BannerOnScreen()) {
        ZKSDK::HideBanner();
        showBannerAgain_ = true;
    }
    InterstitialDisplayEvent(lastPlacement_);
}

Tessel::Routine InterstitialMechanism::FailAtEndOfFrame() {
    // Even a request that fails at once returns to its caller before the failure event is raised.
    co_await Tessel::EndOfFrame{};
    InterstitialFailEvent();
}

Tessel::Routine InterstitialMechanism::CloseCpAtEndOfFrame(std::weak_ptr<Holmvane::CrossPromo::IAd> ad) {
    co_await Tessel::EndOfFrame{};
    // The spent ad goes before the close event: a listener that asks for readiness there would
    // otherwise be told that the ad just shown is still available.
    DropCpInterstitial(ad);
    if (showBannerAgain_) {
        showBannerAgain_ = false;
        ZKSDK::ShowBanner();
    }
    InterstitialCloseEvent();
}

Tessel::Routine InterstitialMechanism::FailCpAtEndOfFrame(std::weak_ptr<Holmvane::CrossPromo::IAd> ad) {
    co_await Tessel::EndOfFrame{};
    DropCpInterstitial(ad);
    InterstitialFailEvent();
}

void InterstitialMechanism::OnDestroy() {
    // The fetch event is static and outlives this object, and its handler captures this, so it
    // must be detached here.
    FirebaseRemoteConfig::FirebaseRemoteConfigFetchedSuccessfulEvent -= fetchSucceeded_;
    DestroyCpInterstitial();
    if (auto* provider = provider_.Get()) {
        provider->EndOfAdEvent -= endOfAd_;
        provider->InterstitialClickedEvent -= clicked_;
        provider->InterstitialDisplayEvent -= displayed_;
        provider->AdFailEvent -= failed_;
    }
}

}  // namespace ZK
