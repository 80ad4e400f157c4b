/*
 * Keeps a process-wide table of loader factories and connects the loaders made from them to one
 * logger. CreateRegisteredLoaders turns the table into instances, which the constructor takes
 * over. Load then subscribes to each loader and passes its configuration to the logger, and from
 * then on OnConfigChanged swaps configurations as loaders report changes. The table has its own
 * mutex, while an initializer's loaders and subscriptions have no lock.
 */
#include "framework/logger/LoggerOutputInitializer.h"

#include <map>
#include <mutex>

#include "framework/logger/Logger.h"

namespace Holmvane::FilteredLogger {
namespace {

struct LoaderTypes {
    std::mutex mutex;
    std::map<std::string, LoggerOutputInitializer::LoaderFactory> byName;
};
LoaderTypes& Registered() {
    static LoaderTypes types;
    return types;
}

}  // namespace

void LoggerOutputInitializer::RegisterLoaderType(std::string fullName, LoaderFactory create) {
    LoaderTypes& types = Registered();
    std::lock_guard lock(types.mutex);
    types.byName[std::move(fullName)] = std::move(create);
}

LoggerOutputInitializer::Loaders LoggerOutputInitializer::CreateRegisteredLoaders() {
    // The factories are copied out so that they run after the mutex is released: a factory that
    // registers another loader type would otherwise lock the same mutex twice.
    std::vector<LoaderFactory> factories;
    {
        LoaderTypes& types = Registered();
        std::lock_guard lock(types.mutex);
        for (const auto& [name, create] : types.byName) factories.push_back(create);
    }
    Loaders loaders;
    for (const LoaderFactory& create : factories) {
        try {
            if (auto loader = create()) loaders.push_back(std::move(loader));
        } catch (...) {
            // A loader that cannot be created is left out; the logger may not log while it is created.
        }
    }
    return loaders;
}

LoggerOutputInitializer::LoggerOutputInitializer(Logger& logger, Loaders loaders)
    : logger_(logger), loaders_(std::move(loaders)) {}

LoggerOutputInitializer::~LoggerOutputInitializer() {
    // Counts subscriptions, not loaders, because there are fewer of them when Load never ran or
    // ended early with an exception.
    for (std::size_t i = 0; i < subscriptions_.size(); ++i)
        loaders_[i]->LoggerOutputConfigChangedFrom -= subscriptions_[i];
}

void LoggerOutputInitializer::Load() {
    if (loaders_.empty()) {
        logger_.SetAutogenerateCategories(true);
        return;
    }
    bool autogenerate = false;
    for (const auto& loader : loaders_) {
        // Subscribing comes before loading, so a change raised during Load() already reaches
        // OnConfigChanged.
        subscriptions_.push_back(loader->LoggerOutputConfigChangedFrom.Subscribe(
            [this](const std::shared_ptr<ILoggerOutputConfig>& newConfig,
                   const std::shared_ptr<ILoggerOutputConfig>& oldConfig) {
                OnConfigChanged(newConfig, oldConfig);
            }));
        if (std::shared_ptr<ILoggerOutputConfig> config = loader->Load()) {
            logger_.AddConfig(config);
            autogenerate = autogenerate || loader->AutogenerateCategories();
        }
    }
    logger_.SetAutogenerateCategories(autogenerate);
}

void LoggerOutputInitializer::OnConfigChanged(const std::shared_ptr<ILoggerOutputConfig>& newConfig,
                                              const std::shared_ptr<ILoggerOutputConfig>& oldConfig) {
    // Removal comes first: when both pointers are the same object, AddConfig would otherwise find
    // it registered and change nothing.
    if (oldConfig) logger_.RemoveConfig(oldConfig.get());
    if (newConfig) logger_.AddConfig(newConfig);
    bool autogenerate = false;
    for (const auto& loader : loaders_) autogenerate = autogenerate || loader->AutogenerateCategories();
    logger_.SetAutogenerateCategories(autogenerate);
}

}  // namespace Holmvane::FilteredLogger
