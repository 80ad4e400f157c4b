/*
 * Converts text between letter-case styles with ICU and finds right-to-left characters. For case
 * changes, UTF-8 input becomes an ICU string, is changed under a locale built from the culture
 * name and is converted back; ToCase picks the style and passes sentence and title case to their
 * own methods. The right-to-left checks decode UTF-16 into code points and search a sorted range
 * table. No state is kept between calls.
 */
#include "framework/core/TextUtility.h"

#include <unicode/brkiter.h>
#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "framework/core/Exceptions.h"

namespace Holmvane::Utility {
namespace {

// An empty culture falls back to the current one. Hyphens become underscores before ICU
// canonicalises the name, so "tr-TR" is passed on as "tr_TR".
icu::Locale LocaleOf(std::string_view culture) {
    std::string name(culture.empty() ? TextUtility::CurrentCulture() : std::string(culture));
    std::replace(name.begin(), name.end(), '-', '_');
    return icu::Locale::createCanonical(name.c_str());
}

icu::UnicodeString FromUtf8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::string ToUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

bool IsWhiteSpace(UChar32 c) {
    return u_isUWhiteSpace(c);
}

// Both ends are inclusive; a single code point is stored with first equal to last.
struct Range {
    char32_t first, last;
};
// The right-to-left (R and AL) code points, sorted.
constexpr Range kRightToLeft[] = {
    {0x05BE, 0x05BE},   {0x05C0, 0x05C0},   {0x05C3, 0x05C3},   {0x05C6, 0x05C6},   {0x05D0, 0x05EA},
    {0x05F0, 0x05F4},   {0x0608, 0x0608},   {0x060B, 0x060B},   {0x060D, 0x060D},   {0x061B, 0x061B},
    {0x061E, 0x064A},   {0x066D, 0x066F},   {0x0671, 0x06D5},   {0x06E5, 0x06E6},   {0x06EE, 0x06EF},
    {0x06FA, 0x070D},   {0x0710, 0x0710},   {0x0712, 0x072F},   {0x074D, 0x07A5},   {0x07B1, 0x07B1},
    {0x07C0, 0x07EA},   {0x07F4, 0x07F5},   {0x07FA, 0x07FA},   {0x0800, 0x0815},   {0x081A, 0x081A},
    {0x0824, 0x0824},   {0x0828, 0x0828},   {0x0830, 0x083E},   {0x0840, 0x0858},   {0x085E, 0x085E},
    {0x200F, 0x200F},   {0xFB1D, 0xFB1D},   {0xFB1F, 0xFB28},   {0xFB2A, 0xFB36},   {0xFB38, 0xFB3C},
    {0xFB3E, 0xFB3E},   {0xFB40, 0xFB41},   {0xFB43, 0xFB44},   {0xFB46, 0xFBC1},   {0xFBD3, 0xFD3D},
    {0xFD50, 0xFD8F},   {0xFD92, 0xFDC7},   {0xFDF0, 0xFDFC},   {0xFE70, 0xFE74},   {0xFE76, 0xFEFC},
    {0x10800, 0x10805}, {0x10808, 0x10808}, {0x1080A, 0x10835}, {0x10837, 0x10838}, {0x1083C, 0x1083C},
    {0x1083F, 0x10855}, {0x10857, 0x1085F}, {0x10900, 0x1091B}, {0x10920, 0x10939}, {0x1093F, 0x1093F},
    {0x10A00, 0x10A00}, {0x10A10, 0x10A13}, {0x10A15, 0x10A17}, {0x10A19, 0x10A33}, {0x10A40, 0x10A47},
    {0x10A50, 0x10A58}, {0x10A60, 0x10A7F}, {0x10B00, 0x10B35}, {0x10B40, 0x10B55}, {0x10B58, 0x10B72},
    {0x10B78, 0x10B7F},
};

// The binary search finds the first range that starts after c, so only the range before it can
// contain c. For 0x05EB that is 0x05D0 to 0x05EA, whose end is too low, so the answer is false;
// 0x05D5 lies inside the same range and gives true. A value below the first range has no
// predecessor. New ranges must keep the table sorted and free of overlaps.
bool IsRightToLeft(char32_t c) {
    auto it = std::upper_bound(std::begin(kRightToLeft), std::end(kRightToLeft), c,
                               [](char32_t value, const Range& r) { return value < r.first; });
    return it != std::begin(kRightToLeft) && c <= std::prev(it)->last;
}

// The code point at `position`; throws for an unpaired surrogate.
char32_t CodePointAt(std::u16string_view text, std::size_t position) {
    if (position >= text.size()) throw std::out_of_range("positionInText is past the end of the text");
    char16_t unit = text[position];
    if (U16_IS_LEAD(unit)) {
        // The bounds test comes before the read of the next unit, so a lead surrogate at the end
        // of the text falls through to the throw. A valid pair is combined: 0xD802 followed by
        // 0xDC00 gives 0x10800.
        if (position + 1 < text.size() && U16_IS_TRAIL(text[position + 1]))
            return U16_GET_SUPPLEMENTARY(unit, text[position + 1]);
        throw std::invalid_argument(
            "Found a high surrogate char without a following low surrogate at index: " +
            std::to_string(position));
    }
    // Also reached when the position points at the second half of a valid pair, so callers must
    // step by whole code points.
    if (U16_IS_TRAIL(unit))
        throw std::invalid_argument(
            "Found a low surrogate char without a preceding high surrogate at index: " +
            std::to_string(position));
    return unit;
}

// Writes each UTF-16 unit in hexadecimal without leading zeros, separated by spaces: the units
// 0x0041 and 0x05D0 give "41 5D0". Digits are taken from the low end and inserted at the front.
// The do-while form makes a zero unit print as "0" rather than nothing.
std::string HexDump(std::u16string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string dump;
    for (char16_t unit : text) {
        if (!dump.empty()) dump += ' ';
        std::string digits;
        unsigned value = unit;
        do {
            digits.insert(digits.begin(), kDigits[value & 0xF]);
            value >>= 4;
        } while (value);
        dump += digits;
    }
    return dump;
}

}  // namespace

std::string TextUtility::DecimalSeparator(std::string_view culture) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::DecimalFormatSymbols symbols(LocaleOf(culture), status);
    std::string separator;
    // When ICU reports a failure, separator stays empty and the return below supplies the point.
    if (U_SUCCESS(status))
        symbols.getConstSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol).toUTF8String(separator);
    return separator.empty() ? "." : separator;
}

