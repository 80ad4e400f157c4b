#pragma once
// The publisher's native remote configuration on the desktop:
// "com.vantorq.sdk.firebaseremoteconfig.NativeFirebaseRemoteConfig". getInstance() gives one object
// with initialize(int), fetch() and getRemoteConfigs() (a list of elements with the text fields
// "key" and "value"). Each answer is a message to the object "FirebaseRemoteConfig", sent after the
// profile's delay of real time:
//   initialize   OnInitializeSucceeded, or OnInitializeFailed when the profile says so
//   fetch        OnFetchSucceeded after reading the values file (a JSON object, each member one
//                value: strings as they are, other values as their JSON text), or the file's text
//                through ConfigJsonReceiver; OnFetchFailed when the profile says so, when the file
//                is missing or not a JSON object (warning logged), or before initialize.
// Settings, device profile plugins.remoteConfig (all optional):
//   valuesFile ("remote-values.json", relative to the content folder), answerDelaySeconds (0),
//   failInitialize (false), failFetch (false), deliverAsJson (false).

#include <filesystem>
#include <memory>

#include "platform/DeviceProfile.h"
#include "platform/bridge/JavaImpl.h"

namespace Platform {

struct RemoteConfigStandInSettings {
    std::filesystem::path valuesFile;
    double answerDelaySeconds = 0;
    bool failInitialize = false;
    bool failFetch = false;
    bool deliverAsJson = false;

    // Throws ProfileError for a field of the wrong type.
    static RemoteConfigStandInSettings FromProfile(const DeviceProfile& profile,
                                                   const std::filesystem::path& contentFolder);
};

std::shared_ptr<JavaClassImpl> MakeRemoteConfigStandIn(RemoteConfigStandInSettings settings);
void RegisterRemoteConfigStandIn(const DeviceProfile& profile, const std::filesystem::path& contentFolder);

}  // namespace Platform
