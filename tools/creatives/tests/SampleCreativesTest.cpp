/*
 * Writes the sample creatives to a temporary folder and checks them by reading the files back.
 * Banners are decoded with stb_image and sampled at two pixels, while videos go through the
 * engine's own player, whose first frame is compared with a fresh drawing of frame 0. Two further
 * tests compare the bytes of separate runs and check the error for an unusable folder. The files
 * have to be written before anything is loaded, and the engine is constructed before the loop
 * creates its game objects.
 */
#include <gtest/gtest.h>
#include <stb_image.h>

#include <fstream>
#include <iterator>
#include <string>

#include "engine/Engine.h"
#include "engine/TestSupport.h"
#include "engine/video/VideoPlayer.h"
#include "tools/creatives/SampleCreatives.h"

namespace Creatives {
namespace {

std::string ReadFile(const std::filesystem::path& file) {
    // Binary mode keeps the bytes unchanged for comparison. A file that cannot be opened yields an
    // empty string.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Each channel within `slack` of the colour's.
bool Near(const unsigned char* rgba, Tessel::Color color, int slack = 40) {
    const float channels[3] = {color.r, color.g, color.b};
    // Colour channels are scaled from 0..1 and truncated: 0.5 becomes 127, so the default slack
    // accepts 87 to 167. Alpha is not compared.
    for (int c = 0; c < 3; ++c)
        if (std::abs(rgba[c] - static_cast<int>(channels[c] * 255)) > slack) return false;
    return true;
}

// GoogleTest constructs a new fixture for each test, so folder and font are not shared between
// tests.
class SampleCreativesTest : public ::testing::Test {
protected:
    Tessel::Testing::TempFolder folder;
    Font font{"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
};

TEST_F(SampleCreativesTest, EveryAppGetsItsBannersInItsColoursAndATwoSecondVideo) {
    WriteSampleCreatives(folder.path(), font);
    Tessel::Engine engine{Tessel::Testing::OptionsIn(folder)};
    for (const PromotedApp& app : PromotedApps()) {
        SCOPED_TRACE(app.slug);
        const auto dir = folder.path() / app.slug;
        for (auto [name, width, height] :
             {std::tuple{"banner_320x50.png", 320, 50}, {"banner_728x90.png", 728, 90}}) {
            int w = 0, h = 0, channels = 0;
            // The final 4 forces RGBA output whatever the file stores, which the `* 4` offsets
            // below rely on.
            unsigned char* pixels = stbi_load((dir / name).c_str(), &w, &h, &channels, 4);
            ASSERT_TRUE(pixels) << name;
            EXPECT_EQ(w, width);
            EXPECT_EQ(h, height);
            // The bottom row between the name and the button is the app's background; the button's
            // middle row near its right end is the accent.
            EXPECT_TRUE(Near(&pixels[((h - 1) * w + w / 2) * 4], app.background)) << name;
            // Gives (295, 15) for 320x50 and (683, 27) for 728x90.
            const int buttonX = w - h / 2, buttonY = h / 2 - h / 5;
            EXPECT_TRUE(Near(&pixels[(buttonY * w + buttonX) * 4], app.accent)) << name;
            stbi_image_free(pixels);
        }
        auto& player = Tessel::GameObject::Create("screen").AddComponent<Tessel::VideoPlayer>();
        player.SetUrl((dir / "video.mp4").string());
        ASSERT_TRUE(player.isPrepared());
        EXPECT_EQ(player.frameCount(), kVideoFrames);
        EXPECT_DOUBLE_EQ(player.frameRate(), kVideoFrameRate);
        EXPECT_NEAR(player.length(), 2.0, 1e-6);
        EXPECT_EQ(player.width(), kVideoSize);
        // Its first frame is the drawn one, within what the encoder loses.
        const Tessel::RenderTexture drawn = DrawVideoFrame(app, 0, font);
        // Summed over all elements and then averaged, so small encoding losses pass but a
        // different picture does not.
        long difference = 0;
        for (std::size_t i = 0; i < drawn.Pixels().size(); ++i)
            difference += std::abs(drawn.Pixels()[i] - player.targetTexture()->Pixels()[i]);
        EXPECT_LT(static_cast<double>(difference) / drawn.Pixels().size(), 6.0);
        EXPECT_LT(std::filesystem::file_size(dir / "video.mp4"), 100'000u);
    }
}

TEST_F(SampleCreativesTest, WritingAgainGivesTheSameBytes) {
    WriteSampleCreatives(folder.path() / "first", font);
    WriteSampleCreatives(folder.path() / "second", font);
    for (const PromotedApp& app : PromotedApps())
        for (const char* name : {"banner_320x50.png", "banner_728x90.png", "video.mp4"})
            EXPECT_EQ(ReadFile(folder.path() / "first" / app.slug / name),
                      ReadFile(folder.path() / "second" / app.slug / name))
                << app.slug << '/' << name;
}

TEST_F(SampleCreativesTest, AFolderThatCannotBeMadeIsNamed) {
    // The temporary stream closes at the end of this statement, leaving a regular file at the
    // path.
    std::ofstream(folder.path() / "taken") << "a file where the folder should go";
    try {
        WriteSampleCreatives(folder.path() / "taken", font);
        // FAIL returns without throwing, so the handler below sees only errors from the writer.
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("taken"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace Creatives