std::string TextUtility::CurrentCulture() {
    return Tessel::Engine::Current() ? Tessel::Application::systemLocale() : std::string("en-US");
}

std::string TextUtility::ToCase(std::string_view item, TextCaseFormat format, std::string_view culture) {
    switch (format) {
        case TextCaseFormat::Raw:
            return std::string(item);
        case TextCaseFormat::UpperCase:
            // The locale can change the result: under Turkish rules a lower-case "i" becomes a
            // dotted capital, not a plain "I".
            return ToUtf8(FromUtf8(item).toUpper(LocaleOf(culture)));
        case TextCaseFormat::LowerCase:
            return ToUtf8(FromUtf8(item).toLower(LocaleOf(culture)));
        case TextCaseFormat::SentenceCase:
            return ToSentenceCase(item, U'.', culture);
        case TextCaseFormat::TitleCase:
            return ToTitleCase(item, culture);
    }
    // Reached only with a value outside the enumeration, for example one cast from an integer,
    // since each case above returns.
    throw std::out_of_range("format: Unsupported TextCaseFormat");
}

std::string TextUtility::ToTitleCase(std::string_view item, std::string_view culture) {
    // Lower-casing has to happen here because the title-casing step is told not to do it: "hELLO
    // wORLD" first becomes "hello world", then "Hello World".
    icu::UnicodeString text = FromUtf8(item).toLower(LocaleOf(culture));
    icu::Locale current = LocaleOf({});
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(current, status));
    // A null iterator is acceptable to toTitle, which then finds the word starts itself.
    if (U_FAILURE(status)) words.reset();
    // The iterator is only used during the call; ICU does not take ownership.
    text.toTitle(words.get(), current, U_TITLECASE_NO_LOWERCASE);
    return ToUtf8(text);
}

