#pragma once
// The installed-app check, a component on the facade's child object "WhitelistMechanism". It asks
// the current activity's package manager for a package's launch intent. Main thread only.

#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/Object.h"

namespace ZK {

class WhitelistMechanism : public Tessel::Component {
public:
    static constexpr std::string_view ObjectName = "WhitelistMechanism";

    // The mechanism the facade made, or the last one whose Initialize() ran; null before.
    static WhitelistMechanism* Instance() { return instance_.Get(); }
    void Initialize() { instance_ = this; }

    // True when the package `productName` has a launch intent; a failing native call gives false.
    bool HasApp(std::string_view productName) const;
    // True as soon as one of the social network's four packages has a launch intent, asked in the
    // order "com.facebook.orca", "com.facebook.mlite", "com.facebook.lite", "com.facebook.katana".
    static bool IsFbInstalled();

    static void ResetStaticState() { instance_ = nullptr; }  // see ZKSDK::ResetStaticState

private:
    static bool HasLaunchIntent(std::string_view package);
    static inline Tessel::Ref<WhitelistMechanism> instance_;
};

}  // namespace ZK
