/*
 * Drives the native banner web view through static Java calls. A show passes the banner's
 * identifier and creatives, while hiding and unloading name no banner and act on whatever the
 * native view holds.
 */
#include "framework/crosspromo/Banner.h"

#include "framework/logger/Log.h"
#include "platform/bridge/AndroidJava.h"

namespace Holmvane::CrossPromo {

Banner::Banner(std::string identifier, std::string localHostAssetUrl, std::string localContentAssetUrl,
               DisplayedAdInfo info)
    : WebViewAd(AdUnit::Banner, std::move(identifier), std::move(localHostAssetUrl),
                std::move(localContentAssetUrl), std::move(info)) {}

void Banner::Show() {
    if (!BeginShow("banner")) return;
    Platform::AndroidJavaClass(kJavaClass)
        .CallStatic("ShowBanner", Identifier(), LocalHostAssetUrl(), DisplayContent());
}

void Banner::Hide() {
    Log::Info("[CP] Hide banner");
    Platform::AndroidJavaClass(kJavaClass).CallStatic("HideBanner");
    // Raised right after the call, without waiting for an answer from the native view.
    Hidden.Raise();
}

void Banner::Destroy() {
    SetDestroyed();
    Platform::AndroidJavaClass(kJavaClass).CallStatic("UnloadBanner");
}

}  // namespace Holmvane::CrossPromo
