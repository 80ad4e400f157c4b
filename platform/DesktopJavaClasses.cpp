/*
 * Answers Java calls on Android and Java framework classes, using values from a DeviceProfile.
 * Class objects handle construction, static calls and static fields; instance objects handle calls
 * by method name, and unknown names go to the base class. The main path starts at TesselPlayer's
 * currentActivity and leads from the activity to the package manager, or to the window manager,
 * the display and the DisplayMetrics object that getMetrics fills. The activity and the helpers it
 * hands out share one read-only copy of the profile. JavaBundle stands apart as a typed key-value
 * store that keeps its entries in order of insertion.
 */
#include "platform/DesktopJavaClasses.h"

#include <cmath>
#include <map>

#include "engine/DebugLog.h"
#include "platform/bridge/JavaClassRegistry.h"

namespace Platform {

namespace {

constexpr std::string_view kBundle = "android.os.Bundle";
constexpr std::string_view kDisplayMetrics = "android.util.DisplayMetrics";
constexpr std::string_view kIntent = "android.content.Intent";

using SharedProfile = std::shared_ptr<const DeviceProfile>;

// ---- android.os.Bundle ----

class BundleClass : public JavaClassImpl {
public:
    BundleClass() : JavaClassImpl(std::string(kBundle)) {}
    std::shared_ptr<JavaObjectImpl> Construct(const JavaArgs& args) override {
        if (!args.empty()) return JavaClassImpl::Construct(args);
        return std::make_shared<JavaBundle>();
    }
};

// ---- java.lang.reflect.Array ----

class ReflectArrayClass : public JavaClassImpl {
public:
    ReflectArrayClass() : JavaClassImpl("java.lang.reflect.Array") {}

    JavaValue CallStatic(std::string_view method, const JavaArgs& args) override {
        if (method != "newInstance") return JavaClassImpl::CallStatic(method, args);
        const std::string component = ComponentName(args, method);
        const auto length = ArgumentAs<std::int32_t>(args, 1, ClassName(), method);
        if (component != "java.lang.String")
            throw JavaException("java.lang.IllegalArgumentException: arrays of " + component +
                                " are not available on the desktop, only of java.lang.String");
        // Has to come before the cast to size_t below, which would turn -1 into an enormous
        // length.
        if (length < 0)
            throw JavaException("java.lang.NegativeArraySizeException: " + std::to_string(length));
        return AndroidJavaObject(
            std::make_shared<JavaStringArray>(std::vector<std::string>(static_cast<std::size_t>(length))));
    }

private:
    // The component class is passed as a java.lang.Class object, or by name.
    std::string ComponentName(const JavaArgs& args, std::string_view method) const {
        // Read as a raw JavaValue first, because the argument may be a string or an object and
        // asking for the wrong one would throw.
        const auto component = ArgumentAs<JavaValue>(args, 0, ClassName(), method);
        if (const auto* name = std::get_if<std::string>(&component)) return *name;
        const auto classObject = ArgumentAs<AndroidJavaObject>(args, 0, ClassName(), method);
        // An object of some other class is refused here; a java.lang.Class object is asked for its
        // name by a Java-style call.
        if (classObject.ClassName() != "java.lang.Class")
            detail::ThrowTypeMismatch("java.lang.Class", component, "as argument 1 of ", ClassName(), method);
        return classObject.Call<std::string>("getName");
    }
};

// ---- java.util.Locale ----

class LocaleObject : public JavaObjectImpl {
public:
    LocaleObject(std::string language, std::string country)
        : JavaObjectImpl("java.util.Locale"), language_(std::move(language)), country_(std::move(country)) {}

    JavaValue Call(std::string_view method, const JavaArgs& args) override {
        if (method == "getLanguage") return language_;
        if (method == "getCountry") return country_;
        // Joins the two as in "pt_BR"; without a country the result is just "pt", with no trailing
        // underscore.
        if (method == "toString") return country_.empty() ? language_ : language_ + "_" + country_;
        return JavaObjectImpl::Call(method, args);
    }

private:
    std::string language_;
    std::string country_;
};

class LocaleClass : public JavaClassImpl {
public:
    // The locale is read from the profile once, here, so the profile need not outlive this call
    // and repeated getDefault calls give the same object.
    explicit LocaleClass(const DeviceProfile& profile)
        : JavaClassImpl("java.util.Locale"),
          defaultLocale_(std::make_shared<LocaleObject>(profile.Language(), profile.Country())) {}

