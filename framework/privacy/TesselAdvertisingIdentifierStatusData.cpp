/*
 * Asks the platform for the tracking setting, stores the answer as an integer and announces it
 * when it differs from the stored one. A query starts at construction, or on a read while nothing
 * is stored. An unchanged answer completes the query at once; a changed one is stored first, and a
 * delayed step then raises the event and completes the query. The completion source is copied into
 * the callbacks, which ties each of them to its own query.
 */
#include "framework/privacy/TesselAdvertisingIdentifierStatusData.h"

#include "engine/Engine.h"
#include "framework/logger/Log.h"
#include "platform/AdvertisingIdentifier.h"

namespace Holmvane::Privacy {

namespace {
// A notification waits this long so that it is raised from the main loop, not from inside the
// platform's callback, and so that the first query (started while the object is being created)
// is heard by those who subscribe right after.
constexpr double NotificationDelaySeconds = 0.001;
}  // namespace

TesselAdvertisingIdentifierStatusData::TesselAdvertisingIdentifierStatusData() {
    // Runs even when a status is stored, because the setting may have changed since; until the
    // answer comes, reads give the stored status.
    RequestAdvertisingIdentifier();
}

TesselAdvertisingIdentifierStatusData::~TesselAdvertisingIdentifierStatusData() = default;

Tessel::Task<> TesselAdvertisingIdentifierStatusData::WaitForInitialization() {
    co_await askingForAdvertisingIdentifier;
}

ConsentStatus TesselAdvertisingIdentifierStatusData::GetConsentStatus() {
    if (IsConsentStatusCached()) return static_cast<ConsentStatus>(CachedConsentStatus());
    RequestAdvertisingIdentifier();
    return ConsentStatus::Unknown;
}

void TesselAdvertisingIdentifierStatusData::SetConsentStatus(ConsentStatus) {
    Log::Warning("You can't set advertising identifier consent status. This action will have no effect!");
}

int TesselAdvertisingIdentifierStatusData::CachedConsentStatus() const {
    return Tessel::Store().GetInt(ConsentStatusPrefKey, 0);
}

void TesselAdvertisingIdentifierStatusData::SetCachedConsentStatus(int value) {
    Tessel::Store().SetInt(ConsentStatusPrefKey, value);
}

// Tells a missing entry from a stored 0, which CachedConsentStatus reads alike.
bool TesselAdvertisingIdentifierStatusData::IsConsentStatusCached() const {
    return Tessel::Store().HasKey(ConsentStatusPrefKey);
}

void TesselAdvertisingIdentifierStatusData::RequestAdvertisingIdentifier() {
    if (IsQueryPending()) return;
    // A fresh source for each query: late callbacks of an earlier one hold its completed source
    // and are ignored.
    query_ = Tessel::TaskCompletionSource<bool>();
    askingForAdvertisingIdentifier = query_.GetTask();
    receivedCallback = false;

    bool supported =
        Platform::AdvertisingIdentifier::RequestAdvertisingIdentifierAsync(lifetime_.Token().Guard(
            [this, query = query_](const std::string&, bool trackingEnabled, const std::string&) {
                // Only the first answer of the current query counts.
                if (!query.GetTask().IsCompleted() && !receivedCallback) OnAnswer(trackingEnabled);
            }));
    if (!supported) {
        // An unsupported platform counts as Denied. The event is raised only when that is news;
        // with Denied already stored the query completes at once with false.
        if (CachedConsentStatus() != static_cast<int>(ConsentStatus::Denied)) {
            SetCachedConsentStatus(static_cast<int>(ConsentStatus::Denied));
            NotifyThenComplete(ConsentStatus::Denied, false);
            return;
        }
        query_.TrySetResult(false);
    }
}

void TesselAdvertisingIdentifierStatusData::OnAnswer(bool trackingEnabled) {
    // A changed answer leaves the query open until the delayed step, so this flag is what turns
    // away a second answer meanwhile.
    receivedCallback = true;
    ConsentStatus status = trackingEnabled ? ConsentStatus::Granted : ConsentStatus::Denied;
    // With 1 (Granted) stored, an answer of false stores 2 and notifies. With nothing stored the
    // comparison is against 0, so a first answer always notifies.
    if (static_cast<int>(status) != CachedConsentStatus()) {
        SetCachedConsentStatus(static_cast<int>(status));
        NotifyThenComplete(status, true);
        return;
    }
    query_.TrySetResult(true);
}

void TesselAdvertisingIdentifierStatusData::NotifyThenComplete(ConsentStatus status, bool answered) {
    // The query copy lets the step complete its task without touching this object, which may be
    // gone by then.
    Tessel::Task<>::Delay(NotificationDelaySeconds)
        .Then([this, alive = lifetime_.Token(), query = query_, status,
               answered](const Tessel::Task<>&) mutable {
            if (alive.IsAlive()) ConsentStatusChanged.Raise(status);
            query.TrySetResult(answered);  // also when this object is gone: nobody waits for ever
        });
}

}  // namespace Holmvane::Privacy
