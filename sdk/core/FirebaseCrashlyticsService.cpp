/*
 * Passes keys, messages and exception texts to static Java methods, all through CallCrashlytics,
 * which logs a Java exception and lets the caller go on. Initialize writes its keys by way of
 * SetCustomKey and guards itself with initialized_; the other methods don't look at that flag, so
 * they call the plug-in before initialisation too.
 */
#include "sdk/core/FirebaseCrashlyticsService.h"

#include <string>

#include "engine/DebugLog.h"
#include "platform/bridge/AndroidJava.h"
#include "sdk/core/ZKCoreModules.h"
#include "sdk/core/ZKSDKVersion.h"

namespace ZK {

namespace {

constexpr std::string_view kTypeName = "FirebaseCrashlyticsService";

template <class... Args>
void CallCrashlytics(std::string_view method, Args&&... args) {
    try {
        Platform::AndroidJavaClass(FirebaseCrashlyticsService::CrashlyticsClass)
            .CallStatic(method, std::forward<Args>(args)...);
    } catch (const Platform::JavaException& error) {
        Tessel::Debug::LogError(std::string(kTypeName) + ": " + std::string(method) +
                                " failed: " + error.what());
    }
}

}  // namespace

Tessel::Task<bool> FirebaseCrashlyticsService::Initialize() {
    // A repeat call still answers true, but doesn't write the keys again.
    if (initialized_) {
        Tessel::Debug::LogWarning("Cannot initialize service of type '" + std::string(kTypeName) +
                                  "'. It's already initialized.");
        co_return true;
    }
    // Set before the keys are written. As Java exceptions end in CallCrashlytics, a key that fails
    // neither changes the result nor is tried again.
    initialized_ = true;
    Tessel::Debug::Log(std::string(kTypeName) + "::Initialize");
    SetCustomKey("ZKSDK Version", ZKSDKVersion::Version);
    // The explicit string_view fixes the overload: a bare C string would pick the bool one, since
    // pointer to bool is a built-in conversion.
    for (const auto& [key, value] : ZKCoreModules::Modules()) SetCustomKey(key, std::string_view(value));
    co_return true;
}

void FirebaseCrashlyticsService::SetCustomKey(std::string_view key, std::string_view value) {
    CallCrashlytics("setCustomKey", key, value);
}
void FirebaseCrashlyticsService::SetCustomKey(std::string_view key, std::int32_t value) {
    CallCrashlytics("setCustomKey", key, value);
}
void FirebaseCrashlyticsService::SetCustomKey(std::string_view key, float value) {
    CallCrashlytics("setCustomKey", key, value);
}
void FirebaseCrashlyticsService::SetCustomKey(std::string_view key, bool value) {
    CallCrashlytics("setCustomKey", key, value);
}
void FirebaseCrashlyticsService::LogMessage(std::string_view message) {
    CallCrashlytics("logMessage", message);
}
void FirebaseCrashlyticsService::SetUserId(std::string_view userId) {
    CallCrashlytics("setUserId", userId);
}
void FirebaseCrashlyticsService::LogException(std::string_view exceptionText) {
    CallCrashlytics("logException", exceptionText);
}
void FirebaseCrashlyticsService::SetCrashlyticsCollectionEnabled(bool enabled) {
    CallCrashlytics("setCrashlyticsCollectionEnabled", enabled);
}
void FirebaseCrashlyticsService::CrashTest() {
    CallCrashlytics("crashTest");
}

}  // namespace ZK
