/*
 * Passes an interstitial's identifier, host page and content to a static Java method for display,
 * on top of the WebViewAd base.
 */
#include "framework/crosspromo/Interstitial.h"

#include "platform/bridge/AndroidJava.h"

namespace Holmvane::CrossPromo {

Interstitial::Interstitial(std::string identifier, std::string localHostAssetUrl,
                           std::string localContentAssetUrl, DisplayedAdInfo info)
    : WebViewAd(AdUnit::Interstitial, std::move(identifier), std::move(localHostAssetUrl),
                std::move(localContentAssetUrl), std::move(info)) {}

void Interstitial::Show() {
    // A refusal by BeginShow ends the call before Java is reached.
    if (!BeginShow("interstitial")) return;
    Platform::AndroidJavaClass(kJavaClass)
        .CallStatic("ShowInterstitial", Identifier(), LocalHostAssetUrl(), DisplayContent());
}

void Interstitial::Hide() {
    // Listeners run before this call marks the handle destroyed.
    Hidden.Raise();
    SetDestroyed();
}

}  // namespace Holmvane::CrossPromo
