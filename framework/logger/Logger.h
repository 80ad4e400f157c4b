#pragma once
// The filtered logger behind the Log facade: an ordered list of output configurations, each an
// output with a severity mask and category filters. A message reaches an output when its severity
// passes the mask and, where the configuration has categories, the deepest category of the call
// site that the configuration names lets it through.
//
// Logging is safe from any thread and takes no lock: each call reads an immutable snapshot of the
// list, which configuration changes replace (copy-on-write). Replaced lists are kept until the
// logger is destroyed, so a logging thread never reads a freed one; changes are rare (start-up,
// node reloads), so this costs a few small lists. Configuration changes belong to the main thread. Nothing is
// built for a message that no output accepts: builders are not called and formats are not formatted.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "framework/logger/CallSite.h"
#include "framework/logger/ILoggerOutputConfig.h"
#include "framework/logger/ILoggerOutputConfigLoader.h"
#include "framework/logger/MessageArgs.h"
#include "framework/logger/StringFormat.h"

namespace Holmvane::FilteredLogger {

class LoggerOutputInitializer;

// The logger's record of one registered configuration.
struct OutputConfiguration {
    std::shared_ptr<ILoggerOutputConfig> config;
    // The configuration's TypeFilter when it was registered: logging threads read the record,
    // never the configuration object, which the main thread may be refreshing.
    Severity typeFilter = DefaultTypeFilter;
    std::shared_ptr<ILoggerOutput> output;         // null when the configuration names no known output
    std::vector<CategoryConfig> sortedCategories;  // deepest first, one entry per name
    // Each sorted category's interned name and its number of dot-separated parts: a call's
    // categories hold one name per depth, so an entry is compared with that one name, by address.
    std::vector<std::pair<const std::string*, std::size_t>> sortedNames;
};

// The categories of one log call: generated at most once, and only when a configuration with
// category filters asks for them.
class CallCategories {
public:
    explicit CallCategories(CallSite site) : site_(site) {}
    // Interned (InternCategory), shortest first; null when the call site is unknown.
    const std::vector<const std::string*>* Get();

private:
    CallSite site_;
    const std::vector<const std::string*>* categories_ = nullptr;
    bool generated_ = false;
};

// A function without arguments that returns a message's text, called only for outputs that
// accept the message. Refers to the callable, so it is used within the call that made it.
class MessageBuilder {
public:
    template <class F>
    requires(std::is_invocable_r_v<std::string, F&> && !std::is_constructible_v<FormatArg, const F&>)
        MessageBuilder(F&& build)
        : callable_(const_cast<void*>(static_cast<const void*>(&build))),
          call_([](void* callable) -> std::string {
              return (*static_cast<std::remove_reference_t<F>*>(callable))();
          }) {}

    std::string operator()() const { return call_(callable_); }

private:
    void* callable_;
    std::string (*call_)(void*);
};

class Logger {
public:
    static constexpr std::uint32_t DefaultPriority = 0;
    // The facade and the logger; their own frames are never the origin of a message.
    static constexpr std::string_view logClassName = "Holmvane.Log";
    static constexpr std::string_view loggerClassName = "Holmvane.FilteredLogger.Logger";

    // Registers the built-in configuration: every message to the engine's debug log. The severities
    // some output accepts are also stored in `acceptedMirror` when given (the facade's inline test).
    explicit Logger(std::atomic<std::uint32_t>* acceptedMirror = nullptr);
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // Lets `loaders` supply their configurations (once, right after construction).
    void LoadConfigurations(std::vector<std::unique_ptr<ILoggerOutputConfigLoader>> loaders);

    // Dispatch to every accepting output. A message that is not text, and MessageArgs, are turned
    // into text once, when the first output accepts them, in a buffer the thread reuses; every
    // accepting output gets that text. A builder is called anew for each accepting output.
    // FormatException of a bad format reaches the caller once an output accepts the message.
    void Log(const FormatArg& message, std::uint32_t priority, Severity severity,
             const Tessel::Object* context = nullptr, CallSite site = {});
    void Log(const MessageBuilder& messageBuilder, std::uint32_t priority, Severity severity,
             const Tessel::Object* context = nullptr, CallSite site = {});
    void LogFormat(const MessageArgs& messageArgs, std::uint32_t priority, Severity severity,
                   const Tessel::Object* context = nullptr, CallSite site = {});

    // Registers `config` (null: nothing). The same object twice: a warning, nothing changes.
    // A configuration that disables the built-in output removes it.
    void AddConfig(std::shared_ptr<ILoggerOutputConfig> config);
    // Unregisters `config`; no effect when it is not registered. When the last configuration that
    // disabled the built-in output goes, the built-in one is registered again at the end.
    void RemoveConfig(const ILoggerOutputConfig* config);

    // Whether a message would pass the default configuration, the registered record of `config`
    // (true when it is not registered), or `record` (true for null).
    bool CanDisplayLog(std::uint32_t priority, Severity severity, CallCategories& categories) const;
    bool CanDisplayLog(const ILoggerOutputConfig* config, std::uint32_t priority, Severity severity,
                       CallCategories& categories) const;
    bool CanDisplayLog(const OutputConfiguration* record, std::uint32_t priority, Severity severity,
                       CallCategories& categories) const;

    // The record the facade's CanDisplayLog consults: the first registered one that disables the
    // built-in output, else the built-in one; null until the first AddConfig or RemoveConfig.
    // Lives as long as the logger.
    const OutputConfiguration* DefaultOutputConfiguration() const {
        return defaultOutputConfiguration_.load(std::memory_order_acquire);
    }

    bool AutogenerateCategories() const { return autogenerateCategories_.load(std::memory_order_relaxed); }
    void SetAutogenerateCategories(bool on) { autogenerateCategories_.store(on, std::memory_order_relaxed); }

    // The registered records in order (a snapshot).
    std::vector<std::shared_ptr<const OutputConfiguration>> OutputConfigurations() const {
        return *outputConfigurations_.load(std::memory_order_acquire);
    }
    const std::shared_ptr<const OutputConfiguration>& BuiltInOutputConfiguration() const {
        return builtInOutputConfiguration_;
    }

private:
    using Records = std::vector<std::shared_ptr<const OutputConfiguration>>;

    template <class WriteTo>
    void Dispatch(std::uint32_t priority, Severity severity, CallSite site, const WriteTo& writeTo);
    std::shared_ptr<const OutputConfiguration> ProcessConfig(
        const std::shared_ptr<ILoggerOutputConfig>& config, const Records& records);
    void UpdateDefaultConfiguration(const Records& records);
    void Publish(Records records);

    std::atomic<const Records*> outputConfigurations_{nullptr};
    std::vector<std::unique_ptr<const Records>> publishedLists_;  // every list published so far
    // The severities some record with an output lets through: a message outside it is dropped
    // before the list is even read.
    std::atomic<Severity> acceptedSeverities_{Severity::None};
    std::atomic<std::uint32_t>* acceptedMirror_;
    std::atomic<const OutputConfiguration*> defaultOutputConfiguration_{nullptr};
    std::shared_ptr<const OutputConfiguration> builtInOutputConfiguration_;
    std::atomic<bool> autogenerateCategories_{true};
    std::mutex changeMutex_;  // serialises configuration changes; logging never takes it
    std::unique_ptr<LoggerOutputInitializer> initializer_;
};

}  // namespace Holmvane::FilteredLogger
