#pragma once
// The consent view for AdvertisingIdentifier. The operating system decides that status, so the
// view shows nothing and answers the states it was given unchanged.

#include "framework/privacy/IConsentView.h"

namespace Holmvane::Privacy {

class AdvertisingIdentifierConsentView : public IConsentView {
public:
    ConsentType SupportedConsentTypes() const override { return ConsentType::AdvertisingIdentifier; }
    Tessel::Task<ConsentViewResult> Show(std::vector<ConsentState> consentsStates) override {
        return Tessel::Task<ConsentViewResult>::FromResult(ConsentViewResult(std::move(consentsStates)));
    }
};

}  // namespace Holmvane::Privacy
