#pragma once
// Digests as lower-case hexadecimal text. Stateless and thread-safe.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Holmvane::Utility {

class CryptographyUtility {
public:
    // The MD5 digest (RFC 1321) of the bytes: 32 lower-case hexadecimal digits.
    static std::string MD5(std::span<const std::uint8_t> data);
    // MD5 of the text's UTF-8 bytes.
    static std::string MD5(std::string_view input);
};

}  // namespace Holmvane::Utility
