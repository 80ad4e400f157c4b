#pragma once
// A consent view: asks the user about some consent types. The consent service creates a new
// instance (by its registered type name) for every showing.

#include <vector>

#include "engine/Task.h"
#include "framework/privacy/ConsentType.h"
#include "framework/privacy/ConsentViewResult.h"

namespace Holmvane::Privacy {

class IConsentView {
public:
    virtual ~IConsentView() = default;

    // The types this view can ask for.
    virtual ConsentType SupportedConsentTypes() const = 0;
    // Shows the view for the given current states (single types) and completes with the states
    // the user chose, only for types it was shown, or with an error.
    virtual Tessel::Task<ConsentViewResult> Show(std::vector<ConsentState> consentsStates) = 0;
};

}  // namespace Holmvane::Privacy
