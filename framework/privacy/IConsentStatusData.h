#pragma once
// Where consent statuses are kept. Main thread only.

#include "engine/Task.h"
#include "framework/privacy/ConsentType.h"

namespace Holmvane::Privacy::Data {

class IConsentStatusData {
public:
    virtual ~IConsentStatusData() = default;
    // Completes when the store can be read.
    virtual Tessel::Task<> WaitForInitialization() = 0;
    // The status of a single type; Unknown when nothing is stored.
    virtual ConsentStatus GetConsentStatus(ConsentType consentType) = 0;
    // Stored at once: a read right after answers it.
    virtual void SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) = 0;
    // Makes the stored statuses durable; true on success. May be left to run on its own.
    virtual Tessel::Task<bool> SaveConsentStatuses() = 0;
};

}  // namespace Holmvane::Privacy::Data
