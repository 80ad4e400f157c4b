#pragma once
// Consent statuses as integer entries (0 Unknown, 1 Granted, 2 Denied) of the engine's persistent
// key-value store. Durability is left to the store's own saving.

#include "framework/privacy/IConsentStatusData.h"

namespace Holmvane::Privacy::Data {

class KeyValueConsentStatusData : public IConsentStatusData {
public:
    Tessel::Task<> WaitForInitialization() override { return Tessel::Task<>::CompletedTask(); }
    ConsentStatus GetConsentStatus(ConsentType consentType) override;
    void SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) override;
    // Completes at once with true; it does not force the store to disk.
    Tessel::Task<bool> SaveConsentStatuses() override { return Tessel::Task<bool>::FromResult(true); }
};

}  // namespace Holmvane::Privacy::Data
