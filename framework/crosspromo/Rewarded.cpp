/*
 * Starts a rewarded showing through a static Java call and ends it with the reward decision, which
 * reaches subscribers through events and later callers through GrantReward().
 */
#include "framework/crosspromo/Rewarded.h"

#include "framework/crosspromo/RewardedAndroidListner.h"
#include "platform/bridge/AndroidJava.h"

namespace Holmvane::CrossPromo {

Rewarded::Rewarded(std::string identifier, std::string localHostAssetUrl, std::string localContentAssetUrl,
                   DisplayedAdInfo info)
    : WebViewAd(AdUnit::Rewarded, std::move(identifier), std::move(localHostAssetUrl),
                std::move(localContentAssetUrl), std::move(info)) {}

void Rewarded::Show() {
    if (!BeginShow("rewarded")) return;
    std::shared_ptr<Platform::AndroidJavaProxy> listener = std::make_shared<RewardedAndroidListner>();
    Platform::AndroidJavaClass(kJavaClass)
        .CallStatic("ShowRewarded", Identifier(), LocalHostAssetUrl(), DisplayContent(), listener);
}

// State is settled before either event is raised, so a subscriber already finds the handle spent
// and GrantReward() up to date.
void Rewarded::HideWithResult(bool grantReward) {
    SetDestroyed();
    grantReward_ = grantReward;
    HiddenWithResult.Raise(grantReward);
    Hidden.Raise();
}

}  // namespace Holmvane::CrossPromo
