// The parameters that steer house ads are read as the publisher's tools write them: whole numbers
// with optional blanks and sign, refresh times with the decimal point of the device's culture.

#include <gtest/gtest.h>

#include <optional>

#include "sdk/ads/HouseAds.h"

namespace ZK {
namespace {

// The whole text has to be one integer. Blanks around it and a single sign are accepted, but a
// fraction, a second sign or trailing words give nothing instead of the part that could be read.
// 99999999999 is beyond the range of an int and also gives nothing, so it is neither wrapped nor
// clamped.
TEST(HouseAdParameters, IntervalsAreWholeNumbers) {
    const std::vector<std::pair<const char*, std::optional<int>>> cases = {{"3", 3},
                                                                           {" -1 ", -1},
                                                                           {"+4", 4},
                                                                           {"0", 0},
                                                                           {"4.5", std::nullopt},
                                                                           {"", std::nullopt},
                                                                           {"++4", std::nullopt},
                                                                           {"3 ads", std::nullopt},
                                                                           {"99999999999", std::nullopt}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ParseDecimalInteger(text), expected) << '"' << text << '"';
}

// The same text can be valid in one culture and not in another: "7,5" is 7.5 under de-DE, where
// "7.5" gives nothing. A negative number is still parsed, so the sign is left to the caller.
TEST(HouseAdParameters, RefreshTimesTakeTheCulturesDecimalPoint) {
    struct Case {
        const char* text;
        const char* culture;
        std::optional<float> expected;
    };
    // Comparing floats exactly works here because 20, 7.5 and -2 have exact binary forms.
    for (const Case& c :
         {Case{" 20 ", "en-US", 20.0f}, Case{"7.5", "en-US", 7.5f}, Case{"7,5", "de-DE", 7.5f},
          Case{"7.5", "de-DE", std::nullopt}, Case{"-2", "en-US", -2.0f}, Case{"soon", "en-US", std::nullopt},
          Case{"", "en-US", std::nullopt}})
        EXPECT_EQ(ParseCultureNumber(c.text, c.culture), c.expected)
            << '"' << c.text << "\" in " << c.culture;
}

}  // namespace
}  // namespace ZK
