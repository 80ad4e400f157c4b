/*
 * Covers switching between levels held in memory and loading them from files, both good and
 * broken. The settings are process-wide, so the Quality fixture installs three known levels before
 * each test and records the change events. The bad-file suite writes each text to a temporary
 * folder and checks what the resulting error mentions.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/TestSupport.h"
#include "engine/quality/QualitySettings.h"

namespace Tessel {
namespace {

class Quality : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts at index 2, High. SetLevels raises no event, so the record begins empty.
        QualitySettings::SetLevels(
            {{"Low", false, 0.25f, 0.5f}, {"Medium", false, 0.5f, 0.75f}, {"High", true, 1, 1}}, 2);
        token_ = QualitySettings::activeQualityLevelChanged().Subscribe(
            [this](int previous, int current) { changes.emplace_back(previous, current); });
    }
    // The handler captures this fixture, while the event outlives it; left subscribed, it would
    // write into a destroyed object during a later test.
    void TearDown() override { QualitySettings::activeQualityLevelChanged().Unsubscribe(token_); }

    std::vector<std::pair<int, int>> changes;

private:
    EventToken token_;
};

TEST_F(Quality, SwitchingRaisesTheEventOnlyWhenTheLevelChanges) {
    QualitySettings::SetQualityLevel(1);
    QualitySettings::SetQualityLevel(1);
    QualitySettings::SetQualityLevel(0);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
    // Three calls give two events: 2 to 1, nothing for the repeated 1, then 1 to 0.
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{2, 1}, {1, 0}}));
    EXPECT_EQ(QualitySettings::active().name, "Low");
    EXPECT_FALSE(QualitySettings::active().shadows);
}

TEST_F(Quality, AnIndexOutsideTheLevelsIsClamped) {
    QualitySettings::SetQualityLevel(-3);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
    // The highest index is 2, so 7 ends there, just as -3 ended at 0.
    QualitySettings::SetQualityLevel(7);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);
}

TEST_F(Quality, ACheapSwitchKeepsTheRenderScaleUntilAnExpensiveOne) {
    QualitySettings::SetQualityLevel(0, false);
    EXPECT_EQ(QualitySettings::active().particleDetail, 0.25f);
    // Low has a scale of 0.5, but the cheap switch keeps the 1 of High.
    EXPECT_EQ(QualitySettings::active().renderScale, 1.0f);
    // The index is already 0, so this also shows that repeating a level still applies its
    // expensive part.
    QualitySettings::SetQualityLevel(0, true);
    EXPECT_EQ(QualitySettings::active().renderScale, 0.5f);
}

TEST_F(Quality, TheShippedLevelsLoadWithTheirDefault) {
    QualitySettings::Load(std::filesystem::path(TOSSLINE_CONTENT_DIR) / "quality.json");
    EXPECT_EQ(QualitySettings::names(), (std::vector<std::string>{"Low", "Medium", "High"}));
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);
    // Loading replaces the levels without reporting a change.
    EXPECT_TRUE(changes.empty());
}

// A faulty file's text and a fragment that the error message must contain.
struct BadFile {
    const char* content;
    const char* mentions;
};
class QualityBadFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(QualityBadFile, IsRefusedNamingTheFileAndTheFault) {
    Testing::TempFolder folder;
    const auto path = folder.path() / "quality.json";
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before Load opens it.
    std::ofstream(path) << GetParam().content;
    try {
        QualitySettings::Load(path);
        FAIL() << "loaded";
    } catch (const std::runtime_error& e) {
        // The full path must appear too, so that the message tells which file is at fault.
        EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(GetParam().mentions), std::string::npos) << e.what();
    }
}

// The cases run from unreadable JSON through missing or out-of-range fields to excessive nesting.
// Index 3 fails because a single level allows only 0, and 1e10 and 1e300 fail because they do not
// fit an int and a float.
INSTANTIATE_TEST_SUITE_P(
    QualityBadFiles, QualityBadFile,
    ::testing::Values(
        BadFile{"{", "not valid JSON"}, BadFile{R"({"levels": []})", "levels"},
        BadFile{R"({"levels": [{"shadows": true}]})", "level 0"},
        BadFile{R"({"levels": [{"name": "Tiny", "renderScale": 0.1}]})", "renderScale"},
        BadFile{R"({"defaultLevel": 3, "levels": [{"name": "Only"}]})", "\"defaultLevel\" 3"},
        BadFile{R"({"defaultLevel": 1e10, "levels": [{"name": "Only"}]})",
                "\"defaultLevel\" must be a whole number in range, got 10000000000.0"},
        BadFile{R"({"levels": [{"name": "Huge", "particleDetail": 1e300}]})",
                "level 0: field \"particleDetail\" must be a number in range"},
        BadFile{
            R"({"levels": [{"name": "Deep", "extra": [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]}]})",
            "nested deeper than 64 levels"}));

}  // namespace
}  // namespace Tessel
