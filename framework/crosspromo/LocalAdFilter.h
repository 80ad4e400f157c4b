#pragma once
// Ad filters. LocalAdFilter keeps ads for applications already installed on the device out (they
// are neither downloaded nor shown), asking the current activity's package manager for a launch
// intent of the promoted package; when the platform cannot answer, the ad may be shown.
// EditorAdFilter lets every ad through, for runs without a device. Called under the ad queue's
// lock; they take no lock of their own.

#include "framework/crosspromo/ICrossPromoTargets.h"

namespace Holmvane::CrossPromo {

class LocalAdFilter final : public IAdFilter {
public:
    bool CanShowAd(const AdFilterArgs& args) override;
};

class EditorAdFilter final : public IAdFilter {
public:
    bool CanShowAd(const AdFilterArgs&) override { return true; }
};

}  // namespace Holmvane::CrossPromo
