#pragma once
// The device's language and region, read once at application start from the Java class
// "java.util.Locale". Until then the culture is the neutral one, whose language matches no
// language code, and the region is the platform's current one. Main thread only.

#include <optional>
#include <string>

namespace Holmvane::Privacy {

// A culture such as "de-AT" or "de"; the neutral culture has an empty name.
struct CultureInfo {
    std::string name;

    // Lower-case language part, "de" for "de-AT"; empty for the neutral culture.
    std::string TwoLetterISOLanguageName() const { return name.substr(0, name.find('-')); }
    friend bool operator==(const CultureInfo&, const CultureInfo&) = default;
};

// A region such as "AT"; empty when not known.
struct RegionInfo {
    std::string name;
    friend bool operator==(const RegionInfo&, const RegionInfo&) = default;
};

class SystemLocaleProvider {
public:
    static const Privacy::CultureInfo& CultureInfo() { return cultureInfo_; }
    static Privacy::RegionInfo RegionInfo();

    // Asks "java.util.Locale" for getDefault(). With a locale, the region is its country when that
    // is a known region (else the platform's current region), and the culture is language-region
    // when that culture is known, else the language alone (the neutral culture when even that is
    // unknown). Without a locale, the platform's current culture and region (the engine's system
    // locale).
    static void Initialize();
    // The locale describes one run of the application. A test that starts a new run in the same
    // process clears it first.
    static void ResetStaticState();

private:
    static inline Privacy::CultureInfo cultureInfo_;
    static inline std::optional<Privacy::RegionInfo> regionInfo_;  // none until Initialize
};

}  // namespace Holmvane::Privacy
