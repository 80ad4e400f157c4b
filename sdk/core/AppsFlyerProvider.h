#pragma once
// The attribution provider on the facade's child object "AppsFlyerProvider", over the attribution
// plug-in (AppsFlyer.h), which answers by native messages to this object.
//
// Conversion data: Initialize starts the plug-in and waits at most ConversionTimeoutSeconds of real
// time for the install's conversion data. The data sets the analytics user properties "ad_network"
// (the media source of a "Non-organic" install, otherwise "organic"; stored as "ZKSDK_ad_source")
// and "campaign"; a failure or the time-out sets "ad_network" to "unknown". Each of these raises
// ReceivedConversionData; data arriving after the time-out is applied and raises it once more.
//
// Purchases are validated through the plug-in one at a time: a purchase arriving while another is
// in flight waits at the front of the queue, a refused one goes to its end and is retried without
// limit. The next validation starts 2^n seconds of real time after an answer (n the consecutive
// refusals: 1 s after a success, then 2, 4, 8, ... s). A purchase whose receipt cannot be read (not
// JSON, or without "Payload", "json" or "signature") is logged as an error and dropped; the queue
// goes on. Subscriptions are not validated but sent as the event "af_subscribe", with "renewal"
// "false" for a product's first one (stored as "SUB_<store id>") and "true" afterwards. On a device
// whose system property "debug.purchase.zksdk" is "enabled" no purchase reaches the plug-in.
//
// Uninstall measurement hands the push-messaging service's token to the plug-in, now or when it
// arrives; without that service it is logged and skipped. Main thread only; the waits are routines
// on this component and end with it.

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Event.h"
#include "engine/Lifetime.h"
#include "engine/Routine.h"
#include "sdk/core/IAttributionProvider.h"

namespace ZK {

class AppsFlyerProvider : public IAttributionProvider {
public:
    static constexpr float ConversionTimeoutSeconds = 10;
    // Set to "enabled" on a test device: its purchases are not tracked.
    static constexpr std::string_view DebugPurchaseProperty = "debug.purchase.zksdk";
    static constexpr std::string_view AdSourceKey = "ZKSDK_ad_source";
    static constexpr std::string_view SubscriptionKeyPrefix = "SUB_";

    static inline Tessel::Event<> PurchaseValidateSuccess;
    static inline Tessel::Event<> PurchaseValidateFail;

    // How the conversion wait ended, once per ReceivedConversionData, for the run's report.
    struct ConversionOutcome {
        std::string outcome;    // "data", "failed" or "timeout"
        std::string adNetwork;  // the "ad_network" property set; empty when the data did not set it
        double realTime = 0;    // seconds since the engine started
    };
    // One answer to a purchase, for the run's report.
    struct ValidationOutcome {
        std::string transactionId;
        std::string productId;
        std::string outcome;  // "validated", "refused" or "dropped" (unreadable receipt)
        double realTime = 0;
    };

    void SetHasGdprConsent(bool hasConsent) override { hasGdprConsent_ = hasConsent; }
    void SetConsent(bool hasConsent) { hasGdprConsent_ = hasConsent; }
    void ChangeConsent(bool changeConsent) { hasGdprConsent_ = changeConsent; }
    bool HasGdprConsent() const { return hasGdprConsent_; }

    void Initialize(const std::string& appId, const std::string& devKey) override;
    bool HasConversionData() const override { return hasConversionData_; }
    void SetAdditionalData(const std::map<std::string, std::string>& data) override {
        additionalData_ = data;
    }
    const std::map<std::string, std::string>& AdditionalData() const { return additionalData_; }

    void TrackAndVerifyPurchase(const Platform::PurchaseEventArgs& purchase) override;
    void TrackSubscription(const Platform::PurchaseEventArgs& purchase);
    // At the end of the queue when `afterFail`, at its front otherwise.
    void AddToValidationQueue(const Platform::PurchaseEventArgs& purchaseForValidation, bool afterFail);
    void SetupUninstall();
    void SetUninstallToken(const std::string& token);
    // Asks the plug-in to attribute the user to `campaign` and open the store page of `appId`.
    void AttributeAndOpenStore(const std::string& appId, const std::string& campaign,
                               const std::map<std::string, std::string>& parameters);

    // The plug-in's answers (native messages of the same names, camel-cased, to this object).
    void OnConversionDataSuccess(const std::string& conversionData);
    // "timeout" is what the time-out passes.
    void OnConversionDataFail(const std::string& error);
    void OnValidateReceiptSuccess(const std::string& result);
    void OnValidateReceiptFail(const std::string& error);

    const std::deque<Platform::PurchaseEventArgs>& ValidationList() const { return validationList_; }
    const std::optional<Platform::PurchaseEventArgs>& ActualValidatedPurchase() const {
        return actualValidatedPurchase_;
    }
    int ValidationFailNumber() const { return validationFailNumer_; }
    const std::vector<ConversionOutcome>& ConversionOutcomes() const { return conversionOutcomes_; }
    const std::vector<ValidationOutcome>& ValidationOutcomes() const { return validationOutcomes_; }

    // Clears the static events; see ZKSDK::ResetStaticState.
    static void ResetStaticState();

    void Awake() override;

private:
    Tessel::Routine ConversionTimeout();
    Tessel::Routine ValidateNextPurchase();
    void StartNextValidation();
    void EndConversionWait(std::string outcome, std::string adNetwork);
    void RecordValidation(const Platform::PurchaseEventArgs& purchase, std::string outcome);
    // The purchase data and signature of a receipt; empty, with the reason, when it cannot be read.
    struct ReadReceipt {
        std::string purchaseData, signature, problem;
    };
    static ReadReceipt ReadPurchaseReceipt(const std::string& receipt);

    bool hasGdprConsent_ = false;
    bool hasConversionData_ = false;
    std::map<std::string, std::string> additionalData_;
    std::deque<Platform::PurchaseEventArgs> validationList_;
    std::optional<Platform::PurchaseEventArgs> actualValidatedPurchase_;
    int validationFailNumer_ = 0;
    std::vector<ConversionOutcome> conversionOutcomes_;
    std::vector<ValidationOutcome> validationOutcomes_;
    Tessel::Lifetime lifetime_;  // ends with the provider: a later push token is not passed on
};

}  // namespace ZK
