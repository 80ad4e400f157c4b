/*
 * Answers two device questions with fixed values from the device profile. Registration reads the
 * settings once and moves them into a single object, which the class holds and returns from
 * instance(). A later change of profile therefore shows only after registering again.
 */
#include "platform/DeviceUtilsStandIn.h"

#include "platform/PluginSettings.h"
#include "platform/bridge/JavaClassRegistry.h"

namespace Platform {

namespace {

// Both the class and its object carry this name, and it is passed to the base classes for calls
// they handle.
constexpr std::string_view kClassName = "com.viz.ridurovarizazuzave.Utils";

class UtilsObject : public JavaObjectImpl {
public:
    explicit UtilsObject(DeviceUtilsStandInSettings settings)
        : JavaObjectImpl(std::string(kClassName)), settings_(std::move(settings)) {}

    JavaValue Call(std::string_view method, const JavaArgs& args) override {
        if (method == "IsHmsOnly") return settings_.hmsOnly;
        if (method == "getISOCountry") return settings_.isoCountry;
        return JavaObjectImpl::Call(method, args);
    }

private:
    DeviceUtilsStandInSettings settings_;
};

class UtilsClass : public JavaClassImpl {
public:
    explicit UtilsClass(DeviceUtilsStandInSettings settings)
        : JavaClassImpl(std::string(kClassName)),
          instance_(std::make_shared<UtilsObject>(std::move(settings))) {}

    JavaValue CallStatic(std::string_view method, const JavaArgs& args) override {
        // Wraps the same shared object on each call, so all callers see the same settings.
        if (method == "instance") return AndroidJavaObject(instance_);
        return JavaClassImpl::CallStatic(method, args);
    }

private:
    std::shared_ptr<UtilsObject> instance_;
};

}  // namespace

DeviceUtilsStandInSettings DeviceUtilsStandInSettings::FromProfile(const DeviceProfile& profile) {
    // The second argument of each read below is the fallback, matching the defaults in the struct.
    const PluginSettings plugin(profile, "deviceUtils");
    return DeviceUtilsStandInSettings{.hmsOnly = plugin.Bool("hmsOnly", false),
                                      .isoCountry = plugin.String("isoCountry", "")};
}

std::shared_ptr<JavaClassImpl> MakeDeviceUtilsStandIn(DeviceUtilsStandInSettings settings) {
    return std::make_shared<UtilsClass>(std::move(settings));
}

void RegisterDeviceUtilsStandIn(const DeviceProfile& profile) {
    JavaClassRegistry::Register(MakeDeviceUtilsStandIn(DeviceUtilsStandInSettings::FromProfile(profile)));
}

}  // namespace Platform
