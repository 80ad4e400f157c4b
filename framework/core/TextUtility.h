#pragma once
// Letter case in several styles, culture-aware (ICU), and right-to-left detection. Text is UTF-8;
// right-to-left positions count UTF-16 code units. A culture is a locale name ("tr-TR", "en_US");
// an empty culture stands for the device's current culture. Stateless and thread-safe.

#include <cstdint>
#include <string>
#include <string_view>

namespace Holmvane::Utility {

enum class TextCaseFormat : std::int32_t {
    Raw = 0,
    UpperCase = 1,
    LowerCase = 2,
    SentenceCase = 3,
    TitleCase = 4
};

class TextUtility {
public:
    // The device's current culture: the running engine's system locale, else "en-US".
    static std::string CurrentCulture();
    // The decimal separator of `culture` ("," for "de-DE"); "." when ICU knows no other.
    static std::string DecimalSeparator(std::string_view culture = {});

    // Throws std::out_of_range ("format": "Unsupported TextCaseFormat") for other values.
    static std::string ToCase(std::string_view item, TextCaseFormat format, std::string_view culture = {});

    // Lower-cased with `culture`, then title-cased with the current culture's rules.
    static std::string ToTitleCase(std::string_view item, std::string_view culture = {});

    // Each `delimiter`-separated part: leading white space kept, its first character upper-cased,
    // the rest lower-cased. The whole text is trimmed first; white-space-only parts vanish.
    static std::string ToSentenceCase(std::string_view item, char32_t delimiter = U'.',
                                      std::string_view culture = {});
    static std::string ToSentenceCase(std::string_view item, std::string_view culture) {
        return ToSentenceCase(item, U'.', culture);
    }

    // ToCase of `text`; `rightToLeft` is ignored and nothing is reordered.
    static std::string GetNonWrappedVisualStringFromBdiString(std::string_view text, bool rightToLeft,
                                                              TextCaseFormat caseFormat,
                                                              std::string_view cultureInfo = {});

    // True at the first code point of the right-to-left (R and AL) set. An unpaired surrogate is
    // reported through Exceptions::Throw (with the text and its UTF-16 dump); the answer is then false.
    static bool IsAnyCharacterRightToLeft(std::u16string_view text);
    static bool IsAnyCharacterRightToLeft(std::string_view utf8Text);
    // The code point at `positionInText` (a surrogate pair combined) is in the set. Throws
    // std::invalid_argument for an unpaired surrogate, std::out_of_range for a position past the end.
    static bool IsCharacterRAndAlCat(std::u16string_view text, std::size_t positionInText);

    // The UTF-16 code units of UTF-8 text; an invalid byte sequence becomes U+FFFD.
    static std::u16string ToUtf16(std::string_view utf8Text);
};

}  // namespace Holmvane::Utility
