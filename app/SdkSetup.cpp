/*
 * Wires the SDK together and starts it. SetUpSdk picks the components, hands the ad provider its
 * impression tracker and revenue hook, registers the report sections and starts the SDK last. The
 * section functions read the SDK's state when the report asks for them, not when they are
 * registered. Upload steps take another path: the tracker's event appends them to a list that the
 * report section shares.
 */
#include "app/SdkSetup.h"

#include <memory>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "sdk/ads/BannerMechanism.h"
#include "sdk/ads/InterstitialMechanism.h"
#include "sdk/ads/MoPubProvider.h"
#include "sdk/ads/NoAdsProvider.h"
#include "sdk/ads/RewardedMechanism.h"
#include "sdk/analytics/AdImpressionTracker.h"
#include "sdk/analytics/AnalyticsTracker.h"
#include "sdk/analytics/SubscriptionReporter.h"
#include "sdk/core/AppsFlyer.h"
#include "sdk/core/AppsFlyerProvider.h"
#include "sdk/core/ZKSDK.h"

namespace App {

namespace {

nlohmann::json SdkSection() {
    nlohmann::json steps = nlohmann::json::array();
    // Each step becomes an object such as {"step": ..., "time": ...}, in the order the SDK lists
    // them; with no steps the section holds an empty array.
    for (const auto& step : ZK::ZKSDK::BringUpSteps())
        steps.push_back({{"step", step.step}, {"time", step.time}});
    return {{"initializationComplete", ZK::ZKSDK::InitializationComplete()}, {"steps", steps}};
}

nlohmann::json AttributionSection() {
    nlohmann::json conversion = nlohmann::json::array(), validations = nlohmann::json::array();
    // WasDestroyed is asked first, so that Instance() is not called once the facade has gone.
    auto* facade = ZK::ZKSDK::WasDestroyed() ? nullptr : ZK::ZKSDK::Instance();
    // The cast also gives null when attribution is missing or handled by another type of provider.
    auto* provider = facade ? dynamic_cast<ZK::AppsFlyerProvider*>(facade->Attribution()) : nullptr;
    // Both arrays are present but empty here, so a reader of the report finds them in either case;
    // "waitingForValidation" is left out.
    if (!provider) return {{"started", false}, {"conversion", conversion}, {"validations", validations}};
    for (const auto& outcome : provider->ConversionOutcomes())
        conversion.push_back(
            {{"outcome", outcome.outcome}, {"adNetwork", outcome.adNetwork}, {"time", outcome.realTime}});
    for (const auto& outcome : provider->ValidationOutcomes())
        validations.push_back({{"transactionId", outcome.transactionId},
                               {"productId", outcome.productId},
                               {"outcome", outcome.outcome},
                               {"time", outcome.realTime}});
    // The waiting count adds the purchase now being validated to those in the list: two listed and
    // one current give 3.
    return {{"started", true},
            {"conversion", conversion},
            {"validations", validations},
            {"waitingForValidation",
             provider->ValidationList().size() + (provider->ActualValidatedPurchase() ? 1u : 0u)}};
}

// Optional fields appear just where they mean something: "status" on steps other than "sent",
// "detail" when there is text, and "retryInSeconds" on "retried". A reader must therefore expect
// these keys to be absent.
nlohmann::json UploadStepJson(const ZK::AdImpressionTracker::UploadStep& step) {
    nlohmann::json entry = {{"step", step.step},
                            {"path", step.path},
                            {"adUnit", step.adUnit},
                            {"eventTimestamp", step.eventTimestamp},
                            {"attempt", step.attempt}};
    if (step.step != "sent") entry["status"] = step.status;
    if (!step.detail.empty()) entry["detail"] = step.detail;
    if (step.step == "retried") entry["retryInSeconds"] = step.retryInSeconds;
    return entry;
}

}  // namespace

void SetUpSdk(const RunContext& context) {
    // Starting from the defaults keeps the slots that are not replaced below.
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

    // Paid impressions go to the revenue tracker, which stores and uploads them (each step into the
    // report), and through the attribution plug-in's ad-revenue module to attribution.
    auto uploads = std::make_shared<std::vector<nlohmann::json>>();
    // The list is held by shared pointer because the tracker callbacks and the report section both
    // use it, and either may outlive this function.
    ZK::MoPubProvider::SetParts(
        {.impressionTracker = [uploads](Tessel::GameObject& child) -> ZK::IAdImpressionTracker* {
             // The tracker is a component of the child object, so the pointer returned does not
             // pass ownership. Its event is subscribed before the tracker is handed over, so steps
             // raised from then on reach the report.
             auto& tracker = child.AddComponent<ZK::AdImpressionTracker>();
             tracker.UploadStepped += [uploads](const ZK::AdImpressionTracker::UploadStep& step) {
                 uploads->push_back(UploadStepJson(step));
             };
             return &tracker;
         },
         .startAdRevenue = [](std::string_view mediation) { ZK::AppsFlyer::StartAdRevenue(mediation); }});
    context.reportSections->Provide("sdk", SdkSection);
    context.reportSections->Provide("attribution", AttributionSection);
    // Copies the list as it stands at the moment of the call.
    context.reportSections->Provide("impressionUploads", [uploads] { return nlohmann::json(*uploads); });
    // Must stay last: the components, provider parts and report sections above have to be in place
    // before the SDK brings its parts up.
    ZK::ZKSDK::StartZKSDK();
}

}  // namespace App
