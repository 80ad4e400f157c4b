#include "game/DecimalSeparator.h"

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>

#include <cstdio>

namespace Game {

std::string DecimalSeparator(std::string_view localeTag) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(
        icu::StringPiece(localeTag.data(), static_cast<int32_t>(localeTag.size())), status);
    if (U_FAILURE(status)) return ".";
    const icu::DecimalFormatSymbols symbols(locale, status);
    if (U_FAILURE(status)) return ".";
    std::string separator;
    symbols.getConstSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol).toUTF8String(separator);
    return separator.empty() ? "." : separator;
}

std::string FormatFixed(double value, int decimals, std::string_view decimalSeparator) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);  // the C locale: "." as separator
    std::string text = buffer;
    if (const auto point = text.find('.'); point != std::string::npos)
        text.replace(point, 1, decimalSeparator);
    return text;
}

}  // namespace Game
