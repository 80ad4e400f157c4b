#pragma once
// The publisher's native analytics and crash-reporting plug-ins on the desktop:
//   "com.vantorq.sdk.firebase.core.Analytics"  logEvent, setConsent, setUserProperty,
//       getAppInstanceId, getFirebaseInstallationAuthToken
//   "com.vantorq.sdk.firebase.FCrashlytics"     setCustomKey, logMessage, setUserId, logException,
//       setCrashlyticsCollectionEnabled, crashTest
// Every call is appended as one JSON line to "analytics-calls.jsonl" or "crashlytics-calls.jsonl" in
// the persistent-data folder, so a run can be inspected afterwards:
//   {"class":"com.vantorq.sdk.firebase.core.Analytics","method":"logEvent","args":[
//     {"type":"string","value":"level_end"},
//     {"type":"android.os.Bundle","value":[{"key":"level","type":"int","value":3}]}]}
// The two requests answer through messages to "FirebaseManager": AppInstanceIdReceived and
// FirebaseInstallationAuthTokenReceived, with the values of device profile plugins.analytics
// (appInstanceId, installationAuthToken). Unknown methods throw as on the phone. Thread-safe.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/DeviceProfile.h"
#include "platform/bridge/JavaImpl.h"

namespace Platform {

struct AnalyticsStandInSettings {
    std::filesystem::path folder;  // where the call logs are written
    std::string appInstanceId;
    std::string installationAuthToken;

    static AnalyticsStandInSettings FromProfile(const DeviceProfile& profile,
                                                const std::filesystem::path& persistentDataFolder);
};

inline constexpr const char* kAnalyticsCallLog = "analytics-calls.jsonl";
inline constexpr const char* kCrashlyticsCallLog = "crashlytics-calls.jsonl";

// The analytics class and the crash-reporting class.
std::vector<std::shared_ptr<JavaClassImpl>> MakeAnalyticsStandIns(AnalyticsStandInSettings settings);
void RegisterAnalyticsStandIns(const DeviceProfile& profile,
                               const std::filesystem::path& persistentDataFolder);

}  // namespace Platform
