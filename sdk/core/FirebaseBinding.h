#pragma once
// The SDK's calls into the native analytics plug-in (static methods of the Java class
// "com.vantorq.sdk.firebase.core.Analytics"). logEvent, setConsent and setUserProperty are skipped
// while AndroidUtils::IsHmsOnly() holds. A native call that fails is logged as an error and
// otherwise ignored. Answers come back as messages to FirebaseManager. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/Event.h"

namespace ZK {

// An event parameter's value; std::monostate is "no value".
using EventParameterValue =
    std::variant<std::monostate, std::string, bool, std::int32_t, std::int64_t, float, double>;
// Event parameters in the order they are put into the native Bundle.
using EventParameters = std::vector<std::pair<std::string, EventParameterValue>>;

class FirebaseBinding {
public:
    static constexpr std::string_view AnalyticsClass = "com.vantorq.sdk.firebase.core.Analytics";

    // Each event handed to the plug-in, with its parameters, just before the native call (for
    // observers such as the level report; raised on the main thread).
    static inline Tessel::Event<const std::string&, const EventParameters&> EventLogged;

    static void LogEvent(std::string_view name);
    // The parameters go into a new android.os.Bundle in order (putString, putBoolean, putInt,
    // putLong, putFloat, putDouble); entries without a value or with an empty text are left out.
    static void LogEvent(std::string_view name, const EventParameters& parameters);
    // LogEvent(name) once per installation: only while the stored int "event_<name>_tracked" is 0,
    // which is then set to 1 and saved.
    static void LogEventOnce(std::string_view name);
    static void SetConsent(bool consent);
    static void SetProperty(std::string_view name, std::string_view value);
    // Ask the plug-in; the answers arrive through FirebaseManager.
    static void RequestAppInstanceId();
    static void RequestFirebaseInstallationAuthToken();
    // The last id FirebaseManager received; no native call.
    static std::string GetAppInstanceId();
    // Kept for callers of other platforms; the plug-in sets itself up here, so they do nothing.
    static void InitializeConfig() {}
    static void FetchConfig() {}
    static void ManualRegisterNotification() {}

    static std::string TrackedKey(std::string_view eventName);
};

}  // namespace ZK
