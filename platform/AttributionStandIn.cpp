/*
 * Imitates an attribution plug-in: static calls arrive by name in CallStatic, have their arguments
 * checked, are noted in a journal and, where an answer is due, start a coroutine. That coroutine
 * waits in real time or for the next frame, then journals the outcome and messages the receiver
 * object. initSDK has to come before startSDK, because the conversion answer goes to the receiver
 * stored by initSDK. Impressions take a separate path through RecordImpression and are kept only
 * after startAdRevenue.
 */
#include "platform/AttributionStandIn.h"

#include <utility>

#include "engine/JsonText.h"
#include "engine/Messages.h"
#include "platform/PluginSettings.h"
#include "platform/bridge/JavaClassRegistry.h"

namespace Platform {

using Tessel::Clock;
using Tessel::Task;

AttributionStandInSettings AttributionStandInSettings::FromProfile(const DeviceProfile& profile) {
    const PluginSettings plugin(profile, "attribution");
    AttributionStandInSettings settings;
    settings.installationId = plugin.String("installationId", settings.installationId);
    settings.conversionData = plugin.ObjectOrNull("conversionData", settings.conversionData);
    settings.conversionError = plugin.String("conversionError", settings.conversionError);
    settings.conversionDelaySeconds =
        plugin.NonNegativeNumber("conversionDelaySeconds", settings.conversionDelaySeconds);
    settings.validationDelaySeconds =
        plugin.NonNegativeNumber("validationDelaySeconds", settings.validationDelaySeconds);
    settings.validationFailures = plugin.NonNegativeInt("validationFailures", settings.validationFailures);
    return settings;
}

AttributionStandIn::AttributionStandIn(AttributionStandInSettings settings)
    : JavaClassImpl(JavaClassName), settings_(std::move(settings)) {}

JavaValue AttributionStandIn::CallStatic(std::string_view method, const JavaArgs& args) {
    // Reads argument i as a string and throws JavaException when it does not fit, so even
    // arguments that are not used further are read to have their type checked.
    const auto text = [&](std::size_t i) { return ArgumentAs<std::string>(args, i, JavaClassName, method); };
    if (method == "getInstallationId") return settings_.installationId;
    if (method == "initSDK") {
        const std::string devKey = text(0), appId = text(1);
        receiver_ = text(2);
        journal_.push_back("init " + devKey + " " + appId);
        return {};
    }
    if (method == "setCustomerUserId") {
        journal_.push_back("customer user id " + text(0));
        return {};
    }
    // exchange returns the old flag: the first start sees false and launches the answer, a second
    // sees true and adds just its "start" line. Receiver and settings are copied at that moment.
    if (method == "startSDK") {
        journal_.push_back("start");
        // The install's conversion data is answered once per run, to the first start.
        if (!std::exchange(started_, true)) AnswerConversion(receiver_, settings_).Forget();
        return {};
    }
    if (method == "updateServerUninstallToken") {
        uninstallToken_ = text(0);
        journal_.push_back("uninstall token " + uninstallToken_);
        return {};
    }
    if (method == "validateAndSendInAppPurchase") {
        text(0), text(1);  // the public key and the signature: no store on the desktop checks them
        const std::string purchaseData = text(2), price = text(3), currency = text(4);
        text(5);
        journal_.push_back("validate " + purchaseData + " " + price + " " + currency);
        // The verdict is drawn now, not when the delay ends, so scripted verdicts are used up in
        // call order.
        AnswerValidation(text(6), NextValidationIsValid(), settings_.validationDelaySeconds).Forget();
        return {};
    }
    if (method == "sendEvent") {
        const std::string name = text(0);
        const auto values = nlohmann::json::parse(text(1), nullptr, false);
        // With exceptions off, malformed text parses to a discarded value, which is not an object
        // either, so this one test catches that as well as arrays and plain values.
        if (!values.is_object())
            throw JavaException(std::string(JavaClassName) + ".sendEvent: the values are not a JSON object");
        journal_.push_back("event " + name + " " + values.dump());
        return {};
    }
    if (method == "attributeAndOpenStore") {
        const std::string appId = text(0), campaign = text(1);
        text(2);
        journal_.push_back("attribute and open store " + appId + " " + campaign);
        AnswerStoreLink(text(3), "https://play.google.com/store/apps/details?id=" + appId).Forget();
        return {};
    }
    if (method == "startAdRevenue") {
        adRevenueNetwork_ = text(0);
        journal_.push_back("ad revenue module " + *adRevenueNetwork_);
        return {};
    }
    return JavaClassImpl::CallStatic(method, args);
}

void AttributionStandIn::RecordImpression(const nlohmann::json& record) {
    if (!adRevenueNetwork_ || !record.is_object()) return;
    const auto revenue = record.find("publisher_revenue");
    // A record without a numeric revenue is dropped whole, while a revenue of 0 is kept. Missing
    // texts merely become empty strings.
    if (revenue == record.end() || !revenue->is_number()) return;
    const auto textOf = [&](const char* key) { return Tessel::JsonTextMember(record, key).value_or(""); };
    AttributedAdRevenue entry{.mediationNetwork = *adRevenueNetwork_,
                              .adUnit = textOf("adunit_id"),
                              .network = textOf("network_name"),
                              .revenue = revenue->get<double>(),
                              .currency = textOf("currency")};
    // JSON formatting keeps the short form of the number, 0.0123, where std::to_string would give
    // 0.012300. The line is written before entry is moved away.
    journal_.push_back("ad revenue " + entry.adUnit + " " + nlohmann::json(entry.revenue).dump() + " " +
                       entry.currency);
    adRevenue_.push_back(std::move(entry));
}

bool AttributionStandIn::NextValidationIsValid() {
    // The count rises for scripted verdicts too: with validationFailures 1 and one scripted
    // verdict, the second validation has n = 1 and is accepted, so the setting refuses none.
    const int n = validations_++;
    if (!scriptedValidations_.empty()) {
        const bool valid = scriptedValidations_.front();
        scriptedValidations_.pop_front();
        return valid;
    }
    return n >= settings_.validationFailures;
}

// Parameters are taken by value because they live on in the coroutine while it waits; a later
// SetSettings does not change an answer under way.
Task<> AttributionStandIn::AnswerConversion(std::string receiver, AttributionStandInSettings settings) {
    co_await Tessel::BindLifetime(lifetime_.Token());
    if (!settings.conversionData && settings.conversionError.empty()) {
        journal_.push_back("no conversion answer");
        co_return;
    }
    co_await Task<>::Later(settings.conversionDelaySeconds, Clock::Realtime);
    // An error text wins over conversion data. Past this block the data is present, since the case
    // of both missing was ruled out above.
    if (!settings.conversionError.empty()) {
        journal_.push_back("conversion failed " + settings.conversionError);
        Tessel::SendMessage(receiver, "onConversionDataFail", settings.conversionError);
        co_return;
    }
    const std::string data = settings.conversionData->dump();
    journal_.push_back("conversion data " + data);
    Tessel::SendMessage(receiver, "onConversionDataSuccess", data);
}

Task<> AttributionStandIn::AnswerValidation(std::string receiver, bool valid, double delay) {
    co_await Tessel::BindLifetime(lifetime_.Token());
    co_await Task<>::Later(delay, Clock::Realtime);
    if (valid) {
        journal_.push_back("receipt accepted");
        Tessel::SendMessage(receiver, "didFinishValidateReceipt", R"({"status":"valid"})");
    } else {
        journal_.push_back("receipt refused");
        Tessel::SendMessage(receiver, "didFinishValidateReceiptWithError",
                            "the purchase's signature does not match the public key");
    }
}

Task<> AttributionStandIn::AnswerStoreLink(std::string receiver, std::string link) {
    co_await Tessel::BindLifetime(lifetime_.Token());
    co_await Task<>::NextFrame();
    journal_.push_back("store link " + link);
    Tessel::SendMessage(receiver, "onOpenStoreLinkGenerated", link);
}

std::shared_ptr<AttributionStandIn> MakeAttributionStandIn(AttributionStandInSettings settings) {
    return std::make_shared<AttributionStandIn>(std::move(settings));
}

// The registry and the caller share one object, so settings changed through the returned pointer
// apply to calls made through the registry.
std::shared_ptr<AttributionStandIn> RegisterAttributionStandIn(const DeviceProfile& profile) {
    auto plugin = MakeAttributionStandIn(AttributionStandInSettings::FromProfile(profile));
    JavaClassRegistry::Register(plugin);
    return plugin;
}

}  // namespace Platform
