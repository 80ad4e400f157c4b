#pragma once
// JSON from outside the program (content files, device profiles, fetched values), read so that no
// bytes can crash it: nesting is bounded (copies, dumps and comparisons of a document recurse once
// per level), numbers beyond a double are an error instead of an escaping exception, a folder or
// an unreadable file is named as such. Every error is one JsonError whose message starts with the
// source it was given. Any thread.

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace Tessel {

// Deeper than any file the program ships; shallow enough for every recursive walk of a document.
constexpr int kMaxJsonDepth = 64;

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The whole file as bytes. Throws JsonError "<source>: ..." (the file's path when `source` is empty)
// when it is missing, a folder or unreadable.
std::string ReadTextFile(const std::filesystem::path& file, std::string_view source = {});

namespace detail {
[[noreturn]] void ThrowJsonError(std::string_view source, std::string_view problem);
}

// Parses `text` as one JSON document (nlohmann::json or nlohmann::ordered_json). Throws JsonError
// "<source>: ..." for text that is not JSON, arrays and objects nested deeper than kMaxJsonDepth,
// or a number outside the range of a double.
template <class Json = nlohmann::json>
Json ParseJson(std::string_view text, std::string_view source) {
    const auto limitDepth = [source](int depth, typename Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
            depth >= kMaxJsonDepth)
            detail::ThrowJsonError(source, "arrays and objects are nested deeper than " +
                                               std::to_string(kMaxJsonDepth) + " levels");
        return true;
    };
    try {
        return Json::parse(text, limitDepth);
    } catch (const nlohmann::json::exception& error) {
        detail::ThrowJsonError(source, std::string("is not valid JSON: ") + error.what());
    }
}

// Reads and parses a file: ReadTextFile, then ParseJson, both with the same source (default: the
// file's path).
template <class Json = nlohmann::json>
Json ReadJsonFile(const std::filesystem::path& file, std::string_view source = {}) {
    const std::string name = source.empty() ? file.string() : std::string(source);
    return ParseJson<Json>(ReadTextFile(file, name), name);
}

// `value` as the arithmetic type T when it is a JSON number that T holds: integers must be whole
// and within T's range (1e30 is no int, 2.0 is 2), floating-point values finite within T's range.
// Nothing for any other value, so that no conversion can overflow.
template <class T, class Json>
std::optional<T> JsonNumberAs(const Json& value) {
    static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);
    if (!value.is_number()) return std::nullopt;
    if constexpr (std::is_integral_v<T>) {
        using Limits = std::numeric_limits<T>;
        if (value.is_number_unsigned()) {
            const auto number = value.template get<std::uint64_t>();
            if (number > static_cast<std::uint64_t>(Limits::max())) return std::nullopt;
            return static_cast<T>(number);
        }
        if (value.is_number_integer()) {
            const auto number = value.template get<std::int64_t>();
            if constexpr (std::is_unsigned_v<T>) {
                if (number < 0 || static_cast<std::uint64_t>(number) > Limits::max()) return std::nullopt;
            } else {
                if (number < Limits::min() || number > Limits::max()) return std::nullopt;
            }
            return static_cast<T>(number);
        }
        const double number = value.template get<double>();
        // The bounds are powers of two, exact as doubles: [min, max + 1).
        const double below = std::is_signed_v<T> ? std::ldexp(-1.0, Limits::digits) : 0.0;
        const double above = std::ldexp(1.0, Limits::digits);
        if (!(number >= below && number < above) || std::trunc(number) != number) return std::nullopt;
        return static_cast<T>(number);
    } else {
        const double number = value.template get<double>();
        if (!std::isfinite(number) || std::abs(number) > static_cast<double>(std::numeric_limits<T>::max()))
            return std::nullopt;
        return static_cast<T>(number);
    }
}

// The text member `key` of `object`; nothing when `object` is no object or the member is absent or
// not a text.
template <class Json>
std::optional<std::string> JsonTextMember(const Json& object, std::string_view key) {
    if (!object.is_object()) return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->template get<std::string>();
}

}  // namespace Tessel
