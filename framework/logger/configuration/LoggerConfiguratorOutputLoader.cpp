#include "framework/logger/configuration/LoggerConfiguratorOutputLoader.h"

#include "framework/core/Core.h"

namespace Holmvane::FilteredLogger {
namespace {

// Shared by all loaders: the node, and which loader listens to it with which subscription.
struct Held {
    std::shared_ptr<LoggerConfiguratorConfigNode> node;
    LoggerConfiguratorOutputLoader* listener = nullptr;
    Tessel::EventToken subscription;
};
Held& held() {
    static Held state;
    return state;
}

}  // namespace

LoggerConfiguratorOutputLoader::~LoggerConfiguratorOutputLoader() {
    if (held().listener == this) StopListening();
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
    StopListening();
    // The logger may be created before any core exists; then there is no configuration to read.
    state.node = Core::Current() ? Core::Config().GetDeserializedPropertyTree<LoggerConfiguratorConfigNode>(
                                       LoggerConfiguratorConfigNode::Key)
                                 : nullptr;
    if (!state.node) return nullptr;
    state.listener = this;
    state.subscription = state.node->UpdatedExternally.Subscribe([this] {
        std::shared_ptr<LoggerConfiguratorConfigNode> node = held().node;
        LoggerOutputConfigChangedFrom.Raise(node, node);
    });
    return state.node;
}

std::shared_ptr<LoggerConfiguratorConfigNode> LoggerConfiguratorOutputLoader::HeldNode() { return held().node; }

}  // namespace Holmvane::FilteredLogger
