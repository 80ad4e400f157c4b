#pragma once
// A controller of a web-view unit (banner, interstitial, rewarded): every handle it gives out is
// kept under its identifier until the native view's events end it, so that those events reach it.
// Main thread.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "framework/crosspromo/AdUnitControllerBase.h"
#include "framework/logger/Log.h"

namespace Holmvane::CrossPromo {

template <class Handle>
class WebViewAdUnitController : public AdUnitControllerBase {
public:
    using AdUnitControllerBase::AdUnitControllerBase;

    // The handle under `identifier`; null when it was never given out or has ended.
    Handle* FindAd(const std::string& identifier) const {
        auto it = activeAds_.find(identifier);
        return it == activeAds_.end() ? nullptr : it->second.get();
    }
    std::size_t ActiveAdCount() const { return activeAds_.size(); }

protected:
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
    // the handle is not known (`event` with its article: "an 'executed'").
    std::shared_ptr<Handle> TakeOrWarn(const std::string& identifier, std::string_view event,
                                       std::string_view unit) const {
        auto handle = Take(identifier);
        if (!handle)
            Log::Warning("Received " + std::string(event) + " event for " + std::string(unit) +
                         " which is no longer available.");
        return handle;
    }
    void Forget(const std::string& identifier) { activeAds_.erase(identifier); }

private:
    std::map<std::string, std::shared_ptr<Handle>> activeAds_;
};

}  // namespace Holmvane::CrossPromo
