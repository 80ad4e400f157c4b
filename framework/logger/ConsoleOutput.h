#pragma once
// Writes the text of Info, Warning and Error messages and a line break to standard output; any
// other severity writes nothing. The context is ignored.

#include "framework/logger/ILoggerOutput.h"

namespace Holmvane::FilteredLogger::Output {

class ConsoleOutput : public ILoggerOutput {
public:
    static constexpr std::string_view FullName = "Holmvane.FilteredLogger.Output.ConsoleOutput";
    using ILoggerOutput::Log;
    void Log(std::string_view message, std::uint32_t priority, Severity severity,
             const Tessel::Object* context) override;
};

}  // namespace Holmvane::FilteredLogger::Output
