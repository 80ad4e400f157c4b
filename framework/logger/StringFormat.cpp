#include "framework/logger/StringFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace Holmvane {
namespace {

constexpr const char* BadFormat = "Input string was not in a correct format.";
constexpr const char* BadIndex =
    "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.";
constexpr const char* BadSpecifier = "Format specifier was invalid.";
constexpr int ItemLimit = 1000000;  // indices and widths stay below this, as the standard formatter wants

struct StandardFormat {
    char letter = 0;  // upper case; 0 for the default form
    bool lowerCase = false;
    int precision = -1;  // -1 when not given
};

std::optional<StandardFormat> ParseStandard(std::string_view format) {
    StandardFormat spec;
    if (format.empty()) return spec;
    char letter = format[0];
    if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')) || format.size() > 10)
        return std::nullopt;
    spec.lowerCase = letter >= 'a';
    spec.letter = spec.lowerCase ? static_cast<char>(letter - 'a' + 'A') : letter;
    if (format.size() > 1) {
        int precision = 0;
        auto [end, error] = std::from_chars(format.data() + 1, format.data() + format.size(), precision);
        if (error != std::errc() || end != format.data() + format.size()) return std::nullopt;
        spec.precision = std::min(precision, 200);  // keeps the digit buffers bounded
    }
    return spec;
}

// Adds one unit in the last place of a digit string; true when it carried out of the first digit.
bool IncrementDigits(std::string& digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return false;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
    return true;
}

// The decimal digits of |value| in scientific form, exactly rounded far past the wanted digits so
// that rounding half away from zero afterwards sees true ties only.
struct Scientific {
    std::string digits;  // first digit non-zero unless the value is 0
    int exponent = 0;    // of the first digit
};

Scientific ToScientific(double value, int extraDigits, bool shortestFloat = false, bool shortest = false) {
    char buffer[512];
    std::to_chars_result result;
    if (shortest) {
        result = shortestFloat
                     ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(std::fabs(value)),
                                     std::chars_format::scientific)
                     : std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                     std::chars_format::scientific);
    } else {
        result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                               std::chars_format::scientific, extraDigits);
    }
    std::string_view text(buffer, result.ptr - buffer);
    std::size_t e = text.find('e');
    Scientific out;
    for (char c : text.substr(0, e))
        if (c != '.') out.digits += c;
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), out.exponent);
    return out;
}

Scientific RoundSignificant(double value, int significant) {
    Scientific sci = ToScientific(value, significant - 1 + 25);
    bool up = sci.digits[significant] >= '5';
    sci.digits.resize(significant);
    if (up && IncrementDigits(sci.digits)) {
        sci.digits.pop_back();
        ++sci.exponent;
    }
    return sci;
}

// |value| rounded half away from zero to `decimals` places: integer digits and fraction digits.
std::pair<std::string, std::string> RoundFixed(double value, int decimals) {
    std::string buffer(340 + decimals + 25, '\0');
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                std::chars_format::fixed, decimals + 25);
    std::string_view text(buffer.data(), result.ptr - buffer.data());
    std::size_t point = text.find('.');
    std::string digits(text.substr(0, point));
    std::string_view fraction = text.substr(point + 1);
    digits += fraction.substr(0, decimals);
    if (fraction[decimals] >= '5') IncrementDigits(digits);
    std::size_t integerLength = digits.size() - decimals;
    return {digits.substr(0, integerLength), digits.substr(integerLength)};
}

void AppendExponent(std::string& out, int exponent, char letter, int minimumDigits) {
    out += letter;
    out += exponent < 0 ? '-' : '+';
    std::string digits = std::to_string(std::abs(exponent));
    out.append(digits.size() < static_cast<std::size_t>(minimumDigits) ? minimumDigits - digits.size() : 0,
               '0');
    out += digits;
}

void AppendGrouped(std::string& out, std::string_view integerDigits) {
    for (std::size_t i = 0; i < integerDigits.size(); ++i) {
        if (i > 0 && (integerDigits.size() - i) % 3 == 0) out += ',';
        out += integerDigits[i];
    }
}

