#pragma once
// Consent statuses as typed properties of the data-container service's default local container.
// Needs an IDataService registered with the Core: without one (or without a default container
// key) every read answers Unknown and every write does nothing, each with an error logged.

#include <optional>
#include <string>

#include "framework/privacy/IConsentStatusData.h"
#include "framework/privacy/IDataService.h"

namespace Holmvane::Privacy::Data {

class DataServiceConsentStatusData : public IConsentStatusData {
public:
    // Reports a missing data-container service through the framework's exception policy.
    DataServiceConsentStatusData();
    ~DataServiceConsentStatusData() override;
    DataServiceConsentStatusData(const DataServiceConsentStatusData&) = delete;
    DataServiceConsentStatusData& operator=(const DataServiceConsentStatusData&) = delete;

    // Completes when the container has initialised; every wait issued before that completes with
    // the container's success notification. Without a data service there is nothing to wait for.
    Tessel::Task<> WaitForInitialization() override;
    ConsentStatus GetConsentStatus(ConsentType consentType) override;
    void SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) override;
    // Completes with the container save's success flag; false without a data service.
    Tessel::Task<bool> SaveConsentStatuses() override;

    static IDataService* DataService();
    std::string DataContainerKey() const;

private:
    // The service when it is there and has a container key; otherwise logs why not and answers null.
    IDataService* ValidatedService() const;
    void OnContainerInitialized(const std::string& containerKey);

    struct PendingWait {
        Tessel::TaskCompletionSource<> source;
        std::string containerKey;
        Tessel::EventToken subscription;
    };
    std::optional<PendingWait> dataContainerInitializationCompletionSource_;
};

}  // namespace Holmvane::Privacy::Data
