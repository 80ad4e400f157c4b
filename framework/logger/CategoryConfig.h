#pragma once
// One category filter of an output configuration: messages whose call site lies in `category`
// pass only with a severity in `logTypeFilter` and a priority of at least `minimumPriority`.

#include <cstdint>
#include <string>

#include "framework/logger/Severity.h"

namespace Holmvane::FilteredLogger {

struct CategoryConfig {
    std::string category;  // dot-separated, "Holmvane.Privacy" or "Holmvane.Assets.AssetsService.Load"
    Severity logTypeFilter = DefaultTypeFilter;
    std::uint32_t minimumPriority = 0;
    bool readOnlyCategory = false;  // an editing hint of the configuration tools; the logger ignores it

    // Info for the first flag, plus Warning for the second, plus Error for the third.
    static Severity EvaluateSeverityFilter(bool logInfo, bool logWarning, bool logError);
    static Severity EvaluateSeverityFilter(const bool (&severityStates)[3]);

    friend bool operator==(const CategoryConfig&, const CategoryConfig&) = default;
};

}  // namespace Holmvane::FilteredLogger
