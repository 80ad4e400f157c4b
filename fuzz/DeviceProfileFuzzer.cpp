// The device profile from any bytes, then the stand-in settings read from its "plugins" section:
// a profile or a ProfileError naming the file, nothing else.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/DebugLog.h"
#include "fuzz/FuzzFolder.h"
#include "platform/DeviceProfile.h"
#include "platform/PrivacyPopupStandIn.h"
#include "platform/RemoteConfigStandIn.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Tessel::DebugLogCapture quiet;  // unknown fields are warned about; keep the console clean
    quiet.Clear();
    const auto file = Fuzz::ScratchFolder() / "device-profile.json";
    Fuzz::WriteFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        const Platform::DeviceProfile profile = Platform::DeviceProfile::Load(file);
        (void)profile.Language();
        (void)profile.Country();
        Platform::RemoteConfigStandInSettings::FromProfile(profile, Fuzz::ScratchFolder());
        Platform::PrivacyPopupSettings::FromProfile(profile);
    } catch (const Platform::ProfileError&) {
    }
    return 0;
}
