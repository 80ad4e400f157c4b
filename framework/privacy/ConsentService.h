#pragma once
// The consent service: records the user's privacy decisions per consent type, asks for missing
// ones with the consent views named in the "consent" configuration node, lets the user revise
// them in a consent management view, and announces every change. At initialisation it asks, in
// one run of the views, for every automatically asked type whose status is still Unknown.
// Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "engine/Lifetime.h"
#include "framework/core/Service.h"
#include "framework/core/TypeRegistry.h"
#include "framework/privacy/ConsentConfigNode.h"
#include "framework/privacy/ConsentStatusController.h"
#include "framework/privacy/IConsentService.h"
#include "framework/privacy/IConsentView.h"

namespace Holmvane::Privacy {

// One view class and the mask of every type configured for it.
struct ConsentViewInfo {
    const RegisteredType* consentViewType = nullptr;
    ConsentType consentType = ConsentType::None;

    std::unique_ptr<IConsentView> CreateInstance() const {
        return consentViewType->CreateInstance<IConsentView>();
    }
};

class ConsentService : public IConsentService, public IService {
public:
    ConsentService() = default;
    ~ConsentService() override;

    // Reads the "consent" node (without it the service stays inert: no controller, no views),
    // creates the status controller, builds the view records and starts the automatic ask.
    Tessel::Task<bool> Initialize() override;
    void Deinitialize() override;

    ConsentStatus GetConsentStatus(ConsentType consentType) override;
    void SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) override;
    Tessel::Task<ConsentViewResult> AskForConsentAsync(ConsentType consentType) override;
    Tessel::Task<ConsentViewResult> OpenConsentManagementAsync() override;

private:
    using ViewRecords = std::vector<std::shared_ptr<ConsentViewInfo>>;
    using NamedRecords = std::vector<std::pair<std::string, std::shared_ptr<ConsentViewInfo>>>;

    void BuildViewRecords();
    // The record for a view type name, added to `records` when new; null for an empty or unknown name.
    std::shared_ptr<ConsentViewInfo> GetOrAddViewInfo(const std::string& typeName, NamedRecords& records);
    Tessel::Task<> AskForConsentAutomatically();
    // The current state of every single type of `mask`, in value order.
    std::vector<ConsentState> CurrentStates(ConsentType mask);
    void ApplyConsentStatusChange(const std::vector<ConsentState>& previous,
                                  const std::vector<ConsentState>& current);

    std::shared_ptr<ConsentConfigNode> configNode_;
    std::unique_ptr<Data::ConsentStatusController> consentStatusController_;
    Tessel::EventToken controllerSubscription_;
    static constexpr auto& consentTypeValues = SingleConsentTypes;
    std::optional<ViewRecords> consentViewsInfo_;  // in priority order
    ConsentType supportedConsentTypes_ = ConsentType::None;
    std::shared_ptr<ConsentViewInfo> consentConfigurationView_;
    // The asks in progress end with the service (not with Deinitialize: they finish on a copy).
    Tessel::Lifetime lifetime_;
};

}  // namespace Holmvane::Privacy
