#pragma once
// Serves the game's interstitials: the ads provider's, or a house ad on every N-th request
// ("QuayInterstitialInterval", read through ZKSDK::GetParameter at Initialize and after each
// successful remote fetch; below 0, the default, no house ads; 0: a house ad only stands in when the
// provider has nothing ready). When neither can serve, InterstitialFailEvent follows at the end of
// the frame. A house ad's close and failure are raised at the end of the frame of its event; a
// banner on screen when a house ad opens is hidden and shown again after its close. The provider's
// display, click, close and failure are passed on as they come. Main thread only.

#include <memory>
#include <string>
#include <string_view>

#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "sdk/ads/AdsProviderRef.h"
#include "sdk/ads/HouseAds.h"
#include "sdk/core/AdMechanisms.h"

namespace ZK {

class InterstitialMechanism : public IInterstitialMechanism {
public:
    // Replaces where house ads come from (by default the cross-promotion service, when registered);
    // before Initialize.
    void SetHouseAds(HouseAdSource source) { houseAds_ = std::move(source); }

    void Initialize() override;
    // The first provider stays; later sets are ignored.
    void SetAdsProvider(IAdsProvider* provider) override;
    void StartCachingInterstitial();
    // The provider's answer (which may start a load), else whether a house ad is held or can be had.
    bool IsInterstitialReady(std::string_view placement) override;
    void ShowInterstitial(std::string_view placement) override;

    // Whether a house ad is held, fetching one when none is.
    bool IsCpInterstitalReady();
    // Fetches a house ad when house ads are on; keeps none when the source has none.
    void LoadCpInterstitial();
    void DestroyCpInterstitial();
    // Reads "QuayInterstitialInterval": empty keeps the interval, unreadable text turns house ads off.
    void GetConfiguration();

    int CpInterstitialInterval() const { return cpInterstitialInterval_; }
    int NormalAdsCounter() const { return normalAdsCounter_; }
    bool HoldsCpInterstitial() const { return cpInterstitial_ != nullptr; }
    // Who the last ShowInterstitial went to.
    AdTurn LastTurn() const { return lastTurn_; }

    void OnDestroy() override;

private:
    void ShowCpInterstitial();
    void OnCpShown();
    bool TakeOutcome(const std::weak_ptr<Holmvane::CrossPromo::IAd>& shown);
    Tessel::Routine FailAtEndOfFrame();
    // The ad that closed or failed is dropped at the end of the frame, unless another replaced it.
    void DropCpInterstitial(const std::weak_ptr<Holmvane::CrossPromo::IAd>& ad);
    Tessel::Routine CloseCpAtEndOfFrame(std::weak_ptr<Holmvane::CrossPromo::IAd> ad);
    Tessel::Routine FailCpAtEndOfFrame(std::weak_ptr<Holmvane::CrossPromo::IAd> ad);

    HouseAdSource houseAds_ = CrossPromoHouseAds();
    int normalAdsCounter_ = 0;
    int cpInterstitialInterval_ = -1;
    std::shared_ptr<Holmvane::CrossPromo::IAd> cpInterstitial_;
    Tessel::EventToken cpClicked_, cpShown_, cpHidden_, cpShowFailed_;
    std::string lastPlacement_;
    AdTurn lastTurn_ = AdTurn::None;
    bool showBannerAgain_ = false;
    AdsProviderRef provider_;
    Tessel::EventToken endOfAd_, clicked_, displayed_, failed_;
    Tessel::EventToken fetchSucceeded_;
};

}  // namespace ZK
