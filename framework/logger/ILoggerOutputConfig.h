#pragma once
// One output configuration: which output, which severities, which category filters. The logger
// identifies a configuration by object identity: the same object cannot be registered twice, two
// objects with equal contents can.

#include <vector>

#include "framework/logger/CategoryConfig.h"
#include "framework/logger/ILoggerOutput.h"

namespace Holmvane::FilteredLogger {

class ILoggerOutputConfig {
public:
    virtual ~ILoggerOutputConfig() = default;
    // The category filters; null for none.
    virtual const std::vector<CategoryConfig>* Categories() const = 0;
    virtual Severity TypeFilter() const = 0;
    virtual OutputType OutputProviderType() const = 0;
    // True when registering this configuration removes the built-in one.
    virtual bool DisableBuiltInOutput() const = 0;
};

}  // namespace Holmvane::FilteredLogger
