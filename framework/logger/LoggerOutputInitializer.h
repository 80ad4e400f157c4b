#pragma once
// Finds the configuration loaders for a logger, registers what they load and follows their
// changes. Loader classes register themselves by full name (RegisterLoaderType); every logger
// created afterwards creates one instance of each, in full-name order.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "framework/logger/ILoggerOutputConfigLoader.h"

namespace Holmvane::FilteredLogger {

class Logger;

class LoggerOutputInitializer {
public:
    using Loaders = std::vector<std::unique_ptr<ILoggerOutputConfigLoader>>;
    using LoaderFactory = std::function<std::unique_ptr<ILoggerOutputConfigLoader>()>;

    // Registers a loader class; registering a name again replaces it. Thread-safe.
    static void RegisterLoaderType(std::string fullName, LoaderFactory create);
    template <class T>
    static void RegisterLoaderType(std::string fullName) {
        RegisterLoaderType(std::move(fullName), [] { return std::make_unique<T>(); });
    }
    // One new instance of each registered loader class, in full-name order. A factory that throws
    // is skipped.
    static Loaders CreateRegisteredLoaders();

    LoggerOutputInitializer(Logger& logger, Loaders loaders);
    ~LoggerOutputInitializer();
    LoggerOutputInitializer(const LoggerOutputInitializer&) = delete;
    LoggerOutputInitializer& operator=(const LoggerOutputInitializer&) = delete;

    // Subscribes to each loader, registers the configuration each one loads and sets the logger's
    // AutogenerateCategories: true without loaders, else whether a loader that supplied a
    // configuration wants it.
    void Load();

    const Loaders& loaders() const { return loaders_; }

private:
    void OnConfigChanged(const std::shared_ptr<ILoggerOutputConfig>& newConfig,
                         const std::shared_ptr<ILoggerOutputConfig>& oldConfig);

    Logger& logger_;
    Loaders loaders_;
    std::vector<Tessel::EventToken> subscriptions_;  // one per loader, in loader order
};

}  // namespace Holmvane::FilteredLogger
