#include "platform/DeviceProfile.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <limits>
#include <mutex>
#include <regex>

#include "engine/DebugLog.h"
#include "engine/JsonText.h"

namespace Platform {

namespace {

using nlohmann::json;

enum class Kind { String, Integer, Number, Boolean, Array, Object };

std::string_view KindName(Kind kind) {
    switch (kind) {
        case Kind::String:
            return "a string";
        case Kind::Integer:
            return "an integer";
        case Kind::Number:
            return "a number";
        case Kind::Boolean:
            return "a boolean";
        case Kind::Array:
            return "an array";
        case Kind::Object:
            return "an object";
    }
    return "?";
}

bool IsKind(const json& value, Kind kind) {
    switch (kind) {
        case Kind::String:
            return value.is_string();
        case Kind::Integer:
            return value.is_number_integer();
        case Kind::Number:
            return value.is_number();
        case Kind::Boolean:
            return value.is_boolean();
        case Kind::Array:
            return value.is_array();
        case Kind::Object:
            return value.is_object();
    }
    return false;
}

// "string \"wide\"", "number 1080.5", "array": the type, and the value where it is short.
std::string Describe(const json& value) {
    std::string text = value.type_name();
    if (value.is_primitive() && !value.is_null()) text += " " + value.dump();
    return text;
}

// Reads one profile file, naming the file and the dotted field in every error.
class ProfileReader {
public:
    explicit ProfileReader(std::string file) : file_(std::move(file)) {}

    [[noreturn]] void Fail(std::string_view problem) const {
        throw ProfileError("device profile \"" + file_ + "\": " + std::string(problem));
    }
    [[noreturn]] void FailField(std::string_view field, std::string_view problem) const {
        Fail("field \"" + std::string(field) + "\" " + std::string(problem));
    }

    const json& Expect(const json& value, Kind kind, std::string_view field) const {
        if (!IsKind(value, kind))
            FailField(field, "must be " + std::string(KindName(kind)) + ", got " + Describe(value));
        return value;
    }
    // nullptr when `object` has no member `key`.
    const json* Optional(const json& object, std::string_view key, Kind kind, std::string_view field) const {
        auto found = object.find(key);
        return found == object.end() ? nullptr : &Expect(*found, kind, field);
    }
    const json& Required(const json& object, std::string_view key, Kind kind, std::string_view field) const {
        const json* value = Optional(object, key, kind, field);
        if (!value) FailField(field, "is missing");
        return *value;
    }
    void RequirePositive(double value, const json& seen, std::string_view field) const {
        if (!(value > 0)) FailField(field, "must be positive, got " + seen.dump());
    }
    int PositiveInt(const json& object, std::string_view key, std::string_view field) const {
        const json& value = Required(object, key, Kind::Integer, field);
        const std::optional<int> number = Tessel::JsonNumberAs<int>(value);
        if (!number || *number <= 0)
            FailField(field, "must be a positive integer up to " +
                                 std::to_string(std::numeric_limits<int>::max()) + ", got " + value.dump());
        return *number;
    }
    void WarnAboutUnknown(const json& object, std::initializer_list<std::string_view> known,
                          std::string_view prefix) const {
        for (const auto& [key, value] : object.items()) {
            if (std::find(known.begin(), known.end(), key) == known.end())
                Tessel::Debug::LogWarning("device profile \"" + file_ + "\": unknown field \"" +
                                          std::string(prefix) + key + "\" is ignored");
        }
    }

private:
    std::string file_;
};

// "en", "en-US", "en_US", "es-419".
bool IsLocaleTag(const std::string& locale) {
    static const std::regex tag("[A-Za-z]{2,3}([-_]([A-Za-z]{2}|[0-9]{3}))?");
    return std::regex_match(locale, tag);
}

DeviceProfile Read(const json& root, const ProfileReader& reader) {
    if (!root.is_object()) reader.Fail("must be a JSON object, got " + Describe(root));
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
    reader.RequirePositive(dpi.get<double>(), dpi, "screen.dpi");
    profile.screen = {reader.PositiveInt(screen, "width", "screen.width"),
                      reader.PositiveInt(screen, "height", "screen.height"), dpi.get<double>()};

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
        profile.identifierAnswerDelaySeconds = delay->get<double>();
        if (profile.identifierAnswerDelaySeconds < 0)
            reader.FailField("identifierAnswerDelaySeconds", "must not be negative, got " + delay->dump());
    }
    if (const json* packages = reader.Optional(root, "installedPackages", Kind::Array, "installedPackages")) {
        for (std::size_t i = 0; i < packages->size(); ++i) {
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
        throw ProfileError(error.what());
    }
    DeviceProfile profile = Read(root, reader);
    profile.file = file;
    return profile;
}

std::filesystem::path DeviceProfile::DefaultPath() {
    return std::filesystem::path(TOSSLINE_CONTENT_DIR) / "device-profile.json";
}

DeviceProfile DeviceProfile::Current() {
    std::lock_guard lock(currentMutex);
    return CurrentProfile();
}

void DeviceProfile::SetCurrent(DeviceProfile profile) {
    std::lock_guard lock(currentMutex);
    CurrentProfile() = std::move(profile);
}

std::string DeviceProfile::Language() const {
    std::string language = locale.substr(0, locale.find_first_of("-_"));
    std::transform(language.begin(), language.end(), language.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return language;
}

std::string DeviceProfile::Country() const {
    const auto separator = locale.find_first_of("-_");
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
