#pragma once
// A sink of log messages. The logger creates outputs from their OutputType, so every output has a
// constructor without arguments. Log may be called from any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "framework/logger/Severity.h"

namespace Tessel {
class Object;
}

namespace Holmvane::FilteredLogger {

class ILoggerOutput {
public:
    virtual ~ILoggerOutput() = default;
    // Writes `message` as given. `context` is the engine object the message concerns, or null.
    virtual void Log(std::string_view message, std::uint32_t priority, Severity severity,
                     const Tessel::Object* context) = 0;
    void Log(std::string_view message, std::uint32_t priority, Severity severity) {
        Log(message, priority, severity, nullptr);
    }
};

// Names a kind of output and creates instances of it. Two configurations naming the same full
// name write through one output object. `create` is null for a name no output answers to.
struct OutputType {
    std::string fullName;  // dotted, "Holmvane.FilteredLogger.Output.TesselOutput"
    std::function<std::unique_ptr<ILoggerOutput>()> create;

    // The output class T, named by its `FullName`.
    template <class T>
    static OutputType Of() {
        return OutputType{std::string(T::FullName), [] { return std::make_unique<T>(); }};
    }
};

}  // namespace Holmvane::FilteredLogger
