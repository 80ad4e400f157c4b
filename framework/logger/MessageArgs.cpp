/*
 * Turns a stored format and its arguments into text, choosing by argsCount which members hold the
 * arguments.
 */
#include "framework/logger/MessageArgs.h"

namespace Holmvane::FilteredLogger {

std::string MessageArgs::GetMessage() const {
    std::string out;
    AppendMessage(out);
    return out;
}

void MessageArgs::AppendMessage(std::string& out) const {
    switch (argsCount) {
        case 1:
            // One argument needs no array, so the span views the member itself.
            StringFormat::AppendFormat(out, format, std::span<const FormatArg>(&arg1, 1));
            return;
        case 2: {
            const FormatArg args[] = {arg1, arg2};
            StringFormat::AppendFormat(out, format, args);
            return;
        }
        case 3: {
            const FormatArg args[] = {arg1, arg2, arg3};
            StringFormat::AppendFormat(out, format, args);
            return;
        }
        case ArrayMarker:
            StringFormat::AppendFormat(out, format, parameters);
            return;
        default:
            // Skips the formatter, so "{0}" and "{{" stay as they are and nothing throws.
            out += format;
            return;
    }
}

}  // namespace Holmvane::FilteredLogger
