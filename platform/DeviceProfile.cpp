/*
 * Turns a JSON file into a checked DeviceProfile and keeps the one profile the process currently
 * uses. Load parses the file and passes the tree to Read, which validates it field by field and
 * copies the values over. Loading does not install anything: a caller passes the result to
 * SetCurrent, and Current then hands out copies made under the same mutex. Language and Country
 * are worked out from the locale text on each call, so they follow any change to that field.
 */
#include "platform/DeviceProfile.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <mutex>
#include <regex>

#include "engine/JsonText.h"
#include "platform/ProfileReader.h"

namespace Platform {

namespace {

using nlohmann::json;
using Kind = ProfileReader::Kind;

// "en", "en-US", "en_US", "es-419".
bool IsLocaleTag(const std::string& locale) {
    // Static, so the pattern is compiled once. regex_match has to cover the whole text: "en-US"
    // and "es-419" pass, "en-" and "en-USA" do not.
    static const std::regex tag("[A-Za-z]{2,3}([-_]([A-Za-z]{2}|[0-9]{3}))?");
    return std::regex_match(locale, tag);
}

DeviceProfile Read(const json& root, const ProfileReader& reader) {
    if (!root.is_object()) reader.Fail("must be a JSON object, got " + ProfileReader::Describe(root));
    // This list has to name each field read below; one that is read but not listed would be warned
    // about as unknown.
    reader.WarnAboutUnknown(
        root,
        {"packageName", "locale", "screen", "advertisingIdentifier", "trackingAllowed",
         "identifierRequestSupported", "identifierAnswerDelaySeconds", "installedPackages", "plugins"},
        "");

    DeviceProfile profile;
    profile.packageName =
        reader.Required(root, "packageName", Kind::String, "packageName").get<std::string>();
    if (profile.packageName.empty()) reader.FailField("packageName", "must not be empty");

    profile.locale = reader.Required(root, "locale", Kind::String, "locale").get<std::string>();
    if (!IsLocaleTag(profile.locale))
        reader.FailField("locale", "must be a language with an optional region like \"en-US\", got \"" +
                                       profile.locale + "\"");

    const json& screen = reader.Required(root, "screen", Kind::Object, "screen");
    reader.WarnAboutUnknown(screen, {"width", "height", "dpi"}, "screen.");
    const json& dpi = reader.Required(screen, "dpi", Kind::Number, "screen.dpi");
    reader.RequirePositive(dpi, "screen.dpi");
    // The braces fill ScreenProfile by position, so the order has to stay width, height, dpi.
    profile.screen = {reader.PositiveInt(screen, "width", "screen.width"),
                      reader.PositiveInt(screen, "height", "screen.height"), dpi.get<double>()};

    // From here on an absent field keeps the default from DeviceProfile. The pointer tells whether
    // the field is there, not what it holds: "trackingAllowed": false still enters its branch.
    if (const json* id =
            reader.Optional(root, "advertisingIdentifier", Kind::String, "advertisingIdentifier"))
        profile.advertisingIdentifier = id->get<std::string>();
    if (const json* allowed = reader.Optional(root, "trackingAllowed", Kind::Boolean, "trackingAllowed"))
        profile.trackingAllowed = allowed->get<bool>();
    if (const json* supported =
            reader.Optional(root, "identifierRequestSupported", Kind::Boolean, "identifierRequestSupported"))
        profile.identifierRequestSupported = supported->get<bool>();
    if (const json* delay = reader.Optional(root, "identifierAnswerDelaySeconds", Kind::Number,
                                            "identifierAnswerDelaySeconds")) {
        reader.RequireNotNegative(*delay, "identifierAnswerDelaySeconds");
        profile.identifierAnswerDelaySeconds = delay->get<double>();
    }
    if (const json* packages = reader.Optional(root, "installedPackages", Kind::Array, "installedPackages")) {
        for (std::size_t i = 0; i < packages->size(); ++i) {
            // The index becomes part of the field name, so a wrong second entry is reported as
            // installedPackages[1].
            const std::string field = "installedPackages[" + std::to_string(i) + "]";
            profile.installedPackages.push_back(
                reader.Expect((*packages)[i], Kind::String, field).get<std::string>());
        }
    }
    if (const json* plugins = reader.Optional(root, "plugins", Kind::Object, "plugins"))
        profile.plugins = *plugins;
    return profile;
}

std::mutex currentMutex;
DeviceProfile& CurrentProfile() {
    // Built on first use, which avoids depending on the initialization order of other globals.
    // Callers must hold currentMutex while they use the reference.
    static DeviceProfile current;
    return current;
}

}  // namespace

DeviceProfile DeviceProfile::Load(const std::filesystem::path& file) {
    const ProfileReader reader(file.string());
    json root;
    try {
        root = Tessel::ReadJsonFile(file, "device profile \"" + file.string() + "\"");
    } catch (const Tessel::JsonError& error) {
        // Rethrown so that callers have one exception type to handle for unreadable and invalid
        // profiles alike.
        throw ProfileError(error.what());
    }
    DeviceProfile profile = Read(root, reader);
    profile.file = file.string();
    return profile;
}

std::filesystem::path DeviceProfile::DefaultPath() {
    return std::filesystem::path(TOSSLINE_CONTENT_DIR) / "device-profile.json";
}

DeviceProfile DeviceProfile::Current() {
    std::lock_guard lock(currentMutex);
    // The copy is made before the lock is released, so a later SetCurrent does not affect it.
    return CurrentProfile();
}

void DeviceProfile::SetCurrent(DeviceProfile profile) {
    std::lock_guard lock(currentMutex);
    CurrentProfile() = std::move(profile);
}

std::string DeviceProfile::Language() const {
    // Without a separator find_first_of gives npos and substr takes the whole text, so "en" stays
    // "en".
    std::string language = locale.substr(0, locale.find_first_of("-_"));
    std::transform(language.begin(), language.end(), language.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return language;
}

std::string DeviceProfile::Country() const {
    const auto separator = locale.find_first_of("-_");
    // Without this return, npos + 1 would wrap to 0 and "en" would give the country "EN".
    if (separator == std::string::npos) return {};
    std::string country = locale.substr(separator + 1);
    std::transform(country.begin(), country.end(), country.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return country;
}

bool DeviceProfile::IsInstalled(std::string_view package) const {
    return std::find(installedPackages.begin(), installedPackages.end(), package) != installedPackages.end();
}

}  // namespace Platform