    JavaValue CallStatic(std::string_view method, const JavaArgs& args) override {
        if (method == "getDefault") return AndroidJavaObject(defaultLocale_);
        return JavaClassImpl::CallStatic(method, args);
    }

private:
    std::shared_ptr<LocaleObject> defaultLocale_;
};

// ---- android.util.DisplayMetrics ----

// Public fields of fixed Java types; Set keeps the type.
class DisplayMetricsObject : public JavaObjectImpl {
public:
    // The types of these zeros matter as much as the values: Set compares against the type stored
    // here, and Fill has to write the same types.
    DisplayMetricsObject()
        : JavaObjectImpl(std::string(kDisplayMetrics)),
          fields_{{"widthPixels", std::int32_t{0}},
                  {"heightPixels", std::int32_t{0}},
                  {"densityDpi", std::int32_t{0}},
                  {"xdpi", 0.0f},
                  {"ydpi", 0.0f},
                  {"density", 0.0f}} {}

    JavaValue Get(std::string_view field) override { return Field(field); }

    void Set(std::string_view field, const JavaValue& value) override {
        JavaValue& slot = Field(field);
        // index() tells which type a variant holds. Setting "density" to an int therefore throws,
        // while a float is stored.
        if (slot.index() != value.index())
            detail::ThrowTypeMismatch(JavaTypeName(slot), value, "for field ", ClassName(), field);
        slot = value;
    }

    // Writes through Field and so skips the type check of Set. A screen of 420.4 dpi gives xdpi
    // and ydpi 420.4, densityDpi 420 after rounding, and density 420 / 160 = 2.625.
    void Fill(const ScreenProfile& screen) {
        const auto dpi = static_cast<float>(screen.dpi);
        const auto densityDpi = static_cast<std::int32_t>(std::lround(screen.dpi));
        Field("widthPixels") = std::int32_t{screen.width};
        Field("heightPixels") = std::int32_t{screen.height};
        Field("xdpi") = dpi;
        Field("ydpi") = dpi;
        Field("densityDpi") = densityDpi;
        Field("density") = static_cast<float>(densityDpi) / 160.0f;  // 160 dpi is Android's baseline density
    }

private:
    // Unknown names throw instead of being added, which keeps the fields fixed at the six from the
    // constructor. The returned reference lets Set and Fill write the field in place.
    JavaValue& Field(std::string_view field) {
        auto found = fields_.find(field);
        if (found == fields_.end()) throw JavaException::NoSuchField(ClassName(), field);
        return found->second;
    }

    std::map<std::string, JavaValue, std::less<>> fields_;
};

class DisplayMetricsClass : public JavaClassImpl {
public:
    DisplayMetricsClass() : JavaClassImpl(std::string(kDisplayMetrics)) {}
    std::shared_ptr<JavaObjectImpl> Construct(const JavaArgs& args) override {
        if (!args.empty()) return JavaClassImpl::Construct(args);
        return std::make_shared<DisplayMetricsObject>();
    }
};

// ---- the current activity and what hangs off it ----

class DisplayObject : public JavaObjectImpl {
public:
    explicit DisplayObject(SharedProfile profile)
        : JavaObjectImpl("android.view.Display"), profile_(std::move(profile)) {}

    // getMetrics returns nothing: as on Android, it writes into the DisplayMetrics object that the
    // caller made and passed in.
    JavaValue Call(std::string_view method, const JavaArgs& args) override {
        if (method != "getMetrics") return JavaObjectImpl::Call(method, args);
        const auto target = ArgumentAs<AndroidJavaObject>(args, 0, ClassName(), method);
        if (target.IsNull())
            throw JavaException("java.lang.NullPointerException: getMetrics of a null DisplayMetrics");
        // The handle shares the implementation object, so the caller sees what is filled in here.
        // An object of another class casts to null and is reported as a type mismatch.
        auto metrics = std::dynamic_pointer_cast<DisplayMetricsObject>(target.Impl());
        if (!metrics)
            detail::ThrowTypeMismatch(kDisplayMetrics, args[0], "as argument 1 of ", ClassName(), method);
        metrics->Fill(profile_->screen);
        return {};
    }

private:
    SharedProfile profile_;
};

class WindowManagerObject : public JavaObjectImpl {
public:
    explicit WindowManagerObject(SharedProfile profile)
        : JavaObjectImpl("android.view.WindowManager"), profile_(std::move(profile)) {}

