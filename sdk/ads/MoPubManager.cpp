/*
 * Carries calls out to the mediation plug-in and its messages back in. Outgoing calls go through
 * one shared plug-in object. Incoming messages arrive as JSON array text, are checked for a
 * leading ad unit and then raised as typed events. Handlers are registered in Awake, so a listener
 * has to subscribe to the events, not to the raw messages.
 */
#include "sdk/ads/MoPubManager.h"

#include <utility>

#include "engine/DebugLog.h"
#include "sdk/core/PluginClass.h"

namespace ZK {

namespace {

// A single object, built on first use, serves all calls, so the report of a missing plug-in is
// kept in one place and ResetStaticState can clear it.
PluginClass& Plugin() {
    static PluginClass plugin(MoPub::PluginClass, "MoPub", "mediation plug-in", "no ads are loaded or shown");
    return plugin;
}

// R is the answer type expected from the plug-in and defaults to void for calls without one. The
// argument types are deduced from what is passed, so callers convert enums and string constants to
// the intended type first.
template <class R = void, class... Args>
R CallPlugin(std::string_view method, Args&&... args) {
    return Plugin().Call<R>(method, std::forward<Args>(args)...);
}

// Packs the networks into one string, since the plug-in takes them as a single argument. One
// network gives [{"adapterConfigurationClass": "...", "configuration": {"appId": "..."}}], and an
// empty list gives "[]". A key listed twice in a network keeps its last value.
std::string NetworksJson(const std::vector<MediatedNetwork>& networks) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& network : networks) {
        nlohmann::json configuration = nlohmann::json::object();
        for (const auto& [key, value] : network.configuration) configuration[key] = value;
        list.push_back({{"adapterConfigurationClass", network.adapterConfigurationClass},
                        {"configuration", std::move(configuration)}});
    }
    return list.dump();
}

}  // namespace

void MoPub::ResetStaticState() {
    Plugin().ResetMissingReport();
}

bool MoPub::IsSdkInitialized() {
    return CallPlugin<bool>("isSdkInitialized");
}

void MoPub::InitializeSdk(const MoPubSdkConfiguration& configuration) {
    // The arguments are positional: ad unit, log level as a number, networks as JSON. The cast
    // makes the deduced type a 32-bit integer instead of the enum.
    CallPlugin("initializeSdk", configuration.adUnitId, static_cast<std::int32_t>(configuration.logLevel),
               NetworksJson(configuration.mediatedNetworks));
}

void MoPub::LoadPluginsForAdUnits(const std::vector<std::string>& adUnitIds) {
    CallPlugin("loadPluginsForAdUnits", adUnitIds);
}

void MoPub::GrantConsent() {
    CallPlugin("grantConsent");
}
void MoPub::RevokeConsent() {
    CallPlugin("revokeConsent");
}

void MoPub::RequestInterstitialAd(const std::string& adUnitId) {
    CallPlugin("requestInterstitial", adUnitId, std::string(), std::string());
}
bool MoPub::IsInterstitialReady(const std::string& adUnitId) {
    return CallPlugin<bool>("isInterstitialReady", adUnitId);
}
void MoPub::ShowInterstitialAd(const std::string& adUnitId) {
    CallPlugin("showInterstitial", adUnitId);
}

void MoPub::RequestBanner(const std::string& adUnitId) {
    CallPlugin("requestBanner", adUnitId, static_cast<std::int32_t>(BottomCenter), BannerMaxWidth,
               BannerMaxHeight, std::string(), std::string());
}
void MoPub::ShowBanner(const std::string& adUnitId, bool visible) {
    CallPlugin("showBanner", adUnitId, visible);
}
void MoPub::DestroyBanner(const std::string& adUnitId) {
    CallPlugin("destroyBanner", adUnitId);
}

void MoPub::RequestRewardedVideo(const std::string& adUnitId) {
    // The two NoLocation values fill the location arguments and must stay doubles in this
    // position.
    CallPlugin("requestRewardedVideo", adUnitId, std::string(), std::string(), NoLocation, NoLocation,
               std::string());
}
bool MoPub::HasRewardedVideo(const std::string& adUnitId) {
    return CallPlugin<bool>("hasRewardedVideo", adUnitId);
}
void MoPub::ShowRewardedVideo(const std::string& adUnitId) {
    CallPlugin("showRewardedVideo", adUnitId, std::string());
}

