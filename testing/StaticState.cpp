#include "testing/Harness.h"

#include "platform/AdvertisingIdentifier.h"
#include "platform/DeviceProfile.h"
#include "sdk/core/ZKSDK.h"

namespace Testing {

void ResetStaticState() {
    ZK::ZKSDK::ResetStaticState();
    Platform::AdvertisingIdentifier::SetSource(nullptr);
    Platform::DeviceProfile::SetCurrent({});
}

}  // namespace Testing
