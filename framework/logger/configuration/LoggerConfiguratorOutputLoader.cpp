/*
 * Shares one configuration node and one update subscription among the loaders of the process. Load
 * drops the earlier subscription, fetches the node again and subscribes the calling loader to it.
 * When no core exists, that loader is remembered instead, and LoadAfterCoreStarted repeats its
 * Load and passes the result on through the event, as the first caller got null.
 */
#include "framework/logger/configuration/LoggerConfiguratorOutputLoader.h"

#include "framework/core/Core.h"

namespace Holmvane::FilteredLogger {
namespace {

// Shared by all loaders: the node, and which loader listens to it with which subscription.
struct Held {
    std::shared_ptr<LoggerConfiguratorConfigNode> node;
    LoggerConfiguratorOutputLoader* listener = nullptr;
    Tessel::EventToken subscription;
    LoggerConfiguratorOutputLoader* waitingForCore = nullptr;
};
Held& held() {
    static Held state;
    return state;
}

}  // namespace

LoggerConfiguratorOutputLoader::~LoggerConfiguratorOutputLoader() {
    // The subscribed lambda captures this, so it must not outlive the loader.
    if (held().listener == this) StopListening();
    if (held().waitingForCore == this) held().waitingForCore = nullptr;
}

void LoggerConfiguratorOutputLoader::StopListening() {
    Held& state = held();
    if (state.node && state.listener) state.node->UpdatedExternally.Unsubscribe(state.subscription);
    state.listener = nullptr;
    state.subscription = {};
}

bool LoggerConfiguratorOutputLoader::AutogenerateCategories() const {
    const auto& node = held().node;
    return node && node->CurrentBuildFilterSettings().autogenerateCategories;
}

std::shared_ptr<ILoggerOutputConfig> LoggerConfiguratorOutputLoader::Load() {
    Held& state = held();
    // Comes before the node is replaced, because the token belongs to the node held until now.
    StopListening();
    state.waitingForCore = Core::Current() ? nullptr : this;
    state.node = Core::Current() ? Core::Config().GetDeserializedPropertyTree<LoggerConfiguratorConfigNode>(
                                       LoggerConfiguratorConfigNode::Key)
                                 : nullptr;
    if (!state.node) return nullptr;
    state.listener = this;
    state.subscription = state.node->UpdatedExternally.Subscribe([this] {
        // The copy keeps the node alive during the event even if a handler loads another one.
        std::shared_ptr<LoggerConfiguratorConfigNode> node = held().node;
        LoggerOutputConfigChangedFrom.Raise(node, node);
    });
    return state.node;
}

void LoggerConfiguratorOutputLoader::LoadAfterCoreStarted() {
    LoggerConfiguratorOutputLoader* loader = held().waitingForCore;
    if (!loader || !Core::Current()) return;
    // Load clears waitingForCore now that a core exists, so a second call finds nobody waiting.
    if (std::shared_ptr<ILoggerOutputConfig> node = loader->Load())
        loader->LoggerOutputConfigChangedFrom.Raise(node, nullptr);
}

std::shared_ptr<LoggerConfiguratorConfigNode> LoggerConfiguratorOutputLoader::HeldNode() {
    return held().node;
}

}  // namespace Holmvane::FilteredLogger
