/*
 * Runs the first level with promoted videos served by the fixture and checks the billboard beside
 * the course from request to rendered pixels. The fixture starts the service, delivers the
 * waterfall and only then loads the scene, so entries are in place before the billboard can ask
 * for one. Tests advance by frames, with about sixty to the second, and the counts are chosen
 * around the one-second wait between requests and the two-second videos.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "engine/graphics/Camera.h"
#include "engine/quality/QualitySettings.h"
#include "engine/render/Renderer.h"
#include "engine/video/VideoPlayer.h"
#include "framework/crosspromo/EmbeddedSquare.h"
#include "framework/crosspromo/tests/CrossPromoTestSupport.h"
#include "game/EmbeddedSquareBillboard.h"
#include "game/Levels.h"

namespace Game {
namespace {

using namespace Holmvane::CrossPromo;

// Reads the whole file in binary mode so that its bytes arrive unchanged. A file that cannot be
// opened yields an empty string rather than an error.
std::string ReadCreative(const std::string& slug) {
    std::ifstream in(std::filesystem::path(TOSSLINE_CONTENT_DIR) / "cdn/crosspromo" / slug / "video.mp4",
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Mean of each channel over `frame`'s pixels inside `area`, or over all of `picture`.
std::array<double, 3> MeanColour(const Tessel::FrameCapture& frame, const Tessel::Rect& area) {
    // The loops stay two pixels inside the area, so blended edges do not colour the mean. An area
    // too small for that leaves count at 0, and the divisor of at least 1 then gives zeros.
    std::array<double, 3> sum{};
    int count = 0;
    for (int y = static_cast<int>(area.y) + 2; y < static_cast<int>(area.yMax()) - 2; ++y)
        for (int x = static_cast<int>(area.x) + 2; x < static_cast<int>(area.xMax()) - 2; ++x, ++count) {
            const Tessel::Pixel p = frame.At(x, y);
            sum[0] += p.r, sum[1] += p.g, sum[2] += p.b;
        }
    for (double& s : sum) s /= std::max(count, 1);
    return sum;
}
std::array<double, 3> MeanColour(const Tessel::RenderTexture& picture) {
    std::array<double, 3> sum{};
    // Pixels take four bytes each: the step of 4 goes from pixel to pixel, and the inner loop
    // leaves out the fourth byte.
    for (std::size_t i = 0; i < picture.Pixels().size(); i += 4)
        for (int c = 0; c < 3; ++c) sum[c] += picture.Pixels()[i + c];
    for (double& s : sum) s /= static_cast<double>(picture.width() * picture.height());
    return sum;
}

// The first level with the cross-promotion service running on a waterfall of two promoted apps'
// real videos for the "default" placement, drawn into an offscreen window.
class EmbeddedSquareBillboardTest : public Holmvane::CrossPromo::Testing::CrossPromoFixture {
protected:
    // The members' initialisers below run before this body, so the renderer is already in the
    // engine when the scene loads, and billboard's nullptr does not overwrite the pointer found
    // here.
    EmbeddedSquareBillboardTest() {
        Tessel::QualitySettings::SetLevels({{"High"}}, 0);
        Start();
        std::vector<WaterfallEntry> entries;
        for (const char* slug : {"skyhop", "orbitfarm"}) {
            entries.push_back(Entry(slug, "default", false));
            Serve(std::string(slug) + ".mp4", ReadCreative(slug));
        }
        Deliver(AdUnit::EmbeddedSquare, entries);
        AddLevelScenes(harness_->Engine());
        harness_->Engine().LoadScene(0);
        StepFrames(1);
        if (auto* holder = Tessel::GameObject::Find("EmbeddedSquareBillboard"))
            billboard = holder->GetComponent<EmbeddedSquareBillboard>();
    }
    // An empty string means that no square is held at the moment.
    std::string Showing() const {
        return billboard->square() ? billboard->square()->CurrentlyDisplayedAdInfo().promotedAppId : "";
    }

    Tessel::Renderer& renderer = harness_->Engine().AddSystem<Tessel::Renderer>(
        std::make_shared<Tessel::Window>(Tessel::WindowOptions{"level", 540, 960, true}));
    EmbeddedSquareBillboard* billboard = nullptr;
};

TEST_F(EmbeddedSquareBillboardTest, PlaysThePlacementsVideosOneAfterAnotherBesideTheCourse) {
    ASSERT_TRUE(billboard);
    StepFrames(70);  // the first request comes within a second
    ASSERT_EQ(Showing(), "skyhop");
    Tessel::VideoPlayer* player = billboard->square()->VideoPlayer();
    ASSERT_TRUE(player && player->isPrepared());
    EXPECT_EQ(player->frameCount(), 60);

    // The end of the two-second video brings the next app's video.
    StepFrames(125);
    // The 125 frames cover the 120 of a two-second video with a few to spare for the change.
    EXPECT_EQ(Showing(), "orbitfarm");

    // Aiming, behind the thrower: the billboard stands left of the course and shows the video.
    StepFrames(60);
    const Tessel::FrameCapture frame = renderer.Capture();
    const auto pictures = std::filesystem::current_path() / "level-pictures";
    std::filesystem::create_directories(pictures);
    EXPECT_TRUE(frame.SavePng(pictures / "embedded-square.png"));
    ASSERT_TRUE(billboard->picture->gameObject().activeSelf());
    const Tessel::Rect onScreen = billboard->picture->GetComponent<Tessel::UIRect>()->screenRect();
    EXPECT_GT(onScreen.width, 40);
    EXPECT_GT(onScreen.x, 0);
    EXPECT_LT(onScreen.xMax(), 540 / 2) << "left of the course";
    // Comparing means needs no matching of single pixels between the screen and the video's
    // texture, which may differ in size. The tolerance of 12 per channel leaves room for the
    // drawing.
    const auto seen = MeanColour(frame, onScreen), drawn = MeanColour(*billboard->picture->texture());
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(seen[c], drawn[c], 12) << "channel " << c;
}

TEST_F(EmbeddedSquareBillboardTest, AHiddenSquareTakesThePictureAwayUntilASecondLater) {
    StepFrames(250);  // aiming: the camera sees the billboard
    ASSERT_TRUE(billboard->square());
    ASSERT_TRUE(billboard->picture->gameObject().activeSelf());
    billboard->square()->Hide();
    // Checked before any further frame: the picture must go during the Hide call itself, while the
    // square is only required to be gone one frame later.
    EXPECT_FALSE(billboard->picture->gameObject().activeSelf());
    StepFrames(1);
    EXPECT_EQ(billboard->square(), nullptr);
    // This makes 51 frames since the hide, still under a second. The 20 after it make 71, past the
    // second, by which time a new video must be showing.
    StepFrames(50);
    EXPECT_EQ(billboard->square(), nullptr) << "asked again within the second";
    StepFrames(20);
    EXPECT_NE(Showing(), "");
    EXPECT_TRUE(billboard->picture->gameObject().activeSelf());
}

}  // namespace
}  // namespace Game
