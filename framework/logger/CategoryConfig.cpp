/*
 * Folds three on/off flags into one Severity mask, adding a value for each flag that is set; three
 * false flags leave None.
 */
#include "framework/logger/CategoryConfig.h"

namespace Holmvane::FilteredLogger {

Severity CategoryConfig::EvaluateSeverityFilter(bool logInfo, bool logWarning, bool logError) {
    Severity mask = Severity::None;
    if (logInfo) mask = mask | Severity::Info;
    if (logWarning) mask = mask | Severity::Warning;
    if (logError) mask = mask | Severity::Error;
    return mask;
}

// Only an array of exactly three flags binds here.
Severity CategoryConfig::EvaluateSeverityFilter(const bool (&severityStates)[3]) {
    return EvaluateSeverityFilter(severityStates[0], severityStates[1], severityStates[2]);
}

}  // namespace Holmvane::FilteredLogger
