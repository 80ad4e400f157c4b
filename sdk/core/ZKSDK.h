#pragma once
// The SDK facade: one component on one persistent object named "ZKSDK". This part holds its local
// configuration and resolves parameters; start-up and the public operations build on it.

#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/Object.h"
#include "sdk/core/Configuration.h"

namespace ZK {

class ZKSDK : public Tessel::Component {
public:
    // The text resource holding the local configuration.
    static constexpr std::string_view ConfigurationResource = "Android/AndroidConfiguration";

    // Reads ConfigurationResource and keeps its dictionary in configuration(). A missing or malformed
    // resource writes one error naming it and leaves the configuration empty; a root that is not a
    // dictionary leaves it empty with a warning.
    void LoadConfiguration();
    const Configuration& configuration() const { return configuration_; }

    // The text form of the local value; empty when the facade was destroyed or does not exist, or the
    // key is absent.
    static std::string GetLocalParameter(std::string_view key);
    // The fetched remote value (FirebaseRemoteConfig::GetValueForKey); empty when there is none.
    static std::string GetRemoteParameter(std::string_view key);
    // The remote value when it is not empty, otherwise the local value.
    static std::string GetParameter(std::string_view key);

    // Set once the facade's object was destroyed; operations that need the facade then do nothing.
    static bool WasDestroyed() { return wasDestroyed_; }

    // The statics describe one run of the application. A test that starts a new run in the same
    // process clears them first.
    static void ResetStaticState();

    void Awake() override;
    void OnDestroy() override;

private:
    static ZKSDK* Live();

    static inline Tessel::Ref<ZKSDK> instance_;
    static inline bool wasDestroyed_ = false;
    Configuration configuration_;
};

}  // namespace ZK
