#include "sdk/core/ZKCoreModules.h"

#include "engine/Application.h"

namespace ZK {

const std::map<std::string, std::string>& ZKCoreModules::Modules() {
    static const std::map<std::string, std::string> modules{
        {"ZKSDK.Core", ZK_BUILD_MODULE_VERSION},
        {"Holmvane.Core", ZK_BUILD_MODULE_VERSION},
        {"Bundle Version", Tessel::Application::version()},
        {"Product Name", Tessel::Application::productName()},
        {"Application Identifier", Tessel::Application::identifier()},
    };
    return modules;
}

}  // namespace ZK
