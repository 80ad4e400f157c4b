/*
 * Answers requests for a rewarded video or a banner with a failure event one end of frame later,
 * through coroutines, and shows nothing.
 */
#include "sdk/ads/NoAdsProvider.h"

#include "engine/DebugLog.h"

namespace ZK {

void NoAdsProvider::Initialize(const std::vector<std::string>&, bool) {
    Tessel::Debug::LogWarning(std::string(serviceName_) +
                              ": this build carries no such ads service; no ads are shown");
}

void NoAdsProvider::ShowVideo(std::string_view placement) {
    // Copied into a string, since the view's text may be gone when the coroutine resumes.
    StartCoroutine(RaiseVideoFailAtEndOfFrame(std::string(placement)));
}

void NoAdsProvider::ShowBanner() {
    StartCoroutine(RaiseBannerIsNotShownAtEndOfFrame());
}

Tessel::Routine NoAdsProvider::RaiseVideoFailAtEndOfFrame(std::string placement) {
    co_await Tessel::EndOfFrame{};
    VideoFailEvent(placement);
}

Tessel::Routine NoAdsProvider::RaiseBannerIsNotShownAtEndOfFrame() {
    co_await Tessel::EndOfFrame{};
    BannerIsNotShownEvent();
}

}  // namespace ZK
