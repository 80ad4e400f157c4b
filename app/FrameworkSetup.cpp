#include "app/FrameworkSetup.h"

#include "framework/core/Application.h"
#include "framework/core/ScriptletHost.h"
#include "framework/core/ThreadUtility.h"
#include "framework/privacy/ConsentService.h"
#include "framework/privacy/PrivacyTypes.h"
#include "framework/privacy/SystemLocaleProvider.h"
#include "platform/PrivacyPopupStandIn.h"

namespace App {

std::unique_ptr<Holmvane::Core> SetUpFramework(const RunContext& context) {
    Holmvane::Utility::ThreadUtility::SetMainThreadId();
    Holmvane::Utility::Application::CacheRuntimeValues();
    Holmvane::Privacy::SystemLocaleProvider::Initialize();
    Platform::RegisterPrivacyPopupStandIn(context.profile);

    auto core = std::make_unique<Holmvane::Core>(
        Holmvane::CoreOptions{.configFolder = context.engine.Options().contentPath / "config"});
    Holmvane::Privacy::RegisterTypes(Holmvane::Core::Types());
    core->Register<Holmvane::ScriptletHost>();
    core->Register<Holmvane::Privacy::IConsentService, Holmvane::Privacy::ConsentService>();
    // A failing service is logged by the core, naming it; the game runs on without it.
    core->InitializeAsync().Forget();
    return core;
}

}  // namespace App
