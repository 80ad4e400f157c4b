/*
 * Reduces a language and a region to a culture that ICU knows and keeps the outcome in static
 * state. Initialize takes the pair from the device's Java locale, or from the engine's system
 * locale when there is none. Either way CultureOf decides the culture, while a device region is
 * checked separately against ICU's country list.
 */
#include "framework/privacy/SystemLocaleProvider.h"

#include <unicode/uloc.h>

#include <algorithm>
#include <cctype>

#include "engine/Application.h"
#include "framework/logger/Log.h"
#include "platform/bridge/AndroidJava.h"

namespace Holmvane::Privacy {

namespace {

// The unsigned char parameter matters: std::tolower is undefined for negative values other than
// EOF.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

bool IsKnownRegion(const std::string& code) {
    if (code.empty()) return false;
    // ICU ends this list with a null pointer and gives upper-case codes, so callers pass upper
    // case.
    for (const char* const* country = uloc_getISOCountries(); *country; ++country)
        if (code == *country) return true;
    return false;
}

// `name` in the form "de" or "de_AT".
bool IsKnownLocale(const std::string& name) {
    for (int32_t i = 0; i < uloc_countAvailable(); ++i)
        if (name == uloc_getAvailable(i)) return true;
    return false;
}

// ICU joins the parts with an underscore, the culture name with a hyphen. "de" with "AT" gives
// "de-AT", "de" with an unknown region gives "de", and an unknown language gives the neutral
// culture.
CultureInfo CultureOf(const std::string& language, const std::string& region) {
    if (!region.empty() && IsKnownLocale(language + "_" + region))
        return CultureInfo{language + "-" + region};
    if (IsKnownLocale(language)) return CultureInfo{language};
    return CultureInfo{};
}

// The platform's own culture and region: the engine's system locale ("de-DE", "de_DE" or "de").
CultureInfo CurrentCulture() {
    const std::string& locale = Tessel::Application::systemLocale();
    std::size_t separator = locale.find_first_of("-_");
    // Without a separator the whole locale is the language: "de" gives "de" and no region, "de_de"
    // gives "de" and "DE".
    return CultureOf(Lower(locale.substr(0, separator)),
                     separator == std::string::npos ? std::string() : Upper(locale.substr(separator + 1)));
}
// Taken from the checked culture, so the region is empty when the locale names none or the pair is
// unknown.
RegionInfo CurrentRegion() {
    std::string name = CurrentCulture().name;
    std::size_t hyphen = name.find('-');
    return RegionInfo{hyphen == std::string::npos ? std::string() : name.substr(hyphen + 1)};
}

}  // namespace

RegionInfo SystemLocaleProvider::RegionInfo() {
    // Before Initialize the region is worked out anew on each call and not stored.
    return regionInfo_ ? *regionInfo_ : CurrentRegion();
}

void SystemLocaleProvider::ResetStaticState() {
    cultureInfo_ = {};
    regionInfo_.reset();
}

void SystemLocaleProvider::Initialize() {
    Platform::AndroidJavaObject locale;
    try {
        locale = Platform::AndroidJavaClass("java.util.Locale")
                     .CallStatic<Platform::AndroidJavaObject>("getDefault");
    } catch (const Platform::JavaException& error) {
        Log::WarningFormat("{0} {1} could not read the device locale, using the platform's: {2}",
                           "SystemLocaleProvider", "Initialize", error.what());
    }
    // Also reached after the exception above, which leaves the object null.
    if (locale.IsNull()) {
        cultureInfo_ = CurrentCulture();
        regionInfo_ = CurrentRegion();
        return;
    }
    const std::string country = Upper(locale.Call<std::string>("getCountry"));
    // Privacy:: is needed because RegionInfo alone names the method here. The culture below still
    // gets the device's own country, so an empty one yields the language alone even if the region
    // fell back.
    regionInfo_ = IsKnownRegion(country) ? Privacy::RegionInfo{country} : CurrentRegion();
    cultureInfo_ = CultureOf(Lower(locale.Call<std::string>("getLanguage")), country);
}

}  // namespace Holmvane::Privacy
