#include "app/SdkSetup.h"

#include <utility>

#include "sdk/ads/BannerMechanism.h"
#include "sdk/ads/InterstitialMechanism.h"
#include "sdk/ads/MoPubProvider.h"
#include "sdk/ads/NoAdsProvider.h"
#include "sdk/ads/RewardedMechanism.h"
#include "sdk/analytics/AdImpressionTracker.h"
#include "sdk/analytics/AnalyticsTracker.h"
#include "sdk/analytics/SubscriptionReporter.h"
#include "sdk/core/ZKSDK.h"

namespace App {

void SetUpSdk() {
    auto components = ZK::ZKSDKComponents::Defaults();
    components.interstitialMechanism = ZK::ZKSDKComponents::Add<ZK::InterstitialMechanism>();
    components.rewardedMechanism = ZK::ZKSDKComponents::Add<ZK::RewardedMechanism>();
    components.bannerMechanism = ZK::ZKSDKComponents::Add<ZK::BannerMechanism>();
    components.analyticsTracker = [] { return std::make_unique<ZK::AnalyticsTracker>(); };
    components.subscriptionReporter = ZK::ZKSDKComponents::Add<ZK::SubscriptionReporter>();
    components.moPubProvider = ZK::ZKSDKComponents::Add<ZK::MoPubProvider>();
    components.ironSourceProvider = ZK::ZKSDKComponents::Add<ZK::IronSourceProvider>();
    components.huaweiAdsService = ZK::ZKSDKComponents::Add<ZK::HuaweiAdsService>();
    ZK::ZKSDK::SetComponents(std::move(components));
    // Paid impressions go to the revenue tracker, which stores and uploads them.
    ZK::MoPubProvider::SetParts(
        {.impressionTracker = [](Tessel::GameObject& child) -> ZK::IAdImpressionTracker* {
            return &child.AddComponent<ZK::AdImpressionTracker>();
        }});
    ZK::ZKSDK::StartZKSDK();
}

nlohmann::json SdkReportSection() {
    nlohmann::json steps = nlohmann::json::array();
    for (const auto& step : ZK::ZKSDK::BringUpSteps())
        steps.push_back({{"step", step.step}, {"time", step.time}});
    return {{"initializationComplete", ZK::ZKSDK::InitializationComplete()}, {"steps", steps}};
}

}  // namespace App
