#include "app/FrameworkSetup.h"

#include "framework/core/Application.h"
#include "framework/core/ScriptletHost.h"
#include "framework/core/ThreadUtility.h"
#include "framework/crosspromo/CrossPromoService.h"
#include "framework/logger/configuration/LoggerConfigurationTypes.h"
#include "framework/logger/configuration/LoggerConfiguratorOutputLoader.h"
#include "framework/logger/configuration/LoggerConfiguratorService.h"
#include "framework/privacy/ConsentService.h"
#include "framework/privacy/PrivacyTypes.h"
#include "framework/privacy/SystemLocaleProvider.h"
#include "sdk/core/FirebaseCrashlyticsService.h"

namespace App {

Framework SetUpFramework(const RunContext& context) {
    Holmvane::Utility::ThreadUtility::SetMainThreadId();
    Holmvane::Utility::Application::CacheRuntimeValues();

    // The "logger" node's loader before anything can log: the logger looks its loaders up when
    // first used, which may be inside the core's constructor (its reader logs a broken file).
    Holmvane::FilteredLogger::RegisterLoader();
    auto core = std::make_unique<Holmvane::Core>(
        Holmvane::CoreOptions{.configFolder = context.engine.Options().contentPath / "config"});
    Holmvane::FilteredLogger::RegisterTypes(Holmvane::Core::Types());
    // A logger created while the core was being built reads the node now that its outputs are
    // known, so the node decides every line from here on.
    Holmvane::FilteredLogger::LoggerConfiguratorOutputLoader::LoadAfterCoreStarted();
    Holmvane::Privacy::SystemLocaleProvider::Initialize();
    Holmvane::Privacy::RegisterTypes(Holmvane::Core::Types());
    Holmvane::CrossPromo::RegisterTypes(Holmvane::Core::Types());
    core->Register<Holmvane::ScriptletHost>();
    core->Register<Holmvane::FilteredLogger::ILoggerConfiguratorService,
                   Holmvane::FilteredLogger::LoggerConfiguratorService>();
    core->Register<Holmvane::Privacy::IConsentService, Holmvane::Privacy::ConsentService>();
    // The SDK's crash reporting is a framework service too.
    core->Register<ZK::IFirebaseCrashlyticsService, ZK::FirebaseCrashlyticsService>();
    auto assets = std::make_unique<AssetsContent>(context, *core);
    // House ads; their creatives are the assets service's temporary resources.
    core->Register<Holmvane::CrossPromo::CrossPromoService>();
    // A failing service is logged by the core, naming it; the game runs on without it.
    core->InitializeAsync().Forget();
    return Framework{std::move(assets), std::move(core)};
}

}  // namespace App
