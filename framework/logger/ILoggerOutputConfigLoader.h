#pragma once
// A source of output configuration. The logger creates each registered loader once when it is
// created (LoggerOutputInitializer) and registers what Load() answers. Loaders have a constructor
// without arguments; nothing they run while the logger is created may log through Log.

#include <memory>

#include "engine/Event.h"
#include "framework/logger/ILoggerOutputConfig.h"

namespace Holmvane::FilteredLogger {

class ILoggerOutputConfigLoader {
public:
    virtual ~ILoggerOutputConfigLoader() = default;

    // Raised with (newConfig, oldConfig) when the loader's configuration is replaced or changed;
    // either may be null. The same object as both re-registers it. Main thread only.
    Tessel::Event<std::shared_ptr<ILoggerOutputConfig>, std::shared_ptr<ILoggerOutputConfig>>
        LoggerOutputConfigChangedFrom;

    // Whether this loader wants categories generated from the call site.
    virtual bool AutogenerateCategories() const = 0;
    // The loader's configuration, or null.
    virtual std::shared_ptr<ILoggerOutputConfig> Load() = 0;
};

}  // namespace Holmvane::FilteredLogger
