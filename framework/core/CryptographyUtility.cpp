/*
 * Computes an MD5 digest through OpenSSL's EVP interface and spells it out as hexadecimal text.
 */
#include "framework/core/CryptographyUtility.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace Holmvane::Utility {

std::string CryptographyUtility::MD5(std::span<const std::uint8_t> data) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The chain stops at the first failing step, so no later step runs on a missing or unprepared
    // context.
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), data.data(), data.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        throw std::runtime_error("MD5 is not available from OpenSSL");

    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: byte 0x3F gives '3' (0x3F >> 4 is 3), then 'f' (0x3F & 0xF is 15).
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0xF];
    }
    return hex;
}

std::string CryptographyUtility::MD5(std::string_view input) {
    return MD5(std::span(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()));
}

}  // namespace Holmvane::Utility
