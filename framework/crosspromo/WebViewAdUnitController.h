#pragma once
// A controller of a web-view unit (banner, interstitial, rewarded): every handle it gives out is
// kept under its identifier until the native view's events end it, so that those events reach it.
// While initialised it is the unit's one controller that the static native entry points reach
// (`Derived::HandleAdEvent`, also as OnAndroidAdEventReceived). Main thread.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "framework/crosspromo/AdUnitControllerBase.h"
#include "framework/logger/Log.h"

namespace Holmvane::CrossPromo {

template <class Handle, class Derived>
class WebViewAdUnitController : public AdUnitControllerBase {
public:
    using AdUnitControllerBase::AdUnitControllerBase;
    ~WebViewAdUnitController() override {
        if (controller_ == this) controller_ = nullptr;
    }

    void Initialize() override { controller_ = static_cast<Derived*>(this); }
    void Deinitialize() override {
        if (controller_ == this) controller_ = nullptr;
    }

    // The controller that native events reach; null while none is initialised.
    static Derived* Controller() { return controller_; }
    static void OnAndroidAdEventReceived(const std::string& adId, const std::string& eventId,
                                         const std::string& data) {
        Derived::HandleAdEvent(adId, eventId, data);
    }

    // The handle under `identifier`; null when it was never given out or has ended.
    Handle* FindAd(const std::string& identifier) const {
        auto it = activeAds_.find(identifier);
        return it == activeAds_.end() ? nullptr : it->second.get();
    }
    std::size_t ActiveAdCount() const { return activeAds_.size(); }

    // The native view's outcome of a show. An ad that failed to show is forgotten: the view never
    // reports it again.
    void OnAdExecuted(const std::string& id, bool success) {
        auto ad = TakeOrWarn(id, "an 'executed'");
        if (!ad) return;
        if (!success) Forget(id);
        ad->OnExecuted(success);
    }
    void OnAdClicked(const std::string& id) {
        if (auto ad = TakeOrWarn(id, "a 'clicked'")) ad->Click();
    }

protected:
    // The controller for a native event; null, with the error "[CP] <Unit> event received, but the
    // controller is not set!", while none is initialised.
    static Derived* ControllerForEvent(std::string_view unitName) {
        if (!controller_)
            Log::Error("[CP] " + std::string(unitName) + " event received, but the controller is not set!");
        return controller_;
    }
    static void LogUnrecognizedEvent(std::string_view unitWord, const std::string& adId,
                                     const std::string& eventId, const std::string& data) {
        Log::Error("[CP] Unrecognized ad event " + eventId + " for " + std::string(unitWord) + " with id " +
                   adId + " and data: " + data);
    }

    std::shared_ptr<IAd> CreateHandle(const AdData& ad, DisplayedAdInfo info) override {
        std::string identifier = NewIdentifier();
        auto handle = std::make_shared<Handle>(identifier, ad.localHostAssetUrl, ad.localContentAssetUrl,
                                               std::move(info));
        activeAds_.emplace(std::move(identifier), handle);
        return handle;
    }
    // The handle, kept alive for the caller's use even if the event removes it from the map.
    std::shared_ptr<Handle> Take(const std::string& identifier) const {
        auto it = activeAds_.find(identifier);
        return it == activeAds_.end() ? nullptr : it->second;
    }
    // Take, with the warning "Received <event> event for <unit> which is no longer available." when
    // the handle is not known and the unit warns (`Derived::kUnknownAdWarning` names it; null for
    // none). `event` carries its article: "an 'executed'".
    std::shared_ptr<Handle> TakeOrWarn(const std::string& identifier, std::string_view event) const {
        auto handle = Take(identifier);
        if (!handle && Derived::kUnknownAdWarning)
            Log::Warning("Received " + std::string(event) + " event for " + Derived::kUnknownAdWarning +
                         " which is no longer available.");
        return handle;
    }
    void Forget(const std::string& identifier) { activeAds_.erase(identifier); }

private:
    std::map<std::string, std::shared_ptr<Handle>> activeAds_;
    static inline Derived* controller_ = nullptr;
};

}  // namespace Holmvane::CrossPromo
