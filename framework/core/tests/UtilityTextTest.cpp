/*
 * Checks the text helpers that depend on language: changing case by format and culture, finding
 * right-to-left characters in UTF-16 text, and choosing the decimal separator. Most cases come
 * from tables that feed one parameterised test each. Where no culture is given the current one
 * applies, which an Engine sets through its locale. Broken UTF-16 is reported through
 * Exceptions::Throw, so its result depends on the shared throwExceptions switch.
 */
#include <gtest/gtest.h>
#include <ostream>

#include <stdexcept>
#include <string>

#include "engine/DebugLog.h"
#include "engine/Engine.h"
#include "framework/core/Exceptions.h"
#include "framework/core/TextUtility.h"

namespace {

using Holmvane::Utility::TextCaseFormat;
using Holmvane::Utility::TextUtility;

struct CaseExample {
    const char* input;
    TextCaseFormat format;
    const char* culture;
    const char* expected;
    // The culture is printed too, because the same input appears with different cultures and
    // results.
    friend void PrintTo(const CaseExample& c, std::ostream* os) {
        *os << '"' << c.input << "\" " << c.culture;
    }
};
class UtilityTextCase : public ::testing::TestWithParam<CaseExample> {};

TEST_P(UtilityTextCase, ChangesCaseAsTheFormatAndCultureAsk) {
    const CaseExample& c = GetParam();
    EXPECT_EQ(TextUtility::ToCase(c.input, c.format, c.culture), c.expected);
}

// Upper case may lengthen a text, as "ß" becomes "SS". Turkish pairs "i" with "İ" and "ı" with
// "I", so "istanbul" has two correct results. Sentence case trims the ends, lowers the rest and
// raises the first letter after each dot: "one.two." becomes "One.Two." with no space added, and
// in "a. . b" the blank sentence shrinks to its dot, giving "A.. B". Text of spaces alone becomes
// empty.
INSTANTIATE_TEST_SUITE_P(
    Formats, UtilityTextCase,
    ::testing::Values(
        CaseExample{"  Mixed Case  ", TextCaseFormat::Raw, "en-US", "  Mixed Case  "},
        CaseExample{"straße", TextCaseFormat::UpperCase, "de-DE", "STRASSE"},
        CaseExample{"istanbul", TextCaseFormat::UpperCase, "tr-TR", "İSTANBUL"},
        CaseExample{"istanbul", TextCaseFormat::UpperCase, "en-US", "ISTANBUL"},
        CaseExample{"DİYARBAKIR", TextCaseFormat::LowerCase, "tr-TR", "diyarbakır"},
        // Sentence case.
        CaseExample{"hello WORLD. how ARE you", TextCaseFormat::SentenceCase, "en-US",
                    "Hello world. How are you"},
        CaseExample{"one.two.", TextCaseFormat::SentenceCase, "en-US", "One.Two."},
        CaseExample{"a. . b", TextCaseFormat::SentenceCase, "en-US", "A.. B"},
        CaseExample{"   ", TextCaseFormat::SentenceCase, "en-US", ""},
        CaseExample{"", TextCaseFormat::SentenceCase, "en-US", ""},
        CaseExample{"  ilk CÜMLE. ikinci  ", TextCaseFormat::SentenceCase, "tr-TR", "İlk cümle. İkinci"},
        CaseExample{"ilk. IKI", TextCaseFormat::SentenceCase, "en-US", "Ilk. Iki"},
        CaseExample{"élan. ünter", TextCaseFormat::SentenceCase, "fr-FR", "Élan. Ünter"},
        // Title case (the current culture is en-US without an engine).
        CaseExample{"the QUICK brown fox", TextCaseFormat::TitleCase, "en-US", "The Quick Brown Fox"},
        CaseExample{"DON'T stop", TextCaseFormat::TitleCase, "en-US", "Don't Stop"}));

TEST(UtilityText, TitleCaseLowersWithTheGivenCultureAndTitlesWithTheCurrentOne) {
    // The engine must stay alive through the test, as its locale supplies the current culture.
    Tessel::Engine engine(Tessel::EngineOptions{.persistentDataPath = ::testing::TempDir() + "utility-text",
                                                .locale = "tr-TR"});
    ASSERT_EQ(TextUtility::CurrentCulture(), "tr-TR");
    // English lowering keeps the dot on "i"; Turkish title rules then give the dotted capital.
    EXPECT_EQ(TextUtility::ToTitleCase("ISTANBUL IZMIR", "en-US"), "İstanbul İzmir");
    // Turkish lowering gives dotless "ı" throughout; only the first letter is titled back to "I".
    EXPECT_EQ(TextUtility::ToTitleCase("ISTANBUL IZMIR", "tr-TR"), "Istanbul Izmır");
    // With no culture given, lowering follows the current one too: Turkish turns the text into
    // "ıstanbul", and titling gives "Istanbul". English lowering would have led to "İstanbul".
    EXPECT_EQ(TextUtility::ToTitleCase("ISTANBUL"), "Istanbul");
    EXPECT_EQ(TextUtility::ToCase("iki", TextCaseFormat::UpperCase), "İKİ") << "current culture by default";
}

TEST(UtilityText, OtherFormatValuesAreRejected) {
    try {
        // A scoped enum can hold a number that has no enumerator, so ToCase has to reject such
        // values at run time.
        TextUtility::ToCase("x", static_cast<TextCaseFormat>(9));
        FAIL();
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "format: Unsupported TextCaseFormat");
    }
}

