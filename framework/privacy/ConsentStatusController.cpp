/*
 * Splits consent statuses between two backends created through the Core's type registry: the
 * platform source answers for AdvertisingIdentifier, the configured store for the other types.
 * Reads, writes and waits check each backend for null, so one works without the other. Changes
 * reported by the source are raised again with the type added, and saving concerns the store
 * alone.
 */
#include "framework/privacy/ConsentStatusController.h"

#include "framework/core/Core.h"
#include "framework/logger/Log.h"

namespace Holmvane::Privacy::Data {

ConsentStatusController::ConsentStatusController(const std::string& internalConsentStatusDataTypeName) {
    TypeRegistry& types = Core::Types();
    consentStatusData_ = types.CreateInstance<IConsentStatusData>(internalConsentStatusDataTypeName);
    // Construction goes on with a null store, so the advertising-identifier source is still set
    // up.
    if (!consentStatusData_) {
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
    advertisingIdentifierStatusData_ = sources.front()->CreateInstance<IAdvertisingIdentifierStatusData>();
    // The handler captures this, which is why the destructor has to unsubscribe and why the class
    // cannot be copied.
    sourceSubscription_ =
        advertisingIdentifierStatusData_->ConsentStatusChanged.Subscribe([this](ConsentStatus status) {
            ConsentStatusChanged.Raise(ConsentType::AdvertisingIdentifier, status);
        });
}

ConsentStatusController::~ConsentStatusController() {
    if (advertisingIdentifierStatusData_)
        advertisingIdentifierStatusData_->ConsentStatusChanged.Unsubscribe(sourceSubscription_);
}

Tessel::Task<> ConsentStatusController::WaitForInitialization() {
    co_await Tessel::BindLifetime(lifetime_.Token());
    if (advertisingIdentifierStatusData_) co_await advertisingIdentifierStatusData_->WaitForInitialization();
    if (consentStatusData_) co_await consentStatusData_->WaitForInitialization();
}

// Routing tests for equality, not for a shared flag, so callers should pass a single type: a mask
// such as 9 would go to the store although it contains AdvertisingIdentifier.
ConsentStatus ConsentStatusController::GetConsentStatus(ConsentType consentType) {
    if (consentType == ConsentType::AdvertisingIdentifier)
        return advertisingIdentifierStatusData_ ? advertisingIdentifierStatusData_->GetConsentStatus()
                                                : ConsentStatus::Unknown;
    return consentStatusData_ ? consentStatusData_->GetConsentStatus(consentType) : ConsentStatus::Unknown;
}

void ConsentStatusController::SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) {
    if (consentType == ConsentType::AdvertisingIdentifier) {
        if (advertisingIdentifierStatusData_)
            advertisingIdentifierStatusData_->SetConsentStatus(consentStatus);
    } else if (consentStatusData_) {
        consentStatusData_->SetConsentStatus(consentType, consentStatus);
    }
}

// Without a store the answer is an already completed task holding false, so callers can await it
// in either case.
Tessel::Task<bool> ConsentStatusController::SaveConsentStatuses() {
    if (!consentStatusData_) return Tessel::Task<bool>::FromResult(false);
    return consentStatusData_->SaveConsentStatuses();
}

}  // namespace Holmvane::Privacy::Data
