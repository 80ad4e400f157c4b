/*
 * Builds the module table once, on the first call to Modules(), and hands out the same map
 * afterwards, so later changes to the application values are not seen.
 */
#include "sdk/core/ZKCoreModules.h"

#include <ranges>
#include <string_view>

#include "engine/Application.h"

namespace ZK {

namespace {
std::map<std::string, std::string> BuildModules() {
    // The application entries go in first and emplace never overwrites, so a listed module with
    // the same name would not replace them.
    std::map<std::string, std::string> modules{
        {"Bundle Version", Tessel::Application::version()},
        {"Product Name", Tessel::Application::productName()},
        {"Application Identifier", Tessel::Application::identifier()},
    };
    // The build lists its modules comma-separated; they share the build's version.
    for (const auto key : std::views::split(std::string_view(ZK_BUILD_MODULES), ','))
        modules.emplace(std::string(key.begin(), key.end()), ZK_BUILD_MODULE_VERSION);
    return modules;
}
}  // namespace

const std::map<std::string, std::string>& ZKCoreModules::Modules() {
    static const std::map<std::string, std::string> modules = BuildModules();
    return modules;
}

}  // namespace ZK