    JavaValue Call(std::string_view method, const JavaArgs& args) override {
        if (method == "getDefaultDisplay")
            return AndroidJavaObject(std::make_shared<DisplayObject>(profile_));
        return JavaObjectImpl::Call(method, args);
    }

private:
    SharedProfile profile_;
};

// An intent: what getLaunchIntentForPackage gives for an installed package, or one made with an action.
class IntentObject : public JavaObjectImpl {
public:
    IntentObject(std::string action, std::string package)
        : JavaObjectImpl(std::string(kIntent)), action_(std::move(action)), package_(std::move(package)) {}

    JavaValue Call(std::string_view method, const JavaArgs& args) override {
        if (method == "getAction") return action_;
        if (method == "getPackage") return package_;
        return JavaObjectImpl::Call(method, args);
    }

private:
    std::string action_;
    std::string package_;
};

class IntentClass : public JavaClassImpl {
public:
    IntentClass() : JavaClassImpl(std::string(kIntent)) {}
    std::shared_ptr<JavaObjectImpl> Construct(const JavaArgs& args) override {
        // The one-argument form, new Intent(action), is handled here; the package stays an empty
        // string.
        if (args.size() != 1) return JavaClassImpl::Construct(args);
        return std::make_shared<IntentObject>(ArgumentAs<std::string>(args, 0, ClassName(), "<init>"), "");
    }
};

class PackageManagerObject : public JavaObjectImpl {
public:
    explicit PackageManagerObject(SharedProfile profile)
        : JavaObjectImpl("android.content.pm.PackageManager"), profile_(std::move(profile)) {}

    JavaValue Call(std::string_view method, const JavaArgs& args) override {
        if (method != "getLaunchIntentForPackage") return JavaObjectImpl::Call(method, args);
        auto package = ArgumentAs<std::string>(args, 0, ClassName(), method);
        // A package that is not installed yields null, not an exception, so a caller can use this
        // as an installed check.
        if (!profile_->IsInstalled(package)) return {};
        return AndroidJavaObject(
            std::make_shared<IntentObject>("android.intent.action.MAIN", std::move(package)));
    }

private:
    SharedProfile profile_;
};

class ActivityObject : public JavaObjectImpl {
public:
    explicit ActivityObject(SharedProfile profile)
        : JavaObjectImpl("com.tessel.player.TesselPlayerActivity"), profile_(std::move(profile)) {}

    JavaValue Call(std::string_view method, const JavaArgs& args) override {
        if (method == "getPackageName") return profile_->packageName;
        if (method == "getPackageManager")
            return AndroidJavaObject(std::make_shared<PackageManagerObject>(profile_));
        if (method == "getWindowManager")
            return AndroidJavaObject(std::make_shared<WindowManagerObject>(profile_));
        if (method == "startActivity") {  // the desktop has no other screens: the start is logged
            const auto intent = ArgumentAs<AndroidJavaObject>(args, 0, ClassName(), method);
            if (intent.IsNull())
                throw JavaException("java.lang.NullPointerException: startActivity of a null Intent");
            Tessel::Debug::Log("activity: starts " + intent.Call<std::string>("getAction"));
            return {};
        }
        return JavaObjectImpl::Call(method, args);
    }

private:
    SharedProfile profile_;
};

class TesselPlayerClass : public JavaClassImpl {
public:
    // Builds the activity once, so that currentActivity hands out the same object each time; the
    // activity makes its helpers anew per call.
    explicit TesselPlayerClass(SharedProfile profile)
        : JavaClassImpl("com.tessel.player.TesselPlayer"),
          activity_(std::make_shared<ActivityObject>(std::move(profile))) {}

