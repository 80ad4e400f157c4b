/*
 * Runs two independent flows on the plug-in's native messages, which Awake connects to their
 * handlers. Initialize starts the conversion wait, and data, a failure or the time-out all finish
 * through EndConversionWait. For purchases, actualValidatedPurchase_ is the single in-flight slot
 * and validationList_ the queue behind it. TrackAndVerifyPurchase fills the slot, an answer
 * empties it, and StartNextValidation schedules a routine that feeds the next queued purchase back
 * into TrackAndVerifyPurchase.
 */
#include "sdk/core/AppsFlyerProvider.h"

#include <nlohmann/json.hpp>

#include "engine/DebugLog.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/JsonText.h"
#include "engine/KeyValueStore.h"
#include "engine/RetrySchedule.h"
#include "engine/Time.h"
#include "sdk/core/AndroidUtils.h"
#include "sdk/core/AppsFlyer.h"
#include "sdk/core/Configuration.h"
#include "sdk/core/FirebaseBinding.h"
#include "sdk/core/IFirebaseMessagingService.h"
#include "sdk/core/ZKSDK.h"

namespace ZK {

namespace {

// A property that cannot be read comes back empty, so such a device counts as an ordinary one.
bool IsTestDevice() {
    return AndroidUtils::GetSystemProperty(AppsFlyerProvider::DebugPurchaseProperty) == "enabled";
}

std::string Describe(const Platform::PurchaseEventArgs& purchase) {
    return "purchase " + purchase.purchasedProduct.transactionID + " of " +
           purchase.purchasedProduct.definition.id;
}

}  // namespace

void AppsFlyerProvider::ResetStaticState() {
    PurchaseValidateSuccess.Clear();
    PurchaseValidateFail.Clear();
}

void AppsFlyerProvider::Awake() {
    const auto handle = [this](const char* method, void (AppsFlyerProvider::*handler)(const std::string&)) {
        HandleMessage(method, [this, handler](const std::string& text) { (this->*handler)(text); });
    };
    handle("onConversionDataSuccess", &AppsFlyerProvider::OnConversionDataSuccess);
    handle("onConversionDataFail", &AppsFlyerProvider::OnConversionDataFail);
    // The two receipt messages go to handlers with different names, so the strings here must
    // follow the plug-in and not the methods.
    handle("didFinishValidateReceipt", &AppsFlyerProvider::OnValidateReceiptSuccess);
    handle("didFinishValidateReceiptWithError", &AppsFlyerProvider::OnValidateReceiptFail);
    // The plug-in's other answers are only written to the console.
    for (const char* method : {"onAppOpenAttribution", "onAppOpenAttributionFailure", "onInviteLinkGenerated",
                               "onInviteLinkGeneratedFailure", "onOpenStoreLinkGenerated"})
        HandleMessage(method, [method](const std::string& text) {
            Tessel::Debug::Log(std::string(method) + ": " + text);
        });
}

// ---- start and conversion data ----

void AppsFlyerProvider::Initialize(const std::string& appId, const std::string& devKey) {
    Tessel::Debug::Log("START APPS FLYER INITIALIZE ");
    // InitSdk takes the developer key first, the reverse of this method's parameters; both are
    // strings, so the compiler would not notice a swap. The object's name is the address for the
    // plug-in's answers.
    AppsFlyer::InitSdk(devKey, appId, gameObject().name());
    if (const std::string instanceId = FirebaseBinding::GetAppInstanceId(); !instanceId.empty())
        AppsFlyer::SetCustomerUserId(instanceId);
    AppsFlyer::StartSdk();
    StartCoroutine(ConversionTimeout());
    SetupUninstall();
    Tessel::Debug::Log("END APPS FLYER INITIALIZE ");
}

Tessel::Routine AppsFlyerProvider::ConversionTimeout() {
    co_await Tessel::WaitForSecondsRealtime{ConversionTimeoutSeconds};
    // The flag is also set by a failure, so the time-out stays silent after either kind of answer.
    if (!hasConversionData_) OnConversionDataFail("timeout");
}

void AppsFlyerProvider::OnConversionDataSuccess(const std::string& conversionData) {
    Tessel::Debug::Log("AppsFlyerProvider: conversion data " + conversionData);
    std::string adNetwork;
    if (const auto data = AppsFlyer::CallbackStringToDictionary(conversionData)) {
        // Without "af_status" neither the property nor the stored source is touched, and the
        // recorded network stays empty. A "Non-organic" status without a "media_source" counts as
        // "organic".
        if (const auto status = data->find("af_status"); status != data->end()) {
            const auto source = data->find("media_source");
            adNetwork = status->second == "Non-organic" && source != data->end() ? source->second : "organic";
            FirebaseBinding::SetProperty("ad_network", adNetwork);
            Tessel::Store().SetString(AdSourceKey, adNetwork);
        }
        if (const auto campaign = data->find("campaign"); campaign != data->end())
            FirebaseBinding::SetProperty("campaign", campaign->second);
    } else {
        Tessel::Debug::LogWarning("AppsFlyerProvider: the conversion data is not a JSON object: " +
                                  conversionData);
    }
    // Reached for unreadable text too, which therefore also ends the wait, with the outcome "data"
    // and an empty network.
    EndConversionWait("data", adNetwork);
}

// Only the analytics property becomes "unknown"; a source stored under AdSourceKey by earlier data
// is left as it was.
void AppsFlyerProvider::OnConversionDataFail(const std::string& error) {
    Tessel::Debug::Log("AppsFlyerProvider: no conversion data (" + error + ")");
    FirebaseBinding::SetProperty("ad_network", "unknown");
    EndConversionWait(error == "timeout" ? "timeout" : "failed", "unknown");
}

void AppsFlyerProvider::EndConversionWait(std::string outcome, std::string adNetwork) {
    conversionOutcomes_.push_back({.outcome = std::move(outcome),
                                   .adNetwork = std::move(adNetwork),
                                   .realTime = Tessel::Time::realtimeSinceStartup()});
    // The outcome and the flag are set before the event, so a handler that asks HasConversionData
    // or reads ConversionOutcomes already sees this result.
    hasConversionData_ = true;
    ReceivedConversionData();
}

// ---- uninstall measurement ----

void AppsFlyerProvider::SetupUninstall() {
    auto* messaging = ZKSDK::FirebaseMessaging();
    if (!messaging) {
        Tessel::Debug::LogWarning(
            "AppsFlyerProvider: no push-messaging service is registered; uninstalls are not measured");
        return;
    }
    if (const std::string token = messaging->PushToken(); !token.empty()) {
        SetUninstallToken(token);
        return;
    }
    // The handler captures this, and the messaging service may outlive the component; the lifetime
    // guard keeps a late token from reaching a destroyed provider.
    messaging->TokenReceived +=
        lifetime_.Token().Guard([this](const std::string& token) { SetUninstallToken(token); });
}

void AppsFlyerProvider::SetUninstallToken(const std::string& token) {
    AppsFlyer::UpdateServerUninstallToken(token);
}

// ---- purchases ----

void AppsFlyerProvider::TrackAndVerifyPurchase(const Platform::PurchaseEventArgs& purchase) {
    if (IsTestDevice()) return;
    const auto& product = purchase.purchasedProduct;
    if (product.definition.type == Platform::ProductType::Subscription) {
        TrackSubscription(purchase);
        return;
    }
    if (actualValidatedPurchase_) {
        // The newest goes first: with A in flight, B and then C arriving leave the queue as C, B.
        validationList_.push_front(purchase);
        return;
    }
    // From here the slot must be freed on every path, by an answer from the plug-in or by the
    // unreadable-receipt branch below.
    actualValidatedPurchase_ = purchase;
    const std::string price = RealText(product.metadata.localizedPrice);
    const std::string currency = product.metadata.isoCurrencyCode;

    const ReadReceipt receipt = ReadPurchaseReceipt(product.receipt);
    if (!receipt.problem.empty()) {
        // Left in flight it would never be answered and would hold every later purchase back.
        Tessel::Debug::LogError("AppsFlyerProvider: the receipt of " + Describe(purchase) + " " +
                                receipt.problem + "; the purchase is not validated");
        RecordValidation(purchase, "dropped");
        // The slot is emptied first because StartNextValidation does nothing while it is taken.
        actualValidatedPurchase_.reset();
        StartNextValidation();
        return;
    }
    AppsFlyer::ValidateAndSendInAppPurchase(ZKSDK::GetLocalParameter("Google_PublicKey"), receipt.signature,
                                            receipt.purchaseData, price, currency, {}, gameObject().name());
}

// Parses twice, because "Payload" is itself JSON held as text inside the outer object. The inner
// "json" member stays as text, since the store's signature covers exactly those characters. Each
// problem is worded to continue the caller's message after "the receipt of purchase ...".
AppsFlyerProvider::ReadReceipt AppsFlyerProvider::ReadPurchaseReceipt(const std::string& receipt) {
    const auto outer = nlohmann::json::parse(receipt, nullptr, false);
    if (!outer.is_object()) return {.problem = "is not a JSON object"};
    const auto payloadText = Tessel::JsonTextMember(outer, "Payload");
    if (!payloadText) return {.problem = "has no \"Payload\" text"};
    const auto payload = nlohmann::json::parse(*payloadText, nullptr, false);
    if (!payload.is_object()) return {.problem = "has a \"Payload\" that is not a JSON object"};
    const auto purchaseData = Tessel::JsonTextMember(payload, "json");
    const auto signature = Tessel::JsonTextMember(payload, "signature");
    if (!purchaseData) return {.problem = "has no \"json\" text in its \"Payload\""};
    if (!signature) return {.problem = "has no \"signature\" text in its \"Payload\""};
    return {.purchaseData = *purchaseData, .signature = *signature};
}

void AppsFlyerProvider::OnValidateReceiptSuccess(const std::string& result) {
    Tessel::Debug::Log("didFinishValidateReceipt: " + result);
    // Reset before StartNextValidation, whose routine takes its waiting time from this counter.
    validationFailNumer_ = 0;
    if (actualValidatedPurchase_) RecordValidation(*actualValidatedPurchase_, "validated");
    actualValidatedPurchase_.reset();
    StartNextValidation();
    // Raised last, with the slot free: a handler that submits a purchase here gets it validated at
    // once, and the routine already waiting then finds the slot taken and ends.
    PurchaseValidateSuccess();
}

void AppsFlyerProvider::OnValidateReceiptFail(const std::string& error) {
    Tessel::Debug::Log("didFinishValidateReceiptWithError: " + error);
    // The count spans purchases: A refused and then B refused makes it 2, so the next wait is 4 s
    // whichever purchase follows.
    ++validationFailNumer_;
    if (actualValidatedPurchase_) {
        RecordValidation(*actualValidatedPurchase_, "refused");
        // Must come before the reset, which destroys the purchase. With B and C waiting, a refused
        // A gives B, C, A, so B is tried next.
        validationList_.push_back(*actualValidatedPurchase_);
    }
    actualValidatedPurchase_.reset();
    StartNextValidation();
    PurchaseValidateFail();
}

void AppsFlyerProvider::RecordValidation(const Platform::PurchaseEventArgs& purchase, std::string outcome) {
    validationOutcomes_.push_back({.transactionId = purchase.purchasedProduct.transactionID,
                                   .productId = purchase.purchasedProduct.definition.id,
                                   .outcome = std::move(outcome),
                                   .realTime = Tessel::Time::realtimeSinceStartup()});
}

void AppsFlyerProvider::StartNextValidation() {
    // Does not check for a routine that is already waiting, so several can be pending at once;
    // each checks again when it wakes.
    if (!validationList_.empty() && !actualValidatedPurchase_) StartCoroutine(ValidateNextPurchase());
}

Tessel::Routine AppsFlyerProvider::ValidateNextPurchase() {
    co_await Tessel::RetrySchedule::Doubling(Tessel::Clock::Realtime).Wait(validationFailNumer_);
    // During the wait a new purchase may have taken the slot, or another routine may have emptied
    // the queue. Ending here loses nothing, as the answer to the purchase in flight starts the
    // next round.
    if (validationList_.empty() || actualValidatedPurchase_) co_return;
    // Copied, because pop_front destroys the element. It leaves the queue before being submitted,
    // so it cannot be queued twice.
    const Platform::PurchaseEventArgs next = validationList_.front();
    validationList_.pop_front();
    TrackAndVerifyPurchase(next);
}

// Only queues: no routine is started here, so the purchase waits until the next answer or dropped
// receipt calls StartNextValidation.
void AppsFlyerProvider::AddToValidationQueue(const Platform::PurchaseEventArgs& purchaseForValidation,
                                             bool afterFail) {
    if (afterFail)
        validationList_.push_back(purchaseForValidation);
    else
        validationList_.push_front(purchaseForValidation);
}

void AppsFlyerProvider::TrackSubscription(const Platform::PurchaseEventArgs& purchase) {
    // Checked here as well because this method is public and can be called without passing through
    // TrackAndVerifyPurchase.
    if (IsTestDevice()) return;
    const auto& product = purchase.purchasedProduct;
    const std::string key = std::string(SubscriptionKeyPrefix) + product.definition.storeSpecificId;
    auto& store = Tessel::Store();
    // Read before the key is written, otherwise the first subscription would already count as a
    // renewal. For the store id "gold" the key is "SUB_gold": the first event carries "false",
    // later ones "true".
    const bool renewal = store.HasKey(key);
    if (!renewal) store.SetInt(key, 1);
    AppsFlyer::SendEvent("af_subscribe", {{"af_revenue", RealText(product.metadata.localizedPrice)},
                                          {"af_currency", product.metadata.isoCurrencyCode},
                                          {"af_content_id", product.definition.storeSpecificId},
                                          {"renewal", renewal ? "true" : "false"}});
}

void AppsFlyerProvider::AttributeAndOpenStore(const std::string& appId, const std::string& campaign,
                                              const std::map<std::string, std::string>& parameters) {
    AppsFlyer::AttributeAndOpenStore(appId, campaign, parameters, gameObject().name());
}

}  // namespace ZK
