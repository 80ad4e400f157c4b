/*
 * Forwards analytics calls to static Java methods. Events take the longest path: LogEvent tells
 * EventLogged's observers, turns any parameters into an Android Bundle and then makes the native
 * call through CallAnalytics, which logs Java exceptions instead of passing them on. LogEventOnce
 * adds a stored mark per event name on top of that. The id and the token are only requested here;
 * GetAppInstanceId reads what FirebaseManager holds.
 */
#include "sdk/core/FirebaseBinding.h"

#include "engine/DebugLog.h"
#include "engine/Engine.h"
#include "platform/bridge/AndroidJava.h"
#include "sdk/core/AndroidUtils.h"
#include "sdk/core/FirebaseManager.h"

namespace ZK {

namespace {

template <class... Args>
void CallAnalytics(std::string_view method, Args&&... args) {
    try {
        Platform::AndroidJavaClass(FirebaseBinding::AnalyticsClass)
            .CallStatic(method, std::forward<Args>(args)...);
    } catch (const Platform::JavaException& error) {
        Tessel::Debug::LogError("FirebaseBinding: " + std::string(method) + " failed: " + error.what());
    }
}

// Throws Platform::JavaException when no Bundle class is available.
Platform::AndroidJavaObject ToBundle(const EventParameters& parameters) {
    Platform::AndroidJavaObject bundle("android.os.Bundle");
    for (const auto& [key, value] : parameters) {
        // The exact type held picks the put method, with no numeric conversion: an int32 5 goes to
        // putInt, an int64 5 to putLong. std::monostate matches no branch, so its key is left out,
        // as would be a type added to the variant without a branch.
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    if (!v.empty()) bundle.Call("putString", key, v);
                } else if constexpr (std::is_same_v<T, bool>) {
                    bundle.Call("putBoolean", key, v);
                } else if constexpr (std::is_same_v<T, std::int32_t>) {
                    bundle.Call("putInt", key, v);
                } else if constexpr (std::is_same_v<T, std::int64_t>) {
                    bundle.Call("putLong", key, v);
                } else if constexpr (std::is_same_v<T, float>) {
                    bundle.Call("putFloat", key, v);
                } else if constexpr (std::is_same_v<T, double>) {
                    bundle.Call("putDouble", key, v);
                }
            },
            value);
    }
    return bundle;
}

}  // namespace

void FirebaseBinding::LogEvent(std::string_view name) {
    if (AndroidUtils::IsHmsOnly()) return;
    // Comes after the HMS check, so observers hear nothing of skipped events.
    EventLogged(std::string(name), {});
    CallAnalytics("logEvent", name);
}

void FirebaseBinding::LogEvent(std::string_view name, const EventParameters& parameters) {
    if (AndroidUtils::IsHmsOnly()) return;
    EventLogged(std::string(name), parameters);
    try {
        // ToBundle runs while the arguments are evaluated, before CallAnalytics enters its own
        // try, so its exceptions need the catch here.
        CallAnalytics("logEvent", name, ToBundle(parameters));
    } catch (const Platform::JavaException& error) {
        Tessel::Debug::LogError("FirebaseBinding: logEvent " + std::string(name) +
                                " failed: " + error.what());
    }
}

std::string FirebaseBinding::TrackedKey(std::string_view eventName) {
    return "event_" + std::string(eventName) + "_tracked";
}

void FirebaseBinding::LogEventOnce(std::string_view name) {
    auto& store = Tessel::Store();
    const std::string key = TrackedKey(name);
    // Any value but 0 counts as logged. For the name "start" the key is "event_start_tracked".
    if (store.GetInt(key) != 0) return;
    LogEvent(name);
    store.SetInt(key, 1);
    store.Save();  // once per installation, even if the run is killed later
}

void FirebaseBinding::SetConsent(bool consent) {
    if (AndroidUtils::IsHmsOnly()) return;
    CallAnalytics("setConsent", consent);
}

void FirebaseBinding::SetProperty(std::string_view name, std::string_view value) {
    if (AndroidUtils::IsHmsOnly()) return;
    CallAnalytics("setUserProperty", name, value);
}

void FirebaseBinding::RequestAppInstanceId() {
    CallAnalytics("getAppInstanceId");
}

void FirebaseBinding::RequestFirebaseInstallationAuthToken() {
    CallAnalytics("getFirebaseInstallationAuthToken");
}

std::string FirebaseBinding::GetAppInstanceId() {
    return FirebaseManager::AppInstanceId();
}

}  // namespace ZK
