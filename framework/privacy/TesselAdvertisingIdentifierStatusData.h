#pragma once
// The AdvertisingIdentifier status on this platform: it mirrors the operating system's
// advertising-tracking setting (Granted when tracking is allowed, Denied when it is limited or the
// platform cannot answer) and is kept under "consent_status_AdvertisingIdentifier" in the engine's
// key-value store, whatever store holds the other types. Creating it starts the first query of
// the operating system; only one query is pending at a time. Main thread only.

#include "engine/Lifetime.h"
#include "engine/Task.h"
#include "framework/privacy/IAdvertisingIdentifierStatusData.h"

namespace Holmvane::Privacy {

class TesselAdvertisingIdentifierStatusData : public Data::IAdvertisingIdentifierStatusData {
public:
    static constexpr const char* ConsentStatusPrefKey = "consent_status_AdvertisingIdentifier";

    TesselAdvertisingIdentifierStatusData();
    ~TesselAdvertisingIdentifierStatusData() override;
    TesselAdvertisingIdentifierStatusData(const TesselAdvertisingIdentifierStatusData&) = delete;
    TesselAdvertisingIdentifierStatusData& operator=(const TesselAdvertisingIdentifierStatusData&) = delete;

    // Completes when the current query has completed.
    Tessel::Task<> WaitForInitialization() override;
    // The stored status; while nothing is stored, starts a query (unless one is pending) and
    // answers Unknown.
    ConsentStatus GetConsentStatus() override;
    // Refused with a warning: the status follows the operating system only.
    void SetConsentStatus(ConsentStatus consentStatus) override;

    int CachedConsentStatus() const;
    void SetCachedConsentStatus(int value);
    bool IsConsentStatusCached() const;

private:
    void RequestAdvertisingIdentifier();
    void OnAnswer(bool trackingEnabled);
    // About a millisecond later, from the main loop (not from inside the platform's callback):
    // raises ConsentStatusChanged(status), then completes the query with `answered`, so that
    // whoever waited for the query finds every subscriber told.
    void NotifyThenComplete(ConsentStatus status, bool answered);
    bool IsQueryPending() const {
        return askingForAdvertisingIdentifier.IsValid() && !askingForAdvertisingIdentifier.IsCompleted();
    }

    // Completes with true when the system answered, false when the platform cannot answer.
    Tessel::Task<bool> askingForAdvertisingIdentifier;
    Tessel::TaskCompletionSource<bool> query_;
    bool receivedCallback = false;
    // Lets late platform answers and delayed notifications see that this object is gone.
    Tessel::Lifetime lifetime_;
};

}  // namespace Holmvane::Privacy
