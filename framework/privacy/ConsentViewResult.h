/*
 * Carries answers from a view back to the service as plain values, with success derived from the
 * error text and not kept as a separate flag.
 */
#pragma once
// What a consent view answers: the state the user chose for each type shown, or an error.

#include <string>
#include <utility>
#include <vector>

#include "framework/privacy/ConsentType.h"

namespace Holmvane::Privacy {

class ConsentState {
public:
    // The accessors below have the same names as the enums and hide them inside the class, hence
    // the Privacy:: qualification.
    ConsentState(Privacy::ConsentType consentType, Privacy::ConsentStatus consentStatus)
        : consentType_(consentType), consentStatus_(consentStatus) {}

    Privacy::ConsentType ConsentType() const { return consentType_; }
    Privacy::ConsentStatus ConsentStatus() const { return consentStatus_; }
    friend bool operator==(const ConsentState&, const ConsentState&) = default;

private:
    Privacy::ConsentType consentType_;
    Privacy::ConsentStatus consentStatus_;
};

class ConsentViewResult {
public:
    explicit ConsentViewResult(std::vector<ConsentState> consentsStates)
        : consentsStates_(std::move(consentsStates)) {}
    // The text must not be empty: IsSuccessful tests just that, so an empty error would pass as a
    // success without any states.
    explicit ConsentViewResult(std::string error) : error_(std::move(error)) {}

    const std::string& Error() const { return error_; }
    const std::vector<ConsentState>& ConsentsStates() const { return consentsStates_; }
    bool IsSuccessful() const { return error_.empty(); }

private:
    std::string error_;
    std::vector<ConsentState> consentsStates_;
};

}  // namespace Holmvane::Privacy
