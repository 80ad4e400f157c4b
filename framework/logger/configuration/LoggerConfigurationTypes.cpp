/*
 * Makes the log outputs creatable by name through the type registry and hands the configuration
 * loader to the logger's initializer.
 */
#include "framework/logger/configuration/LoggerConfigurationTypes.h"

#include "framework/logger/ConsoleOutput.h"
#include "framework/logger/LoggerOutputInitializer.h"
#include "framework/logger/TesselOutput.h"
#include "framework/logger/configuration/LoggerConfiguratorOutputLoader.h"

namespace Holmvane::FilteredLogger {

void RegisterLoader() {
    LoggerOutputInitializer::RegisterLoaderType<LoggerConfiguratorOutputLoader>(
        LoggerConfiguratorOutputLoader::FullName);
}

void RegisterTypes(TypeRegistry& types) {
    // The legacy name is registered beside the full name; LoggerConfiguratorConfigNode::Validate
    // also replaces it in settings that were read.
    types.Register<Output::TesselOutput, ILoggerOutput>(
        std::string(Output::TesselOutput::FullName), {LoggerConfiguratorConfigNode::LegacyTesselOutputName});
    types.Register<Output::ConsoleOutput, ILoggerOutput>(std::string(Output::ConsoleOutput::FullName));
    RegisterLoader();
}

}  // namespace Holmvane::FilteredLogger
