/*
 * Ties one handler to a consent service's status event. Subscribe drops an earlier subscription
 * first, and Unsubscribe empties the object, so repeating it or destroying the object afterwards
 * does nothing.
 */
#include "framework/crosspromo-quay/ConsentSubscription.h"

#include <stdexcept>
#include <string>

#include "framework/core/Core.h"

namespace Holmvane::CrossPromo::Quay {

using Privacy::ConsentStatus;

void ConsentSubscription::Subscribe(Privacy::IConsentService& service, Handler handler) {
    Unsubscribe();
    service_ = &service;
    token_ = service.ConsentStatusChanged.Subscribe(std::move(handler));
}

void ConsentSubscription::Unsubscribe() {
    if (!service_) return;
    // Only the pointers are compared, so a service the core no longer returns is never
    // dereferenced.
    if (Core::GetService<Privacy::IConsentService>() == service_)
        service_->ConsentStatusChanged.Unsubscribe(token_);
    service_ = nullptr;
    token_ = {};
}

ConsentStatus CheckedStatus(ConsentStatus status) {
    // An enum can hold a value cast from an integer, such as 3; it matches no case and reaches the
    // throw.
    switch (status) {
        case ConsentStatus::Unknown:
        case ConsentStatus::Granted:
        case ConsentStatus::Denied:
            return status;
    }
    throw std::out_of_range("status: " + std::to_string(static_cast<int>(status)) +
                            " is no consent status (0 Unknown, 1 Granted or 2 Denied expected)");
}

}  // namespace Holmvane::CrossPromo::Quay
