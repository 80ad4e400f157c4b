/*
 * Stores each consent status as a property in the data service's default local container, looking
 * the service up again on each call instead of keeping a pointer. Reads and writes pass through
 * ValidatedService and give up when it returns null. Waits issued before the container is ready
 * share one pending completion source, which the service's success event resolves and clears.
 * Saving turns the service's callback into a task.
 */
#include "framework/privacy/DataServiceConsentStatusData.h"

#include <stdexcept>

#include "framework/core/Core.h"
#include "framework/core/Exceptions.h"
#include "framework/logger/Log.h"
#include "framework/privacy/ConsentStatusDataUtility.h"

namespace Holmvane::Privacy::Data {

DataServiceConsentStatusData::DataServiceConsentStatusData() {
    if (!DataService()) {
        Exceptions::Throw(
            std::runtime_error("DataServiceConsentStatusData requires Data module that is not installed. "
                               "Either install Data module or "
                               "change '$consentStatusDataTypeName' in '$ConsentConfigNode'."));
    }
}

DataServiceConsentStatusData::~DataServiceConsentStatusData() {
    // Only a pending wait needs the service; stores are mostly released while the core shuts down.
    if (!dataContainerInitializationCompletionSource_) return;
    if (IDataService* service = DataService())
        service->ContainerInitializationSucceeded.Unsubscribe(
            dataContainerInitializationCompletionSource_->subscription);
}

IDataService* DataServiceConsentStatusData::DataService() {
    return Core::GetService<IDataService>();
}

std::string DataServiceConsentStatusData::DataContainerKey() const {
    IDataService* service = DataService();
    return service ? service->DefaultLocalContainerKey() : std::string();
}

IDataService* DataServiceConsentStatusData::ValidatedService() const {
    IDataService* service = DataService();
    if (!service) {
        Log::ErrorFormat("{0} not found. Make sure Data module is installed when using '{1}'.",
                         "IDataService", "DataServiceConsentStatusData");
        return nullptr;
    }
    // Reads and writes address their properties by this key, so an empty one is rejected here,
    // before it reaches the service.
    if (service->DefaultLocalContainerKey().empty()) {
        Log::ErrorFormat("{0} requires '{1}' to be set. Setting/Getting status of consents will not work.",
                         "DataServiceConsentStatusData", "DefaultLocalContainerKey");
        return nullptr;
    }
    return service;
}

Tessel::Task<> DataServiceConsentStatusData::WaitForInitialization() {
    IDataService* service = DataService();
    if (!service) return Tessel::Task<>::CompletedTask();
    std::string containerKey = service->DefaultLocalContainerKey();
    // Tested before subscribing: a container that is already initialised may not send another
    // notification, and the wait would then stay open.
    if (service->IsContainerInitialized(containerKey)) return Tessel::Task<>::CompletedTask();
    // Only the first wait subscribes; later ones receive a task from the same source. The key is
    // remembered so that the handler can tell this container's notification from those of others.
    if (!dataContainerInitializationCompletionSource_) {
        auto& pending = dataContainerInitializationCompletionSource_.emplace();
        pending.containerKey = containerKey;
        pending.subscription = service->ContainerInitializationSucceeded.Subscribe(
            [this](const std::string& key) { OnContainerInitialized(key); });
    }
    return dataContainerInitializationCompletionSource_->source.GetTask();
}

// Resolves the pending wait once its own container reports success; notifications for other keys
// leave it in place.
void DataServiceConsentStatusData::OnContainerInitialized(const std::string& containerKey) {
    if (!dataContainerInitializationCompletionSource_ ||
        containerKey != dataContainerInitializationCompletionSource_->containerKey)
        return;
    // The state is moved out and cleared before the task completes. Code resumed by TrySetResult
    // may start a new wait or destroy this object, so no member is touched after that call.
    PendingWait pending = std::move(*dataContainerInitializationCompletionSource_);
    dataContainerInitializationCompletionSource_.reset();
    if (IDataService* service = DataService())
        service->ContainerInitializationSucceeded.Unsubscribe(pending.subscription);
    pending.source.TrySetResult();
}

// Analytics is read from the property "consent_status_Analytics", with Unknown passed as the
// default value. SetConsentStatus uses the same key, default and container, so both address one
// property.
ConsentStatus DataServiceConsentStatusData::GetConsentStatus(ConsentType consentType) {
    IDataService* service = ValidatedService();
    if (!service) return ConsentStatus::Unknown;
    return service
        ->GetProperty<ConsentStatus>(ConsentStatusDataUtility::GetConsentStatusPrefKey(consentType),
                                     ConsentStatus::Unknown, service->DefaultLocalContainerKey())
        .Value();
}

void DataServiceConsentStatusData::SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) {
    IDataService* service = ValidatedService();
    if (!service) return;
    service
        ->GetProperty<ConsentStatus>(ConsentStatusDataUtility::GetConsentStatusPrefKey(consentType),
                                     ConsentStatus::Unknown, service->DefaultLocalContainerKey())
        .SetValue(consentStatus);
}

Tessel::Task<bool> DataServiceConsentStatusData::SaveConsentStatuses() {
    IDataService* service = DataService();
    if (!service) return Tessel::Task<bool>::FromResult(false);
    Tessel::TaskCompletionSource<bool> saved;
    // The callback keeps its own copy of the completion source, because the local one is gone if
    // the save finishes after this method returns. The lambda is mutable so that it can complete
    // that copy.
    service->Save(service->DefaultLocalContainerKey(),
                  [saved](const std::string&, bool success) mutable { saved.TrySetResult(success); });
    return saved.GetTask();
}

}  // namespace Holmvane::Privacy::Data
