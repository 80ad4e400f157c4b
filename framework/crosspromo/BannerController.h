#pragma once
// The banner unit's controller. While initialised it is the one banner controller that the native
// banner view's events reach, through the receiver object "core_CrossPromo_banners" and through
// the static HandleAdEvent entry point. A banner handle stays known until the native view reports
// it unloaded; one that failed to show or was replaced by another banner is forgotten at once.
// Main thread.

#include <string>

#include "engine/Object.h"
#include "framework/crosspromo/Banner.h"
#include "framework/crosspromo/WebViewAdUnitController.h"

namespace Holmvane::CrossPromo {

class BannerCommunication;

struct BannerSize {
    float width = 0;
    float height = 0;
    friend bool operator==(const BannerSize&, const BannerSize&) = default;
};

class BannerController final : public WebViewAdUnitController<Banner, BannerController> {
public:
    static constexpr const char* kReceiverName = "core_CrossPromo_banners";

    using WebViewAdUnitController::WebViewAdUnitController;
    // Events for banners no longer known are dropped silently.
    static constexpr const char* kUnknownAdWarning = nullptr;

    // The receiver forgets a controller that goes without being deinitialised.
    ~BannerController() override;

    AdUnit SupportedAdUnit() const override { return AdUnit::Banner; }
    void Initialize() override;
    void Deinitialize() override;

    // The banner size the native view shows: 320 x 50.
    static BannerSize GetSupportedBannerSize();

    // Native events: "click", "hidden", "override", "unloaded", "shown" (data "true" for a
    // success). Without a controller, or for another event, an error is logged.
    static void HandleAdEvent(const std::string& adId, const std::string& eventId, const std::string& data);

    void OnAdHidden(const std::string& id);
    void OnAdOverriden(const std::string& id);
    void OnBannerUnloaded(const std::string& id);

private:
    Tessel::Ref<BannerCommunication> bannerCommunication_;
    static inline BannerSize supportedBannerSize_{};
};

}  // namespace Holmvane::CrossPromo
