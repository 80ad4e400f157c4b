#pragma once
// The interstitial unit's controller. While initialised it is the one interstitial controller
// that the native view's events reach, through the receiver object "core_CrossPromo_Interstitials"
// and through the static HandleAdEvent entry point. A handle is forgotten when the view reports it
// hidden or failed to show. Main thread.

#include <string>

#include "engine/Object.h"
#include "framework/crosspromo/Interstitial.h"
#include "framework/crosspromo/WebViewAdUnitController.h"

namespace Holmvane::CrossPromo {

class InterstitialCommunication;

class InterstitialController final : public WebViewAdUnitController<Interstitial, InterstitialController> {
public:
    static constexpr const char* kReceiverName = "core_CrossPromo_Interstitials";

    using WebViewAdUnitController::WebViewAdUnitController;
    static constexpr const char* kUnknownAdWarning = "interstitial";

    // The receiver forgets a controller that goes without being deinitialised.
    ~InterstitialController() override;

    AdUnit SupportedAdUnit() const override { return AdUnit::Interstitial; }
    void Initialize() override;
    void Deinitialize() override;

    // Native events: "click", "hidden", "shown" (data "true" for a success). Without a controller,
    // or for another event, an error is logged.
    static void HandleAdEvent(const std::string& adId, const std::string& eventId, const std::string& data);

    void OnAdHidden(const std::string& id);

private:
    Tessel::Ref<InterstitialCommunication> platformProxy_;
};

}  // namespace Holmvane::CrossPromo
