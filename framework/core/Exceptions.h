#pragma once
// The framework's exception policy. Throw(exception) throws when the diagnostics switch
// `throwExceptions` is on; otherwise it raises WouldThrow(exception), writes
// "Exception has not been thrown! " followed by the exception's text to the engine's error log,
// and returns so that execution goes on.

#include <atomic>
#include <exception>

#include "engine/Event.h"

namespace Holmvane {

class Exceptions {
public:
    // The diagnostics switch; off by default (release behaviour). Safe to read from any thread.
    static inline std::atomic<bool> throwExceptions = false;

    // Raised (on the calling thread) for every exception that was not thrown. Subscribe on the main
    // thread only.
    static inline Tessel::Event<const std::exception&> WouldThrow;

    template <class E>
    static void Throw(const E& exception) {
        if (throwExceptions) throw exception;
        Report(exception);
    }

private:
    static void Report(const std::exception& exception);
};

}  // namespace Holmvane
