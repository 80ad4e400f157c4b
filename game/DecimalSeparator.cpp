/*
 * Formats with the C library first and swaps in the locale's separator afterwards.
 */
#include "game/DecimalSeparator.h"

#include <cstdio>

#include "framework/core/TextUtility.h"

namespace Game {

std::string DecimalSeparator(std::string_view localeTag) {
    return Holmvane::Utility::TextUtility::DecimalSeparator(localeTag);
}

std::string FormatFixed(double value, int decimals, std::string_view decimalSeparator) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);  // the C locale: "." as separator
    std::string text = buffer;
    // 12.5 with 2 decimals and "," goes from "12.50" to "12,50". With 0 decimals there is no point
    // to replace.
    if (const auto point = text.find('.'); point != std::string::npos)
        text.replace(point, 1, decimalSeparator);
    return text;
}

}  // namespace Game
