#pragma once
// The receiver of the native banner view's messages, on the persistent object
// "core_CrossPromo_banners": each message carries the banner's identifier and is logged, then
// passed to the banner controller. Messages that arrive without a controller are dropped.

#include <string>

#include "engine/Component.h"

namespace Holmvane::CrossPromo {

class BannerController;

class BannerCommunication final : public Tessel::Component {
public:
    BannerController* controller = nullptr;

    void Awake() override;

    void OnBannerFailedToShow(const std::string& id);
    void OnBannerShown(const std::string& id);
    void OnBannerClicked(const std::string& id);
    void OnBannerOverriden(const std::string& id);
    void OnBannerUnloaded(const std::string& id);
};

}  // namespace Holmvane::CrossPromo
