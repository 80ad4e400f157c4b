#include "platform/AttributionStandIn.h"

#include "platform/PluginSettings.h"
#include "platform/bridge/JavaClassRegistry.h"

namespace Platform {

namespace {

class AttributionClass : public JavaClassImpl {
public:
    explicit AttributionClass(AttributionStandInSettings settings)
        : JavaClassImpl(kAttributionClass), settings_(std::move(settings)) {}

    JavaValue CallStatic(std::string_view method, const JavaArgs& args) override {
        if (method == "getInstallationId") return settings_.installationId;
        return JavaClassImpl::CallStatic(method, args);
    }

private:
    AttributionStandInSettings settings_;
};

}  // namespace

AttributionStandInSettings AttributionStandInSettings::FromProfile(const DeviceProfile& profile) {
    const PluginSettings plugin(profile, "attribution");
    return AttributionStandInSettings{.installationId =
                                          plugin.String("installationId", "desktop-attribution-id")};
}

std::shared_ptr<JavaClassImpl> MakeAttributionStandIn(AttributionStandInSettings settings) {
    return std::make_shared<AttributionClass>(std::move(settings));
}

void RegisterAttributionStandIn(const DeviceProfile& profile) {
    JavaClassRegistry::Register(MakeAttributionStandIn(AttributionStandInSettings::FromProfile(profile)));
}

}  // namespace Platform
