#include "framework/privacy/ConsentStatusController.h"

#include "framework/core/Core.h"
#include "framework/logger/Log.h"

namespace Holmvane::Privacy::Data {

ConsentStatusController::ConsentStatusController(const std::string& internalConsentStatusDataTypeName) {
    TypeRegistry& types = Core::Types();
    consentStatusData = types.CreateInstance<IConsentStatusData>(internalConsentStatusDataTypeName);
    if (!consentStatusData) {
        Log::ErrorFormat(
            "{0} could not create instance of '{1}'. Consent statuses won't be saved. Check '{2}'",
            "ConsentStatusController", internalConsentStatusDataTypeName, "ConsentConfigNode");
    }

    auto sources = types.ImplementationsOf<IAdvertisingIdentifierStatusData>();
    if (sources.empty()) {
        Log::WarningFormat(
            "{0} could not find implementation of '{1}' for current platform. Status of "
            "AdvertisingIdentifier "
            "consent will stay Unknown.",
            "ConsentStatusController", "IAdvertisingIdentifierStatusData");
        return;
    }
    advertisingIdentifierStatusData = sources.front()->CreateInstance<IAdvertisingIdentifierStatusData>();
    sourceSubscription_ =
        advertisingIdentifierStatusData->ConsentStatusChanged.Subscribe([this](ConsentStatus status) {
            ConsentStatusChanged.Raise(ConsentType::AdvertisingIdentifier, status);
        });
}

ConsentStatusController::~ConsentStatusController() {
    if (advertisingIdentifierStatusData)
        advertisingIdentifierStatusData->ConsentStatusChanged.Unsubscribe(sourceSubscription_);
}

Tessel::Task<> ConsentStatusController::WaitForInitialization() {
    co_await Tessel::BindLifetime(lifetime_.Token());
    if (advertisingIdentifierStatusData) co_await advertisingIdentifierStatusData->WaitForInitialization();
    if (consentStatusData) co_await consentStatusData->WaitForInitialization();
}

ConsentStatus ConsentStatusController::GetConsentStatus(ConsentType consentType) {
    if (consentType == ConsentType::AdvertisingIdentifier)
        return advertisingIdentifierStatusData ? advertisingIdentifierStatusData->GetConsentStatus()
                                               : ConsentStatus::Unknown;
    return consentStatusData ? consentStatusData->GetConsentStatus(consentType) : ConsentStatus::Unknown;
}

void ConsentStatusController::SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) {
    if (consentType == ConsentType::AdvertisingIdentifier) {
        if (advertisingIdentifierStatusData) advertisingIdentifierStatusData->SetConsentStatus(consentStatus);
    } else if (consentStatusData) {
        consentStatusData->SetConsentStatus(consentType, consentStatus);
    }
}

Tessel::Task<bool> ConsentStatusController::SaveConsentStatuses() {
    if (!consentStatusData) return Tessel::Task<bool>::FromResult(false);
    return consentStatusData->SaveConsentStatuses();
}

}  // namespace Holmvane::Privacy::Data
