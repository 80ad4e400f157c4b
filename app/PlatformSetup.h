#pragma once
// The desktop stand-ins of the phone and of the publisher's native plug-ins, registered in the Java
// bridge before any subsystem calls them.

#include <memory>

#include "app/AppModules.h"
#include "platform/MediationPluginStandIn.h"
#include "platform/WebViewStandIns.h"

namespace App {

// The stand-ins that show ads: a window draws them.
struct AdStandIns {
    std::shared_ptr<Platform::MediationPluginStandIn> mediation;
    std::shared_ptr<Platform::WebViewStandIns> webViews;
};

AdStandIns RegisterPlatformStandIns(const RunContext& context);

// Draws the ads of `standIns` over the game from now on, where the player closes them. Call it once
// the window's input is set (the overlay's input comes before the game's).
void DrawAdsInWindow(const RunContext& context, const AdStandIns& standIns);

}  // namespace App
