#include "sdk/core/ZKSDK.h"

#include "engine/DebugLog.h"
#include "engine/Resources.h"
#include "sdk/core/FirebaseRemoteConfig.h"

namespace ZK {

void ZKSDK::Awake() {
    instance_ = this;
}

void ZKSDK::OnDestroy() {
    wasDestroyed_ = true;
    instance_ = nullptr;
}

void ZKSDK::ResetStaticState() {
    instance_ = nullptr;
    wasDestroyed_ = false;
}

void ZKSDK::LoadConfiguration() {
    configuration_.clear();
    const std::string resource(ConfigurationResource);
    const auto bytes = Tessel::Resources::LoadText(resource);
    if (!bytes) {
        Tessel::Debug::LogError("ZKSDK: the configuration resource '" + resource +
                                "' is missing; every local parameter reads empty");
        return;
    }
    try {
        configuration_ = ParseConfiguration(*bytes);
    } catch (const ConfigurationError& error) {
        Tessel::Debug::LogError("ZKSDK: the configuration resource '" + resource + "' is not readable (" +
                                error.what() + "); every local parameter reads empty");
        return;
    }
    if (configuration_.empty())
        Tessel::Debug::LogWarning("ZKSDK: the configuration resource '" + resource +
                                  "' holds no dictionary entries; every local parameter reads empty");
}

ZKSDK* ZKSDK::Live() {
    return wasDestroyed_ ? nullptr : instance_.Get();
}

std::string ZKSDK::GetLocalParameter(std::string_view key) {
    const ZKSDK* sdk = Live();
    if (!sdk) return {};
    const auto found = sdk->configuration_.find(key);
    return found == sdk->configuration_.end() ? std::string() : found->second;
}

std::string ZKSDK::GetRemoteParameter(std::string_view key) {
    return FirebaseRemoteConfig::GetValueForKey(key);
}

std::string ZKSDK::GetParameter(std::string_view key) {
    std::string remote = GetRemoteParameter(key);
    return remote.empty() ? GetLocalParameter(key) : remote;
}

}  // namespace ZK
