/*
 * Decides whether an ad may be shown by asking Android for the promoted package's launch intent.
 */
#include "framework/crosspromo/LocalAdFilter.h"

#include <exception>

#include "platform/bridge/AndroidJava.h"

namespace Holmvane::CrossPromo {

bool LocalAdFilter::CanShowAd(const AdFilterArgs& args) {
    try {
        const auto launchIntent =
            Platform::AndroidJavaClass("com.tessel.player.TesselPlayer")
                .GetStatic<Platform::AndroidJavaObject>("currentActivity")
                .Call<Platform::AndroidJavaObject>("getPackageManager")
                .Call<Platform::AndroidJavaObject>("getLaunchIntentForPackage", args.bundleId);
        // Android gives a null intent when the package is not found or has nothing to launch; a
        // non-null one blocks the ad.
        return launchIntent.IsNull();
    } catch (const std::exception&) {
        return true;  // no answer from the platform: the ad may be shown
    }
}

}  // namespace Holmvane::CrossPromo
