#pragma once
// Keeps the consent statuses for the consent service: every type in the configured store, except
// AdvertisingIdentifier, which comes from the platform's advertising-identifier source. Without
// a store (or source) reads answer Unknown and writes do nothing. Main thread only.

#include <memory>
#include <string>

#include "engine/Event.h"
#include "engine/Lifetime.h"
#include "framework/privacy/IAdvertisingIdentifierStatusData.h"
#include "framework/privacy/IConsentStatusData.h"

namespace Holmvane::Privacy::Data {

class ConsentStatusController : public IConsentStatusData {
public:
    // Creates the store named `internalConsentStatusDataTypeName` and the first registered
    // advertising-identifier source (which starts its first query) from the Core's type registry.
    explicit ConsentStatusController(const std::string& internalConsentStatusDataTypeName);
    ~ConsentStatusController() override;
    ConsentStatusController(const ConsentStatusController&) = delete;
    ConsentStatusController& operator=(const ConsentStatusController&) = delete;

    // Waits for the source's query first, then for the store.
    Tessel::Task<> WaitForInitialization() override;
    ConsentStatus GetConsentStatus(ConsentType consentType) override;
    void SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) override;
    Tessel::Task<bool> SaveConsentStatuses() override;

    // Changes reported by the advertising-identifier source, as (AdvertisingIdentifier, status).
    Tessel::Event<ConsentType, ConsentStatus> ConsentStatusChanged;

private:
    std::unique_ptr<IConsentStatusData> consentStatusData_;
    std::unique_ptr<IAdvertisingIdentifierStatusData> advertisingIdentifierStatusData_;
    Tessel::EventToken sourceSubscription_;
    Tessel::Lifetime lifetime_;  // a wait for initialization ends with the controller
};

}  // namespace Holmvane::Privacy::Data
