#pragma once
// The one reader of device-profile settings: the profile's own fields and every stand-in's
// section under "plugins". Each error is a ProfileError naming the file (when the profile came
// from one), the dotted field and the value seen:
//
//     device profile "profile.json": field "screen.width" must be an integer, got string "wide"

#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/DeviceProfile.h"

namespace Platform {

class ProfileReader {
public:
    enum class Kind { String, Integer, Number, Boolean, Array, Object };

    // `file` is the profile's path, empty for a profile built in code.
    explicit ProfileReader(std::string file) : file_(std::move(file)) {}

    [[noreturn]] void Fail(std::string_view problem) const;
    [[noreturn]] void FailField(std::string_view field, std::string_view problem) const;

    // `value` when it is of `kind`; otherwise fails naming `field`.
    const nlohmann::json& Expect(const nlohmann::json& value, Kind kind, std::string_view field) const;
    // The member `key` of `object` checked as above; nullptr when there is none.
    const nlohmann::json* Optional(const nlohmann::json& object, std::string_view key, Kind kind,
                                   std::string_view field) const;
    const nlohmann::json& Required(const nlohmann::json& object, std::string_view key, Kind kind,
                                   std::string_view field) const;
    void RequirePositive(const nlohmann::json& number, std::string_view field) const;
    // The member `key` of `object`: an integer above 0 that fits an int.
    int PositiveInt(const nlohmann::json& object, std::string_view key, std::string_view field) const;
    void RequireNotNegative(const nlohmann::json& number, std::string_view field) const;
    // Logs a warning for each member of `object` not in `known`, named with `prefix`.
    void WarnAboutUnknown(const nlohmann::json& object, std::initializer_list<std::string_view> known,
                          std::string_view prefix) const;

    // "string \"wide\"", "number 1080.5", "array": the type, and the value where it is short.
    static std::string Describe(const nlohmann::json& value);

private:
    std::string Origin() const;  // "device profile \"<file>\"", or "device profile" without a file

    std::string file_;
};

}  // namespace Platform
