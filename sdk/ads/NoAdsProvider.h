#pragma once
// The providers of the ad services this build does not carry (another mediation service, and the
// storefront's own ads service on its builds). They keep the contract without serving ads: nothing
// is ever ready, a rewarded show fails at the end of the frame with its placement (so the caller
// always gets an outcome), a banner request ends in BannerIsNotShownEvent at the end of the frame,
// and Initialize writes once which service is missing. Main thread only.

#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "sdk/core/IAdsProvider.h"

namespace ZK {

class NoAdsProvider : public Tessel::Component, public IAdsProvider {
public:
    void Initialize(const std::vector<std::string>& ids, bool autoInterstitialCaching) override;
    void SetConsent(bool) override {}
    void StartCachingInterstitial() override {}
    bool IsInterstitialReady(std::string_view) override { return false; }
    void ShowAdWithLocation(std::string_view) override {}
    bool IsVideoAvailable(std::string_view) override { return false; }
    bool IsVideoShowed() override { return false; }
    void ShowVideo(std::string_view placement) override;
    void ShowBanner() override;
    void HideBanner() override {}

protected:
    explicit NoAdsProvider(std::string_view serviceName) : serviceName_(serviceName) {}

private:
    Tessel::Routine RaiseVideoFailAtEndOfFrame(std::string placement);
    Tessel::Routine RaiseBannerIsNotShownAtEndOfFrame();

    std::string_view serviceName_;
};

class IronSourceProvider : public NoAdsProvider {
public:
    IronSourceProvider() : NoAdsProvider("IronSourceProvider") {}
};

class HuaweiAdsService : public NoAdsProvider {
public:
    HuaweiAdsService() : NoAdsProvider("HuaweiAdsService") {}
};

}  // namespace ZK