TEST(UtilityText, SentenceCaseWithAnotherDelimiter) {
    // The delimiter takes over the part of the dot. The space after the last one is trimmed and no
    // empty sentence follows.
    EXPECT_EQ(TextUtility::ToSentenceCase("first ITEM; second; ", U';'), "First item; Second;");
}

struct RtlExample {
    std::u16string text;
    bool expected;
    friend void PrintTo(const RtlExample& c, std::ostream* os) {
        // Prints UTF-16 units in hexadecimal, since marks and direction signs are invisible as
        // text. A character above U+FFFF shows up as two units.
        for (char16_t unit : c.text) *os << std::hex << int(unit) << ' ';
    }
};
class UtilityTextRightToLeft : public ::testing::TestWithParam<RtlExample> {};

TEST_P(UtilityTextRightToLeft, FindsTheFirstRightToLeftCodePoint) {
    EXPECT_EQ(TextUtility::IsAnyCharacterRightToLeft(GetParam().text), GetParam().expected);
}

// Values on both sides of a range's limits are tried: U+05D0 and U+05EA are right-to-left, while
// U+05CF just before and U+05EB just after are not. U+10800 is stored as the pair D802 DC00, so
// the two units must be joined before they are compared. In the emoji case the scan has to pass
// one whole pair and still find the next.
INSTANTIATE_TEST_SUITE_P(
    RangeEdges, UtilityTextRightToLeft,
    ::testing::Values(RtlExample{u"", false}, RtlExample{u"plain latin", false}, RtlExample{u"\u05BD", false},
                      RtlExample{u"\u05BE", true},                                // single-point range
                      RtlExample{u"\u05CF", false}, RtlExample{u"\u05D0", true},  // Hebrew alef
                      RtlExample{u"\u05EA", true}, RtlExample{u"\u05EB", false}, RtlExample{u"\u064A", true},
                      RtlExample{u"\u064B", false},                                   // Arabic, then a mark
                      RtlExample{u"abc \u200F", true}, RtlExample{u"\u200E", false},  // RLM yes, LRM no
                      RtlExample{u"\uFEFC", true}, RtlExample{u"\uFEFD", false},
                      RtlExample{u"\U00010800", true}, RtlExample{u"\U00010806", false},  // surrogate pairs
                      RtlExample{u"\U00010B7F", true}, RtlExample{u"\U00010B80", false},
                      RtlExample{u"\U0001F600 \U00010A00", true},  // emoji, then Kharoshthi
                      RtlExample{u"\U0001F600", false}));

TEST(UtilityText, RightToLeftAtAPositionCombinesSurrogatePairs) {
    // Positions count UTF-16 units: "a" is at 0, the pair fills 1 and 2, and "b" is at 3. Position
    // 2 thus falls in the middle of a character and throws.
    std::u16string text = u"a\U00010900b";
    EXPECT_FALSE(TextUtility::IsCharacterRAndAlCat(text, 0));
    EXPECT_TRUE(TextUtility::IsCharacterRAndAlCat(text, 1));
    EXPECT_THROW(TextUtility::IsCharacterRAndAlCat(text, 2), std::invalid_argument);  // a lone low half
    // Position 0 of an empty text is past its end, yet the answer is false and not an exception.
    EXPECT_FALSE(TextUtility::IsCharacterRAndAlCat(u"", 0));
    // The std::string form takes UTF-8, so the source file must keep that encoding.
    EXPECT_TRUE(TextUtility::IsAnyCharacterRightToLeft(std::string("שלום")));
}

TEST(UtilityText, UnpairedSurrogateIsReportedWithTheTextAndItsDump) {
    Tessel::DebugLogCapture log;
    std::u16string broken = u"a";
    broken += char16_t(0xD83D);
    broken += u"b";
    // With the switch off the error is logged and the answer falls back to false.
    EXPECT_FALSE(TextUtility::IsAnyCharacterRightToLeft(broken));
    auto errors = log.Messages(Tessel::LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    // Stops after "a", so the test does not depend on how the lone half is written into the
    // message. The hex dump, checked next, shows it exactly: 61 and 62 are "a" and "b".
    std::string prefix =
        "Exception has not been thrown! Exception in Right-To-Left text validation.\nOriginal string:\na";
    EXPECT_EQ(errors[0].rfind(prefix, 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("\nHex string dump:\n61 D83D 62\nInner exception:\nFound a high surrogate"),
              std::string::npos)
        << errors[0];

    // The same call must now throw. The switch is set back afterwards because other tests in the
    // process share it.
    Holmvane::Exceptions::throwExceptions = true;
    EXPECT_THROW(TextUtility::IsAnyCharacterRightToLeft(broken), std::runtime_error);
    Holmvane::Exceptions::throwExceptions = false;
}

}  // namespace

namespace Holmvane::Utility {
namespace {

TEST(TextUtilityDecimalSeparator, IsTheCulturesOwn) {
    // "fr_FR" shows that an underscore is accepted in place of the hyphen, and the last entry that
    // an unknown culture falls back to a dot.
    const std::pair<const char*, const char*> cases[] = {
        {"en-US", "."}, {"de-DE", ","}, {"fr_FR", ","}, {"ja-JP", "."}, {"xx-unknown", "."}};
    for (const auto& [culture, separator] : cases)
        EXPECT_EQ(TextUtility::DecimalSeparator(culture), separator) << culture;
}

}  // namespace
}  // namespace Holmvane::Utility
