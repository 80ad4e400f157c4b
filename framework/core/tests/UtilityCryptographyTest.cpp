/*
 * Checks the MD5 function against published digests, and checks that its byte and text forms agree
 * on the same bytes.
 */
#include <gtest/gtest.h>
#include <ostream>

#include <cstdint>
#include <vector>

#include "framework/core/CryptographyUtility.h"

namespace {

using Holmvane::Utility::CryptographyUtility;

// The digest is expected as 32 lower-case hexadecimal digits and compared as text, so upper case
// would fail. PrintTo adds quotes, which keep the empty input visible in test output.
struct DigestCase {
    const char* input;
    const char* digest;
    friend void PrintTo(const DigestCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }
};
class UtilityCryptographyMd5 : public ::testing::TestWithParam<DigestCase> {};

TEST_P(UtilityCryptographyMd5, MatchesTheRfc1321TestSuite) {
    EXPECT_EQ(CryptographyUtility::MD5(std::string_view(GetParam().input)), GetParam().digest);
}

// MD5 works on blocks of 64 bytes and appends at least 9 bytes of padding and length. The 62-byte
// input therefore spills into a second block through its padding, and the 80-byte input through
// its own text.
INSTANTIATE_TEST_SUITE_P(
    Rfc1321, UtilityCryptographyMd5,
    ::testing::Values(DigestCase{"", "d41d8cd98f00b204e9800998ecf8427e"},
                      DigestCase{"a", "0cc175b9c0f1b6a831c399e269772661"},
                      DigestCase{"abc", "900150983cd24fb0d6963f7d28e17f72"},
                      DigestCase{"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
                      DigestCase{"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
                      DigestCase{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                                 "d174ab98d277d9f5a5611c2c9f419d9f"},
                      DigestCase{
                          "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
                          "57edf4a22be3c955ac49da2e2107b67a"}));

TEST(UtilityCryptography, HashesBytesAndTheUtf8BytesOfText) {
    std::vector<std::uint8_t> bytes{0x00, 0xFF, 0x80};
    // The length is given because the text starts with a zero byte; without it the view would be
    // empty.
    EXPECT_EQ(CryptographyUtility::MD5(bytes), CryptographyUtility::MD5(std::string_view("\x00\xFF\x80", 3)));
    // This character is U+00E9, which UTF-8 stores as C3 A9, so the source file must stay UTF-8.
    EXPECT_EQ(CryptographyUtility::MD5(std::string_view("é")),
              CryptographyUtility::MD5(std::vector<std::uint8_t>{0xC3, 0xA9}));
}

}  // namespace
