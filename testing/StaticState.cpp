#include <stdexcept>

#include "engine/Task.h"
#include "engine/quality/QualitySettings.h"
#include "framework/core/Application.h"
#include "framework/core/Exceptions.h"
#include "framework/core/FontUtility.h"
#include "framework/core/Performance.h"
#include "framework/core/ThreadUtility.h"
#include "framework/privacy/SystemLocaleProvider.h"
#include "platform/AdvertisingIdentifier.h"
#include "platform/DeviceProfile.h"
#include "platform/SocialLogin.h"
#include "platform/bridge/JavaClassRegistry.h"
#include "sdk/core/AndroidUtils.h"
#include "sdk/core/FirebaseManager.h"
#include "sdk/core/FirebaseRemoteConfig.h"
#include "sdk/core/ZKSDK.h"
#include "testing/Harness.h"

namespace Testing {

// Statics that need no reset, because they empty themselves when the engine and its objects go:
// the object registry, the lists of enabled cameras, virtual cameras and shape renderers (and the
// virtual cameras' activation stamp, compared only relatively), the debug log's sinks (captures
// remove themselves), singletons' cached handles (they stop answering when their object dies),
// the game's synthesized level sounds (the same for every run). The framework logger lives for the
// process on purpose (logging from static destructors stays safe); tests read it through their
// own outputs.
void ResetStaticState() {
    if (Tessel::Engine::Current()) throw std::logic_error("ResetStaticState while an engine runs");
    // Engine.
    Tessel::detail::TaskFrames::DestroyAll();
    Tessel::QualitySettings::SetLevels({Tessel::QualityLevel{"Default"}}, 0);
    Tessel::QualitySettings::activeQualityLevelChanged().Clear();
    // Framework.
    using namespace Holmvane::Utility;
    ThreadUtility::ResetStaticState();
    Performance::ResetStaticState();
    Application::SetIsBatchMode(false);
    Application::SetDataPath({});
    Application::SetPersistentDataPath({});
    Application::SetTemporaryCachePath({});
    Application::SetStreamingAssetsPath({});
    FontUtility::SetDefaultFont(nullptr);
    Holmvane::Exceptions::throwExceptions = false;
    Holmvane::Exceptions::WouldThrow.Clear();
    Holmvane::Privacy::SystemLocaleProvider::ResetStaticState();
    // SDK.
    ZK::ZKSDK::ResetStaticState();
    ZK::FirebaseRemoteConfig::ResetStaticState();
    ZK::FirebaseManager::ResetStaticState();
    ZK::AndroidUtils::ResetStaticState();
    // Platform.
    Platform::JavaClassRegistry::ResetStaticState();
    Platform::AdvertisingIdentifier::SetSource(nullptr);
    Platform::SocialLogin::SetPlugin(nullptr);
    Platform::DeviceProfile::SetCurrent({});
}

}  // namespace Testing
