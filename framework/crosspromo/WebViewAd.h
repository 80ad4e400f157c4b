#pragma once
// What the three presenters shown in the native web views (Banner, Interstitial, Rewarded) share:
// the ad's identifier and local creatives, its single impression and its click routine. The
// native view answers through the unit's controller, which calls OnExecuted and the hides.
//
// Main thread. A handle that is destroyed refuses Show(): the refusal goes to the framework's
// exception policy (thrown when the policy throws, otherwise logged) and nothing is shown.

#include <string>
#include <string_view>

#include "engine/Lifetime.h"
#include "engine/Task.h"
#include "framework/crosspromo/CrossPromoTypes.h"
#include "framework/crosspromo/IAd.h"

namespace Holmvane::CrossPromo {

class WebViewAd : public IAd {
public:
    static constexpr const char* kDisposedMessage =
        "This ad is disposed and should no longer be used. Request new ad through the service.";

    const std::string& Identifier() const { return identifier_; }
    const std::string& LocalHostAssetUrl() const { return localHostAssetUrl_; }
    const std::string& LocalContentAssetUrl() const { return localContentAssetUrl_; }
    const DisplayedAdInfo& CurrentlyDisplayedAdInfo() const { return currentlyDisplayedAdInfo_; }
    bool IsDestroyed() const { return isDestroyed_; }
    bool ImpressionTracked() const { return impressionTracked_; }

    // Hands the click to the service's click targets, then raises Clicked; returns at once. Works
    // on a destroyed handle too. Failures are logged as "[CP] Exception during click.".
    void Click() override;
    // Reports the impression through the service the first time; later calls do nothing.
    void Impress() override;

    // The text handed to the native view: the JSON map {"$asset_path_0$": local content path}.
    std::string DisplayContent() const;
    // The native view's outcome of Show(): the impression and Shown, or ShowFailed.
    void OnExecuted(bool success);

protected:
    WebViewAd(AdUnit unit, std::string identifier, std::string localHostAssetUrl,
              std::string localContentAssetUrl, DisplayedAdInfo info);

    // False, with the refusal passed to the exception policy, once the handle is destroyed.
    bool CanBeUsed() const;
    // Checks the handle and logs "[CP] Show <kind> with id ..." with the host and the content;
    // false when the handle refuses.
    bool BeginShow(std::string_view kind) const;
    void SetDestroyed() { isDestroyed_ = true; }

private:
    Tessel::Task<> ClickRoutine(Tessel::LifetimeToken lifetime);

    AdUnit unit_;
    bool isDestroyed_ = false;
    bool impressionTracked_ = false;
    std::string identifier_;
    std::string localHostAssetUrl_;
    std::string localContentAssetUrl_;
    DisplayedAdInfo currentlyDisplayedAdInfo_;
    Tessel::Lifetime lifetime_;  // a click routine in flight ends quietly with the handle
};

}  // namespace Holmvane::CrossPromo
