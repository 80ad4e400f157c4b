/*
 * Starts the load of a logger created before the core when the services initialize, and otherwise
 * passes on the node that the loaders share.
 */
#include "framework/logger/configuration/LoggerConfiguratorService.h"

#include "framework/logger/configuration/LoggerConfiguratorOutputLoader.h"

namespace Holmvane::FilteredLogger {

Tessel::Task<bool> LoggerConfiguratorService::Initialize() {
    LoggerConfiguratorOutputLoader::LoadAfterCoreStarted();
    co_return true;
}

std::shared_ptr<LoggerConfiguratorConfigNode> LoggerConfiguratorService::LoggerOutputConfig() const {
    return LoggerConfiguratorOutputLoader::HeldNode();
}

}  // namespace Holmvane::FilteredLogger