// Fixed-point text of already rounded digits: F, N and P.
void AppendFixed(std::string& out, bool negative, std::string_view integerDigits, std::string_view fraction,
                 bool grouped) {
    if (negative) out += '-';
    if (grouped) {
        AppendGrouped(out, integerDigits);
    } else {
        out += integerDigits;
    }
    if (!fraction.empty()) {
        out += '.';
        out += fraction;
    }
}

// Digits d1 d2 ... with exponent as "d1.d2...E+XX".
void AppendScientific(std::string& out, const Scientific& sci, char letter, int exponentDigits) {
    out += sci.digits[0];
    if (sci.digits.size() > 1) {
        out += '.';
        out.append(sci.digits, 1);
    }
    AppendExponent(out, sci.exponent, letter, exponentDigits);
}

// General form: fixed notation for exponents in [-5, limit), scientific beyond; no trailing zeros.
void AppendGeneral(std::string& out, Scientific sci, int limit, bool lowerCase) {
    while (sci.digits.size() > 1 && sci.digits.back() == '0') sci.digits.pop_back();
    if (sci.digits == "0") {
        out += '0';
        return;
    }
    if (sci.exponent >= limit || sci.exponent < -5) {
        AppendScientific(out, sci, lowerCase ? 'e' : 'E', 2);
        return;
    }
    if (sci.exponent < 0) {
        out += "0.";
        out.append(-sci.exponent - 1, '0');
        out += sci.digits;
        return;
    }
    std::size_t integerLength = sci.exponent + 1;
    if (sci.digits.size() <= integerLength) {
        out += sci.digits;
        out.append(integerLength - sci.digits.size(), '0');
    } else {
        out.append(sci.digits, 0, integerLength);
        out += '.';
        out.append(sci.digits, integerLength);
    }
}

void AppendFloating(std::string& out, double value, bool isFloat, std::string_view format) {
    std::optional<StandardFormat> spec = ParseStandard(format);
    if (!spec) throw FormatException(BadSpecifier);
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    bool negative = std::signbit(value);
    if (std::isinf(value)) {
        out += negative ? "-Infinity" : "Infinity";
        return;
    }
    int precision = spec->precision;
    switch (spec->letter) {
        case 0:
        case 'R':
        case 'G':
            if (negative) out += '-';
            if (precision <= 0 || spec->letter == 'R') {
                AppendGeneral(out, ToScientific(value, 0, isFloat, true), isFloat ? 7 : 15, spec->lowerCase);
            } else {
                AppendGeneral(out, RoundSignificant(value, precision), precision, spec->lowerCase);
            }
            return;
        case 'F':
        case 'N': {
            auto [integerDigits, fraction] = RoundFixed(value, precision < 0 ? 2 : precision);
            AppendFixed(out, negative, integerDigits, fraction, spec->letter == 'N');
            return;
        }
        case 'P': {
            auto [integerDigits, fraction] = RoundFixed(value * 100, precision < 0 ? 2 : precision);
            AppendFixed(out, negative, integerDigits, fraction, true);
            out += " %";
            return;
        }
        case 'E':
            if (negative) out += '-';
            AppendScientific(out, RoundSignificant(value, (precision < 0 ? 6 : precision) + 1),
                             spec->lowerCase ? 'e' : 'E', 3);
            return;
        default:
            throw FormatException(BadSpecifier);
    }
}

void AppendInteger(std::string& out, bool negative, std::uint64_t magnitude, std::uint64_t bits,
                   std::string_view format) {
    std::optional<StandardFormat> spec = ParseStandard(format);
    if (!spec) throw FormatException(BadSpecifier);
    std::string digits = std::to_string(magnitude);
    int precision = spec->precision;
    switch (spec->letter) {
        case 0:
        case 'G':
            if (precision > 0 && static_cast<std::size_t>(precision) < digits.size()) {
                if (negative) out += '-';
                AppendGeneral(out, RoundSignificant(static_cast<double>(magnitude), precision), precision,
                              spec->lowerCase);
                return;
            }
            [[fallthrough]];
        case 'D':
            if (negative) out += '-';
            if (precision > 0 && digits.size() < static_cast<std::size_t>(precision))
                out.append(precision - digits.size(), '0');
            out += digits;
            return;
        case 'X': {
            char buffer[17];
            auto result = std::to_chars(buffer, buffer + sizeof buffer, bits, 16);
            std::string hex(buffer, result.ptr);
            if (!spec->lowerCase)
                for (char& c : hex) c = static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
            if (precision > 0 && hex.size() < static_cast<std::size_t>(precision))
                out.append(precision - hex.size(), '0');
            out += hex;
            return;
        }
        case 'F':
        case 'N':
            AppendFixed(out, negative, digits, std::string(precision < 0 ? 2 : precision, '0'),
                        spec->letter == 'N');
            return;
        case 'P':
            AppendFixed(out, negative, magnitude == 0 ? digits : digits + "00",
                        std::string(precision < 0 ? 2 : precision, '0'), true);
            out += " %";
            return;
        case 'E': {
            double value = static_cast<double>(magnitude);
            AppendFloating(out, negative ? -value : value, false, format);
            return;
        }
        default:
            throw FormatException(BadSpecifier);
    }
}

