/*
 * Sends the facade's calls to one process-wide logger, which the first call creates and then fills
 * from the registered loaders. Creation and loading are separate steps: a function static guards
 * the first and an atomic state the second, so loaders can log through a logger that already
 * exists. The logging functions in `detail` run after an inline mask test and pass on the call
 * site captured with the message.
 */
#include "framework/logger/Log.h"

#include <atomic>

#include "framework/logger/LoggerOutputInitializer.h"

namespace Holmvane {
namespace {

std::atomic<bool> isConstructing{false};
enum class LoadState { NotLoaded, Loading, Loaded };
std::atomic<LoadState> loadState{LoadState::NotLoaded};

// A second thread arriving during construction waits for the static. The constructor itself must
// not come back here, since re-entering the initialization is undefined.
FilteredLogger::Logger& CreatedLogger() {
    // Lives until the process ends, so that logging from static destructors stays safe.
    static FilteredLogger::Logger& logger = *[] {
        isConstructing = true;
        // The logger writes its mask into the atomic that the inline test reads; until then every
        // bit is set and calls get through.
        auto* created = new FilteredLogger::Logger(&detail::acceptedSeverities);
        isConstructing = false;
        return created;
    }();
    return logger;
}

}  // namespace

FilteredLogger::Logger& Log::GetLogger() {
    FilteredLogger::Logger& logger = CreatedLogger();
    // The loaders run once, after the logger exists: a message logged meanwhile (from any thread,
    // or from the loaders themselves) reaches the configurations registered so far.
    LoadState expected = LoadState::NotLoaded;
    // The plain load spares later calls the exchange, and the exchange lets one thread through. A
    // loader that logs finds Loading here and goes on instead of starting the loaders again.
    if (loadState.load(std::memory_order_acquire) == LoadState::NotLoaded &&
        loadState.compare_exchange_strong(expected, LoadState::Loading)) {
        logger.LoadConfigurations(FilteredLogger::LoggerOutputInitializer::CreateRegisteredLoaders());
        loadState.store(LoadState::Loaded, std::memory_order_release);
    }
    return logger;
}

bool Log::IsCreated() {
    return !isConstructing;
}

bool Log::AutogenerateCategories() {
    return GetLogger().AutogenerateCategories();
}
void Log::SetAutogenerateCategories(bool on) {
    GetLogger().SetAutogenerateCategories(on);
}
void Log::AddConfig(std::shared_ptr<FilteredLogger::ILoggerOutputConfig> config) {
    GetLogger().AddConfig(std::move(config));
}
void Log::RemoveConfig(const FilteredLogger::ILoggerOutputConfig* config) {
    GetLogger().RemoveConfig(config);
}

// `where` is handed on explicitly; left to its default, it would name this function instead of the
// caller.
bool Log::CanDisplayLog(Severity severity, std::source_location where) {
    return CanDisplayLog(FilteredLogger::Logger::DefaultPriority, severity, where);
}
bool Log::CanDisplayLog(std::uint32_t priority, Severity severity, std::source_location where) {
    FilteredLogger::CallCategories categories({where.function_name()});
    return GetLogger().CanDisplayLog(priority, severity, categories);
}
bool Log::CanDisplayLog(const FilteredLogger::ILoggerOutputConfig& config, Severity severity,
                        std::source_location where) {
    return CanDisplayLog(config, FilteredLogger::Logger::DefaultPriority, severity, where);
}
bool Log::CanDisplayLog(const FilteredLogger::ILoggerOutputConfig& config, std::uint32_t priority,
                        Severity severity, std::source_location where) {
    FilteredLogger::CallCategories categories({where.function_name()});
    return GetLogger().CanDisplayLog(&config, priority, severity, categories);
}

namespace detail {

void LogMessageAs(Severity severity, const LogMessage& message, std::uint32_t priority,
                  const Tessel::Object* context) {
    Log::GetLogger().Log(message.value, priority, severity, context, message.site);
}
void LogBuilderAs(Severity severity, const LogMessageBuilder& builder, std::uint32_t priority,
                  const Tessel::Object* context) {
    Log::GetLogger().Log(builder.builder, priority, severity, context, builder.site);
}
// Only the site is taken from `format`, because `args` was built with its text.
void LogFormatAs(Severity severity, const LogFormatString& format, const FilteredLogger::MessageArgs& args,
                 std::uint32_t priority, const Tessel::Object* context) {
    Log::GetLogger().LogFormat(args, priority, severity, context, format.site);
}

}  // namespace detail
}  // namespace Holmvane