    JavaValue GetStatic(std::string_view field) override {
        if (field == "currentActivity") return AndroidJavaObject(activity_);
        return JavaClassImpl::GetStatic(field);
    }

private:
    std::shared_ptr<ActivityObject> activity_;
};

}  // namespace

// ---- JavaBundle ----

JavaBundle::JavaBundle() : JavaObjectImpl(std::string(kBundle)) {}

// The cast gives null when the object is not a bundle. Otherwise the result shares ownership of
// the same bundle; nothing is copied.
std::shared_ptr<JavaBundle> JavaBundle::From(const AndroidJavaObject& object) {
    return std::dynamic_pointer_cast<JavaBundle>(object.Impl());
}

// Searches from the front, one entry at a time. The pointer leads into entries_, so a later put
// may invalidate it; use it before changing the bundle.
const JavaValue* JavaBundle::Find(std::string_view key) const {
    for (const auto& [entryKey, value] : entries_) {
        if (entryKey == key) return &value;
    }
    return nullptr;
}

namespace {

// Shared by the put methods. Both arguments are converted before the list is touched, so a wrong
// type throws and leaves the bundle as it was.
template <class T>
void PutTyped(std::vector<JavaBundle::Entry>& entries, std::string_view method, const JavaArgs& args) {
    auto key = ArgumentAs<std::string>(args, 0, kBundle, method);
    // Naming the type in place fixes which variant alternative is used, rather than leaving it to
    // overload choice; the getters later match on precisely that type.
    JavaValue value{std::in_place_type<T>, ArgumentAs<T>(args, 1, kBundle, method)};
    for (auto& [entryKey, entryValue] : entries) {
        // An existing key keeps its place and takes the new value, even one of another type:
        // putInt a, putInt b, putString a leaves the order a, b.
        if (entryKey == key) {
            entryValue = std::move(value);
            return;
        }
    }
    entries.emplace_back(std::move(key), std::move(value));
}

// Like Java: the stored value when it has type T, else the caller's default, else `absent`.
template <class T>
JavaValue GetTyped(const JavaBundle& bundle, std::string_view method, const JavaArgs& args,
                   JavaValue absent) {
    const auto key = ArgumentAs<std::string>(args, 0, kBundle, method);
    // There is no conversion between types: after putInt("n", 5), getLong("n", 9) skips the stored
    // int and returns 9, and getLong("n") returns 0.
    if (const JavaValue* value = bundle.Find(key); value && std::holds_alternative<T>(*value)) return *value;
    if (args.size() > 1) return JavaValue{std::in_place_type<T>, ArgumentAs<T>(args, 1, kBundle, method)};
    return absent;
}

}  // namespace

JavaValue JavaBundle::Call(std::string_view method, const JavaArgs& args) {
    using std::int32_t, std::int64_t;
    // The put branches run on to the final return; the others return from within the chain. The
    // last argument passed to GetTyped is the result when no value of that type is stored and no
    // default was given: null for a string, false or zero otherwise.
    if (method == "putString")
        PutTyped<std::string>(entries_, method, args);
    else if (method == "putBoolean")
        PutTyped<bool>(entries_, method, args);
    else if (method == "putInt")
        PutTyped<int32_t>(entries_, method, args);
    else if (method == "putLong")
        PutTyped<int64_t>(entries_, method, args);
    else if (method == "putFloat")
        PutTyped<float>(entries_, method, args);
    else if (method == "putDouble")
        PutTyped<double>(entries_, method, args);
    else if (method == "getString")
        return GetTyped<std::string>(*this, method, args, JavaValue{});
    else if (method == "getBoolean")
        return GetTyped<bool>(*this, method, args, false);
    else if (method == "getInt")
        return GetTyped<int32_t>(*this, method, args, int32_t{0});
    else if (method == "getLong")
        return GetTyped<int64_t>(*this, method, args, int64_t{0});
    else if (method == "getFloat")
        return GetTyped<float>(*this, method, args, 0.0f);
    else if (method == "getDouble")
        return GetTyped<double>(*this, method, args, 0.0);
    else if (method == "containsKey")
        return Find(ArgumentAs<std::string>(args, 0, kBundle, method)) != nullptr;
    else if (method == "size")
        return static_cast<int32_t>(entries_.size());
    else if (method == "isEmpty")
        return entries_.empty();
    else if (method == "keySet") {
        // A snapshot in insertion order; later puts do not show up in a list already handed out.
        std::vector<JavaValue> keys;
        for (const auto& entry : entries_) keys.emplace_back(entry.first);
        return AndroidJavaObject(std::make_shared<JavaList>(std::move(keys)));
    } else
        return JavaObjectImpl::Call(method, args);
    return {};  // the put methods return void
}

std::vector<std::shared_ptr<JavaClassImpl>> MakeDesktopJavaClasses(const DeviceProfile& profile) {
    // One copy is made for the activity and the objects reached from it, so a later change to the
    // caller's profile does not affect them. LocaleClass takes the original, since it reads it
    // just during construction.
    auto shared = std::make_shared<const DeviceProfile>(profile);
    return {std::make_shared<BundleClass>(),         std::make_shared<JavaClassImpl>("java.lang.String"),
            std::make_shared<ReflectArrayClass>(),   std::make_shared<LocaleClass>(profile),
            std::make_shared<DisplayMetricsClass>(), std::make_shared<TesselPlayerClass>(shared),
            std::make_shared<IntentClass>()};
}

// The list is a temporary that ends with the loop, so each class object is moved out of it into
// the registry.
void RegisterDesktopJavaClasses(const DeviceProfile& profile) {
    for (auto& impl : MakeDesktopJavaClasses(profile)) JavaClassRegistry::Register(std::move(impl));
}

}  // namespace Platform
