/*
 * Starts an engine on a temporary content folder and checks that the static Application and
 * Resources calls answer from the options it was given.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Resources.h"
#include "engine/TestSupport.h"

using namespace Tessel;

TEST(ApplicationFacts, FoldersAndTextResourcesComeFromTheEngineOptions) {
    Testing::TempFolder folder;
    std::filesystem::create_directories(folder.path() / "content/Resources/Android");
    // The length is given because a plain literal would stop at the NUL after 8 characters; the 11
    // bytes also hold \x01 and \xff, which must come back unchanged.
    const std::string bytes("bplist00\0\x01\xff", 11);  // raw bytes, not text
    std::ofstream(folder.path() / "content/Resources/Android/AndroidConfiguration.bytes", std::ios::binary)
        << bytes;

    EngineOptions options = Testing::OptionsIn(folder);
    options.contentPath = folder.path() / "content";
    options.identifier = "com.example.game";
    options.locale = "de-DE";
    Engine engine(options);

    EXPECT_EQ(Application::identifier(), "com.example.game");
    EXPECT_EQ(Application::systemLocale(), "de-DE");
    EXPECT_EQ(Application::streamingAssetsPath(), folder.path() / "content/StreamingAssets");
    EXPECT_TRUE(std::filesystem::is_directory(Application::temporaryCachePath()));
    EXPECT_EQ(Resources::LoadText("Android/AndroidConfiguration"), bytes);
    // A missing resource answers nullopt, which differs from an empty text.
    EXPECT_EQ(Resources::LoadText("Android/Missing"), std::nullopt);
}
