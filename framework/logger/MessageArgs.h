#pragma once
// A format and its arguments, formatted only when an output accepts the message. Like FormatArg it
// refers to the caller's arguments, so it is used within the log call that made it.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "framework/logger/StringFormat.h"

namespace Holmvane::FilteredLogger {

struct MessageArgs {
    // Marks that `parameters` holds the arguments.
    static constexpr std::int16_t ArrayMarker = 32767;

    explicit MessageArgs(std::string_view format) : format(format), argsCount(0) {}
    MessageArgs(std::string_view format, FormatArg arg1) : format(format), arg1(arg1), argsCount(1) {}
    MessageArgs(std::string_view format, FormatArg arg1, FormatArg arg2)
        : format(format), arg1(arg1), arg2(arg2), argsCount(2) {}
    MessageArgs(std::string_view format, FormatArg arg1, FormatArg arg2, FormatArg arg3)
        : format(format), arg1(arg1), arg2(arg2), arg3(arg3), argsCount(3) {}
    MessageArgs(std::string_view format, std::span<const FormatArg> parameters)
        : format(format), argsCount(ArrayMarker), parameters(parameters) {}

    // The formatted text: with one to three arguments or the array, composite formatting (throws
    // FormatException); without arguments the format exactly as written, braces and all.
    std::string GetMessage() const;
    // The same text appended to `out`.
    void AppendMessage(std::string& out) const;

    std::string_view format;
    FormatArg arg1, arg2, arg3;
    std::int16_t argsCount;
    std::span<const FormatArg> parameters;
};

}  // namespace Holmvane::FilteredLogger
