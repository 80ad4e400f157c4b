#pragma once
// What the four ad-unit controllers share: one AdQueue per placement, filled from the unit's
// waterfall, availability, queue advances and a new handle for every request. The ad handed out
// stays in its queue until an impression advances it. Main thread; the queues lock themselves.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/crosspromo/AdQueue.h"
#include "framework/crosspromo/IAdUnitController.h"

namespace Holmvane::CrossPromo {

class CrossPromoService;

// The native plug-in's event callback: ad identifier, event identifier, event data.
using AdAction = void (*)(const std::string& adId, const std::string& eventId, const std::string& data);

class AdUnitControllerBase : public IAdUnitController {
public:
    // `service` owns the controller (and the filter and download manager the queues use).
    explicit AdUnitControllerBase(CrossPromoService& service) : service_(service) {}

    virtual AdUnit SupportedAdUnit() const = 0;

    bool IsAvailable() const override { return isAvailable_; }
    void Initialize() override {}
    void Deinitialize() override {}
    // True when a waterfall arrived and the placement's queue has a ready ad with a content
    // creative (the host creative is not asked for, whatever the unit). Leaves the queue as it is.
    bool IsAdAvailableForPlacement(const std::string& placement) override;
    // An empty placement goes to the exception policy as std::invalid_argument naming "placement".
    void AdvanceQueue(const std::string& placement) override;
    // A new handle for the placement's next ready ad (see RequiresHostContent); null when there is
    // no waterfall, no queue or no ready ad.
    std::shared_ptr<IAd> GetAdForPlacement(const std::string& placement) override;
    // Replaces every queue of the unit with the entries (each must carry a "video" content
    // address; an entry without one is logged and left out) and starts fetching creatives.
    void SetWaterfallsData(const std::vector<WaterfallEntry>& entries) override;

    // The placement's queue; null when the last waterfall had none.
    AdQueue* FindQueue(const std::string& placement) const;

protected:
    // Whether handed-out ads need a host creative (the web-view units) besides their content.
    virtual bool RequiresHostContent() const { return true; }
    // The handle for one showing of `ad`.
    virtual std::shared_ptr<IAd> CreateHandle(const AdData& ad, DisplayedAdInfo info) = 0;
    // A new random identifier: a UUID in its 36-character lower-case form.
    static std::string NewIdentifier();

    CrossPromoService& service_;

private:
    std::map<std::string, std::unique_ptr<AdQueue>> placementQueues_;
    bool isAvailable_ = false;
};

// `true` / `false` in any case; anything else (absent included) is false.
bool ParseEventFlag(const std::string& data);

}  // namespace Holmvane::CrossPromo
