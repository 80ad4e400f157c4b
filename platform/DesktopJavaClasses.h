#pragma once
// The Java classes a desktop build answers from its device profile:
//   "android.os.Bundle"                 typed put*/get*, keySet(), containsKey(), size()
//   "java.lang.String"                  the class only (an argument of reflect.Array.newInstance)
//   "java.lang.reflect.Array"           newInstance(java.lang.String class or name, length)
//   "java.util.Locale"                  getDefault() with getLanguage(), getCountry(), toString()
//   "android.util.DisplayMetrics"       fields widthPixels, heightPixels, xdpi, ydpi, densityDpi, density
//   "com.tessel.player.TesselPlayer"    static field currentActivity: the activity with
//       getPackageName(), getPackageManager().getLaunchIntentForPackage(package) (null when the
//       package is not installed), getWindowManager().getDefaultDisplay().getMetrics(metrics) and
//       startActivity(intent), which writes "activity: starts <action>" to the debug log
//   "android.content.Intent"            new Intent(action) with getAction()

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/DeviceProfile.h"
#include "platform/bridge/JavaImpl.h"

namespace Platform {

// An android.os.Bundle. Entries keep their Java type and the order of their first put; a repeated
// put replaces the value in place. Not thread-safe, like its Java original.
class JavaBundle : public JavaObjectImpl {
public:
    using Entry = std::pair<std::string, JavaValue>;

    JavaBundle();

    // The bundle behind `object`, or nullptr when it is null or not a bundle.
    static std::shared_ptr<JavaBundle> From(const AndroidJavaObject& object);

    const std::vector<Entry>& Entries() const { return entries_; }
    const JavaValue* Find(std::string_view key) const;  // nullptr when absent

    JavaValue Call(std::string_view method, const JavaArgs& args) override;

private:
    std::vector<Entry> entries_;
};

// One implementation per class above, answering from `profile`.
std::vector<std::shared_ptr<JavaClassImpl>> MakeDesktopJavaClasses(const DeviceProfile& profile);
// Registers MakeDesktopJavaClasses(profile), replacing earlier registrations of those names.
void RegisterDesktopJavaClasses(const DeviceProfile& profile);

}  // namespace Platform
