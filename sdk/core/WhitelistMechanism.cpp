/*
 * Decides whether an app is installed by asking Android for the intent that would launch it. Both
 * public checks go through HasLaunchIntent, which turns a Java failure into a warning and a plain
 * false, so callers need no error handling.
 */
#include "sdk/core/WhitelistMechanism.h"

#include <array>

#include "engine/DebugLog.h"
#include "platform/bridge/AndroidJava.h"

namespace ZK {

namespace {
constexpr std::string_view kPlayerClass = "com.tessel.player.TesselPlayer";
}

bool WhitelistMechanism::HasLaunchIntent(std::string_view package) {
    try {
        const auto activity = Platform::AndroidJavaClass(kPlayerClass)
                                  .GetStatic<Platform::AndroidJavaObject>("currentActivity");
        if (activity.IsNull()) throw Platform::JavaException("no current activity");
        const auto packageManager = activity.Call<Platform::AndroidJavaObject>("getPackageManager");
        if (packageManager.IsNull()) throw Platform::JavaException("getPackageManager returned null");
        // A null intent means no launchable activity was found. An installed package without one
        // counts as absent, as does one that Android's package visibility rules hide from this
        // application.
        return !packageManager.Call<Platform::AndroidJavaObject>("getLaunchIntentForPackage", package)
                    .IsNull();
    } catch (const Platform::JavaException& error) {
        Tessel::Debug::LogWarning("WhitelistMechanism: cannot ask for " + std::string(package) +
                                  ", counting it as not installed: " + error.what());
        return false;
    }
}

bool WhitelistMechanism::HasApp(std::string_view productName) const {
    return HasLaunchIntent(productName);
}

bool WhitelistMechanism::IsFbInstalled() {
    static constexpr std::array<std::string_view, 4> packages = {"com.facebook.orca", "com.facebook.mlite",
                                                                 "com.facebook.lite", "com.facebook.katana"};
    // Stops at the first hit. When the native calls fail, each package tried writes its own
    // warning.
    for (std::string_view package : packages)
        if (HasLaunchIntent(package)) return true;
    return false;
}

}  // namespace ZK
