#pragma once
// The loader of the "logger" configuration node. The node is held once for the whole process
// (shared by every instance); when the configuration tree reports it updated, the loader raises
// LoggerOutputConfigChangedFrom(node, node) so the logger registers it afresh. Main thread only.

#include <memory>

#include "engine/Event.h"
#include "framework/logger/ILoggerOutputConfigLoader.h"
#include "framework/logger/configuration/LoggerConfiguratorConfigNode.h"

namespace Holmvane::FilteredLogger {

class LoggerConfiguratorOutputLoader : public ILoggerOutputConfigLoader {
public:
    static constexpr const char* FullName = "Holmvane.FilteredLogger.LoggerConfiguratorOutputLoader";

    LoggerConfiguratorOutputLoader() = default;
    ~LoggerConfiguratorOutputLoader() override;
    LoggerConfiguratorOutputLoader(const LoggerConfiguratorOutputLoader&) = delete;
    LoggerConfiguratorOutputLoader& operator=(const LoggerConfiguratorOutputLoader&) = delete;

    // The held node's choice; false while no node is held.
    bool AutogenerateCategories() const override;
    // Fetches the "logger" node of the current core's configuration, holds it and follows its
    // updates. Null when there is no core or no such node.
    std::shared_ptr<ILoggerOutputConfig> Load() override;

    // The logger may be created before the core exists (the core's configuration reader may log);
    // the loader that found no core then loads now and hands the node over through
    // LoggerOutputConfigChangedFrom(node, null). Called once the core exists and the outputs are
    // registered, and again when the logger configuration service starts; does nothing when no
    // loader waits.
    static void LoadAfterCoreStarted();

    // The node held by the loaders; null before the first load.
    static std::shared_ptr<LoggerConfiguratorConfigNode> HeldNode();

private:
    void StopListening();
};

}  // namespace Holmvane::FilteredLogger
