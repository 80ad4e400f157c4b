// The composite formatter from any format text and argument values, with an oracle for numbers:
// - any format applied to an integer, a double, text and a bool formats or throws
//   FormatException, nothing else;
// - D, X and F of the integer must equal std::to_chars' digits, padded; F of the double must
//   equal printf's exact decimal expansion rounded half away from zero, as the formatter documents.
//
// Input: 8 bytes integer, 8 bytes double (bit pattern), 1 byte precision, then the format text.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "framework/logger/StringFormat.h"

namespace {

[[noreturn]] void Mismatch(const std::string& format, const std::string& got, const std::string& expected) {
    std::fprintf(stderr, "format %s: got \"%s\", expected \"%s\"\n", format.c_str(), got.c_str(),
                 expected.c_str());
    std::abort();
}

std::string Padded(std::string digits, int precision) {
    if (static_cast<int>(digits.size()) < precision) digits.insert(0, precision - digits.size(), '0');
    return digits;
}

std::string Decimal(std::int64_t value, int precision) {
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, magnitude).ptr;
    return (value < 0 ? "-" : "") + Padded(std::string(buffer, end), precision);
}

std::string Hex(std::int64_t value, int precision) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::uint64_t>(value), 16).ptr;
    std::string digits(buffer, end);
    for (char& c : digits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return Padded(digits, precision);
}

// printf writes a double's exact decimal expansion when asked for enough digits (1074 after the
// point reach every subnormal); the rounding to `decimals` places is then half away from zero.
std::string Fixed(double value, int decimals) {
    static char buffer[1500];
    std::snprintf(buffer, sizeof buffer, "%.1100f", std::fabs(value));
    std::string text = buffer;
    const std::size_t point = text.find('.');
    std::string digits = text.substr(0, point) + text.substr(point + 1, decimals);
    if (text[point + 1 + decimals] >= '5') {
        std::size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        if (i == 0)
            digits.insert(0, 1, '1');
        else
            ++digits[i - 1];
    }
    const std::size_t integerLength = digits.size() - decimals;
    std::string out = (std::signbit(value) ? "-" : "") + digits.substr(0, integerLength);
    if (decimals > 0) out += "." + digits.substr(integerLength);
    return out;
}

void Expect(const std::string& format, const Holmvane::FormatArg& arg, const std::string& expected) {
    const std::string got =
        Holmvane::StringFormat::Format(format, std::span<const Holmvane::FormatArg>(&arg, 1));
    if (got != expected) Mismatch(format, got, expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 17) return 0;
    std::int64_t integer;
    double real;
    std::memcpy(&integer, data, 8);
    std::memcpy(&real, data + 8, 8);
    const int precision = data[16] % 30;
    const std::string_view format(reinterpret_cast<const char*>(data + 17), size - 17);

    const Holmvane::FormatArg args[] = {integer, real, std::string_view("text"), true};
    try {
        (void)Holmvane::StringFormat::Format(format, args);
    } catch (const Holmvane::FormatException&) {
    }

    const std::string p = std::to_string(precision);
    Expect("{0:D" + p + "}", integer, Decimal(integer, precision));
    Expect("{0:X" + p + "}", integer, Hex(integer, precision));
    Expect("{0:F" + p + "}", integer,
           Decimal(integer, 0) + (precision > 0 ? "." + std::string(precision, '0') : ""));
    if (std::isfinite(real)) Expect("{0:F" + p + "}", real, Fixed(real, precision));
    return 0;
}