std::string TextUtility::ToSentenceCase(std::string_view item, char32_t delimiter, std::string_view culture) {
    if (item.empty()) return std::string(item);
    icu::Locale locale = LocaleOf(culture);
    icu::UnicodeString text = FromUtf8(item);

    // Trims by moving begin and end over whole code points, so a surrogate pair is not cut. If
    // everything is white space the two meet and the result is empty.
    std::int32_t begin = 0, end = text.length();
    while (begin < end && IsWhiteSpace(text.char32At(begin))) begin = text.moveIndex32(begin, 1);
    while (end > begin && IsWhiteSpace(text.char32At(text.moveIndex32(end, -1))))
        end = text.moveIndex32(end, -1);
    icu::UnicodeString trimmed(text, begin, end - begin);
    if (trimmed.isEmpty()) return ToUtf8(trimmed);

    icu::UnicodeString delimiterText(static_cast<UChar32>(delimiter));
    bool endsWithDelimiter = trimmed.endsWith(delimiterText);
    std::vector<icu::UnicodeString> parts;
    // Splits at each delimiter and always adds what follows the last one, even when that is empty.
    // "hello. WORLD." gives "hello", " WORLD" and "".
    for (std::int32_t start = 0;;) {
        std::int32_t found = trimmed.indexOf(delimiterText, start);
        if (found < 0) {
            parts.emplace_back(trimmed, start);
            break;
        }
        parts.emplace_back(trimmed, start, found - start);
        start = found + delimiterText.length();
    }
    // Leaves out the empty last part of a text that ends with the delimiter; otherwise the
    // delimiter would be written once too often. In the example above two of three parts are
    // processed, giving "Hello. World.".
    std::size_t processed = endsWithDelimiter ? parts.size() - 1 : parts.size();

    icu::UnicodeString built;
    for (std::size_t i = 0; i < processed; ++i) {
        const icu::UnicodeString& part = parts[i];
        std::int32_t first = 0;
        while (first < part.length() && IsWhiteSpace(part.char32At(first)))
            first = part.moveIndex32(first, 1);
        // A part that is empty or only white space adds no text, but its delimiter is still
        // written below: "a. .b" becomes "A..B".
        if (first < part.length()) {
            std::int32_t afterFirst = part.moveIndex32(first, 1);
            built.append(part, 0, first);
            // Upper-cases the first code point that is not white space, whether or not it is a
            // letter, so "(HELLO" becomes "(hello". The result may be longer than the input, as
            // "ß" becomes "SS".
            built.append(icu::UnicodeString(part, first, afterFirst - first).toUpper(locale));
            built.append(icu::UnicodeString(part, afterFirst).toLower(locale));
        }
        // Without a closing delimiter, the last part gets none, so the text does not gain one it
        // lacked.
        if (endsWithDelimiter || i + 1 < parts.size()) built.append(delimiterText);
    }
    return ToUtf8(built);
}

std::string TextUtility::GetNonWrappedVisualStringFromBdiString(std::string_view text, bool /*rightToLeft*/,
                                                                TextCaseFormat caseFormat,
                                                                std::string_view cultureInfo) {
    return ToCase(text, caseFormat, cultureInfo);
}

bool TextUtility::IsCharacterRAndAlCat(std::u16string_view text, std::size_t positionInText) {
    // Empty text answers false for any position, before the range check in CodePointAt could
    // throw.
    if (text.empty()) return false;
    return IsRightToLeft(CodePointAt(text, positionInText));
}

bool TextUtility::IsAnyCharacterRightToLeft(std::u16string_view text) {
    if (text.empty()) return false;
    try {
        for (std::size_t i = 0; i < text.size();) {
            char32_t c = CodePointAt(text, i);
            // Stops at the first match, so an unpaired surrogate after it goes unreported.
            if (IsRightToLeft(c)) return true;
            // Code points above 0xFFFF take two units; stepping by one would land on the trail
            // surrogate and make CodePointAt throw.
            i += c > 0xFFFF ? 2 : 1;
        }
    } catch (const std::exception& inner) {
        // Conversion to UTF-8 replaces an unpaired surrogate with U+FFFD, so only the hex dump
        // shows the offending unit.
        icu::UnicodeString original(text.data(), static_cast<std::int32_t>(text.size()));
        Exceptions::Throw(std::runtime_error(
            "Exception in Right-To-Left text validation.\nOriginal string:\n" + ToUtf8(original) +
            "\nHex string dump:\n" + HexDump(text) + "\nInner exception:\n" + inner.what()));
    }
    return false;
}

bool TextUtility::IsAnyCharacterRightToLeft(std::string_view utf8Text) {
    icu::UnicodeString text = FromUtf8(utf8Text);
    // The view points into the local string, which lives until the call returns. Invalid UTF-8 has
    // already become U+FFFD, so this overload does not meet unpaired surrogates.
    return IsAnyCharacterRightToLeft(
        std::u16string_view(text.getBuffer(), static_cast<std::size_t>(text.length())));
}

std::u16string TextUtility::ToUtf16(std::string_view utf8Text) {
    icu::UnicodeString text = FromUtf8(utf8Text);
    // The length is passed explicitly because ICU's buffer need not end with a null character.
    return std::u16string(text.getBuffer(), static_cast<std::size_t>(text.length()));
}

}  // namespace Holmvane::Utility
