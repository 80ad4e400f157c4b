#pragma once
// The attribution plug-in of another firm on the desktop, the Java class
// "com.tracelane.attribution.TracelaneLib". Its static methods (checked as the Java signatures
// would, JavaException on a mismatch):
//   getInstallationId() -> String                   this installation's attribution id
//   initSDK(String devKey, String appId, String receiverObject)
//   setCustomerUserId(String id)
//   startSDK()                                      answers the conversion data once per run
//   updateServerUninstallToken(String token)
//   validateAndSendInAppPurchase(String publicKey, String signature, String purchaseData,
//       String price, String currency, String additionalParametersJson, String receiverObject)
//   sendEvent(String name, String valuesJson)       valuesJson: a JSON object of texts
//   attributeAndOpenStore(String appId, String campaign, String parametersJson, String receiverObject)
//   startAdRevenue(String mediationNetwork)         from then on mediation impressions are recorded
// Every answer is a native message to the receiver object named in initSDK (or in the call), sent
// after a Task delay of real time, so it arrives on a later main-thread frame, never inside the call:
//   onConversionDataSuccess <conversion data JSON>  or  onConversionDataFail <error text>
//   didFinishValidateReceipt <answer JSON>          or  didFinishValidateReceiptWithError <error>
//   onOpenStoreLinkGenerated <store link>
// Behaviour comes from device profile "plugins.attribution" (a field of the wrong kind throws
// ProfileError naming it):
//   { "installationId": "desktop-attribution-id",
//     "conversionData": {"af_status": "Organic"},  // an object; null: the plug-in never answers
//     "conversionError": "",                       // not empty: the conversion fails with this text
//     "conversionDelaySeconds": 1.5,
//     "validationDelaySeconds": 1,
//     "validationFailures": 0 }                    // the first n validations are refused
// Tests replace any of it with SetSettings and script single validation answers with
// ScriptValidation. Journal() lists what happened, in order, one line each ("init dev-key app-id",
// "start", "conversion data {...}", "validate <purchase data> 4.99 EUR", "receipt accepted", ...).
// Main thread only.

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Lifetime.h"
#include "engine/Task.h"
#include "platform/DeviceProfile.h"
#include "platform/bridge/JavaImpl.h"

namespace Platform {

struct AttributionStandInSettings {
    std::string installationId = "desktop-attribution-id";
    // The install's conversion data; empty: the plug-in never answers it.
    std::optional<nlohmann::json> conversionData = nlohmann::json{{"af_status", "Organic"}};
    std::string conversionError;  // not empty: the conversion fails with this text
    double conversionDelaySeconds = 1.5;
    double validationDelaySeconds = 1;
    int validationFailures = 0;  // the first n validations are refused

    // Reads plugins.attribution of `profile`; throws ProfileError naming the field when malformed.
    static AttributionStandInSettings FromProfile(const DeviceProfile& profile);
};

// One impression revenue the ad-revenue module recorded.
struct AttributedAdRevenue {
    std::string mediationNetwork;  // as startAdRevenue named it
    std::string adUnit;
    std::string network;
    double revenue = 0;
    std::string currency;
};

class AttributionStandIn : public JavaClassImpl {
public:
    static constexpr const char* JavaClassName = "com.tracelane.attribution.TracelaneLib";

    explicit AttributionStandIn(AttributionStandInSettings settings = {});

    JavaValue CallStatic(std::string_view method, const JavaArgs& args) override;

    // Replaces the behaviour from the next call on.
    void SetSettings(AttributionStandInSettings settings) { settings_ = std::move(settings); }
    // The next validation (after those scripted before) is answered so, instead of by the settings.
    void ScriptValidation(bool valid) { scriptedValidations_.push_back(valid); }

    // The mediation plug-in's impression record: recorded once the ad-revenue module was started,
    // when it carries a publisher revenue.
    void RecordImpression(const nlohmann::json& record);
    const std::vector<AttributedAdRevenue>& AdRevenue() const { return adRevenue_; }

    const std::vector<std::string>& Journal() const { return journal_; }
    const std::string& UninstallToken() const { return uninstallToken_; }

private:
    Tessel::Task<> AnswerConversion(std::string receiver, AttributionStandInSettings settings);
    Tessel::Task<> AnswerValidation(std::string receiver, bool valid, double delay);
    Tessel::Task<> AnswerStoreLink(std::string receiver, std::string link);
    bool NextValidationIsValid();

    AttributionStandInSettings settings_;
    std::deque<bool> scriptedValidations_;
    int validations_ = 0;
    std::string receiver_;
    bool started_ = false;
    std::optional<std::string> adRevenueNetwork_;
    std::vector<AttributedAdRevenue> adRevenue_;
    std::string uninstallToken_;
    std::vector<std::string> journal_;
    Tessel::Lifetime lifetime_;  // ends with the stand-in: nothing is answered afterwards
};

std::shared_ptr<AttributionStandIn> MakeAttributionStandIn(AttributionStandInSettings settings);
// Registers a stand-in configured from `profile` in the Java class registry and returns it.
std::shared_ptr<AttributionStandIn> RegisterAttributionStandIn(const DeviceProfile& profile);

}  // namespace Platform
