/*
 * Passes the native banner view's messages on to the banner controller. Awake() registers one
 * handler per message name; each handler logs the banner's identifier and forwards it to the
 * controller, or does nothing more when no controller is set.
 */
#include "framework/crosspromo/BannerCommunication.h"

#include "framework/crosspromo/BannerController.h"
#include "framework/logger/Log.h"

namespace Holmvane::CrossPromo {

void BannerCommunication::Awake() {
    // The names identify the messages, so they must stay exactly as the sender spells them,
    // "OnBannerOverriden" included.
    HandleMessage("OnBannerFailedToShow", [this](const std::string& id) { OnBannerFailedToShow(id); });
    HandleMessage("OnBannerShown", [this](const std::string& id) { OnBannerShown(id); });
    HandleMessage("OnBannerClicked", [this](const std::string& id) { OnBannerClicked(id); });
    HandleMessage("OnBannerOverriden", [this](const std::string& id) { OnBannerOverriden(id); });
    HandleMessage("OnBannerUnloaded", [this](const std::string& id) { OnBannerUnloaded(id); });
}

void BannerCommunication::OnBannerFailedToShow(const std::string& id) {
    Log::InfoFormat("[CP] Managed - OnBannerFailedToShow `{0}`", id);
    // Failure and success end in the same controller call and differ only in the flag.
    if (controller) controller->OnAdExecuted(id, false);
}

void BannerCommunication::OnBannerShown(const std::string& id) {
    Log::InfoFormat("[CP] Managed - OnBannerShown `{0}`", id);
    if (controller) controller->OnAdExecuted(id, true);
}

void BannerCommunication::OnBannerClicked(const std::string& id) {
    Log::InfoFormat("[CP] Managed - OnBannerClicked `{0}`", id);
    if (controller) controller->OnAdClicked(id);
}

void BannerCommunication::OnBannerOverriden(const std::string& id) {
    Log::InfoFormat("[CP] Managed - OnBannerOverriden `{0}`", id);
    if (controller) controller->OnAdOverriden(id);
}

void BannerCommunication::OnBannerUnloaded(const std::string& id) {
    Log::InfoFormat("[CP] Managed - OnBannerUnloaded `{0}`", id);
    if (controller) controller->OnBannerUnloaded(id);
}

}  // namespace Holmvane::CrossPromo
