#include "framework/logger/MessageArgs.h"

namespace Holmvane::FilteredLogger {

std::string MessageArgs::GetMessage() const {
    switch (argsCount) {
        case 1:
            return StringFormat::Format(format, arg1);
        case 2:
            return StringFormat::Format(format, arg1, arg2);
        case 3:
            return StringFormat::Format(format, arg1, arg2, arg3);
        case ArrayMarker:
            return StringFormat::Format(format, parameters);
        default:
            return std::string(format);
    }
}

}  // namespace Holmvane::FilteredLogger
