/*
 * Forwards each message to the engine's debug log call that matches its severity, text and context
 * unchanged. The priority plays no part, and a value that combines severities matches no case, so
 * its message is dropped.
 */
#include "framework/logger/TesselOutput.h"

#include "engine/DebugLog.h"

namespace Holmvane::FilteredLogger::Output {

void TesselOutput::Log(std::string_view message, std::uint32_t, Severity severity,
                       const Tessel::Object* context) {
    switch (severity) {
        case Severity::Error:
            Tessel::Debug::LogError(message, context);
            return;
        case Severity::Warning:
            Tessel::Debug::LogWarning(message, context);
            return;
        case Severity::Info:
            Tessel::Debug::Log(message, context);
            return;
        default:
            return;  // not a single severity: nothing to write
    }
}

}  // namespace Holmvane::FilteredLogger::Output
