#pragma once
// The keeper of one ad unit's ads: one queue per placement, filled from the unit's waterfall, and a
// new handle for every request. Main thread.

#include <memory>
#include <string>
#include <vector>

#include "framework/crosspromo/CrossPromoTypes.h"
#include "framework/crosspromo/IAd.h"

namespace Holmvane::CrossPromo {

class IAdUnitController {
public:
    virtual ~IAdUnitController() = default;

    // True once a waterfall has been received.
    virtual bool IsAvailable() const = 0;
    virtual void Initialize() = 0;
    virtual void Deinitialize() = 0;
    // A new handle for the placement's next ready ad; null when there is none.
    virtual std::shared_ptr<IAd> GetAdForPlacement(const std::string& placement) = 0;
    // Replaces every queue of the unit.
    virtual void SetWaterfallsData(const std::vector<WaterfallEntry>& entries) = 0;
    virtual bool IsAdAvailableForPlacement(const std::string& placement) = 0;
    // Moves the placement's queue on to its next ad.
    virtual void AdvanceQueue(const std::string& placement) = 0;
};

}  // namespace Holmvane::CrossPromo
