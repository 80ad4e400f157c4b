#pragma once
// Writes messages to the engine's debug log: Error as an error, Warning as a warning, Info as an
// information message, the context passed along; any other severity writes nothing. The text is
// written as given, without time stamp, severity tag or category.

#include "framework/logger/ILoggerOutput.h"

namespace Holmvane::FilteredLogger::Output {

class TesselOutput : public ILoggerOutput {
public:
    static constexpr std::string_view FullName = "Holmvane.FilteredLogger.Output.TesselOutput";
    using ILoggerOutput::Log;
    void Log(std::string_view message, std::uint32_t priority, Severity severity,
             const Tessel::Object* context) override;
};

}  // namespace Holmvane::FilteredLogger::Output
