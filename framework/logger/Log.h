#pragma once
// The framework's logging facade. Every call names its origin implicitly: the calling function
// gives the message's categories (see CallSite.h). The logger behind it is created on first use
// and lives until the process ends; calls are safe from any thread.
//
//   Log::Info("Consent service ready");
//   Log::Warning([&] { return BuildReport(); });                    // built only if an output accepts it
//   Log::InfoFormat("{0} {1} for type {2}.", "ConsentService", "AskForConsentAsync", type);
//   Log::ErrorFormat(2, *gameObject, "{0} failed: {1}", "AssetsService", error);  // priority, context
//
// Each severity has the same shapes: a message (any text, number or object with a text form) or a
// message builder, each with an optional priority and an optional context object; and a format
// with its arguments, preceded by an optional priority and then an optional context.
//
// Cost: a call whose severity no output accepts is one inline test of an atomic mask. An accepted
// call finds its categories once, formats its message once into a buffer the thread reuses, and
// hands the same text to every accepting output.

#include <atomic>
#include <cstdint>
#include <memory>
#include <source_location>
#include <span>
#include <string_view>
#include <type_traits>

#include "framework/logger/Logger.h"

namespace Holmvane {

// A log call's message together with the call site it came from.
struct LogMessage {
    template <class T>
    requires std::is_constructible_v<FormatArg, const T&> LogMessage(
        const T& message, std::source_location where = std::source_location::current())
        : value(message), site{where.function_name()} {}
    FormatArg value;
    FilteredLogger::CallSite site;
};

struct LogMessageBuilder {
    template <class F>
    requires std::is_constructible_v<FilteredLogger::MessageBuilder, F&&> LogMessageBuilder(
        F&& build, std::source_location where = std::source_location::current())
        : builder(std::forward<F>(build)), site{where.function_name()} {}
    FilteredLogger::MessageBuilder builder;
    FilteredLogger::CallSite site;
};

struct LogFormatString {
    template <class S>
    requires std::is_convertible_v<const S&, std::string_view> LogFormatString(
        const S& format, std::source_location where = std::source_location::current())
        : text(format), site{where.function_name()} {}
    std::string_view text;
    FilteredLogger::CallSite site;
};

namespace detail {

// The severities that some output of the facade's logger accepts, kept up to date by that logger
// (every severity until it exists). A call with any other severity ends at this test, inline,
// before its message is built or anything is called.
inline std::atomic<std::uint32_t> acceptedSeverities{0xFFFFFFFFu};
inline bool MayBeAccepted(Severity severity) {
    return (acceptedSeverities.load(std::memory_order_acquire) & static_cast<std::uint32_t>(severity)) != 0;
}

void LogMessageAs(Severity severity, const LogMessage& message, std::uint32_t priority,
                  const Tessel::Object* context);
void LogBuilderAs(Severity severity, const LogMessageBuilder& builder, std::uint32_t priority,
                  const Tessel::Object* context);
void LogFormatAs(Severity severity, const LogFormatString& format, const FilteredLogger::MessageArgs& args,
                 std::uint32_t priority, const Tessel::Object* context);

template <class... Args>
void LogFormatAs(Severity severity, std::uint32_t priority, const Tessel::Object* context,
                 const LogFormatString& format, const Args&... args) {
    using FilteredLogger::MessageArgs;
    if (!MayBeAccepted(severity)) return;
    if constexpr (sizeof...(Args) == 0) {
        LogFormatAs(severity, format, MessageArgs(format.text), priority, context);
    } else if constexpr (sizeof...(Args) <= 3) {
        LogFormatAs(severity, format, MessageArgs(format.text, FormatArg(args)...), priority, context);
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        LogFormatAs(severity, format, MessageArgs(format.text, std::span<const FormatArg>(list)), priority,
                    context);
    }
}

template <class... Args>
concept FormatArgs = (std::is_constructible_v<FormatArg, const Args&> && ...);

// Log::Info, Log::Warning, Log::Error.
template <Severity S>
struct MessageCalls {
    void operator()(const LogMessage& message, std::uint32_t priority = 0) const {
        if (MayBeAccepted(S)) LogMessageAs(S, message, priority, nullptr);
    }
    void operator()(const LogMessage& message, const Tessel::Object& context) const {
        if (MayBeAccepted(S)) LogMessageAs(S, message, 0, &context);
    }
    void operator()(const LogMessage& message, std::uint32_t priority, const Tessel::Object& context) const {
        if (MayBeAccepted(S)) LogMessageAs(S, message, priority, &context);
    }
    void operator()(const LogMessageBuilder& builder, std::uint32_t priority = 0) const {
        if (MayBeAccepted(S)) LogBuilderAs(S, builder, priority, nullptr);
    }
    void operator()(const LogMessageBuilder& builder, const Tessel::Object& context) const {
        if (MayBeAccepted(S)) LogBuilderAs(S, builder, 0, &context);
    }
    void operator()(const LogMessageBuilder& builder, std::uint32_t priority,
                    const Tessel::Object& context) const {
        if (MayBeAccepted(S)) LogBuilderAs(S, builder, priority, &context);
    }
};

// Log::InfoFormat, Log::WarningFormat, Log::ErrorFormat.
template <Severity S>
struct FormatCalls {
    template <class... Args>
    requires FormatArgs<Args...>
    void operator()(const LogFormatString& format, const Args&... args) const {
        LogFormatAs(S, 0, nullptr, format, args...);
    }
    template <class... Args>
    requires FormatArgs<Args...>
    void operator()(std::uint32_t priority, const LogFormatString& format, const Args&... args) const {
        LogFormatAs(S, priority, nullptr, format, args...);
    }
    template <class... Args>
    requires FormatArgs<Args...>
    void operator()(const Tessel::Object& context, const LogFormatString& format, const Args&... args) const {
        LogFormatAs(S, 0, &context, format, args...);
    }
    template <class... Args>
    requires FormatArgs<Args...>
    void operator()(std::uint32_t priority, const Tessel::Object& context, const LogFormatString& format,
                    const Args&... args) const {
        LogFormatAs(S, priority, &context, format, args...);
    }
    // The arguments as an array.
    void operator()(const LogFormatString& format, std::span<const FormatArg> args) const {
        if (MayBeAccepted(S))
            LogFormatAs(S, format, FilteredLogger::MessageArgs(format.text, args), 0, nullptr);
    }
    void operator()(std::uint32_t priority, const LogFormatString& format,
                    std::span<const FormatArg> args) const {
        if (MayBeAccepted(S))
            LogFormatAs(S, format, FilteredLogger::MessageArgs(format.text, args), priority, nullptr);
    }
    void operator()(const Tessel::Object& context, const LogFormatString& format,
                    std::span<const FormatArg> args) const {
        if (MayBeAccepted(S))
            LogFormatAs(S, format, FilteredLogger::MessageArgs(format.text, args), 0, &context);
    }
    void operator()(std::uint32_t priority, const Tessel::Object& context, const LogFormatString& format,
                    std::span<const FormatArg> args) const {
        if (MayBeAccepted(S))
            LogFormatAs(S, format, FilteredLogger::MessageArgs(format.text, args), priority, &context);
    }
};

}  // namespace detail

class Log {
public:
    static constexpr detail::MessageCalls<Severity::Info> Info{};
    static constexpr detail::MessageCalls<Severity::Warning> Warning{};
    static constexpr detail::MessageCalls<Severity::Error> Error{};
    static constexpr detail::FormatCalls<Severity::Info> InfoFormat{};
    static constexpr detail::FormatCalls<Severity::Warning> WarningFormat{};
    static constexpr detail::FormatCalls<Severity::Error> ErrorFormat{};

    // The logger, created on first use together with the configurations of the registered loaders.
    static FilteredLogger::Logger& GetLogger();
    // False only while the logger is being constructed.
    static bool IsCreated();

    static bool AutogenerateCategories();
    static void SetAutogenerateCategories(bool on);
    static void AddConfig(std::shared_ptr<FilteredLogger::ILoggerOutputConfig> config);
    static void RemoveConfig(const FilteredLogger::ILoggerOutputConfig* config);

    // Whether a message from the calling code would pass the default output configuration, or the
    // registered record of `config` (true when it is not registered).
    static bool CanDisplayLog(Severity severity,
                              std::source_location where = std::source_location::current());
    static bool CanDisplayLog(std::uint32_t priority, Severity severity,
                              std::source_location where = std::source_location::current());
    static bool CanDisplayLog(const FilteredLogger::ILoggerOutputConfig& config, Severity severity,
                              std::source_location where = std::source_location::current());
    static bool CanDisplayLog(const FilteredLogger::ILoggerOutputConfig& config, std::uint32_t priority,
                              Severity severity,
                              std::source_location where = std::source_location::current());
};

}  // namespace Holmvane
