#pragma once
// Serves the game's rewarded videos: the ads provider's, or a house rewarded ad on every N-th
// request ("QuayRewardedInterval", read through ZKSDK::GetParameter at Initialize and after each
// successful remote fetch; below 0, the default, none; 0: a house ad only stands in when the
// provider has no video). Every show ends in exactly one of success (the reward earned), cancel or
// failure; a house ad's outcome and a request neither can serve are raised at the end of the frame,
// the provider's as the provider raises them. After a house ad closed or failed the next one is
// fetched at once. Main thread only.

#include <memory>
#include <string>
#include <string_view>

#include "engine/Event.h"
#include "engine/Routine.h"
#include "framework/crosspromo/Rewarded.h"
#include "sdk/ads/AdsProviderRef.h"
#include "sdk/ads/HouseAds.h"
#include "sdk/core/AdMechanisms.h"

namespace ZK {

class RewardedMechanism : public IRewardedMechanism {
public:
    // Replaces where house ads come from (by default the cross-promotion service, when registered);
    // before Initialize. Only rewarded house ads are taken from it.
    void SetHouseAds(HouseAdSource source) { houseAds_ = std::move(source); }

    void Initialize() override;
    // The first provider stays; later sets are ignored.
    void SetAdsProvider(IAdsProvider* provider) override;
    // With a provider, its answer alone (which may start a load); without, whether a house ad is
    // held or can be had.
    bool IsRewardedReady(std::string_view placement) override;
    void ShowRewarded(std::string_view placement) override;
    // The provider's IsVideoShowed; false without a provider.
    bool IsRewardedShowed() override;

    bool IsCpRewardedReady();
    void LoadCpRewarded();
    void DestroyCpRewarded();
    // Reads "QuayRewardedInterval": empty keeps the interval, unreadable text turns house ads off.
    void GetConfiguration();

    int CpRewardedInterval() const { return cpRewardedInterval_; }
    bool HoldsCpRewarded() const { return cpRewarded_ != nullptr; }
    // Who the last ShowRewarded went to.
    AdTurn LastTurn() const { return lastTurn_; }

    void OnDestroy() override;

protected:
    // Each raises the event of its name; the only way the mechanism raises them.
    virtual void OnVideoCachedSuccessfulEvent() { VideoCachedSuccessfulEvent(); }
    virtual void OnVideoDisplayEvent(const std::string& placement) { VideoDisplayEvent(placement); }
    virtual void OnVideoSuccessEvent() { VideoSuccessEvent(); }
    virtual void OnVideoFailEvent(const std::string& placement) { VideoFailEvent(placement); }
    virtual void OnVideoCanceledEvent() { VideoCanceledEvent(); }
    virtual void OnVideoClickEvent() { VideoClickEvent(); }

private:
    void ShowCpRewarded();
    std::shared_ptr<Holmvane::CrossPromo::Rewarded> TakeOutcome(
        const std::weak_ptr<Holmvane::CrossPromo::Rewarded>& shown);
    Tessel::Routine FailAtEndOfFrame();
    Tessel::Routine CloseCpAtEndOfFrame(std::shared_ptr<Holmvane::CrossPromo::Rewarded> ad);
    Tessel::Routine FailCpAtEndOfFrame(std::shared_ptr<Holmvane::CrossPromo::Rewarded> ad);
    void DropAndFetchNext(const std::shared_ptr<Holmvane::CrossPromo::Rewarded>& ad);

    HouseAdSource houseAds_ = CrossPromoHouseAds();
    int normalAdsCounter_ = 0;
    int cpRewardedInterval_ = -1;
    std::shared_ptr<Holmvane::CrossPromo::Rewarded> cpRewarded_;
    Tessel::EventToken cpClicked_, cpShown_, cpHidden_, cpShowFailed_;
    std::string lastPlacement_;
    AdTurn lastTurn_ = AdTurn::None;
    AdsProviderRef provider_;
    Tessel::EventToken cached_, displayed_, succeeded_, failed_, canceled_, clicked_;
    Tessel::EventToken fetchSucceeded_;
};

}  // namespace ZK
