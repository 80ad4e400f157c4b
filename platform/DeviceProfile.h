#pragma once
// The phone this desktop build pretends to be: identity, locale, screen, advertising identifier,
// installed applications and free-form settings of the other stand-ins. Read from a JSON file
// once, validated there; the rest of the code never checks it again.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace Platform {

// A missing or malformed profile. The message names the file and the field, and the value or the
// type seen: device profile "x.json": field "screen.width" must be an integer, got string "wide".
class ProfileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ScreenProfile {
    int width = 0;   // pixels, required, positive
    int height = 0;  // pixels, required, positive
    double dpi = 0;  // required, positive
};

struct DeviceProfile {
    std::string packageName;  // required, not empty
    std::string locale;       // required: language with optional region, "en", "en-US" or "en_US"
    ScreenProfile screen;     // required
    std::string advertisingIdentifier;
    bool trackingAllowed = true;
    bool identifierRequestSupported = true;
    double identifierAnswerDelaySeconds = 0;  // not negative
    std::vector<std::string> installedPackages;
    nlohmann::json plugins = nlohmann::json::object();  // settings of other stand-ins, by their name
    std::string file;  // where Load read it from; empty for a profile built in code

    // Reads and validates the profile; throws ProfileError. Unknown fields are ignored with a warning.
    static DeviceProfile Load(const std::filesystem::path& file);
    // The profile shipped in the content folder.
    static std::filesystem::path DefaultPath();

    // The profile the application loaded (a default-constructed one before SetCurrent). Thread-safe.
    static DeviceProfile Current();
    static void SetCurrent(DeviceProfile profile);

    std::string Language() const;  // lower case, "de" for "de-DE"
    std::string Country() const;   // upper case, "DE" for "de-DE"; empty when the locale has none
    bool IsInstalled(std::string_view package) const;
};

}  // namespace Platform
