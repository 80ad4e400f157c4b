/*
 * Plays promotion videos on a player component added to the caller's host object, drawing into the
 * caller's texture. Show, from whichever thread, leads to ShowOnMainThread, which stores the
 * arguments, and then to InternalShow, which sets up the player and reports the impression. The
 * end of a video or a click can lead to Next, which takes over another ad's data and passes
 * through InternalShow again, so one set of stored arguments serves a whole run of videos.
 * HideSquare ends the run for good by setting isDestroyed_.
 */
#include "framework/crosspromo/EmbeddedSquare.h"

#include <exception>
#include <stdexcept>

#include "engine/GameObject.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/video/VideoPlayer.h"
#include "framework/core/Core.h"
#include "framework/core/Exceptions.h"
#include "framework/core/ThreadUtility.h"
#include "framework/crosspromo/CrossPromoService.h"
#include "framework/crosspromo/WebViewAd.h"
#include "framework/logger/Log.h"

namespace Holmvane::CrossPromo {
namespace {

void ReportMissingArgument(const char* name) {
    Exceptions::Throw(std::invalid_argument(std::string("Value cannot be null. (Parameter '") + name + "')"));
}

}  // namespace

EmbeddedSquare::EmbeddedSquare(std::string assetUrl, bool isVideo, DisplayedAdInfo info)
    : assetUrl_(std::move(assetUrl)), isVideo_(isVideo), currentlyDisplayedAdInfo_(std::move(info)) {}

// The subscription captures this, so it must go before the square does. After HideSquare the
// reference is null and nothing is left to do; dropping a showing square calls no hide function
// and raises no Hidden.
EmbeddedSquare::~EmbeddedSquare() {
    if (Tessel::VideoPlayer* player = videoPlayer_.Get()) {
        player->EndReached.Unsubscribe(endReachedSubscription_);
        Tessel::Destroy(player);
    }
}

Tessel::VideoPlayer* EmbeddedSquare::VideoPlayer() const {
    return videoPlayer_.Get();
}

// Exceptions::Throw follows a policy and may return, so callers must still act on the false
// answer.
bool EmbeddedSquare::CanBeUsed() const {
    if (!isDestroyed_) return true;
    Exceptions::Throw(std::logic_error(WebViewAd::kDisposedMessage));
    return false;
}

void EmbeddedSquare::Show() {
    Exceptions::Throw(std::logic_error(
        "An embedded square is shown with Show(targetTexture, host, hideElementDisplayingAdHandler): it "
        "needs the texture to draw into and the object that carries its video player."));
}

void EmbeddedSquare::Show(std::shared_ptr<Tessel::RenderTexture> targetTexture, Tessel::GameObject* host,
                          HideElementHandler hideElementDisplayingAdHandler) {
    // Held as a reference, not a raw pointer, because the host may be destroyed before the main
    // thread gets to the call; it then reads as null and is reported as a missing argument.
    Tessel::Ref<Tessel::GameObject> hostRef(host);
    if (Utility::ThreadUtility::IsMainThread()) {
        ShowOnMainThread(std::move(targetTexture), hostRef, std::move(hideElementDisplayingAdHandler));
        return;
    }
    // The square's state belongs to the main thread: checked and stored there, unless the square
    // is gone by then.
    Utility::ThreadUtility::ExecuteOnMainThread(
        lifetime_.Token().Guard([this, targetTexture = std::move(targetTexture), hostRef,
                                 handler = std::move(hideElementDisplayingAdHandler)]() mutable {
            ShowOnMainThread(std::move(targetTexture), hostRef, std::move(handler));
        }));
}

void EmbeddedSquare::ShowOnMainThread(std::shared_ptr<Tessel::RenderTexture> targetTexture,
                                      Tessel::Ref<Tessel::GameObject> host,
                                      HideElementHandler hideElementDisplayingAdHandler) {
    if (!CanBeUsed()) {
        ShowFailed.Raise();
        return;
    }
    // All three checks come before the first assignment, so a refused call leaves the stored
    // arguments and a running video as they were.
    if (!hideElementDisplayingAdHandler) return ReportMissingArgument("hideElementDisplayingAdHandler");
    if (!host) return ReportMissingArgument("host");
    if (!targetTexture) return ReportMissingArgument("targetTexture");
    hideElementDisplayingAd_ = std::move(hideElementDisplayingAdHandler);
    hostObject_ = host;
    renderTexture_ = std::move(targetTexture);
    InternalShow();
}

void EmbeddedSquare::InternalShow() {
    Tessel::GameObject* host = hostObject_.Get();
    if (!host) {
        // The host went with its scene: there is nothing left to play on.
        HideSquare();
        return;
    }
    Tessel::VideoPlayer* player = videoPlayer_.Get();
    // Null on the first show; after Next the same player is reused and only its settings and
    // address change.
    if (!player) {
        player = &host->AddComponent<Tessel::VideoPlayer>();
        videoPlayer_ = player;
    }
    player->SetPlayOnSet(true);
    player->SetTargetTexture(renderTexture_);  // pictures only: the player plays no sound
    // Drops the previous video's subscription first; otherwise one end would call OnVideoEnded
    // twice after a second pass through here.
    player->EndReached.Unsubscribe(endReachedSubscription_);
    endReachedSubscription_ = player->EndReached.Subscribe([this](Tessel::VideoPlayer&) { OnVideoEnded(); });
    // Automatic advance wins over looping: with both flags true, the defaults, the video plays
    // once and its end leads to Next. Only advance off and loop on makes the player repeat; with
    // both off the square hides at the end.
    player->SetLooping(!autoDisplayNextCreation_ && loopCreationInManualMode_);
    player->SetUrl(assetUrl_);
    Shown.Raise();
    Log::Info("[CP] Show embedded square with promoted app id " + currentlyDisplayedAdInfo_.promotedAppId +
              ".");
    ExecuteImpression();
}

// When the player is looping by itself neither branch below runs, and the video simply goes on.
void EmbeddedSquare::OnVideoEnded() {
    if (Tessel::VideoPlayer* player = videoPlayer_.Get())
        player->EndReached.Unsubscribe(endReachedSubscription_);
    if (autoDisplayNextCreation_)
        Next();
    else if (!loopCreationInManualMode_)
        HideSquare();
}

void EmbeddedSquare::Next() {
    if (!CanBeUsed()) {
        ShowFailed.Raise();
        return;
    }
    auto* service = Core::GetService<CrossPromoService>();
    auto next =
        service ? service->GetAd<EmbeddedSquare>(currentlyDisplayedAdInfo_.placementIdentifier) : nullptr;
    if (!next) {
        HideSquare();
        return;
    }
    // Only the new handle's data is taken. The handle itself was never shown and has no player, so
    // its destruction on return disturbs nothing. The copied info makes later impressions and
    // clicks count for the new ad.
    assetUrl_ = next->assetUrl_;
    isVideo_ = next->isVideo_;
    currentlyDisplayedAdInfo_ = next->currentlyDisplayedAdInfo_;
    InternalShow();
}

void EmbeddedSquare::ExecuteImpression() {
    if (auto* service = Core::GetService<CrossPromoService>())
        service->ExecuteImpression(AdUnit::EmbeddedSquare, currentlyDisplayedAdInfo_);
}

void EmbeddedSquare::Impress() {
    if (!CanBeUsed() || autoExecuteImpression_) return;
    ExecuteImpression();
}

void EmbeddedSquare::Click() {
    // During a running click CanBeUsed answers true and reports nothing, so a repeated click is
    // dropped silently.
    if (isDestroyed_ || currentClickTask_) {
        CanBeUsed();  // a spent square reports the refusal
        return;
    }
    try {
        if (auto* service = Core::GetService<CrossPromoService>()) {
            Tessel::Task<> click =
                service->ExecuteClickAsync(AdUnit::EmbeddedSquare, currentlyDisplayedAdInfo_);
            // Only an unfinished click is remembered, as that is what blocks further clicks.
            // Clicked and AfterClick follow without waiting for it, so the next video can start
            // while the click is still being handled.
            if (!click.IsCompleted()) {
                currentClickTask_ = click;
                WatchClick(click, lifetime_.Token()).Forget();
            }
        }
        Clicked.Raise();
        AfterClick();
    } catch (const std::exception& error) {
        Log::ErrorFormat("[CP] Exception during click.\n{0}", error.what());
    }
}

// The lifetime binding keeps the final reset from touching a destroyed square. A failed click is
// swallowed so that the reset is still reached and clicks are accepted again.
Tessel::Task<> EmbeddedSquare::WatchClick(Tessel::Task<> click, Tessel::LifetimeToken lifetime) {
    co_await Tessel::BindLifetime(lifetime);
    try {
        co_await click;
    } catch (const std::exception&) {
        // The click routine logs its own failures.
    }
    currentClickTask_.reset();
}

void EmbeddedSquare::AfterClick() {
    const CrossPromoConfigNode* node = nullptr;
    if (auto* service = Core::GetService<CrossPromoService>()) node = service->ConfigNode();
    // Without a service or a configuration node, a click moves on to the next video.
    const EmbeddedSquareBehaviourOnClick behaviour = node ? node->embeddedSquareConfiguration.behaviourOnClick
                                                          : EmbeddedSquareBehaviourOnClick::ShowNextVideo;
    switch (behaviour) {
        case EmbeddedSquareBehaviourOnClick::DoNothing:
            return;
        case EmbeddedSquareBehaviourOnClick::Hide:
            HideSquare();
            return;
        case EmbeddedSquareBehaviourOnClick::ShowNextVideo:
            Next();
            return;
    }
    // Reached only by a number outside the enumeration: 7, for example, is reported as
    // "behaviourOnClick: 7 is not a click behaviour".
    Exceptions::Throw(std::out_of_range("behaviourOnClick: " + std::to_string(static_cast<int>(behaviour)) +
                                        " is not a click behaviour (0 to 2 expected)"));
}

void EmbeddedSquare::HideSquare() {
    if (!CanBeUsed()) return;
    // Set before any outside code runs, so a hide function or Hidden listener that calls Hide()
    // again is refused instead of repeating the teardown.
    isDestroyed_ = true;
    if (Tessel::VideoPlayer* player = videoPlayer_.Get()) {
        player->EndReached.Unsubscribe(endReachedSubscription_);
        player->Stop();
        Tessel::Destroy(player);
    }
    videoPlayer_ = nullptr;
    // Empty if the square is hidden before its first show. Host and texture are released only
    // afterwards, so the element is hidden while the square still holds its texture.
    if (hideElementDisplayingAd_) hideElementDisplayingAd_(*this);
    hostObject_ = nullptr;
    renderTexture_.reset();
    Hidden.Raise();
    Hidden.Clear();
    hideElementDisplayingAd_ = nullptr;
}

}  // namespace Holmvane::CrossPromo
