#pragma once
// The framework service that offers the logger's configuration node; registered in the Core
// under ILoggerConfiguratorService.

#include <memory>

#include "framework/core/Service.h"
#include "framework/logger/configuration/LoggerConfiguratorConfigNode.h"

namespace Holmvane::FilteredLogger {

class ILoggerConfiguratorService {
public:
    virtual ~ILoggerConfiguratorService() = default;
    // The node the logger's loader holds; null before its first load.
    virtual std::shared_ptr<LoggerConfiguratorConfigNode> LoggerOutputConfig() const = 0;
};

class LoggerConfiguratorService : public IService, public ILoggerConfiguratorService {
public:
    // Ready at once; a logger created before the core gets the "logger" node now.
    Tessel::Task<bool> Initialize() override;
    std::shared_ptr<LoggerConfiguratorConfigNode> LoggerOutputConfig() const override;
};

}  // namespace Holmvane::FilteredLogger
