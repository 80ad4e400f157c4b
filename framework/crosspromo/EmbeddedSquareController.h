#pragma once
// The embedded square's controller: hands out squares that need only their video on the device.

#include "framework/crosspromo/AdUnitControllerBase.h"

namespace Holmvane::CrossPromo {

class EmbeddedSquareController final : public AdUnitControllerBase {
public:
    using AdUnitControllerBase::AdUnitControllerBase;
    AdUnit SupportedAdUnit() const override { return AdUnit::EmbeddedSquare; }

protected:
    bool RequiresHostContent() const override { return false; }
    std::shared_ptr<IAd> CreateHandle(const AdData& ad, DisplayedAdInfo info) override;
};

}  // namespace Holmvane::CrossPromo
