#pragma once
// Where the cross-promotion service's ads come from: a source created by its full type name from
// the "CrossPromo" configuration node, which hands each unit's waterfall to that unit's controller.
// Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/Task.h"
#include "framework/crosspromo/CrossPromoTypes.h"
#include "framework/crosspromo/IAdUnitController.h"

namespace Holmvane::CrossPromo {

class IAdSignature {
public:
    virtual ~IAdSignature() = default;
    virtual std::string Signature() const = 0;
    virtual std::string Nonce() const = 0;
    virtual std::int64_t Timestamp() const = 0;
    virtual std::uint16_t CampaignId() const = 0;
    virtual std::string PromotedAppId() const = 0;
    virtual std::string PromotingAppId() const = 0;
};

// The controller of a unit, as the service answers it.
using AdControllerLookup = std::function<IAdUnitController&(AdUnit)>;

class IWaterfallsSource {
public:
    virtual ~IWaterfallsSource() = default;
    // The source keeps `getAdController` and later hands each unit's waterfall to
    // SetWaterfallsData of the controller it answers.
    virtual void Initialize(AdControllerLookup getAdController) = 0;
    virtual void Deinitialize() = 0;
    virtual Tessel::Task<std::shared_ptr<IAdSignature>> GetSkAdNetworkSignatureAsync(
        std::string promotedAppId, AdUnit adUnit, std::uint16_t fidelityType) = 0;
};

}  // namespace Holmvane::CrossPromo
