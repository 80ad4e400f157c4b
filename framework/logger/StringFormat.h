#pragma once
// Composite formatting as the framework's messages are written: "{index[,alignment][:format]}",
// "{{" and "}}" for literal braces. Numbers use the invariant culture ("." decimal point, ","
// group separator). The one formatter of the project:
//
//   Holmvane::StringFormat::Format("{0} took {1:F2} s", "Load", 1.2345)   // "Load took 1.23 s"
//
// Standard numeric formats: D, X, N, F, E, G, P and R, upper or lower case, with an optional
// precision ("F3", "X8"; above 200 it counts as 200). Any other format is a custom numeric format:
//   0 a digit or zero     # a digit if there is one     . the decimal point
//   , group separators between placeholders ("#,##0"); each one right before the decimal point
//     (or the end) divides by 1000 ("0,," for millions)
//   % and ‰ multiply by 100 and 1000 and are written     E+0, E-0, E0 (or e): exponent notation
//   'text' "text" \c literal text               ; sections: "positive;negative;zero"
// Custom formats round half away from zero after 15 significant digits (7 for float); the
// negative section has no automatic minus sign. Formats are ignored for text, bool and objects.
// A standard letter a number does not know ("{0:Q}", "{1:X}" on a double), a bad item or an index
// without argument throws FormatException.

#include <concepts>
#include <cstdint>
#include <ostream>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace Holmvane {

// A composite format that cannot be applied; the message is the standard text of the failure.
class FormatException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class FormatArg;

namespace detail {
template <class T>
concept HasToStringMember = requires(const T& value) {
    { value.ToString() } -> std::convertible_to<std::string>;
};
template <class T>
concept Streamable = requires(std::ostream& out, const T& value) {
    out << value;
};
template <class T>
concept StringLike = std::is_convertible_v<const T&, std::string_view>;
}  // namespace detail

// One argument of a format: text, an integer, a floating-point number, bool, a character, null,
// or an object that turns into text (a `ToString()` member or an `operator<<`). It refers to the
// caller's text and objects without copying them, so it is used within the call that made it.
class FormatArg {
public:
    FormatArg() = default;  // null: formats as empty text
    FormatArg(std::nullptr_t) {}
    template <std::same_as<bool> B>  // bool itself only: pointers and callables do not turn into it
    FormatArg(B value) : kind_(Kind::Bool) {
        value_.boolean = value;
    }
    FormatArg(char value) : kind_(Kind::Char) { value_.character = value; }
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) FormatArg(T value) : bytes_(sizeof(T)) {
        if constexpr (std::is_signed_v<T>) {
            kind_ = Kind::Signed;
            value_.signedValue = value;
        } else {
            kind_ = Kind::Unsigned;
            value_.unsignedValue = value;
        }
    }
    FormatArg(float value) : kind_(Kind::Float) { value_.floating = value; }
    FormatArg(double value) : kind_(Kind::Double) { value_.floating = value; }
    FormatArg(const char* text) : kind_(text ? Kind::Text : Kind::Null) {
        if (text) value_.text = std::string_view(text);
    }
    FormatArg(std::string_view text) : kind_(Kind::Text) { value_.text = text; }
    FormatArg(const std::string& text) : kind_(Kind::Text) { value_.text = text; }
    template <class T>
    requires(!std::is_arithmetic_v<T> && !detail::StringLike<T> && !std::is_invocable_v<const T&> &&
             (detail::HasToStringMember<T> || detail::Streamable<T>)) FormatArg(const T& object)
        : kind_(Kind::Object) {
        value_.object = {&object, [](const void* self, std::string& out) {
                             const T& typed = *static_cast<const T*>(self);
                             if constexpr (detail::HasToStringMember<T>) {
                                 out += typed.ToString();
                             } else {
                                 std::ostringstream stream;
                                 stream << typed;
                                 out += stream.str();
                             }
                         }};
    }

    // Appends the argument formatted with `format` (empty for the default form).
    void AppendTo(std::string& out, std::string_view format = {}) const;
    // The argument's default text form.
    std::string ToString() const;
    // The text when the argument is text, else null; lets callers avoid a copy.
    const std::string_view* Text() const { return kind_ == Kind::Text ? &value_.text : nullptr; }

private:
    enum class Kind : std::uint8_t { Null, Bool, Char, Signed, Unsigned, Float, Double, Text, Object };
    struct ObjectRef {
        const void* object;
        void (*append)(const void*, std::string&);
    };
    void AppendNumber(std::string& out, std::string_view format) const;

    Kind kind_ = Kind::Null;
    std::uint8_t bytes_ = 8;  // width of the integer type, for hexadecimal two's complement
    union Value {
        bool boolean;
        char character;
        std::int64_t signedValue;
        std::uint64_t unsignedValue;
        double floating;
        std::string_view text;
        ObjectRef object;
        Value() : unsignedValue(0) {}
    } value_;
};

namespace StringFormat {

// Formats `format` with `args`. Throws FormatException for a malformed format, an index without
// argument, or a standard format a number does not know. Any format string and any number give
// either text or that exception.
std::string Format(std::string_view format, std::span<const FormatArg> args);
// The same, appended to `out`, which callers reuse to format without allocating; on an exception
// `out` holds the text formatted so far.
void AppendFormat(std::string& out, std::string_view format, std::span<const FormatArg> args);

template <class... Args>
requires(std::constructible_from<FormatArg, const Args&>&&...) std::string
    Format(std::string_view format, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return Format(format, std::span<const FormatArg>());
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        return Format(format, std::span<const FormatArg>(list));
    }
}

}  // namespace StringFormat
}  // namespace Holmvane
