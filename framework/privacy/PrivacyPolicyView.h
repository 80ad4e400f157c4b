#pragma once
// The consent view that asks the user to accept the privacy policy and the terms of service in
// the publisher's native dialog ("com.vantorq.privacy.PrivacyPopup"). The dialog reports only that
// it closed, and closing counts as acceptance: every type shown is answered Granted. One showing
// at a time per instance. If the dialog never reports closing, the showing never ends.

#include <optional>

#include "engine/Object.h"
#include "framework/privacy/IConsentView.h"
#include "framework/privacy/PrivacyPolicyViewController.h"

namespace Holmvane::Privacy {

class PrivacyPolicyView : public IConsentView {
public:
    static constexpr const char* ProxyObjectName = "core_default_pp_tos_view";
    static constexpr const char* PopupJavaClass = "com.vantorq.privacy.PrivacyPopup";

    PrivacyPolicyView() = default;
    ~PrivacyPolicyView() override;
    PrivacyPolicyView(const PrivacyPolicyView&) = delete;
    PrivacyPolicyView& operator=(const PrivacyPolicyView&) = delete;

    ConsentType SupportedConsentTypes() const override {
        return ConsentType::PrivacyPolicy | ConsentType::Analytics | ConsentType::Profiling |
               ConsentType::Over16YearsOld;
    }
    // Fails with the Java bridge's exception when the dialog cannot be configured or shown.
    Tessel::Task<ConsentViewResult> Show(std::vector<ConsentState> consentsStates) override;

private:
    // Unsubscribes from the proxy and removes it.
    void ReleaseProxy();

    std::optional<Tessel::TaskCompletionSource<>> taskCompletionSource_;
    Tessel::Ref<PrivacyPolicyViewController> proxy_;
    Tessel::EventToken closedSubscription_;
};

}  // namespace Holmvane::Privacy