std::size_t CodePoints(std::string_view text, std::size_t from) {
    std::size_t count = 0;
    for (std::size_t i = from; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace

void FormatArg::AppendNumber(std::string& out, std::string_view format) const {
    switch (kind_) {
        case Kind::Signed: {
            std::int64_t value = value_.signedValue;
            std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : value;
            std::uint64_t bits = static_cast<std::uint64_t>(value);
            if (bytes_ < 8) bits &= (std::uint64_t{1} << (bytes_ * 8)) - 1;
            AppendInteger(out, value < 0, magnitude, bits, format);
            return;
        }
        case Kind::Unsigned:
            AppendInteger(out, false, value_.unsignedValue, value_.unsignedValue, format);
            return;
        default:
            AppendFloating(out, value_.floating, kind_ == Kind::Float, format);
            return;
    }
}

void FormatArg::AppendTo(std::string& out, std::string_view format) const {
    switch (kind_) {
        case Kind::Null:
            return;
        case Kind::Bool:
            out += value_.boolean ? "True" : "False";
            return;
        case Kind::Char:
            out += value_.character;
            return;
        case Kind::Text:
            out += value_.text;
            return;
        case Kind::Object:
            value_.object.append(value_.object.object, out);
            return;
        default:
            AppendNumber(out, format);
            return;
    }
}

std::string FormatArg::ToString() const {
    std::string out;
    AppendTo(out);
    return out;
}

namespace StringFormat {

std::string Format(std::string_view format, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(format.size() + 16 * args.size());
    std::size_t i = 0;
    auto readNumber = [&](int& number) {
        if (i >= format.size() || format[i] < '0' || format[i] > '9') throw FormatException(BadFormat);
        number = 0;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
            number = number * 10 + (format[i++] - '0');
            if (number >= ItemLimit) throw FormatException(BadFormat);
        }
    };
    auto skipSpaces = [&] {
        while (i < format.size() && format[i] == ' ') ++i;
    };
    while (i < format.size()) {
        char c = format[i];
        if (c == '}') {
            if (i + 1 < format.size() && format[i + 1] == '}') {
                out += '}';
                i += 2;
                continue;
            }
            throw FormatException(BadFormat);
        }
        if (c != '{') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        ++i;
        int index = 0;
        readNumber(index);
        skipSpaces();
        int width = 0;
        bool leftAligned = false;
        if (i < format.size() && format[i] == ',') {
            ++i;
            skipSpaces();
            if (i < format.size() && format[i] == '-') {
                leftAligned = true;
                ++i;
            }
            readNumber(width);
            skipSpaces();
        }
        std::string_view itemFormat;
        if (i < format.size() && format[i] == ':') {
            std::size_t start = ++i;
            while (i < format.size() && format[i] != '}') {
                if (format[i] == '{') throw FormatException(BadFormat);
                ++i;
            }
            itemFormat = format.substr(start, i - start);
        }
        if (i >= format.size() || format[i] != '}') throw FormatException(BadFormat);
        ++i;
        if (static_cast<std::size_t>(index) >= args.size()) throw FormatException(BadIndex);

        std::size_t start = out.size();
        args[index].AppendTo(out, itemFormat);
        std::size_t length = CodePoints(out, start);
        if (length < static_cast<std::size_t>(width)) {
            std::size_t padding = width - length;
            if (leftAligned) {
                out.append(padding, ' ');
            } else {
                out.insert(start, padding, ' ');
            }
        }
    }
    return out;
}

}  // namespace StringFormat
}  // namespace Holmvane
