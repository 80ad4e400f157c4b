// The desktop Java classes answer the way the rest of the code calls them, from the profile.

#include <gtest/gtest.h>

#include "platform/DesktopJavaClasses.h"
#include "platform/bridge/JavaClassRegistry.h"

namespace Platform {
namespace {

// The profile the expectations below are traced from: its locale, screen and packages come back
// through the Java classes.
DeviceProfile TestProfile() {
    DeviceProfile profile;
    profile.packageName = "com.test.game";
    profile.locale = "de-DE";
    profile.screen = {1200, 1920, 320.4};
    profile.installedPackages = {"com.test.game", "com.facebook.lite"};
    return profile;
}

class JavaDesktop : public ::testing::Test {
protected:
    // The default argument lets the test framework construct the fixture without arguments. Every
    // desktop class is registered before the test body starts.
    explicit JavaDesktop(const DeviceProfile& profile = TestProfile()) {
        for (auto& impl : MakeDesktopJavaClasses(profile)) classes_.emplace_back(std::move(impl));
    }

    static AndroidJavaObject Activity() {
        return AndroidJavaClass("com.tessel.player.TesselPlayer")
            .GetStatic<AndroidJavaObject>("currentActivity");
    }

private:
    std::vector<ScopedJavaClass> classes_;
};

TEST_F(JavaDesktop, BundleKeepsTypedEntriesInFirstPutOrder) {
    AndroidJavaObject bundle("android.os.Bundle");
    bundle.Call("putString", "name", "level_end");
    bundle.Call("putBoolean", "won", true);
    bundle.Call("putInt", "level", 3);
    // The type is spelled out because a plain 90000 would be an int, and the puts are strict about
    // types.
    bundle.Call("putLong", "time", std::int64_t{90000});
    bundle.Call("putFloat", "ratio", 0.5f);
    bundle.Call("putDouble", "revenue", 0.01);
    bundle.Call("putInt", "level", 4);  // replaces in place

    // "level" keeps the third place from its first put but holds the later value 4. Seven puts
    // therefore leave six entries.
    const std::vector<JavaBundle::Entry> expected{
        {"name", std::string("level_end")}, {"won", true},   {"level", std::int32_t{4}},
        {"time", std::int64_t{90000}},      {"ratio", 0.5f}, {"revenue", 0.01},
    };
    // From gives null for an object that is no bundle, so this is checked before the pointer is
    // used.
    ASSERT_NE(JavaBundle::From(bundle), nullptr);
    EXPECT_EQ(JavaBundle::From(bundle)->Entries(), expected);
    EXPECT_EQ(bundle.Call<int>("size"), 6);

    const auto keys = bundle.Call<AndroidJavaObject>("keySet");
    ASSERT_EQ(keys.Call<int>("size"), 6);
    // Keys come in the same order as the entries, so index 5 is the last one.
    EXPECT_EQ(keys.Call<std::string>("get", 5), "revenue");
}

TEST_F(JavaDesktop, BundleGettersFollowJavaDefaults) {
    AndroidJavaObject bundle("android.os.Bundle");
    bundle.Call("putInt", "level", 3);

    EXPECT_EQ(bundle.Call<int>("getInt", "level"), 3);
    // Without a default a missing key reads as 0; with one, as in the next line, it reads as the
    // default given.
    EXPECT_EQ(bundle.Call<int>("getInt", "missing"), 0);
    EXPECT_EQ(bundle.Call<int>("getInt", "missing", 9), 9);
    EXPECT_EQ(bundle.Call<std::int64_t>("getLong", "level"), 0);  // stored as int, not long
    EXPECT_TRUE(bundle.Call<AndroidJavaObject>("getString", "missing").IsNull());
    EXPECT_TRUE(bundle.Call<bool>("containsKey", "level"));
}

TEST_F(JavaDesktop, BundlePutRejectsAValueOfAnotherType) {
    AndroidJavaObject bundle("android.os.Bundle");
    EXPECT_THROW(bundle.Call("putInt", "level", std::int64_t{3}), JavaException);
    // A put without its value is refused like one of the wrong type, and neither leaves an entry
    // behind.
    EXPECT_THROW(bundle.Call("putString", "name"), JavaException);
    EXPECT_TRUE(JavaBundle::From(bundle)->Entries().empty());
}

TEST_F(JavaDesktop, ReflectArrayMakesStringArrays) {
    AndroidJavaClass array("java.lang.reflect.Array");

    // The element type may be given as a class object or, as below, by its name.
    const auto empty =
        array.CallStatic<AndroidJavaObject>("newInstance", AndroidJavaClass("java.lang.String"), 0);
    const auto byName = array.CallStatic<AndroidJavaObject>("newInstance", "java.lang.String", 2);

    // This is Java's own runtime name for an array of String.
    EXPECT_EQ(empty.ClassName(), "[Ljava.lang.String;");
    EXPECT_EQ(JavaValueAs<std::vector<std::string>>(empty, "test", "array"), std::vector<std::string>{});
    // The elements of a new array have not been set and read as empty strings.
    EXPECT_EQ(JavaValueAs<std::vector<std::string>>(byName, "test", "array"), std::vector<std::string>(2));
    EXPECT_THROW(array.CallStatic("newInstance", AndroidJavaClass("android.os.Bundle"), 1), JavaException);
    EXPECT_THROW(array.CallStatic("newInstance", "java.lang.String", -1), JavaException);
}

struct LocaleCase {
    const char* locale;
    const char* language;
    const char* country;
    const char* text;
};

TEST(JavaDesktopLocale, DefaultLocaleComesFromTheProfile) {
    // Both separators are accepted and the case is put right, so "pt_br" gives "pt", "BR" and
    // "pt_BR". Without a country the text has no trailing underscore, and a numeric region such as
    // 419 is kept.
    const LocaleCase cases[] = {
        {"de-DE", "de", "DE", "de_DE"},
        {"pt_br", "pt", "BR", "pt_BR"},
        {"EN", "en", "", "en"},
        {"es-419", "es", "419", "es_419"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        auto profile = TestProfile();
        profile.locale = c.locale;
        // Declared inside the loop so that one case's classes are unregistered before the next
        // case registers its own.
        std::vector<ScopedJavaClass> classes;
        for (auto& impl : MakeDesktopJavaClasses(profile)) classes.emplace_back(std::move(impl));

        const auto locale = AndroidJavaClass("java.util.Locale").CallStatic<AndroidJavaObject>("getDefault");
        EXPECT_EQ(locale.Call<std::string>("getLanguage"), c.language);
        EXPECT_EQ(locale.Call<std::string>("getCountry"), c.country);
        EXPECT_EQ(locale.Call<std::string>("toString"), c.text);
    }
}

TEST_F(JavaDesktop, PackageManagerLaunchesOnlyInstalledPackages) {
    const auto packageManager = Activity().Call<AndroidJavaObject>("getPackageManager");

    const auto intent =
        packageManager.Call<AndroidJavaObject>("getLaunchIntentForPackage", "com.facebook.lite");
    ASSERT_FALSE(intent.IsNull());
    EXPECT_EQ(intent.Call<std::string>("getPackage"), "com.facebook.lite");
    // A package that is not installed gives a null object, not an exception, so callers must test
    // for null.
    EXPECT_TRUE(
        packageManager.Call<AndroidJavaObject>("getLaunchIntentForPackage", "com.facebook.katana").IsNull());
    EXPECT_EQ(Activity().Call<std::string>("getPackageName"), "com.test.game");
}

TEST_F(JavaDesktop, DisplayMetricsAreFilledFromTheScreen) {
    // As on Android, the caller makes the metrics object and getMetrics fills in its fields;
    // nothing is returned.
    AndroidJavaObject metrics("android.util.DisplayMetrics");
    Activity()
        .Call<AndroidJavaObject>("getWindowManager")
        .Call<AndroidJavaObject>("getDefaultDisplay")
        .Call("getMetrics", metrics);

    EXPECT_EQ(metrics.Get<int>("widthPixels"), 1200);
    EXPECT_EQ(metrics.Get<int>("heightPixels"), 1920);
    EXPECT_FLOAT_EQ(metrics.Get<float>("xdpi"), 320.4f);
    EXPECT_FLOAT_EQ(metrics.Get<float>("ydpi"), 320.4f);
    // The density is a whole number here, so 320.4 becomes 320. The scale below is relative to
    // Android's baseline of 160 dpi: 320 / 160 = 2.0.
    EXPECT_EQ(metrics.Get<int>("densityDpi"), 320);
    EXPECT_FLOAT_EQ(metrics.Get<float>("density"), 2.0f);
}

TEST_F(JavaDesktop, GetMetricsWantsADisplayMetricsObject) {
    const auto display =
        Activity().Call<AndroidJavaObject>("getWindowManager").Call<AndroidJavaObject>("getDefaultDisplay");
    // An object of another class and a null object are both refused.
    EXPECT_THROW(display.Call("getMetrics", AndroidJavaObject("android.os.Bundle")), JavaException);
    EXPECT_THROW(display.Call("getMetrics", AndroidJavaObject()), JavaException);
    // 2.0 is a double, and the field does not convert it; 2.0f would have the field's type.
    EXPECT_THROW(AndroidJavaObject("android.util.DisplayMetrics").Set("xdpi", 2.0),
                 JavaException);  // a float field
}

}  // namespace
}  // namespace Platform
