#pragma once
// Plain-text entry points for code that hands log lines on (event handlers, callbacks): each
// forwards to the facade without priority, with the caller as the message's origin.

#include "framework/logger/Log.h"

namespace Holmvane {

struct LogEvents {
    static void Info(const LogMessage& text) { Log::Info(text); }
    static void Warning(const LogMessage& text) { Log::Warning(text); }
    static void Error(const LogMessage& text) { Log::Error(text); }
};

}  // namespace Holmvane
