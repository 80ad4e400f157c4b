/*
 * Expands composite formats such as "{0,8:F2}" and appends the text to a string the caller owns.
 * AppendFormat copies literal text, parses each item and hands it to FormatArg::AppendTo, which
 * writes simple kinds itself and sends numbers on to AppendInteger or AppendFloating. Those two
 * read the item's format as a standard one and fall back to AppendCustom when ParseStandard
 * refuses it. Rounding is done on decimal digit strings, not by arithmetic on the value. A
 * FormatException leaves the text appended before it in the output.
 */
#include "framework/logger/StringFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace Holmvane {
namespace {

constexpr const char* BadFormat = "Input string was not in a correct format.";
constexpr const char* BadIndex =
    "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.";
constexpr const char* BadSpecifier = "Format specifier was invalid.";
constexpr int ItemLimit = 1000000;  // indices and widths stay below this, as the standard formatter wants
constexpr int MaxPrecision = 200;   // longer precisions of standard formats are clamped to it

struct StandardFormat {
    char letter = 0;  // upper case; 0 for the default form
    bool lowerCase = false;
    int precision = -1;  // -1 when not given
};

// A standard format is one letter and an optional precision of digits only ("F2", "x8"); anything
// else is a custom format. Null for a custom format.
std::optional<StandardFormat> ParseStandard(std::string_view format) {
    StandardFormat spec;
    // An empty format counts as standard, with letter 0, so it never reaches the custom formatter.
    if (format.empty()) return spec;
    char letter = format[0];
    if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) return std::nullopt;
    std::string_view digits = format.substr(1);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    spec.lowerCase = letter >= 'a';
    spec.letter = spec.lowerCase ? static_cast<char>(letter - 'a' + 'A') : letter;
    if (!digits.empty()) {
        // from_chars leaves its target unchanged when the number is out of range, so
        // "F99999999999" ends up with precision 200 instead of failing.
        int precision = MaxPrecision;  // kept when the digits overflow an int
        std::from_chars(digits.data(), digits.data() + digits.size(), precision);
        spec.precision = std::min(precision, MaxPrecision);  // keeps the digit buffers bounded
    }
    return spec;
}

// Adds one unit in the last place of a digit string; true when it carried out of the first digit.
bool IncrementDigits(std::string& digits) {
    // Works from the last digit back, turning each 9 into 0 until a digit can take the carry:
    // "129" becomes "130" and returns false. "999" runs out of digits and becomes "1000", one
    // digit longer, which callers have to allow for.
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

// `extraDigits` is the number of digits after the first one and is ignored when `shortest` is set.
// The shortest form is the fewest digits that read back as the same value. For a float it must be
// computed on the float type: 0.1f widened to double would otherwise print as 0.10000000149011612.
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
    // from_chars accepts a minus sign but no plus sign, so "e+03" is read from the digits and
    // "e-03" from the sign.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), out.exponent);
    return out;
}

Scientific RoundSignificant(double value, int significant) {
    // `significant` must be at least 1. The 25 spare digits keep the library's own rounding away
    // from the digit tested below: 2.5 to one digit arrives as "2500..." and becomes 3, where
    // printf-style rounding to even would give 2.
    Scientific sci = ToScientific(value, significant - 1 + 25);
    bool up = sci.digits[significant] >= '5';
    sci.digits.resize(significant);
    // After a carry out of the first digit the string is one too long and ends in 0. For 9.96 to
    // two digits, "99" becomes "100", is cut to "10", and the exponent rises from 0 to 1, giving
    // 10.
    if (up && IncrementDigits(sci.digits)) {
        sci.digits.pop_back();
        ++sci.exponent;
    }
    return sci;
}

// |value| rounded half away from zero to `decimals` places: integer digits and fraction digits.
// `decimals` is at most MaxPrecision + 2 (a percentage).
std::pair<std::string, std::string> RoundFixed(double value, int decimals) {
    // 309 integer digits at most, the point, and the decimals with 25 more for exact rounding.
    char buffer[310 + MaxPrecision + 2 + 25];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed,
                                decimals + 25);
    std::string_view text(buffer, result.ptr - buffer);
    std::size_t point = text.find('.');
    std::string digits(text.substr(0, point));
    std::string_view fraction = text.substr(point + 1);
    // Integer and fraction digits are joined so that a carry can run across the decimal point.
    digits += fraction.substr(0, decimals);
    if (fraction[decimals] >= '5') IncrementDigits(digits);
    // The split is counted from the right because a carry may have added an integer digit. 9.99 to
    // one decimal gives "99", then "100", which splits into "10" and "0".
    std::size_t integerLength = digits.size() - decimals;
    return {digits.substr(0, integerLength), digits.substr(integerLength)};
}

