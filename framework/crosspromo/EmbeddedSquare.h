#pragma once
// A cross-promotion video played inside the game's own scene: the caller gives the texture to
// draw into, the object that carries the video player and a function that hides whatever shows
// the texture. At the end of a video the square shows its placement's next ready video
// (AutoDisplayNextCreation), or loops the current one (LoopCreationInManualMode), or hides. A
// click goes to the service's click targets, then the "CrossPromo" node's behaviourOnClick decides
// (show the next video, hide, or nothing). Once hidden the square refuses further use. Keep the
// handle while the square shows: dropping it stops the video and removes the player.
//
// Threading: Show(texture, host, hide) may be called from any thread; the checks, the stored
// arguments and the playback happen on the main thread. Everything else is main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/Event.h"
#include "engine/Lifetime.h"
#include "engine/Object.h"
#include "engine/Task.h"
#include "framework/crosspromo/CrossPromoTypes.h"
#include "framework/crosspromo/IAd.h"

namespace Tessel {
class GameObject;
class RenderTexture;
class VideoPlayer;
}  // namespace Tessel

namespace Holmvane::CrossPromo {

class EmbeddedSquare final : public IAd {
public:
    using HideElementHandler = std::function<void(EmbeddedSquare&)>;

    EmbeddedSquare(std::string assetUrl, bool isVideo, DisplayedAdInfo info);
    ~EmbeddedSquare() override;

    // Not supported: the square needs a texture and a host; the refusal goes to the exception policy.
    void Show() override;
    // Plays the square's video into `targetTexture` on a video player added to `host`, raises
    // Shown and reports an impression. A spent square raises ShowFailed; a missing argument goes to
    // the exception policy (std::invalid_argument naming it) and nothing is shown.
    void Show(std::shared_ptr<Tessel::RenderTexture> targetTexture, Tessel::GameObject* host,
              HideElementHandler hideElementDisplayingAdHandler);
    // Ignored while an earlier click is being handled.
    void Click() override;
    // Stops the video, removes the player, calls the hide function and raises Hidden; the square
    // is spent. Destroy() and OnNoAdAvailable() do the same.
    void Hide() override { HideSquare(); }
    void Destroy() override { HideSquare(); }
    void OnNoAdAvailable() { HideSquare(); }
    // Reports an impression, when impressions are not reported automatically.
    void Impress() override;
    // Takes the placement's next ready video and shows it; hides when there is none.
    void Next();
    // Reports an impression through the service (which also advances the placement's queue).
    void ExecuteImpression();

    bool AutoExecuteImpression() const { return autoExecuteImpression_; }
    void SetAutoExecuteImpression(bool value) { autoExecuteImpression_ = value; }
    bool AutoDisplayNextCreation() const { return autoDisplayNextCreation_; }
    void SetAutoDisplayNextCreation(bool value) { autoDisplayNextCreation_ = value; }
    bool LoopCreationInManualMode() const { return loopCreationInManualMode_; }
    void SetLoopCreationInManualMode(bool value) { loopCreationInManualMode_ = value; }

    const std::string& AssetUrl() const { return assetUrl_; }
    bool IsVideo() const { return isVideo_; }
    const DisplayedAdInfo& CurrentlyDisplayedAdInfo() const { return currentlyDisplayedAdInfo_; }
    bool IsDestroyed() const { return isDestroyed_; }
    // The player while the square shows; null before the first show and once hidden.
    Tessel::VideoPlayer* VideoPlayer() const;
    bool IsClickRunning() const { return currentClickTask_.has_value(); }

private:
    bool CanBeUsed() const;
    void ShowOnMainThread(std::shared_ptr<Tessel::RenderTexture> targetTexture,
                          Tessel::Ref<Tessel::GameObject> host,
                          HideElementHandler hideElementDisplayingAdHandler);
    void InternalShow();
    void OnVideoEnded();
    void HideSquare();
    void AfterClick();
    Tessel::Task<> WatchClick(Tessel::Task<> click, Tessel::LifetimeToken lifetime);

    std::string assetUrl_;
    bool isVideo_;
    DisplayedAdInfo currentlyDisplayedAdInfo_;
    bool isDestroyed_ = false;
    bool autoExecuteImpression_ = true;
    bool autoDisplayNextCreation_ = true;
    bool loopCreationInManualMode_ = true;
    Tessel::Ref<Tessel::VideoPlayer> videoPlayer_;
    Tessel::Ref<Tessel::GameObject> hostObject_;
    std::shared_ptr<Tessel::RenderTexture> renderTexture_;
    HideElementHandler hideElementDisplayingAd_;
    std::optional<Tessel::Task<>> currentClickTask_;
    Tessel::EventToken endReachedSubscription_{};
    Tessel::Lifetime lifetime_;  // work handed to the main thread or to a later frame ends with the square
};

}  // namespace Holmvane::CrossPromo
