/*
 * Loads device profiles from JSON files and checks the fields, the logged warnings and the text of
 * the errors. The fixture writes a profile into a temporary folder, a test loads it back, and then
 * compares either the loaded values or the ProfileError that was thrown. Typed reads of plug-in
 * settings go through the same kind of file, because their errors name the file as well. The last
 * test loads the profile at the default path and makes it the current one, which stays so for
 * whatever runs later in the process.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <fstream>
#include <optional>

#include "engine/DebugLog.h"
#include "engine/TestSupport.h"
#include "platform/DeviceProfile.h"
#include "platform/PluginSettings.h"

namespace Platform {
namespace {

// A profile file in a folder of its own, removed afterwards.
class DeviceProfileFile : public ::testing::Test {
protected:
    // The file name is fixed, so a second call in the same test replaces the text of the first.
    std::filesystem::path Write(const std::string& text) const {
        const auto file = temp_.path() / "profile.json";
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the path is handed back.
        std::ofstream(file) << text;
        return file;
    }

    Tessel::Testing::TempFolder temp_;
    // Must stay below temp_: members are initialized in the order of declaration, and this one
    // calls temp_.path().
    const std::filesystem::path& folder_ = temp_.path();
};

TEST_F(DeviceProfileFile, ReadsEveryField) {
    const auto file = Write(R"({
        "packageName": "com.test.game", "locale": "fr-CA",
        "screen": {"width": 720, "height": 1280, "dpi": 320.5},
        "advertisingIdentifier": "abc", "trackingAllowed": false, "identifierRequestSupported": false,
        "identifierAnswerDelaySeconds": 1.5, "installedPackages": ["a.b", "c.d"],
        "plugins": {"ads": {"fill": 0.5}}})");

    const auto profile = DeviceProfile::Load(file);

    EXPECT_EQ(profile.packageName, "com.test.game");
    // Language and country are the two halves of the one locale field: "fr-CA" gives "fr" and
    // "CA".
    EXPECT_EQ(profile.Language(), "fr");
    EXPECT_EQ(profile.Country(), "CA");
    EXPECT_EQ(profile.screen.width, 720);
    EXPECT_EQ(profile.screen.height, 1280);
    // 320.5, like 1.5 and 0.5 below, has an exact binary form, so plain equality is enough here.
    EXPECT_EQ(profile.screen.dpi, 320.5);
    EXPECT_EQ(profile.advertisingIdentifier, "abc");
    EXPECT_FALSE(profile.trackingAllowed);
    EXPECT_FALSE(profile.identifierRequestSupported);
    EXPECT_EQ(profile.identifierAnswerDelaySeconds, 1.5);
    EXPECT_EQ(profile.installedPackages, (std::vector<std::string>{"a.b", "c.d"}));
    // The profile is const, and the const operator[] of the JSON library does not insert a missing
    // key, so both keys must exist.
    EXPECT_EQ(profile.plugins["ads"]["fill"], 0.5);
}

// The text holds just the package name, the locale and the screen, plus one misspelt key. The load
// must still succeed, with the misspelt key changing nothing but the log.
TEST_F(DeviceProfileFile, OptionalFieldsDefaultAndUnknownOnesAreReported) {
    // Has to exist before the load, since the warning is logged while the file is read.
    Tessel::DebugLogCapture log;
    const auto file =
        Write(R"({"packageName": "p", "locale": "en", "screen": {"width": 1, "height": 2, "dpi": 3},
                                "trackingAlowed": false})");

    const auto profile = DeviceProfile::Load(file);

    EXPECT_EQ(profile.advertisingIdentifier, "");
    // The file says false under the misspelt key, so true here shows that the default was kept.
    EXPECT_TRUE(profile.trackingAllowed);
    EXPECT_TRUE(profile.identifierRequestSupported);
    EXPECT_EQ(profile.identifierAnswerDelaySeconds, 0);
    EXPECT_TRUE(profile.installedPackages.empty());
    EXPECT_EQ(profile.plugins, nlohmann::json::object());
    EXPECT_EQ(log.Count(Tessel::LogType::Warning, "unknown field \"trackingAlowed\""), 1);
}

// One row of the table below: a profile text and the start of the message it must cause.
struct BadProfile {
    const char* name;
    std::optional<std::string> text;  // none: no file at all
    const char* message;              // what follows the file part
};

TEST_F(DeviceProfileFile, ABadFileNamesTheFileAndTheField) {
    const std::string screen = R"("screen": {"width": 1080, "height": 1920, "dpi": 420})";
    // Left open after a comma, so that a row can append the screen, its own field and the closing
    // brace.
    const std::string head = R"({"packageName": "p", "locale": "en-US", )";
    // Each row breaks one thing. The width 4294967936 is 2^32 + 640: cut down to 32 bits it would
    // become a believable 640, so the range must be checked before narrowing. The deep row nests
    // 100,000 arrays, far beyond the limit of 64 levels.
    const BadProfile cases[] = {
        {"missing file", std::nullopt, "cannot be opened"},
        {"not JSON", "{\"packageName\": ", "is not valid JSON"},
        {"not an object", "[1, 2]", "must be a JSON object, got array"},
        {"missing package",
         R"({"locale": "en-US", )"
         "\"screen\": {}}",
         "field \"packageName\" is missing"},
        {"missing screen", R"({"packageName": "p", "locale": "en-US"})", "field \"screen\" is missing"},
        {"missing dpi", R"({"packageName": "p", "locale": "en-US", "screen": {"width": 1, "height": 2}})",
         "field \"screen.dpi\" is missing"},
        {"width is text",
         R"({"packageName": "p", "locale": "en-US", "screen": {"width": "wide", "height": 2, "dpi": 3}})",
         "field \"screen.width\" must be an integer, got string \"wide\""},
        {"width is fractional",
         R"({"packageName": "p", "locale": "en-US", "screen": {"width": 1.5, "height": 2, "dpi": 3}})",
         "field \"screen.width\" must be an integer, got number 1.5"},
        {"dpi is zero",
         R"({"packageName": "p", "locale": "en-US", "screen": {"width": 1, "height": 2, "dpi": 0}})",
         "field \"screen.dpi\" must be positive, got 0"},
        {"locale shape", R"({"packageName": "p", "locale": "english", )" + screen + "}",
         "field \"locale\" must be a language with an optional region like \"en-US\", got \"english\""},
        {"package element", head + screen + R"(, "installedPackages": ["a", 7]})",
         "field \"installedPackages[1]\" must be a string, got number 7"},
        {"tracking flag", head + screen + R"(, "trackingAllowed": "yes"})",
         "field \"trackingAllowed\" must be a boolean, got string \"yes\""},
        {"negative delay", head + screen + R"(, "identifierAnswerDelaySeconds": -1})",
         "field \"identifierAnswerDelaySeconds\" must not be negative, got -1"},
        {"plugins", head + screen + R"(, "plugins": []})", "field \"plugins\" must be an object, got array"},
        {"width beyond int",
         R"({"packageName": "p", "locale": "en-US", "screen": {"width": 4294967936, "height": 2, "dpi": 3}})",
         "field \"screen.width\" must be a positive integer up to 2147483647, got 4294967936"},
        {"number beyond double", head + screen + R"(, "identifierAnswerDelaySeconds": 1e999})",
         "is not valid JSON: [json.exception.out_of_range.406] number overflow"},
        {"deep plugin settings",
         head + screen + R"(, "plugins": {"x": )" + std::string(100'000, '[') + std::string(100'000, ']') +
             "}}",
         "arrays and objects are nested deeper than 64 levels"},
        {"a folder", std::nullopt, "is a folder, not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The two rows without text differ by name: an empty last part yields the folder itself,
        // and absent.json is never written. Wrapping the literal in std::string makes this a
        // comparison of characters, not of pointers.
        const auto file =
            c.text ? Write(*c.text) : folder_ / (c.name == std::string("a folder") ? "" : "absent.json");
        try {
            DeviceProfile::Load(file);
            // Records the failure without leaving the test, so the remaining rows still run.
            ADD_FAILURE() << "no error";
        } catch (const ProfileError& error) {
            const std::string expected = "device profile \"" + file.string() + "\": " + c.message;
            // Compares just the beginning, because a message may go on, for example with the
            // parser's own detail. substr cuts its count to the length of the text, so a shorter
            // message fails the comparison and does not throw.
            EXPECT_EQ(std::string(error.what()).substr(0, expected.size()), expected) << error.what();
        }
    }
}

TEST_F(DeviceProfileFile, AStandInSettingOfTheWrongTypeNamesTheFileTheFieldAndTheValue) {
    const auto file =
        Write(R"({"packageName": "p", "locale": "en", "screen": {"width": 1, "height": 2, "dpi": 3},
                                "plugins": {"remoteConfig": {"answerDelaySeconds": -2, "failFetch": "yes"}}})");
    // Loading accepts these plug-in values although their types are wrong; the errors come when a
    // setting is read with a type.
    const PluginSettings settings(DeviceProfile::Load(file), "remoteConfig");
    const std::string origin = "device profile \"" + file.string() + "\": ";
    // Runs one read and returns the error text. The declared return type copies the text into a
    // string before the exception object is gone; returning what() itself would leave a dangling
    // pointer.
    const auto message = [](auto read) -> std::string {
        try {
            read();
        } catch (const ProfileError& error) {
            return error.what();
        }
        return "no error";
    };
    // The fallback 0 is for a missing key. A key that is present with a bad value must throw and
    // not quietly become the fallback.
    EXPECT_EQ(message([&] { settings.NonNegativeNumber("answerDelaySeconds", 0); }),
              origin + "field \"plugins.remoteConfig.answerDelaySeconds\" must not be negative, got -2");
    EXPECT_EQ(message([&] { settings.Bool("failFetch", false); }),
              origin + "field \"plugins.remoteConfig.failFetch\" must be a boolean, got string \"yes\"");
    EXPECT_EQ(settings.String("valuesFile", "remote-values.json"), "remote-values.json");
}

TEST(DeviceProfile, ShippedProfileLoadsAndBecomesCurrent) {
    const auto shipped = DeviceProfile::Load(DeviceProfile::DefaultPath());
    // The profile's own package has to count as installed.
    EXPECT_TRUE(shipped.IsInstalled(shipped.packageName));

    DeviceProfile::SetCurrent(shipped);
    EXPECT_EQ(DeviceProfile::Current().packageName, shipped.packageName);
}

}  // namespace
}  // namespace Platform
