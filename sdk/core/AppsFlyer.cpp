/*
 * Forwards calls to the plug-in's Java class through one shared wrapper, naming each Java method
 * by a string. Key-value maps cross the bridge as the text of a JSON object, and callback texts
 * are turned back into maps here. The wrapper also holds the missing-plug-in report, which is why
 * resetting the static state goes through it.
 */
#include "sdk/core/AppsFlyer.h"

#include <nlohmann/json.hpp>

#include "sdk/core/PluginClass.h"

namespace ZK {

namespace {

PluginClass& Plugin() {
    // The type is the wrapper class, while AppsFlyer::PluginClass is the Java class name. Being a
    // local static, it is built on the first call and then shared by all of them.
    static PluginClass plugin(AppsFlyer::PluginClass, "AppsFlyer", "attribution plug-in",
                              "installs are not attributed and purchases are not validated");
    return plugin;
}

std::string JsonText(const AppsFlyer::Values& values) {
    // An empty map gives "{}". Keys and values must be valid UTF-8, since dump throws otherwise.
    return nlohmann::json(values).dump();
}

}  // namespace

void AppsFlyer::InitSdk(const std::string& devKey, const std::string& appId,
                        const std::string& receiverObject) {
    Plugin().Call("initSDK", devKey, appId, receiverObject);
}

void AppsFlyer::SetCustomerUserId(const std::string& id) {
    Plugin().Call("setCustomerUserId", id);
}

void AppsFlyer::StartSdk() {
    Plugin().Call("startSDK");
}

std::string AppsFlyer::GetInstallationId() {
    return Plugin().Call<std::string>("getInstallationId");
}

void AppsFlyer::UpdateServerUninstallToken(const std::string& token) {
    Plugin().Call("updateServerUninstallToken", token);
}

void AppsFlyer::ValidateAndSendInAppPurchase(const std::string& publicKey, const std::string& signature,
                                             const std::string& purchaseData, const std::string& price,
                                             const std::string& currency, const Values& additionalParameters,
                                             const std::string& receiverObject) {
    Plugin().Call("validateAndSendInAppPurchase", publicKey, signature, purchaseData, price, currency,
                  JsonText(additionalParameters), receiverObject);
}

void AppsFlyer::SendEvent(const std::string& name, const Values& values) {
    Plugin().Call("sendEvent", name, JsonText(values));
}

void AppsFlyer::AttributeAndOpenStore(const std::string& appId, const std::string& campaign,
                                      const Values& parameters, const std::string& receiverObject) {
    Plugin().Call("attributeAndOpenStore", appId, campaign, JsonText(parameters), receiverObject);
}

void AppsFlyer::StartAdRevenue(std::string_view mediationNetwork) {
    Plugin().Call("startAdRevenue", std::string(mediationNetwork));
}

std::optional<AppsFlyer::Values> AppsFlyer::CallbackStringToDictionary(std::string_view text) {
    // With exceptions switched off, malformed text gives a discarded value, which the is_object
    // check turns away as well.
    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (!parsed.is_object()) return std::nullopt;
    Values values;
    // Texts go through get because dump would keep their quotes: {"a":"x","b":true,"c":null}
    // becomes a = x, b = true, c = null.
    for (const auto& [key, value] : parsed.items())
        values[key] = value.is_string() ? value.get<std::string>() : value.dump();
    return values;
}

void AppsFlyer::ResetStaticState() {
    Plugin().ResetMissingReport();
}

}  // namespace ZK
