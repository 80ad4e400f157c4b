/*
 * Translates ad callbacks into analytics events and classifies the screen by its physical
 * diagonal. The display, fill and failure methods each return at once for banners, so banners also
 * leave the display counter alone. TrackNoTablet depends on _IsTablet, whose answer is false
 * whenever the screen cannot be measured.
 */
#include "sdk/analytics/AnalyticsTracker.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Application.h"
#include "engine/DebugLog.h"
#include "engine/Engine.h"
#include "engine/KeyValueStore.h"
#include "platform/bridge/AndroidJava.h"
#include "sdk/core/FirebaseBinding.h"

namespace ZK {

namespace {
constexpr std::string_view kPlayerClass = "com.tessel.player.TesselPlayer";

std::string TypeName(AdType adType) {
    return std::string(ToString(adType));
}
}  // namespace

void AnalyticsTracker::TrackDisplay(AdType adType, std::string_view placement) {
    if (adType == AdType::banner) return;
    FirebaseBinding::LogEvent("ad", {{"ad_type", TypeName(adType)}, {"ad_location", std::string(placement)}});
    if (adType == AdType::rewarded)
        FirebaseBinding::LogEvent("ad_video", {{"ad_location", std::string(placement)}});

    auto& store = Tessel::Store();
    const int count = store.GetInt(DisplayCountKey) + 1;
    store.SetInt(DisplayCountKey, count);
    // The count grows by one per display, so each milestone matches once: the 25th display logs
    // "ads_25", the 26th nothing.
    if (std::ranges::find(DisplayMilestones, count) != DisplayMilestones.end())
        FirebaseBinding::LogEvent("ads_" + std::to_string(count));
}

void AnalyticsTracker::TrackFill(AdType adType) {
    if (adType == AdType::banner) return;
    FirebaseBinding::LogEvent("ad_fill", {{"ad_type", TypeName(adType)}});
}

void AnalyticsTracker::TrackAdFail(AdType adType, std::string_view placement) {
    if (adType == AdType::banner) return;
    FirebaseBinding::LogEvent("ad_fail",
                              {{"ad_type", TypeName(adType)}, {"ad_location", std::string(placement)}});
}

void AnalyticsTracker::TrackNoTablet() {
    if (!_IsTablet()) FirebaseBinding::LogEventOnce("no_tablet");
}

bool AnalyticsTracker::_IsTablet() {
    double xdpi = 0;
    double ydpi = 0;
    try {
        const auto activity = Platform::AndroidJavaClass(kPlayerClass)
                                  .GetStatic<Platform::AndroidJavaObject>("currentActivity");
        // Uses the bridge's own exception type, so a missing activity takes the same path as a
        // failed Java call.
        if (activity.IsNull()) throw Platform::JavaException("no current activity");
        Platform::AndroidJavaObject metrics("android.util.DisplayMetrics");
        // getMetrics fills the object passed to it, so the densities can be read only after this
        // call.
        activity.Call<Platform::AndroidJavaObject>("getWindowManager")
            .Call<Platform::AndroidJavaObject>("getDefaultDisplay")
            .Call<void>("getMetrics", metrics);
        xdpi = metrics.Get<float>("xdpi");
        ydpi = metrics.Get<float>("ydpi");
    } catch (const Platform::JavaException& error) {
        Tessel::Debug::LogWarning(
            std::string("AnalyticsTracker: cannot read the display metrics, counting the "
                        "device as no tablet: ") +
            error.what());
        return false;
    }
    // Dividing by a density of 0 would give an infinite size and make the device a tablet.
    if (xdpi <= 0 || ydpi <= 0) return false;
    // Pixels divided by pixels per inch give inches. At 320 dpi, 1080 x 1920 is 3.375 x 6 inches
    // with a diagonal of about 6.9, a phone; 1200 x 1920 gives about 7.1, a tablet.
    const double width = Tessel::Screen::width() / xdpi;
    const double height = Tessel::Screen::height() / ydpi;
    return std::sqrt(height * height + width * width) >= TabletDiagonalInches;
}

}  // namespace ZK
