/*
 * Turns the SDK's parameters into the configuration that the mediation plug-in starts with. A
 * fixed table pairs each network's adapter class with the parameters it needs. Each entry is tried
 * in table order, and a network joins the list only when all its values are present. Parameters
 * are read afresh on each call, so a result reflects the values at that moment.
 */
#include "sdk/ads/MoPubConfigurator.h"

#include <utility>

#include "engine/DebugLog.h"
#include "sdk/core/ZKSDK.h"

namespace ZK {

namespace {

// The plug-in's adapter package on the phone.
constexpr std::string_view AdapterPackage = "com.mopub.mobileads.";

// One network that can be offered: its class name without the package prefix, and where each
// adapter key gets its value.
struct NetworkOffer {
    const char* adapterConfigurationClass;
    std::vector<std::pair<const char*, const char*>> keys;  // adapter key <- parameter key
};

const std::vector<NetworkOffer>& Offers() {
    static const std::vector<NetworkOffer> offers = {
        {"FyberAdapterConfiguration", {{"KEY_FYBER_APP_ID", "Fyber_AppId"}}},
        {"AdColonyAdapterConfiguration",
         {{"appId", "AdColony_appId"}, {"allZoneIds", "adColony_allZoneIds"}}},
        {"AppLovinAdapterConfiguration", {{"sdk_key", "AppLovin_id"}}},
        {"ChartboostAdapterConfiguration",
         {{"appId", "ChartBoost_id"}, {"appSignature", "ChartBoost_signature"}}},
        {"PangleAdapterConfiguration", {{"app_id", "Pangle_id"}}},
        {"TapjoyAdapterConfiguration", {{"sdkKey", "Tapjoy_sdk_key"}}},
        {"VungleAdapterConfiguration", {{"appId", "Vungle_id"}}},
        {"IronSourceAdapterConfiguration", {{"applicationKey", "IronSource_moPub_id"}}},
    };
    return offers;
}

void AddProividerIfPossible(std::vector<MediatedNetwork>& list, const NetworkOffer& offer) {
    MediatedNetwork network{std::string(AdapterPackage) + offer.adapterConfigurationClass, {}};
    for (const auto& [adapterKey, parameterKey] : offer.keys) {
        std::string value = ZKSDK::GetParameter(parameterKey);
        // Leaving here drops the half-filled local entry and the list stays untouched: AdColony
        // with an app id but no zone ids is not added at all.
        if (value.empty()) return;
        network.configuration.emplace_back(adapterKey, std::move(value));
    }
    Tessel::Debug::Log("MoPubConfiguration :: AddProividerIfPossible :: " +
                       network.adapterConfigurationClass);
    list.push_back(std::move(network));
}

}  // namespace

MoPubSdkConfiguration MoPubConfigurator::GetConfiguration(const std::string& moPubId) {
    const std::string level = ZKSDK::GetParameter("MP_LOG_LEVEL");
    // The match is exact and case-sensitive, so "debug", an empty value or any other text gives
    // None.
    return MoPubSdkConfiguration{moPubId,
                                 level == "Info"    ? MoPubSdkConfiguration::Info
                                 : level == "Debug" ? MoPubSdkConfiguration::Debug
                                                    : MoPubSdkConfiguration::None,
                                 GetMediatedNetworks()};
}

std::vector<MediatedNetwork> MoPubConfigurator::GetMediatedNetworks() {
    std::vector<MediatedNetwork> list;
    for (const auto& offer : Offers()) {
        // This line is written before the parameters are checked, so it does not show that the
        // network was added.
        if (std::string_view(offer.adapterConfigurationClass) == "AppLovinAdapterConfiguration")
            Tessel::Debug::Log("MoPubConfiguration :: AddAppLovinIfPossible");
        AddProividerIfPossible(list, offer);
    }
    return list;
}

}  // namespace ZK
