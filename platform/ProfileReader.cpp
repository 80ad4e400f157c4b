/*
 * Checks JSON values against an expected kind and range, and throws with a text built in layers:
 * Describe words the value, FailField adds the field and Fail adds the origin. Lookups go through
 * Optional, which hands what it finds to Expect; Required and PositiveInt build on that. The
 * pointers and references handed back point into the caller's JSON, so they must not outlive it.
 * Unknown members are only logged.
 */
#include "platform/ProfileReader.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "engine/DebugLog.h"
#include "engine/JsonText.h"

namespace Platform {

namespace {

using nlohmann::json;
using Kind = ProfileReader::Kind;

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
    // The switch covers every enumerator, so only a value cast from outside the enumeration gets
    // here.
    return "?";
}

bool IsKind(const json& value, Kind kind) {
    switch (kind) {
        case Kind::String:
            return value.is_string();
        case Kind::Integer:
            // True for signed and unsigned integers but not for 5.0, which is stored as floating
            // point; Kind::Number takes both.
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

}  // namespace

std::string ProfileReader::Describe(const json& value) {
    std::string text = value.type_name();
    // Arrays and objects can be long, so they give only their type. Null is left out because its
    // type name already says it: the text would read "null null".
    if (value.is_primitive() && !value.is_null()) text += " " + value.dump();
    return text;
}

std::string ProfileReader::Origin() const {
    return file_.empty() ? "device profile" : "device profile \"" + file_ + "\"";
}

void ProfileReader::Fail(std::string_view problem) const {
    throw ProfileError(Origin() + ": " + std::string(problem));
}

void ProfileReader::FailField(std::string_view field, std::string_view problem) const {
    Fail("field \"" + std::string(field) + "\" " + std::string(problem));
}

const json& ProfileReader::Expect(const json& value, Kind kind, std::string_view field) const {
    if (!IsKind(value, kind))
        FailField(field, "must be " + std::string(KindName(kind)) + ", got " + Describe(value));
    return value;
}

const json* ProfileReader::Optional(const json& object, std::string_view key, Kind kind,
                                    std::string_view field) const {
    // A member that holds null counts as found and then fails the check, since no Kind matches
    // null.
    auto found = object.find(key);
    return found == object.end() ? nullptr : &Expect(*found, kind, field);
}

const json& ProfileReader::Required(const json& object, std::string_view key, Kind kind,
                                    std::string_view field) const {
    const json* value = Optional(object, key, kind, field);
    // FailField does not return, so the dereference below always has a value.
    if (!value) FailField(field, "is missing");
    return *value;
}

void ProfileReader::RequirePositive(const json& number, std::string_view field) const {
    // Needs a value already checked as a number. The negated comparison also refuses NaN, for
    // which every comparison is false.
    if (!(number.get<double>() > 0)) FailField(field, "must be positive, got " + number.dump());
}

int ProfileReader::PositiveInt(const json& object, std::string_view key, std::string_view field) const {
    const json& value = Required(object, key, Kind::Integer, field);
    // The kind check alone lets 3000000000 through, because JSON integers are held in 64 bits; the
    // limit of an int is 2147483647. Too large, zero and negative share one message.
    const std::optional<int> number = Tessel::JsonNumberAs<int>(value);
    if (!number || *number <= 0)
        FailField(field, "must be a positive integer up to " +
                             std::to_string(std::numeric_limits<int>::max()) + ", got " + value.dump());
    return *number;
}

void ProfileReader::RequireNotNegative(const json& number, std::string_view field) const {
    if (number.get<double>() < 0) FailField(field, "must not be negative, got " + number.dump());
}

void ProfileReader::WarnAboutUnknown(const json& object, std::initializer_list<std::string_view> known,
                                     std::string_view prefix) const {
    for (const auto& [key, value] : object.items()) {
        // Only this object's direct members are compared. The prefix is joined to the key as it
        // stands, so it must bring its own dot: "screen." and "width" give "screen.width".
        if (std::find(known.begin(), known.end(), key) == known.end())
            Tessel::Debug::LogWarning(Origin() + ": unknown field \"" + std::string(prefix) + key +
                                      "\" is ignored");
    }
}

}  // namespace Platform
