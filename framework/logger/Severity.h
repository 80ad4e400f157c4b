#pragma once
// Severities of the framework's log messages. A message carries exactly one of Info, Warning and
// Error; filters are masks of them.

#include <cstdint>

namespace Holmvane {

enum class Severity : std::uint32_t { None = 0, Info = 1, Warning = 2, Error = 4, All = 7 };

constexpr Severity operator|(Severity a, Severity b) {
    return static_cast<Severity>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr Severity operator&(Severity a, Severity b) {
    return static_cast<Severity>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}
// True when `mask` lets `severity` through.
constexpr bool Passes(Severity severity, Severity mask) {
    return (severity & mask) != Severity::None;
}

namespace FilteredLogger {
// The default mask of every filter: all 31 low bits, which lets every severity through.
inline constexpr Severity DefaultTypeFilter = static_cast<Severity>(2147483647u);
}  // namespace FilteredLogger

}  // namespace Holmvane
