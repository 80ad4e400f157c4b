#pragma once
// The attribution provider on the facade's child object "AppsFlyerProvider": it waits at most
// ConversionTimeoutSeconds of real time for the install's conversion data and ends that wait with
// ReceivedConversionData, on the data, on its failure or on the time-out, whichever comes first (data
// arriving later raises it once more). The attribution plug-in answers through
// OnConversionDataSuccess and OnConversionDataFail.
//
// This build has no attribution plug-in: nothing answers, so the wait ends on the time-out, and a
// purchase handed over is written to the debug log as a warning, unvalidated (none at all on a
// device whose system property "debug.purchase.zksdk" is "enabled"). Main thread only.

#include <map>
#include <string>
#include <string_view>

#include "sdk/core/IAttributionProvider.h"

namespace ZK {

class AppsFlyerProvider : public IAttributionProvider {
public:
    static constexpr float ConversionTimeoutSeconds = 10;
    // Set to "enabled" on a test device: its purchases are not tracked.
    static constexpr std::string_view DebugPurchaseProperty = "debug.purchase.zksdk";

    void SetHasGdprConsent(bool hasConsent) override { hasGdprConsent_ = hasConsent; }
    bool HasGdprConsent() const { return hasGdprConsent_; }
    void Initialize(const std::string& appId, const std::string& devKey) override;
    bool HasConversionData() const override { return hasConversionData_; }
    void SetAdditionalData(const std::map<std::string, std::string>& data) override {
        additionalData_ = data;
    }
    const std::map<std::string, std::string>& AdditionalData() const { return additionalData_; }
    void TrackAndVerifyPurchase(const Platform::PurchaseEventArgs& purchase) override;

    // The plug-in's answers; "timeout" is what the time-out passes to OnConversionDataFail.
    void OnConversionDataSuccess(const std::string& conversionData);
    void OnConversionDataFail(const std::string& error);

private:
    Tessel::Routine ConversionTimeout();
    void EndConversionWait();

    bool hasGdprConsent_ = false;
    bool hasConversionData_ = false;
    std::map<std::string, std::string> additionalData_;
};

}  // namespace ZK
