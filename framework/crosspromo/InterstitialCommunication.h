#pragma once
// The receiver of the native interstitial view's messages, on the persistent object
// "core_CrossPromo_Interstitials": each message carries the ad's identifier and is logged, then
// passed to the interstitial controller. Messages that arrive without a controller are dropped.

#include <string>

#include "engine/Component.h"

namespace Holmvane::CrossPromo {

class InterstitialController;

class InterstitialCommunication final : public Tessel::Component {
public:
    InterstitialController* controller = nullptr;

    void Awake() override;

    void OnAdFailedToShow(const std::string& id);
    void OnAdShown(const std::string& id);
    void OnAdClicked(const std::string& id);
    void OnAdHidden(const std::string& id);
};

}  // namespace Holmvane::CrossPromo
