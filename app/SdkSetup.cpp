#include "app/SdkSetup.h"

#include <memory>
#include <string>

#include "engine/DebugLog.h"
#include "engine/GameObject.h"
#include "sdk/core/FirebaseBinding.h"
#include "sdk/core/FirebaseManager.h"
#include "sdk/core/FirebaseRemoteConfig.h"
#include "sdk/core/ZKSDK.h"

namespace App {

namespace {

void LogParameterCounts(const ZK::ZKSDK& sdk, const ZK::FirebaseRemoteConfig& remote) {
    Tessel::Debug::Log("ZKSDK: " + std::to_string(sdk.configuration().size()) + " local parameters, " +
                       std::to_string(remote.remoteConfigs().size()) + " remote parameters");
}

}  // namespace

void SetUpSdk() {
    auto& object = Tessel::GameObject::Create("ZKSDK");
    Tessel::DontDestroyOnLoad(object);
    auto& sdk = object.AddComponent<ZK::ZKSDK>();
    sdk.LoadConfiguration();

    Tessel::GameObject::Create(std::string(ZK::FirebaseManager::ObjectName), &object.transform())
        .AddComponent<ZK::FirebaseManager>();
    ZK::FirebaseBinding::RequestAppInstanceId();

    auto& remote =
        Tessel::GameObject::Create(std::string(ZK::FirebaseRemoteConfig::ObjectName), &object.transform())
            .AddComponent<ZK::FirebaseRemoteConfig>();
    ZK::FirebaseRemoteConfig::FirebaseRemoteConfigInitializedSuccessfulEvent +=
        [] { ZK::FirebaseRemoteConfig::FetchFirebaseRemoteConfig(); };
    // Both outcomes end the first attempt; the refs keep the log safe should the objects be gone.
    auto logOnce = [sdkRef = Tessel::Ref<ZK::ZKSDK>(sdk),
                    remoteRef = Tessel::Ref<ZK::FirebaseRemoteConfig>(remote),
                    logged = std::make_shared<bool>(false)] {
        if (*logged || !sdkRef || !remoteRef) return;
        *logged = true;
        LogParameterCounts(*sdkRef, *remoteRef);
    };
    ZK::FirebaseRemoteConfig::FirebaseRemoteConfigFetchedSuccessfulEvent += logOnce;
    ZK::FirebaseRemoteConfig::FirebaseRemoteConfigFetchedFailEvent += logOnce;
    ZK::FirebaseRemoteConfig::Initialize();
}

}  // namespace App
