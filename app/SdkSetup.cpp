#include "app/SdkSetup.h"

#include "sdk/core/ZKSDK.h"

namespace App {

void SetUpSdk() {
    ZK::ZKSDK::StartZKSDK();
}

nlohmann::json SdkReportSection() {
    nlohmann::json steps = nlohmann::json::array();
    for (const auto& step : ZK::ZKSDK::BringUpSteps())
        steps.push_back({{"step", step.step}, {"time", step.time}});
    return {{"initializationComplete", ZK::ZKSDK::InitializationComplete()}, {"steps", steps}};
}

}  // namespace App
