/*
 * Keeps each consent status as one integer of the engine's store, with reads and writes building
 * their key through the same helper, so a read finds what was last set.
 */
#include "framework/privacy/KeyValueConsentStatusData.h"

#include "engine/Engine.h"
#include "framework/privacy/ConsentStatusDataUtility.h"

namespace Holmvane::Privacy::Data {

ConsentStatus KeyValueConsentStatusData::GetConsentStatus(ConsentType consentType) {
    // With no entry the fallback 0 reads as Unknown.
    return static_cast<ConsentStatus>(
        Tessel::Store().GetInt(ConsentStatusDataUtility::GetConsentStatusPrefKey(consentType), 0));
}

void KeyValueConsentStatusData::SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) {
    Tessel::Store().SetInt(ConsentStatusDataUtility::GetConsentStatusPrefKey(consentType),
                           static_cast<int>(consentStatus));
}

}  // namespace Holmvane::Privacy::Data
