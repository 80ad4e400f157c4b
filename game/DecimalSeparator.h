#pragma once
// The decimal separator of a locale ("en-US" → ".", "de-DE" → ","), from ICU's locale data through
// the framework's text utility.

#include <string>
#include <string_view>

namespace Game {

// "." when ICU does not know the locale.
std::string DecimalSeparator(std::string_view localeTag);
// `value` in fixed-point notation with `decimals` digits after the locale's separator.
std::string FormatFixed(double value, int decimals, std::string_view decimalSeparator);

}  // namespace Game