namespace {

// The message's arguments; an error naming the message when its text is not a JSON array
// starting with the ad unit.
std::optional<nlohmann::json> Arguments(const std::string& method, const std::string& text) {
    // With exceptions turned off, malformed text yields a discarded value that is not an array, so
    // it falls through to the error below instead of throwing.
    auto args = nlohmann::json::parse(text, nullptr, false);
    if (args.is_array() && !args.empty() && args[0].is_string()) return args;
    Tessel::Debug::LogError("MoPubManager: message " + method +
                            " is not a JSON array starting with the ad unit: " + text);
    return std::nullopt;
}

// An element that is absent or of another type reads as empty text, so a short message still
// raises its event. Element 0 is already known to be a string once Arguments has accepted the
// message.
std::string TextAt(const nlohmann::json& args, std::size_t i) {
    return i < args.size() && args[i].is_string() ? args[i].get<std::string>() : std::string();
}
// The same leniency for numbers: a reward message ["unit", "coins"] reports an amount of 0, and so
// does one whose amount is the text "5".
float NumberAt(const nlohmann::json& args, std::size_t i) {
    return i < args.size() && args[i].is_number() ? args[i].get<float>() : 0.0f;
}

}  // namespace

// Registers one handler per message name. Two local helpers cover the common shapes, ad unit alone
// and ad unit with error text, while messages with other contents have their own handlers. A
// message that Arguments rejects raises no event.
void MoPubManager::Awake() {
    const auto unitOnly = [this](const char* method, Tessel::Event<const std::string&>& event) {
        // The handler is used long after this helper returns, so method has to be a string literal
        // and event a member of this component.
        HandleMessage(method, [method, &event](const std::string& text) {
            if (auto args = Arguments(method, text)) event(TextAt(*args, 0));
        });
    };
    const auto withError = [this](const char* method,
                                  Tessel::Event<const std::string&, const std::string&>& event) {
        HandleMessage(method, [method, &event](const std::string& text) {
            if (auto args = Arguments(method, text)) event(TextAt(*args, 0), TextAt(*args, 1));
        });
    };
    unitOnly("SdkInitialized", OnSdkInitializedEvent);
    // The record is passed on whole, without a check of its type; when the message carries only
    // the ad unit, listeners get an empty object.
    HandleMessage("ImpressionTracked", [this](const std::string& text) {
        if (auto args = Arguments("ImpressionTracked", text))
            OnImpressionTrackedEvent(TextAt(*args, 0),
                                     args->size() > 1 ? (*args)[1] : nlohmann::json::object());
    });
    unitOnly("RewardedShown", OnRewardedVideoShownEvent);
    HandleMessage("RewardedReceivedReward", [this](const std::string& text) {
        if (auto args = Arguments("RewardedReceivedReward", text))
            OnRewardedVideoReceivedRewardEvent(TextAt(*args, 0), TextAt(*args, 1), NumberAt(*args, 2));
    });
    unitOnly("RewardedClosed", OnRewardedVideoClosedEvent);
    unitOnly("RewardedExpired", OnRewardedVideoExpiredEvent);
    unitOnly("RewardedLoaded", OnRewardedVideoLoadedEvent);
    withError("RewardedFailedToLoad", OnRewardedVideoFailedEvent);
    withError("RewardedFailedToPlay", OnRewardedVideoFailedToPlayEvent);
    unitOnly("InterstitialLoaded", OnInterstitialLoadedEvent);
    unitOnly("InterstitialDismissed", OnInterstitialDismissedEvent);
    unitOnly("InterstitialShown", OnInterstitialShownEvent);
    unitOnly("InterstitialClicked", OnInterstitialClickedEvent);
    withError("InterstitialFailed", OnInterstitialFailedEvent);
    unitOnly("InterstitialExpired", OnInterstitialExpiredEvent);
    // The second element is the banner's height, 0 when it is missing or not a number.
    HandleMessage("BannerLoaded", [this](const std::string& text) {
        if (auto args = Arguments("BannerLoaded", text))
            OnAdLoadedEvent(TextAt(*args, 0), NumberAt(*args, 1));
    });
    withError("BannerFailed", OnAdFailedEvent);
    unitOnly("BannerClicked", OnAdClickedEvent);
}

}  // namespace ZK
