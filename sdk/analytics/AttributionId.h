#pragma once
// This installation's id at the attribution plug-in, as the impression and subscription uploads
// carry it. Empty when the plug-in cannot answer (warning logged). Main thread only.

#include <string>

namespace ZK {

std::string AttributionInstallationId();

}  // namespace ZK
