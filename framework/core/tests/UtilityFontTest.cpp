/*
 * Checks which characters a font is said to support, which font serves as the default, and how
 * ValidateText chooses between the given font and that default. Real font files are loaded, so the
 * results depend on the glyphs those files contain.
 */
#include <gtest/gtest.h>

#include "engine/DebugLog.h"
#include "framework/core/FontUtility.h"

namespace {

using Holmvane::Utility::Font;
using Holmvane::Utility::FontUtility;

// DejaVu Sans Mono has Latin and Cyrillic but no CJK ideographs; DejaVu Sans is the fallback.
class UtilityFont : public ::testing::Test {
protected:
    // The DejaVu fonts must be installed at this path; Load returns null for a file it cannot
    // find.
    std::shared_ptr<Font> mono = Font::Load("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    Tessel::DebugLogCapture log;
};

TEST_F(UtilityFont, CoverageComesFromTheFontFileExceptForTheAlwaysAcceptedCharacters) {
    ASSERT_NE(mono, nullptr);
    EXPECT_TRUE(FontUtility::FontHasCharacter(mono.get(), U'A'));
    EXPECT_TRUE(FontUtility::FontHasCharacter(mono.get(), U'Ж'));
    EXPECT_FALSE(FontUtility::FontHasCharacter(mono.get(), U'漢'));
    // Accepted even with a null font, so these are decided before any font is asked, unlike 'A'
    // below.
    for (char32_t always : {U'\t', U'\n', U'\r', char32_t(127), char32_t(160), char32_t(8217)})
        EXPECT_TRUE(FontUtility::FontHasCharacter(nullptr, always)) << int(always);
    EXPECT_FALSE(FontUtility::FontHasCharacter(nullptr, U'A'));
    EXPECT_EQ(Font::Load("/nonexistent.ttf"), nullptr);
}

TEST_F(UtilityFont, DefaultFontIsTheBuiltInArialMappedToAShippedFont) {
    auto fallback = FontUtility::DefaultFont();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->File().filename(), "DejaVuSans.ttf");
    EXPECT_EQ(FontUtility::DefaultFont(), fallback) << "loaded once, then cached";
}

TEST_F(UtilityFont, ValidateTextFallsBackAtTheFirstUnsupportedCharacter) {
    // The tab and the curly apostrophe are among the always accepted characters; the Latin and
    // Cyrillic letters are in the font itself.
    EXPECT_EQ(FontUtility::ValidateText(mono, "Hello, Жан\t’"), mono);
    EXPECT_EQ(FontUtility::ValidateText(mono, "😀"), mono) << "surrogate halves are skipped";
    EXPECT_EQ(log.Count(Tessel::LogType::Warning), 0);

    EXPECT_EQ(FontUtility::ValidateText(mono, "ok 漢字"), FontUtility::DefaultFont());
    // Both ideographs are missing from the font, but only the first is reported: the check stops
    // there and returns the default font.
    EXPECT_EQ(log.Messages(Tessel::LogType::Warning),
              std::vector<std::string>{"Unsupported character 漢 (28450) in text \"ok 漢字\""});
}

}  // namespace
