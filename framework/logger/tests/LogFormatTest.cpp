/*
 * Checks the text that composite format strings produce and the failures that malformed ones
 * raise. Rows of format, value and expected text run through one parameterised test, and a second
 * set of rows pairs bad formats with their messages. Plain tests cover what a row can't hold:
 * percentages compared with fixed notation, odd custom formats tried against extreme numbers,
 * several arguments in one call, and MessageArgs on top of the formatter.
 */
#include <gtest/gtest.h>

#include <limits>
#include <ostream>

#include "framework/logger/MessageArgs.h"
#include "framework/logger/StringFormat.h"

namespace Holmvane {
namespace {

// The type of the literal in a row matters, because value is built from it: 1e7f and 1e7 are
// different cases, and so are -1 and std::int64_t{-1}.
struct FormatCase {
    const char* format;
    FormatArg value;
    const char* expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of FormatCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << c.format << " -> " << c.expected;
}

class LogFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(LogFormat, WritesTheValueAsTheFormatAsks) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(StringFormat::Format(c.format, c.value), c.expected) << "format " << c.format;
}

// A positive width pads on the left and a negative one on the right; the bar in that row makes the
// trailing spaces visible. Width counts characters, not UTF-8 bytes: "é" in width 3 gets two
// spaces. In "{{{0}}}" the outer pairs are escaped braces around a normal item, which gives "{7}".
// A numeric specifier on a string has no effect.
INSTANTIATE_TEST_SUITE_P(LogComposite, LogFormat,
                         ::testing::Values(FormatCase{"{0}", 42, "42"}, FormatCase{"{0,5}", 42, "   42"},
                                           FormatCase{"{0,-5}|", 42, "42   |"},
                                           FormatCase{"{0 , 4}", 7, "   7"}, FormatCase{"{{{0}}}", 7, "{7}"},
                                           FormatCase{"a{{0}}b", 7, "a{0}b"}, FormatCase{"{0,3}", "é", "  é"},
                                           FormatCase{"{0}", "text", "text"},
                                           FormatCase{"{0:F2}", "text", "text"},
                                           FormatCase{"[{0}]", nullptr, "[]"},
                                           FormatCase{"{0}", true, "True"}, FormatCase{"{0}", false, "False"},
                                           FormatCase{"{0}", 'c', "c"}));

// Hexadecimal follows the width of the type, so -1 gives eight digits as an int and sixteen as a
// 64-bit value. D counts digits without the sign: -7 with D3 is "-007". E writes at least three
// exponent digits, G two. The smallest 64-bit value is spelled as a subtraction because its
// positive counterpart doesn't fit a signed literal.
INSTANTIATE_TEST_SUITE_P(
    LogIntegers, LogFormat,
    ::testing::Values(FormatCase{"{0:D5}", 42, "00042"}, FormatCase{"{0:D3}", -7, "-007"},
                      FormatCase{"{0:d}", 12, "12"}, FormatCase{"{0:X}", 255, "FF"},
                      FormatCase{"{0:x4}", 255, "00ff"}, FormatCase{"{0:X}", -1, "FFFFFFFF"},
                      FormatCase{"{0:X}", std::int64_t{-1}, "FFFFFFFFFFFFFFFF"},
                      FormatCase{"{0:N0}", 1234567, "1,234,567"}, FormatCase{"{0:N}", -1234, "-1,234.00"},
                      FormatCase{"{0:F1}", 5, "5.0"}, FormatCase{"{0:P0}", 3, "300 %"},
                      FormatCase{"{0:G2}", 12345, "1.2E+04"}, FormatCase{"{0:E1}", 15000, "1.5E+004"},
                      FormatCase{"{0}", std::uint64_t{18446744073709551615u}, "18446744073709551615"},
                      FormatCase{"{0}", std::int64_t{-9223372036854775807 - 1}, "-9223372036854775808"}));

// Ties round away from zero: 2.5 and 0.125 are exact in binary and become "3" and "0.13". Rounding
// may carry into a new digit, as 999.96 does with N1. Without a specifier the shortest digits that
// identify the value are written, and the switch to an exponent depends on the type: a double
// switches at 1e15, a float already at 1e7. A small negative value that rounds to zero keeps its
// sign.
INSTANTIATE_TEST_SUITE_P(
    LogFloatingPoint, LogFormat,
    ::testing::Values(FormatCase{"{0:F2}", 3.14159, "3.14"}, FormatCase{"{0:F0}", 2.5, "3"},
                      FormatCase{"{0:F2}", 0.125, "0.13"}, FormatCase{"{0:F2}", -0.001, "-0.00"},
                      FormatCase{"{0:F3}", 1e-10, "0.000"}, FormatCase{"{0:N}", 1234567.891, "1,234,567.89"},
                      FormatCase{"{0:N1}", 999.96, "1,000.0"}, FormatCase{"{0:E2}", 12345.678, "1.23E+004"},
                      FormatCase{"{0:e}", 0.0001234, "1.234000e-004"}, FormatCase{"{0:E0}", 9.6, "1E+001"},
                      FormatCase{"{0:G3}", 12345.678, "1.23E+04"},
                      FormatCase{"{0:G3}", 0.000123456, "0.000123"}, FormatCase{"{0:g2}", 1e-7, "1e-07"},
                      FormatCase{"{0:P1}", 0.1234, "12.3 %"},
                      FormatCase{"{0}", 0.1 + 0.2, "0.30000000000000004"}, FormatCase{"{0}", 1e20, "1E+20"},
                      FormatCase{"{0}", 1e-7, "1E-07"}, FormatCase{"{0}", 0.0001, "0.0001"},
                      FormatCase{"{0}", 0.00001, "1E-05"}, FormatCase{"{0:G2}", 0.000012345, "1.2E-05"},
                      FormatCase{"{0:G2}", 0.00012345, "0.00012"},
                      FormatCase{"{0:G}", 0.0000123f, "1.23E-05"},
                      FormatCase{"{0}", 123456789012345.0, "123456789012345"},
                      FormatCase{"{0}", 1e15, "1E+15"}, FormatCase{"{0}", -1.5, "-1.5"},
                      FormatCase{"{0}", 0.0, "0"}, FormatCase{"{0:R}", 2.0 / 3, "0.6666666666666666"},
                      FormatCase{"{0}", 0.1f, "0.1"}, FormatCase{"{0}", 1e7f, "1E+07"},
                      FormatCase{"{0}", 1234567.0f, "1234567"}, FormatCase{"{0}", 1.0 / 0.0, "Infinity"},
                      FormatCase{"{0}", -1.0 / 0.0, "-Infinity"}, FormatCase{"{0:F2}", 0.0 / 0.0, "NaN"}));

// Custom formats: placeholders, groups, scaling, exponents, literals and sections.
INSTANTIATE_TEST_SUITE_P(
    LogCustomNumbers, LogFormat,
    ::testing::Values(
        FormatCase{"{0:0.00}", 3.14159, "3.14"}, FormatCase{"{0:0.00}", 2.005, "2.01"},
        FormatCase{"{0:0.00}", -0.001, "-0.00"}, FormatCase{"{0:00.00}", -1.5f, "-01.50"},
        FormatCase{"{0:#,##0}", 1234567, "1,234,567"}, FormatCase{"{0:#,##0}", 0, "0"},
        FormatCase{"{0:#,##0.00}", -1234.5, "-1,234.50"}, FormatCase{"{0:#,#}", 1234567.0, "1,234,567"},
        FormatCase{"{0:00}", 7, "07"}, FormatCase{"{0:00}", 123, "123"}, FormatCase{"{0:#}", 0, ""},
        FormatCase{"{0:0.#}", 2.0, "2"}, FormatCase{"{0:0.#}", 2.25, "2.3"},
        FormatCase{"{0:0}", 1e20, "100000000000000000000"}, FormatCase{"{0:0.0}", 0.05, "0.1"},
        FormatCase{"{0:#.##%}", 0.1234, "12.34%"}, FormatCase{"{0:#.##%}", 0, "%"},
        FormatCase{"{0:0‰}", 0.0123, "12‰"}, FormatCase{"{0:#,##0,,}", 1234567890, "1,235"},
        FormatCase{"{0:0.###E+0}", 12345.678, "1.235E+4"}, FormatCase{"{0:0.0e-00}", 0.000123, "1.2e-04"},
        FormatCase{"{0:0.0E0}", 0, "0.0E0"}, FormatCase{"{0:0E}", 5, "5E"}, FormatCase{"{0:'#'0}", 5, "#5"},
        FormatCase{"{0:\\#0}", 5, "#5"}, FormatCase{"{0:0 items}", 3, "3 items"},
        FormatCase{"{0:0.0;(0.0);zero}", 2.5, "2.5"}, FormatCase{"{0:0.0;(0.0);zero}", -2.5, "(2.5)"},
        FormatCase{"{0:0.0;(0.0);zero}", 0.0, "zero"}, FormatCase{"{0:0.0;(0.0);zero}", 0.01, "zero"},
        FormatCase{"{0:0;minus 0}", -12, "minus 12"}, FormatCase{"{0:0;}", -5, "-5"},
        FormatCase{"{0:0.00}", 1.0 / 0.0, "Infinity"}));

// A percentage with n decimals has the digits of the value with n + 2 decimals, for every double
// (1e307 * 100 overflows) and every precision.
TEST(LogFormatPercent, HasTheDigitsOfTheValueWithTwoMoreDecimals) {
    // Reduces a text to its minus sign and its digits from the first nonzero one, so separators,
    // the decimal point and the percent sign drop out. For 0.1234, "12 %" and "0.12" both become
    // "12"; for -2.5, "-250 %" and "-2.50" both become "-250". A result of zero becomes an empty
    // string on both sides.
    auto signAndDigits = [](const std::string& text) {
        std::string kept;
        for (char c : text)
            if ((c >= '1' && c <= '9') || (c == '0' && !kept.empty() && kept != "-") || c == '-') kept += c;
        return kept;  // leading zeros dropped
    };
    // Covers a value whose product with 100 overflows, the lowest finite double, an ordinary
    // fraction, the smallest positive double and a negative number. The smallest one shows no
    // nonzero digit even at 200 decimals, so there both sides must agree on zero.
    for (double value : {1e307, -1.7976931348623157e308, 0.1234, 5e-324, -2.5}) {
        for (int decimals : {0, 5, 40, 198}) {
            const std::string percent = "{0:P" + std::to_string(decimals) + "}";
            const std::string fixed = "{0:F" + std::to_string(decimals + 2) + "}";
            const std::string text = StringFormat::Format(percent, value);
            EXPECT_EQ(signAndDigits(text), signAndDigits(StringFormat::Format(fixed, value)))
                << percent << " of " << value;
            // The comparison above ignores the suffix, so it is checked separately.
            EXPECT_TRUE(text.ends_with(" %")) << text;
        }
    }
    EXPECT_EQ(StringFormat::Format("{0:P40}", 0.5), "50." + std::string(40, '0') + " %");
    // The double nearest 1e307 is 99999999999999998603... x 10^288.
    EXPECT_TRUE(StringFormat::Format("{0:P0}", 1e307).starts_with("999,999,999,999,999,986,031,059"));
}

// Unfinished quotes, escapes and exponents, empty sections and runs of scaling characters are all
// text: every such format gives an answer for every number, in the type's own digits.
TEST(LogFormatCustom, AnswersEveryFormatForEveryNumber) {
    // The open quote and the lone backslash stand directly before the closing brace of the item
    // and must not swallow it, or the item would count as unfinished. The last "0" and the per
    // mille escape are adjacent literals and form a single format.
    const char* formats[] = {"E",
                             "0E+",
                             "0E-",
                             "0.0E+0E+0",
                             "'open",
                             "\\",
                             ";;;",
                             ";",
                             "0;;zero",
                             "%%%%%%%%%%",
                             ",,,,.",
                             "0,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,",
                             "#.#.#,#",
                             "0"
                             "\u2030",
                             "00000000000000000000000000000000000000000.0000000000000000000000000000000"};
    // Mixes the argument types at their edges: the lowest 64-bit integer has no positive
    // counterpart in its type, the largest unsigned one doesn't fit a signed type, and NaN has no
    // digits to place.
    const FormatArg values[] = {0,
                                -0.0,
                                1e308,
                                5e-324,
                                -1,
                                0.5f,
                                std::numeric_limits<std::int64_t>::min(),
                                std::numeric_limits<std::uint64_t>::max(),
                                std::numeric_limits<double>::quiet_NaN()};
    for (const char* format : formats) {
        for (const FormatArg& value : values) {
            const std::string item = std::string("{0:") + format + "}";
            // Only the absence of an exception is checked here; the two expectations after the
            // loops pin actual text. The value already is a FormatArg, so it goes in as a span of
            // length one.
            EXPECT_NO_THROW(StringFormat::Format(item, std::span<const FormatArg>(&value, 1))) << item;
        }
    }
    // Each percent sign multiplies by 100, so ten of them scale 1 by 10^20, and each is also
    // written as text.
    EXPECT_EQ(StringFormat::Format("{0:0%%%%%%%%%%}", 1), "1" + std::string(20, '0') + "%%%%%%%%%%");
    // Each comma after the last digit place divides by 1000. Forty of them take 10^120 off 1e300
    // and leave 10^180. The clean zeros also show that custom formats start from rounded digits,
    // since the exact binary value of 1e300 is not a one followed by zeros.
    EXPECT_EQ(StringFormat::Format("{0:0" + std::string(40, ',') + "}", 1e300), "1" + std::string(180, '0'));
}

struct FailureCase {
    const char* format;
    const char* message;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.format;
}

class LogFormatFailure : public ::testing::TestWithParam<FailureCase> {};

// Every row gets the same two arguments, the int 1 and the double 2.5. Index 2 is therefore the
// first one out of range, and a row chooses its argument type by its index.
TEST_P(LogFormatFailure, ThrowsTheStandardFailure) {
    const FailureCase& c = GetParam();
    try {
        StringFormat::Format(c.format, 1, 2.5);
        // Reached only when nothing was thrown. An exception of another type is not caught here
        // and is reported by GoogleTest as a failure.
        FAIL() << "no failure for " << c.format;
    } catch (const FormatException& error) {
        EXPECT_STREQ(error.what(), c.message) << "format " << c.format;
    }
}

constexpr const char* BadFormat = "Input string was not in a correct format.";
constexpr const char* BadIndex =
    "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.";
constexpr const char* BadSpecifier = "Format specifier was invalid.";

// An index too long to be plausible, such as 1000000, is a format error and not an index error,
// and so is a negative one. D and X are refused for the double at index 1, and R for the int at
// index 0.
INSTANTIATE_TEST_SUITE_P(
    LogMalformed, LogFormatFailure,
    ::testing::Values(FailureCase{"{2}", BadIndex}, FailureCase{"{0", BadFormat},
                      FailureCase{"a } b", BadFormat}, FailureCase{"{x}", BadFormat},
                      FailureCase{"{-1}", BadFormat}, FailureCase{"{0,}", BadFormat},
                      FailureCase{"{0,-}", BadFormat}, FailureCase{"{0:F2", BadFormat},
                      FailureCase{"{0:{}", BadFormat}, FailureCase{"{0 1}", BadFormat},
                      FailureCase{"{1000000}", BadFormat}, FailureCase{"{0:Q}", BadSpecifier},
                      FailureCase{"{0:Q12}", BadSpecifier}, FailureCase{"{1:D}", BadSpecifier},
                      FailureCase{"{1:X}", BadSpecifier}, FailureCase{"{0:R}", BadSpecifier}));

// Point supplies its text through ToString and Tag through a stream operator, so the test below
// covers both ways for a user type to become an argument.
struct Point {
    int x, y;
    std::string ToString() const { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }
};
struct Tag {
    const char* name;
};
std::ostream& operator<<(std::ostream& out, const Tag& tag) {
    return out << '#' << tag.name;
}

TEST(LogFormatArguments, FillsEveryItemFromItsArgument) {
    std::string name = "ConsentService";
    EXPECT_EQ(StringFormat::Format("{0} {1} for type {2} using view {3}.", name, "AskForConsentAsync",
                                   Point{1, 2}, Tag{"popup"}),
              "ConsentService AskForConsentAsync for type (1, 2) using view #popup.");
    // Items may repeat and come in any order; the index alone selects the argument.
    EXPECT_EQ(StringFormat::Format("{1}{0}{1}", "a", "b"), "bab");
    EXPECT_EQ(StringFormat::Format("no items"), "no items");
    // Format resolves doubled braces even without arguments, unlike MessageArgs in the next test.
    EXPECT_EQ(StringFormat::Format("{{}}"), "{}");
}

TEST(LogFormatArguments, MessageArgsFormatsOnlyWithArguments) {
    using FilteredLogger::MessageArgs;
    // With no arguments the text is taken as it is. The same string passed to Format would throw
    // because of {x}.
    EXPECT_EQ(MessageArgs("{0} {x}").GetMessage(), "{0} {x}");
    EXPECT_EQ(MessageArgs("{0}", "A").GetMessage(), "A");
    EXPECT_EQ(MessageArgs("{0} {1}", "A", "B").GetMessage(), "A B");
    EXPECT_EQ(MessageArgs("{2}{1}{0}", 1, 2, 3).GetMessage(), "321");
    const FormatArg array[] = {"x", 4, 5, 6.5};
    EXPECT_EQ(MessageArgs("{0}{1}{2}{3}", std::span<const FormatArg>(array)).GetMessage(), "x456.5");
    EXPECT_THROW(MessageArgs("{1}", "A").GetMessage(), FormatException);
}

}  // namespace
}  // namespace Holmvane
