#pragma once
// The SDK's calls into the attribution plug-in's Java class. The plug-in answers by native messages
// to the receiver object named in InitSdk (or in the call); their texts are read with
// CallbackStringToDictionary. Without the plug-in in the build every call does nothing and answers
// empty, with one error for the whole run; a call the plug-in refuses writes one error naming it.
// Main thread only.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ZK {

class AppsFlyer {
public:
    static constexpr std::string_view PluginClass = "com.tracelane.attribution.TracelaneLib";
    using Values = std::map<std::string, std::string>;

    static void InitSdk(const std::string& devKey, const std::string& appId,
                        const std::string& receiverObject);
    static void SetCustomerUserId(const std::string& id);
    static void StartSdk();
    // This installation's attribution id; empty when the plug-in cannot answer.
    static std::string GetInstallationId();
    static void UpdateServerUninstallToken(const std::string& token);
    // Validates the purchase at the store through the plug-in and sends it when valid; the answer is
    // didFinishValidateReceipt or didFinishValidateReceiptWithError to `receiverObject`.
    static void ValidateAndSendInAppPurchase(const std::string& publicKey, const std::string& signature,
                                             const std::string& purchaseData, const std::string& price,
                                             const std::string& currency, const Values& additionalParameters,
                                             const std::string& receiverObject);
    static void SendEvent(const std::string& name, const Values& values);
    static void AttributeAndOpenStore(const std::string& appId, const std::string& campaign,
                                      const Values& parameters, const std::string& receiverObject);
    // Starts the ad-revenue module, which then reports the revenue of each impression of the
    // mediation service `mediationNetwork` ("MoPub").
    static void StartAdRevenue(std::string_view mediationNetwork);

    // A callback's text as a key-value map: a JSON object whose texts are taken as they are and any
    // other value as its JSON text. Empty when the text is not a JSON object.
    static std::optional<Values> CallbackStringToDictionary(std::string_view text);

    // The missing-plug-in report belongs to one run; a test starting a new run clears it.
    static void ResetStaticState();
};

}  // namespace ZK
