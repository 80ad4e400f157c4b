/*
 * Turns the native interstitial view's four messages into controller calls. Awake ties each
 * message name to a member that logs the ad's identifier and forwards it. InterstitialController
 * sets `controller` when it initialises and clears it when it deinitialises or is destroyed, hence
 * the null checks.
 */
#include "framework/crosspromo/InterstitialCommunication.h"

#include "framework/crosspromo/InterstitialController.h"
#include "framework/logger/Log.h"

namespace Holmvane::CrossPromo {

// The handlers capture `this`, so they are valid only while this component lives.
void InterstitialCommunication::Awake() {
    HandleMessage("OnAdFailedToShow", [this](const std::string& id) { OnAdFailedToShow(id); });
    HandleMessage("OnAdShown", [this](const std::string& id) { OnAdShown(id); });
    HandleMessage("OnAdClicked", [this](const std::string& id) { OnAdClicked(id); });
    HandleMessage("OnAdHidden", [this](const std::string& id) { OnAdHidden(id); });
}

void InterstitialCommunication::OnAdFailedToShow(const std::string& id) {
    Log::InfoFormat("[CP] Managed - OnAdFailedToShow `{0}`", id);
    // Failure and success share OnAdExecuted; only the flag tells them apart.
    if (controller) controller->OnAdExecuted(id, false);
}

void InterstitialCommunication::OnAdShown(const std::string& id) {
    Log::InfoFormat("[CP] Managed - OnAdShown `{0}`", id);
    if (controller) controller->OnAdExecuted(id, true);
}

void InterstitialCommunication::OnAdClicked(const std::string& id) {
    Log::InfoFormat("[CP] Managed - OnAdClicked `{0}`", id);
    if (controller) controller->OnAdClicked(id);
}

void InterstitialCommunication::OnAdHidden(const std::string& id) {
    Log::InfoFormat("[CP] Managed - OnAdHidden `{0}`", id);
    if (controller) controller->OnAdHidden(id);
}

}  // namespace Holmvane::CrossPromo