void AppendExponent(std::string& out, int exponent, char letter, int minimumDigits) {
    out += letter;
    out += exponent < 0 ? '-' : '+';
    std::string digits = std::to_string(std::abs(exponent));
    // Pads to the minimum but never shortens: exponent 5 with three digits gives "E+005", while
    // 123 with two keeps all its digits.
    out.append(digits.size() < static_cast<std::size_t>(minimumDigits) ? minimumDigits - digits.size() : 0,
               '0');
    out += digits;
}

void AppendGrouped(std::string& out, std::string_view integerDigits) {
    for (std::size_t i = 0; i < integerDigits.size(); ++i) {
        // A comma goes before a digit when the digits left, including it, are a multiple of three:
        // "1234567" gets one at index 1 (six left) and at index 4 (three left).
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

// General form: fixed notation for exponents in [-4, limit), scientific beyond; no trailing zeros.
void AppendGeneral(std::string& out, Scientific sci, int limit, bool lowerCase) {
    while (sci.digits.size() > 1 && sci.digits.back() == '0') sci.digits.pop_back();
    // Only zero can be a lone "0" here, since other values start with a non-zero digit. It is
    // written without an exponent; a minus sign is the caller's job and is already in the output.
    if (sci.digits == "0") {
        out += '0';
        return;
    }
    // With limit 15, an exponent of 14 still prints in fixed notation and 1e15 prints as "1E+15".
    // At the small end 0.0001 stays fixed, while 0.00001 becomes "1E-05".
    if (sci.exponent >= limit || sci.exponent < -4) {
        AppendScientific(out, sci, lowerCase ? 'e' : 'E', 2);
        return;
    }
    if (sci.exponent < 0) {
        out += "0.";
        // The zeros fill the places between the point and the first digit: digits "12" with
        // exponent -3 give "0." plus two zeros plus "12", which is 0.0012.
        out.append(-sci.exponent - 1, '0');
        out += sci.digits;
        return;
    }
    std::size_t integerLength = sci.exponent + 1;
    // Trailing zeros were stripped above, so the integer part may need them back: digits "15" with
    // exponent 3 need four integer digits and become "1500". Digits "12345" with exponent 2 take
    // the other branch and become "123.45".
    if (sci.digits.size() <= integerLength) {
        out += sci.digits;
        out.append(integerLength - sci.digits.size(), '0');
    } else {
        out.append(sci.digits, 0, integerLength);
        out += '.';
        out.append(sci.digits, integerLength);
    }
}

// A number as decimal digits for the custom formats: the value is 0.d1d2d3... x 10^scale, without
// trailing zeros; zero has no digits.
struct DecimalNumber {
    std::string digits;
    int scale = 0;
    bool negative = false;
    bool floating = false;  // a negative floating-point value keeps its sign when it rounds to zero
};

DecimalNumber DecimalOf(double value, bool isFloat) {
    // signbit is used instead of a comparison with 0 so that negative zero is recorded as negative
    // too.
    DecimalNumber number{{}, 0, std::signbit(value), true};
    if (value != 0) {
        // As many significant digits as the type holds reliably, like the standard formatter.
        Scientific sci = RoundSignificant(value, isFloat ? 7 : 15);
        number.digits = std::move(sci.digits);
        // The scientific exponent counts from the first digit and the scale from the point before
        // it, hence the one: 1234.5 has exponent 3 and is stored as "12345" with scale 4.
        number.scale = sci.exponent + 1;
    }
    while (!number.digits.empty() && number.digits.back() == '0') number.digits.pop_back();
    return number;
}

DecimalNumber DecimalOf(bool negative, std::uint64_t magnitude) {
    DecimalNumber number{magnitude == 0 ? std::string() : std::to_string(magnitude), 0, negative, false};
    // The scale has to be taken before the trailing zeros go: 1200 is stored as "12" with scale 4.
    // Zero has no digits and scale 0.
    number.scale = static_cast<int>(number.digits.size());
    while (!number.digits.empty() && number.digits.back() == '0') number.digits.pop_back();
    return number;
}

// Keeps the first `position` digits, rounding half away from zero, and drops trailing zeros.
void RoundDigits(DecimalNumber& number, int position) {
    std::string& digits = number.digits;
    // `position` can be negative when the value is far smaller than the last place shown, or
    // larger than the number of digits when there is nothing to round.
    int kept = std::clamp(position, 0, static_cast<int>(digits.size()));
    // A negative position was clamped and so differs from `kept`. Such a value is less than a
    // tenth of the last place shown and must not round up, whatever its first digit. Position 0
    // may still round up: 0.6 with format "0" becomes 1.
    if (kept == position && kept < static_cast<int>(digits.size()) && digits[kept] >= '5') {
        while (kept > 0 && digits[kept - 1] == '9') --kept;
        if (kept > 0) {
            ++digits[kept - 1];
        } else {
            // Every kept digit was a 9, or none was kept, so the result is a single 1 one place
            // higher: "996" with scale 1, cut at two digits, becomes "1" with scale 2, which is
            // 10.
            ++number.scale;
            digits[0] = '1';
            kept = 1;
        }
    } else {
        while (kept > 0 && digits[kept - 1] == '0') --kept;
    }
    digits.resize(kept);
    // Nothing is left after rounding. The scale is reset so that zero is laid out the same way
    // whatever value it came from. A floating-point -0.4 with "0" still prints "-0", but an
    // integer scaled down to zero loses its sign.
    if (kept == 0) {
        number.scale = 0;
        if (!number.floating) number.negative = false;
    }
}

constexpr std::string_view PerMille = "\u2030";

// Start of a custom format's section: 0 positive, 1 negative, 2 zero. A missing or empty section
// answers 0, the first one.
std::size_t FindSection(std::string_view format, int section) {
    if (section == 0) return 0;
    for (std::size_t i = 0; i < format.size();) {
        char c = format[i++];
        // Quoted and escaped characters are skipped here so that a ';' among them does not end a
        // section. An unclosed quote swallows the rest of the format.
        if (c == '\'' || c == '"') {
            while (i < format.size() && format[i++] != c) {
            }
        } else if (c == '\\') {
            if (i < format.size()) ++i;
        } else if (c == ';' && --section == 0) {
            // 0 can stand for "use the first section" because any later section starts after a
            // ';', at index 1 or more. In "0;;zero" the negative section is empty and gives 0,
            // while the zero section starts at index 3.
            return i < format.size() && format[i] != ';' ? i : 0;
        }
    }
    return 0;
}

// The layout of one section of a custom format, read before any digit is written.
struct CustomLayout {
    int digitCount = 0;                               // "0" and "#" placeholders
    int decimalPos = -1;                              // placeholders before the first "."
    int firstZero = std::numeric_limits<int>::max();  // placeholder index of the first "0"
    int lastZero = 0;                                 // placeholder count up to the last "0"
    int scaleAdjust = 0;                              // powers of ten from "%", per mille and scaling commas
    bool scientific = false;
    bool grouped = false;
};

CustomLayout ReadLayout(std::string_view format, std::size_t section) {
    // For "##0.0#" this ends with digitCount 5, decimalPos 3, firstZero 2 and lastZero 4. The scan
    // has to skip quotes and escapes just as FindSection and AppendCustom do, or the counts would
    // not match the placeholders that are written.
    CustomLayout layout;
    int commaPos = -1, commaCount = 0;
    for (std::size_t i = section; i < format.size() && format[i] != ';';) {
        char c = format[i++];
        switch (c) {
            case '#':
                ++layout.digitCount;
                break;
            case '0':
                layout.firstZero = std::min(layout.firstZero, layout.digitCount);
                layout.lastZero = ++layout.digitCount;
                break;
            case '.':
                if (layout.decimalPos < 0) layout.decimalPos = layout.digitCount;
                break;
            case ',':
                // Commas right before the decimal point scale by 1000 each; others group digits.
                if (layout.digitCount > 0 && layout.decimalPos < 0) {
                    // A comma's meaning depends on what follows, so the latest run is only
                    // remembered here and settled at the end. A new comma after further
                    // placeholders proves that the earlier run stood between digits, which means
                    // grouping.
                    if (commaPos == layout.digitCount) {
                        ++commaCount;
                        break;
                    }
                    if (commaPos >= 0) layout.grouped = true;
                    commaPos = layout.digitCount;
                    commaCount = 1;
                }
                break;
            case '%':
                layout.scaleAdjust += 2;
                break;
            case '\'':
            case '"':
                while (i < format.size() && format[i++] != c) {
                }
                break;
            case '\\':
                if (i < format.size()) ++i;
                break;
            case 'E':
            case 'e':
                // An E counts as an exponent only when a 0 follows, directly or after a sign;
                // otherwise it is plain text.
                if ((i < format.size() && format[i] == '0') ||
                    (i + 1 < format.size() && (format[i] == '+' || format[i] == '-') &&
                     format[i + 1] == '0')) {
                    while (++i < format.size() && format[i] == '0') {
                    }
                    layout.scientific = true;
                }
                break;
            default:
                if (format.substr(i - 1).starts_with(PerMille)) {
                    layout.scaleAdjust += 3;
                    // The first byte of the sign was already consumed as `c`, so only the
                    // remaining ones are skipped.
                    i += PerMille.size() - 1;
                }
                break;
        }
    }
    // Without a point all placeholders are integer ones. This must be set before the comma test
    // below, so that the commas in "0,," count as standing before the point.
    if (layout.decimalPos < 0) layout.decimalPos = layout.digitCount;
    if (commaPos >= 0) {
        // "0,," ends with its comma run at the decimal position and scales by 10^-6, so 1234567
        // prints as 1. In "#,##0" the run sits after one placeholder of four, so it groups.
        if (commaPos == layout.decimalPos) {
            layout.scaleAdjust -= commaCount * 3;
        } else {
            layout.grouped = true;
        }
    }
    return layout;
}

void AppendCustom(std::string& out, DecimalNumber number, std::string_view format) {
    // The section is first chosen by the value before rounding, and the loop below may still
    // change it.
    std::size_t section = FindSection(format, number.digits.empty() ? 2 : number.negative ? 1 : 0);
    CustomLayout layout;
    // Runs at most twice, because the second pass has no digits and stops before the scale is
    // adjusted again. With "0.00;(0.00);zero", -0.001 starts in the negative section, rounds to
    // nothing and prints "zero".
    for (;;) {
        layout = ReadLayout(format, section);
        if (number.digits.empty()) {
            number.scale = 0;
            if (!number.floating) number.negative = false;
            break;
        }
        // Percent and per mille only move the decimal point: 0.256 with "0%" goes from scale 0 to
        // 2, keeps two digits and prints "26%".
        number.scale += layout.scaleAdjust;
        // In fixed layout the digits to keep are the number's own integer digits plus the fraction
        // placeholders: 12.345 with "0.00" has scale 2 and two places, so four digits stay and it
        // becomes 12.35. In scientific layout each placeholder holds one significant digit.
        RoundDigits(number, layout.scientific ? layout.digitCount
                                              : number.scale + layout.digitCount - layout.decimalPos);
        if (!number.digits.empty()) break;
        // Rounded to zero: the zero section decides, when there is one.
        std::size_t zero = FindSection(format, 2);
        if (zero == section) break;
        section = zero;
    }

    const int decimalPos = layout.decimalPos;
    // Digit positions count down from the units digit (1) to the fraction (0, -1, ...): integer
    // positions up to `firstZero` are written even without a digit, fraction positions down to
    // `lastZero`.
    const int firstZero = layout.firstZero < decimalPos ? decimalPos - layout.firstZero : 0;
    // "0.0#" gives -1 here: the tenths digit, at position 0, is always written, while the
    // hundredths digit, at position -1, appears only when the number has one.
    const int lastZero = layout.lastZero > decimalPos ? decimalPos - layout.lastZero : 0;
    int position = layout.scientific ? decimalPos : std::max(number.scale, decimalPos);
    // Above zero: integer digits the format has no placeholder for, written before its first one.
    // Below zero: placeholders without a digit.
    int adjust = layout.scientific ? 0 : number.scale - decimalPos;
    // Counts the integer digits that will really be written. 1234 with "#,##0" gives 4, and 12
    // gives 2 although there are four placeholders. Without grouping it is 0, which turns off the
    // comma test in appendDigit.
    const int groupedDigits = layout.grouped ? std::max(firstZero, position + std::min(adjust, 0)) : 0;
    auto appendDigit = [&](char digit) {
        out += digit;
        // `position` still belongs to the digit just written, so position - 1 is the number of
        // integer digits to come. For 1234 it is 3 after the "1", and the comma follows.
        if (position - 1 >= 3 && (position - 1) % 3 == 0 && position - 1 < groupedDigits) out += ',';
    };
    std::size_t nextDigit = 0;
    auto takeDigit = [&] { return nextDigit < number.digits.size() ? number.digits[nextDigit++] : '\0'; };

    const std::size_t start = out.size();
    bool decimalWritten = false;
    bool scientific = layout.scientific;
    for (std::size_t i = section; i < format.size() && format[i] != ';';) {
        char c = format[i++];
        // The surplus digits go out at the first placeholder or point, so that literal text before
        // it stays in front of the number. 12345 with "0.0" writes "1234" here and leaves the "5"
        // to the placeholder; with ".00" the point triggers it.
        if (adjust > 0 && (c == '#' || c == '0' || c == '.')) {
            for (; adjust > 0; --adjust, --position) {
                char digit = takeDigit();
                // Stripped trailing zeros come back this way: 1200 holds only "12".
                appendDigit(digit ? digit : '0');
            }
        }
        switch (c) {
            case '#':
            case '0': {
                char digit;
                if (adjust < 0) {
                    ++adjust;
                    // The number does not reach this place yet. 5 with "000" writes two zeros
                    // before its digit, while "##0" writes nothing for them. Fraction places have
                    // positions of 0 or less and therefore get their zero: 0.005 needs both zeros
                    // after the point.
                    digit = position <= firstZero ? '0' : '\0';
                } else {
                    digit = takeDigit();
                    // The digits have run out. A required place gets a zero, so 12 with "0.00"
                    // ends in ".00", and an optional one stays empty.
                    if (!digit && position > lastZero) digit = '0';
                }
                if (digit) appendDigit(digit);
                --position;
                break;
            }
            case '.':
                // The point is written only if something follows it, a required zero or a
                // remaining digit: with "0.##", 12 prints as "12" and 12.5 as "12.5".
                if (position == 0 && !decimalWritten &&
                    (lastZero < 0 || (decimalPos < layout.digitCount && nextDigit < number.digits.size()))) {
                    out += '.';
                    decimalWritten = true;
                }
                break;
            case ',':
                break;
            case '\'':
            case '"': {
                // A missing closing quote makes find return npos; the minimum turns that into "up
                // to the end", so the rest of the format is literal text.
                std::size_t end = std::min(format.find(c, i), format.size());
                out += format.substr(i, end - i);
                i = std::min(end + 1, format.size());
                break;
            }
            case '\\':
                if (i < format.size()) out += format[i++];
                break;
            case 'E':
            case 'e': {
                out += c;
                const bool hasSign =
                    i + 1 < format.size() && (format[i] == '+' || format[i] == '-') && format[i + 1] == '0';
                if (!scientific || !(hasSign || (i < format.size() && format[i] == '0'))) {
                    if (!scientific) {  // no exponent in this section: the letter and what follows
                        if (i < format.size() && (format[i] == '+' || format[i] == '-')) out += format[i++];
                        while (i < format.size() && format[i] == '0') out += format[i++];
                    }
                    break;
                }
                const bool plus = format[i] == '+';
                if (hasSign) ++i;
                int minimumDigits = 0;
                while (i < format.size() && format[i] == '0') {
                    ++minimumDigits;
                    ++i;
                }
                // The exponent makes up for the digits placed before the point. 12345 with
                // "0.00E+00" keeps "123", has scale 5 and one integer placeholder, and prints
                // "1.23E+04".
                int exponent = number.digits.empty() ? 0 : number.scale - decimalPos;
                if (exponent < 0) {
                    out += '-';
                } else if (plus) {
                    // A plus sign appears only for "E+0"; with "E0" or "E-0" only negative
                    // exponents show a sign.
                    out += '+';
                }
                std::string digits = std::to_string(std::abs(exponent));
                out.append(std::max<std::size_t>(std::min(minimumDigits, 10), digits.size()) - digits.size(),
                           '0');
                out += digits;
                // Only the first exponent is filled in; a later E in the same section is copied as
                // text.
                scientific = false;
                break;
            }
            default:
                out += c;  // "%", per mille and any other text as written
                break;
        }
    }
    // The sign is inserted last, in front of any literal text. A negative section of its own
    // brings its own marking, so -5 with "0;(0)" prints "(5)" without a minus.
    if (number.negative && section == 0 && out.size() > start) out.insert(start, 1, '-');
}

void AppendFloating(std::string& out, double value, bool isFloat, std::string_view format) {
    std::optional<StandardFormat> spec = ParseStandard(format);
    // NaN and the infinities are handled before the format is used, so even an unknown specifier
    // does not throw for them.
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    bool negative = std::signbit(value);
    if (std::isinf(value)) {
        out += negative ? "-Infinity" : "Infinity";
        return;
    }
    if (!spec) {
        AppendCustom(out, DecimalOf(value, isFloat), format);
        return;
    }
    int precision = spec->precision;
    switch (spec->letter) {
        case 0:
        case 'R':
        case 'G':
            if (negative) out += '-';
            // "G0" means the same as "G", and "R" ignores its precision. Both write the shortest
            // digits that read back as the same value.
            if (precision <= 0 || spec->letter == 'R') {
                AppendGeneral(out, ToScientific(value, 0, isFloat, true), isFloat ? 7 : 15, spec->lowerCase);
            } else {
                // The precision is also the limit for fixed notation: 1234.5 with "G3" has
                // exponent 3, which reaches the limit, and prints "1.23E+03".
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
            // Scaled by moving the decimal point two digits: no overflow and no rounding error of
            // a multiplication.
            auto [integerDigits, fraction] = RoundFixed(value, (precision < 0 ? 2 : precision) + 2);
            // 0.1234 with "P1" is rounded to three decimals, "0" and "123". Two digits move over
            // to give "012" and "3", and the leading zero goes, leaving "12.3 %".
            integerDigits += fraction.substr(0, 2);
            fraction.erase(0, 2);
            // For all zeros the search returns npos, and the minimum keeps the last one, so zero
            // prints with one integer digit.
            integerDigits.erase(0, std::min(integerDigits.find_first_not_of('0'), integerDigits.size() - 1));
            AppendFixed(out, negative, integerDigits, fraction, true);
            out += " %";
            return;
        }
        case 'E':
            if (negative) out += '-';
            // One more than the precision, because the digit before the point is significant too.
            AppendScientific(out, RoundSignificant(value, (precision < 0 ? 6 : precision) + 1),
                             spec->lowerCase ? 'e' : 'E', 3);
            return;
        default:
            throw FormatException(BadSpecifier);
    }
}

void AppendInteger(std::string& out, bool negative, std::uint64_t magnitude, std::uint64_t bits,
                   std::string_view format) {
    // `magnitude` serves the decimal forms, and `bits`, the two's complement pattern cut to the
    // argument's width, serves only X.
    std::optional<StandardFormat> spec = ParseStandard(format);
    if (!spec) {
        AppendCustom(out, DecimalOf(negative, magnitude), format);
        return;
    }
    std::string digits = std::to_string(magnitude);
    int precision = spec->precision;
    switch (spec->letter) {
        case 0:
        case 'G':
            // Only a precision smaller than the number of digits changes anything: 12345 with "G2"
            // gives "1.2E+04", while "G5" falls through and prints all digits. The fall-through's
            // padding cannot apply to G5 or G3 here, as it needs more precision than digits.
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
            // An integer has nothing to round, so the fraction is just zeros.
            AppendFixed(out, negative, digits, std::string(precision < 0 ? 2 : precision, '0'),
                        spec->letter == 'N');
            return;
        case 'P':
            // Appending "00" multiplies by 100 without overflow. Zero is left alone, as it would
            // otherwise print as "000".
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
    // Counts every byte that is not a UTF-8 continuation byte (binary 10xxxxxx), so a two-byte
    // letter adds one to the width.
    for (std::size_t i = from; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace

void FormatArg::AppendNumber(std::string& out, std::string_view format) const {
    // Gives the same text as the default form in AppendInteger, without parsing a format or
    // building a temporary string. The longest 64-bit values take 20 characters, sign included.
    if (format.empty() && (kind_ == Kind::Signed || kind_ == Kind::Unsigned)) {  // the common case
        char digits[24];
        auto end = kind_ == Kind::Signed
                       ? std::to_chars(digits, digits + sizeof digits, value_.signedValue).ptr
                       : std::to_chars(digits, digits + sizeof digits, value_.unsignedValue).ptr;
        out.append(digits, end);
        return;
    }
    switch (kind_) {
        case Kind::Signed: {
            std::int64_t value = value_.signedValue;
            // The subtraction is unsigned because negating the smallest 64-bit value as a signed
            // number would overflow; this way it gives 2^63.
            std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : value;
            std::uint64_t bits = static_cast<std::uint64_t>(value);
            // Sign extension is cut back to the argument's own size, so -1 from a two-byte type
            // prints as "FFFF" with "X". Eight bytes are left out because shifting by 64 is
            // undefined.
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
    // Only numbers look at the format: "{0:X}" with a bool still prints "True" and does not throw.
    // A null argument adds no text, but AppendFormat still pads it to the item's width.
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

void AppendFormat(std::string& out, std::string_view format, std::span<const FormatArg> args) {
    std::size_t i = 0;
    auto readNumber = [&](int& number) {
        if (i >= format.size() || format[i] < '0' || format[i] > '9') throw FormatException(BadFormat);
        number = 0;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
            number = number * 10 + (format[i++] - '0');
            // Checking after each digit keeps the number below a million before the next
            // multiplication, so the int cannot overflow however many digits follow.
            if (number >= ItemLimit) throw FormatException(BadFormat);
        }
    };
    auto skipSpaces = [&] {
        while (i < format.size() && format[i] == ' ') ++i;
    };
    while (i < format.size()) {
        // The literal text up to the next brace, in one piece.
        std::size_t brace = i;
        while (brace < format.size() && format[brace] != '{' && format[brace] != '}') ++brace;
        out.append(format.data() + i, brace - i);
        i = brace;
        if (i == format.size()) break;
        if (format[i] == '}') {
            if (i + 1 < format.size() && format[i + 1] == '}') {
                out += '}';
                i += 2;
                continue;
            }
            throw FormatException(BadFormat);
        }
        if (i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        ++i;
        int index = 0;
        // The index must follow the brace directly: spaces are accepted after it, but "{ 0}"
        // throws.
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
            // The item format ends at the first closing brace, as doubled braces are not an escape
            // inside an item.
            while (i < format.size() && format[i] != '}') {
                if (format[i] == '{') throw FormatException(BadFormat);
                ++i;
            }
            itemFormat = format.substr(start, i - start);
        }
        if (i >= format.size() || format[i] != '}') throw FormatException(BadFormat);
        ++i;
        // The index is checked only once the whole item has parsed, so a malformed item reports
        // the format error even if its index is also out of range.
        if (static_cast<std::size_t>(index) >= args.size()) throw FormatException(BadIndex);

        // The output may already hold the caller's text and earlier items, so the item's start is
        // remembered for measuring and padding it alone.
        std::size_t start = out.size();
        args[index].AppendTo(out, itemFormat);
        if (width == 0) continue;  // code points are counted only to pad
        std::size_t length = CodePoints(out, start);
        // A longer text is never cut. 42 with "{0,6}" gets four spaces in front, and with "{0,-6}"
        // four behind.
        if (length < static_cast<std::size_t>(width)) {
            std::size_t padding = width - length;
            if (leftAligned) {
                out.append(padding, ' ');
            } else {
                out.insert(start, padding, ' ');
            }
        }
    }
}

std::string Format(std::string_view format, std::span<const FormatArg> args) {
    std::string out;
    AppendFormat(out, format, args);
    return out;
}

}  // namespace StringFormat
}  // namespace Holmvane
