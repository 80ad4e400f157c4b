#pragma once
// A cross-promotion banner, shown in the native banner web view (one banner view at a time). A
// hidden banner can be shown again; a destroyed one (Destroy(), or replaced by another banner
// before it was unloaded) cannot. Created by the banner controller, which routes the native view's
// answers to it. Main thread.

#include <string>

#include "framework/crosspromo/WebViewAd.h"

namespace Holmvane::CrossPromo {

class Banner final : public WebViewAd {
public:
    static constexpr const char* kJavaClass = "com.vantorq.crosspromotion.WebViewBanner";

    Banner(std::string identifier, std::string localHostAssetUrl, std::string localContentAssetUrl,
           DisplayedAdInfo info);

    // Asks the native view to show the banner; Shown or ShowFailed follow when it answers.
    void Show() override;
    // Hides the native banner view and raises Hidden; the banner may be shown again.
    void Hide() override;
    // Unloads the native banner; the handle refuses further shows.
    void Destroy() override;

    // The native view's answer to Show().
    void OnBannerExecuted(bool success) { OnExecuted(success); }
    // The banner was replaced by another one before it was unloaded.
    void MarkDestroyed() { SetDestroyed(); }
};

}  // namespace Holmvane::CrossPromo
