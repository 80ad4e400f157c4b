#pragma once
// Remote parameters: the component on the facade's child object "FirebaseRemoteConfig" starts the
// native remote configuration, asks it to fetch, keeps the fetched values and announces each outcome
// through static events. The native side answers with messages to the object of that name:
//   OnInitializeSucceeded(), ConfigInitialized(text)        initialisation succeeded
//   OnInitializeFailed(), ConfigLoadFailed(text), OnFetchFailed()   a failed fetch
//   OnFetchSucceeded(), OnForceFetchSucceeded()             copy the native value list
//   ConfigJsonReceiver(json)                                take the values from a JSON object
// A failed attempt keeps the values of the last success. While AndroidUtils::IsHmsOnly() holds,
// nothing is asked of the native side. Main thread only.

#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "platform/bridge/AndroidJava.h"
#include "sdk/core/Configuration.h"

namespace ZK {

class FirebaseRemoteConfig : public Tessel::Component {
public:
    static constexpr std::string_view ObjectName = "FirebaseRemoteConfig";
    static constexpr std::string_view NativeClass =
        "com.vantorq.sdk.firebaseremoteconfig.NativeFirebaseRemoteConfig";
    static constexpr int MinimumFetchIntervalSeconds = 3600;

    static inline Tessel::Event<> FirebaseRemoteConfigInitializedSuccessfulEvent;
    static inline Tessel::Event<>
        FirebaseRemoteConfigInitializedFailEvent;  // kept for subscribers; a failed
                                                   // initialisation raises FetchedFail
    static inline Tessel::Event<> FirebaseRemoteConfigFetchedSuccessfulEvent;
    static inline Tessel::Event<> FirebaseRemoteConfigForceFetchedSuccessfulEvent;
    static inline Tessel::Event<> FirebaseRemoteConfigFetchedFailEvent;

    // Set when initialisation was requested.
    static bool FirebaseConfigInitialized() { return firebaseConfigInitialized_; }
    // Set once a fetch delivered values.
    static bool FirebaseConfigReady() { return firebaseConfigReady_; }
    // Set once a fetch attempt ended, successfully or not.
    static bool FirebaseConfigFetched() { return firebaseConfigFetched_; }

    // Sets FirebaseConfigInitialized, then initialises the native side with a minimum fetch interval
    // of MinimumFetchIntervalSeconds. Without Google services nothing is asked and the attempt ends
    // at once as a failed fetch.
    static void Initialize();
    // Initialises the native side with a minimum fetch interval of 0.
    static void TestMode();
    static void FetchFirebaseRemoteConfig();
    void FetchRemoteConfig();

    // The fetched value; empty when there is no component or the key is absent.
    static std::string GetValueForKey(std::string_view key);
    const Configuration& remoteConfigs() const { return remoteConfigs_; }

    static void ResetStaticState();  // see ZKSDK::ResetStaticState

    void Awake() override;

private:
    void InitializeNative(int minimumFetchIntervalSeconds);
    void GetRemoteConfigData(bool forced);
    void ReceiveConfigJson(const std::string& json);
    void ReportFetchSuccess(bool forced);
    static void ReportFetchFailure();

    static inline Tessel::Ref<FirebaseRemoteConfig> instance_;
    static inline bool firebaseConfigInitialized_ = false;
    static inline bool firebaseConfigReady_ = false;
    static inline bool firebaseConfigFetched_ = false;

    Platform::AndroidJavaObject remoteConfigJava_;
    Configuration remoteConfigs_;
};

}  // namespace ZK
