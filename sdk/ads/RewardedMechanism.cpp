/*
 * Chooses between the provider's video and a house ad for each request and passes the events of
 * either on as its own. SetAdsProvider forwards the provider's events, while LoadCpRewarded holds
 * one house ad and listens to it. A house ad's close or failure runs through TakeOutcome to a
 * coroutine, which raises the result and then replaces the ad. normalAdsCounter_ and the
 * configured interval decide whose turn it is.
 */
#include "sdk/ads/RewardedMechanism.h"

#include "sdk/core/FirebaseRemoteConfig.h"
#include "sdk/core/ParameterKeys.h"
#include "sdk/core/ZKSDK.h"

namespace ZK {

using Holmvane::CrossPromo::AdUnit;
using Holmvane::CrossPromo::Rewarded;

void RewardedMechanism::Initialize() {
    GetConfiguration();
    // Subscribed once; a repeated Initialize only reads the setting again.
    if (!fetchSucceeded_)
        fetchSucceeded_ = FirebaseRemoteConfig::FirebaseRemoteConfigFetchedSuccessfulEvent +=
            [this] { GetConfiguration(); };
}

void RewardedMechanism::GetConfiguration() {
    const std::string text = ZKSDK::GetParameter(ParameterKeys::QuayRewardedInterval);
    if (text.empty()) return;
    cpRewardedInterval_ = ParseDecimalInteger(text).value_or(-1);
    // Only a positive interval loads ahead; with 0 the house ad is fetched when first needed.
    if (cpRewardedInterval_ > 0 && !cpRewarded_) LoadCpRewarded();
}

void RewardedMechanism::SetAdsProvider(IAdsProvider* provider) {
    if (provider_ || !provider) return;
    provider_.Set(provider);
    cached_ = provider->VideoCachedSuccessfulEvent += [this] { OnVideoCachedSuccessfulEvent(); };
    displayed_ = provider->VideoDisplayEvent +=
        [this](const std::string& placement) { OnVideoDisplayEvent(placement); };
    succeeded_ = provider->VideoSuccessEvent += [this] { OnVideoSuccessEvent(); };
    failed_ = provider->VideoFailEvent +=
        [this](const std::string& placement) { OnVideoFailEvent(placement); };
    canceled_ = provider->VideoCaneceledEvent += [this] { OnVideoCanceledEvent(); };
    clicked_ = provider->VideoClickEvent += [this] { OnVideoClickEvent(); };
}

bool RewardedMechanism::IsRewardedReady(std::string_view placement) {
    if (auto* provider = provider_.Get()) return provider->IsVideoAvailable(placement);
    return IsCpRewardedReady();
}

bool RewardedMechanism::IsRewardedShowed() {
    auto* provider = provider_.Get();
    return provider && provider->IsVideoShowed();
}

bool RewardedMechanism::IsCpRewardedReady() {
    if (!cpRewarded_) LoadCpRewarded();
    return cpRewarded_ != nullptr;
}

void RewardedMechanism::ShowRewarded(std::string_view placement) {
    lastPlacement_ = std::string(placement);
    // With an interval of 3 the counter goes 0, 1, 2: two requests go to the provider and the
    // third, 2 + 1 >= 3, to the house ad, which resets it. If no house ad can be had, the provider
    // serves and the counter keeps growing, so the next request tries the house ad again.
    const bool houseTurn = cpRewardedInterval_ > 0 && normalAdsCounter_ + 1 >= cpRewardedInterval_;
    if (houseTurn && IsCpRewardedReady()) return ShowCpRewarded();
    if (auto* provider = provider_.Get(); provider && provider->IsVideoAvailable(placement)) {
        ++normalAdsCounter_;
        lastTurn_ = AdTurn::Provider;
        provider->ShowVideo(placement);
        return;
    }
    // Reached when the provider has no video; an interval of 0 passes here although it never gives
    // a house turn above.
    if (cpRewardedInterval_ >= 0 && IsCpRewardedReady()) return ShowCpRewarded();
    lastTurn_ = AdTurn::None;
    StartCoroutine(FailAtEndOfFrame());
}

void RewardedMechanism::ShowCpRewarded() {
    normalAdsCounter_ = 0;
    lastTurn_ = AdTurn::House;
    auto ad = cpRewarded_;  // Show may answer at once and drop it
    ad->Show();
}

void RewardedMechanism::LoadCpRewarded() {
    if (cpRewardedInterval_ < 0 || !houseAds_) return;
    auto ad = std::dynamic_pointer_cast<Rewarded>(houseAds_(AdUnit::Rewarded));
    if (!ad) return;
    // The old ad is dropped only once a new one is in hand, and before its tokens are overwritten
    // below, as they are needed to detach it.
    DestroyCpRewarded();
    cpRewarded_ = ad;
    // The handlers live in the ad itself, so a shared pointer in them would keep it alive forever.
    const std::weak_ptr<Rewarded> shown = ad;
    cpClicked_ = ad->Clicked += [this] { OnVideoClickEvent(); };
    cpShown_ = ad->Shown += [this] { OnVideoDisplayEvent(lastPlacement_); };
    cpHidden_ = ad->Hidden += [this, shown] {
        if (auto ended = TakeOutcome(shown)) StartCoroutine(CloseCpAtEndOfFrame(std::move(ended)));
    };
    cpShowFailed_ = ad->ShowFailed += [this, shown] {
        if (auto ended = TakeOutcome(shown)) StartCoroutine(FailCpAtEndOfFrame(std::move(ended)));
    };
}

// A show has one outcome: the first close or failure detaches both, so a second one is not heard.
std::shared_ptr<Rewarded> RewardedMechanism::TakeOutcome(const std::weak_ptr<Rewarded>& shown) {
    auto ad = shown.lock();
    // Losing the subscription marks the outcome as taken. The returned pointer keeps the ad alive
    // until the coroutine has finished.
    if (!ad || !ad->Hidden.Unsubscribe(cpHidden_)) return nullptr;
    ad->ShowFailed -= cpShowFailed_;
    return ad;
}

void RewardedMechanism::DestroyCpRewarded() {
    if (!cpRewarded_) return;
    // Moved out first, so the member is already empty while the ad is being destroyed.
    auto ad = std::move(cpRewarded_);
    ad->Clicked -= cpClicked_;
    ad->Shown -= cpShown_;
    ad->Hidden -= cpHidden_;
    ad->ShowFailed -= cpShowFailed_;
    ad->Destroy();
}

Tessel::Routine RewardedMechanism::FailAtEndOfFrame() {
    co_await Tessel::EndOfFrame{};
    OnVideoFailEvent(lastPlacement_);
}

// The ad's own decision, read after its hide: the reward, or a cancel.
Tessel::Routine RewardedMechanism::CloseCpAtEndOfFrame(std::shared_ptr<Rewarded> ad) {
    co_await Tessel::EndOfFrame{};
    if (ad && ad->GrantReward())
        OnVideoSuccessEvent();
    else
        OnVideoCanceledEvent();
    // Comes after the event, so a handler that asks for readiness still finds the old ad held.
    DropAndFetchNext(ad);
}

Tessel::Routine RewardedMechanism::FailCpAtEndOfFrame(std::shared_ptr<Rewarded> ad) {
    co_await Tessel::EndOfFrame{};
    OnVideoFailEvent(lastPlacement_);
    DropAndFetchNext(ad);
}

void RewardedMechanism::DropAndFetchNext(const std::shared_ptr<Rewarded>& ad) {
    // One fetched since (by a readiness check in the same frame) stays for the next request.
    if (cpRewarded_ && cpRewarded_ == ad) DestroyCpRewarded();
    if (!cpRewarded_) LoadCpRewarded();
}

void RewardedMechanism::OnDestroy() {
    // This event is static and outlives the mechanism, so a handler left on it would call into a
    // destroyed object.
    FirebaseRemoteConfig::FirebaseRemoteConfigFetchedSuccessfulEvent -= fetchSucceeded_;
    DestroyCpRewarded();
    if (auto* provider = provider_.Get()) {
        provider->VideoCachedSuccessfulEvent -= cached_;
        provider->VideoDisplayEvent -= displayed_;
        provider->VideoSuccessEvent -= succeeded_;
        provider->VideoFailEvent -= failed_;
        provider->VideoCaneceledEvent -= canceled_;
        provider->VideoClickEvent -= clicked_;
    }
}

}  // namespace ZK
