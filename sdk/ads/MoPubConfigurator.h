#pragma once
// Builds the mediation plug-in's start-up configuration from the SDK's parameters (remote value
// first, else local): the log level from "MP_LOG_LEVEL" and one adapter configuration per mediated
// network whose parameters are all set. A network with any parameter empty is left out entirely.
// Each network added writes one console line naming its adapter-configuration class. Main thread.

#include <string>
#include <vector>

#include "sdk/ads/MoPubManager.h"

namespace ZK {

class MoPubConfigurator {
public:
    static MoPubSdkConfiguration GetConfiguration(const std::string& moPubId);
    static std::vector<MediatedNetwork> GetMediatedNetworks();
};

}  // namespace ZK
