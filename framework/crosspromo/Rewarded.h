#pragma once
// A rewarded cross-promotion ad shown in the native rewarded web view, which reports through a
// listener (RewardedAndroidListner) whether the user earned the reward. One showing: once hidden or
// destroyed it refuses further shows. Main thread.

#include <string>

#include "engine/Event.h"
#include "framework/crosspromo/WebViewAd.h"

namespace Holmvane::CrossPromo {

class Rewarded final : public WebViewAd {
public:
    static constexpr const char* kJavaClass = "com.vantorq.crosspromotion.WebViewRewarded";

    Rewarded(std::string identifier, std::string localHostAssetUrl, std::string localContentAssetUrl,
             DisplayedAdInfo info);

    // Raised before Hidden with whether the reward was earned.
    Tessel::Event<bool> HiddenWithResult;

    // Asks the native view to show the ad with a new listener; Shown or ShowFailed follow.
    void Show() override;
    // Hides without the reward: HideWithResult(false).
    void Hide() override { HideWithResult(false); }
    void Destroy() override { SetDestroyed(); }

    // Spends the handle, records the decision, raises HiddenWithResult(grantReward), then Hidden.
    void HideWithResult(bool grantReward);
    // The native view's answer to Show().
    void OnAdExecuted(bool success) { OnExecuted(success); }

    // Whether the last hide granted the reward; false at first.
    bool GrantReward() const { return grantReward_; }
    void SetGrantReward(bool grantReward) { grantReward_ = grantReward; }

private:
    bool grantReward_ = false;
};

}  // namespace Holmvane::CrossPromo
