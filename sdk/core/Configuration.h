#pragma once
// The SDK's local configuration: a property list (XML or binary) whose root dictionary maps
// parameter keys to values. Every value is kept in its text form, which is how the SDK reads it:
//   string   the text itself
//   boolean  "True" or "False" (so a boolean never equals the "TRUE" several keys expect)
//   integer  decimal, signed: "42", "-7"
//   real     shortest form that reads back to the same number, "." as decimal point: "0.5", "3",
//            "1e+20"
//   date     ISO 8601 in UTC: "2024-05-01T12:30:00Z", with ".ffffff" when it has microseconds
//   data     Base64: "AAEC"
//   array, dictionary   compact JSON of their members, each member written as above (numbers and
//            booleans as JSON numbers and booleans, dates and data as JSON strings)

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ZK {

struct TransparentStringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Parameter key to the text form of its value; looked up by std::string_view without allocating.
using Configuration = std::unordered_map<std::string, std::string, TransparentStringHash, std::equal_to<>>;

// Bytes that are not a property list.
class ConfigurationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text forms of single values above, shared by every source of values (the local property
// list and the remote values), so that a value reads the same wherever it came from.
std::string BooleanText(bool value);
std::string IntegerText(std::int64_t value);
std::string IntegerText(std::uint64_t value);
std::string RealText(double value);
std::string DateText(std::int64_t secondsFrom2001, std::int32_t microseconds);  // both of the same sign
std::string DataText(std::string_view bytes);
// A whole text in RealText's form (a "." decimal point whatever the culture); nothing otherwise.
std::optional<double> ParseReal(std::string_view text);

// Parses `bytes` as a property list in either published form. A root that is not a dictionary gives
// an empty configuration. Throws ConfigurationError when the bytes are not a property list or nest
// arrays and dictionaries deeper than 64 levels; for a binary list also when a dictionary key holds
// U+0000, a date lies outside the years 1 to 9999 or its objects are referred to so many times over
// that the values would expand past 64 MiB; for an XML list also when it is shorter than 8 bytes,
// holds U+0000 or a date that is not YYYY-MM-DDTHH:MM:SSZ. The error names the object and its byte
// offset in a binary list, the line and column (counted in bytes) and what was expected there in an
// XML list. Cost: one pass over the bytes, with one allocation for each key and value text that is
// too long to be stored inline. Any thread.
Configuration ParseConfiguration(std::string_view bytes);

}  // namespace ZK
