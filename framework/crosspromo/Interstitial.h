#pragma once
// A full-screen cross-promotion ad shown in the native interstitial web view. One showing: once
// hidden or destroyed it refuses further shows. Created by the interstitial controller, which
// routes the native view's answers to it. Main thread.

#include <string>

#include "framework/crosspromo/WebViewAd.h"

namespace Holmvane::CrossPromo {

class Interstitial final : public WebViewAd {
public:
    static constexpr const char* kJavaClass = "com.vantorq.crosspromotion.WebViewInterstitial";

    Interstitial(std::string identifier, std::string localHostAssetUrl, std::string localContentAssetUrl,
                 DisplayedAdInfo info);

    // Asks the native view to show the ad; Shown or ShowFailed follow when it answers.
    void Show() override;
    // Raises Hidden; the handle is spent.
    void Hide() override;
    void Destroy() override { SetDestroyed(); }

    // The native view's answer to Show().
    void OnAdExecuted(bool success) { OnExecuted(success); }
};

}  // namespace Holmvane::CrossPromo
