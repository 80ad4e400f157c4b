#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/GameObject.h"
#include "engine/TestSupport.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/ShapeRenderer.h"
#include "engine/quality/QualitySettings.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIRect.h"
#include "engine/video/VideoPlayer.h"

namespace Tessel {
namespace {

// Mean difference per channel between `picture` and the screen's pixels of the rect `on`, which
// shows it one screen pixel per picture pixel.
double MeanDifference(const FrameCapture& frame, const Rect& on, const RenderTexture& picture) {
    long sum = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const std::uint32_t rgba = picture.GetPixelRGBA(x, y);
            const Pixel seen = frame.At(static_cast<int>(on.x) + x, static_cast<int>(on.yMax()) - 1 - y);
            sum += std::abs(seen.r - static_cast<int>(rgba >> 24)) +
                   std::abs(seen.g - static_cast<int>((rgba >> 16) & 255)) +
                   std::abs(seen.b - static_cast<int>((rgba >> 8) & 255));
        }
    return static_cast<double>(sum) / (picture.width() * picture.height() * 3);
}

// A promoted app's video on a 160 x 160 rect beside a box in a scene, as a player sees it. The
// frames are also written to video-pictures/ in the test's folder for people to look at; run the
// test with SDL_VIDEODRIVER=x11 under an X server to draw into a real window.
TEST(VideoOnScreen, TheSceneShowsTheFrameThePlayerIsAt) {
    Testing::TempFolder folder;
    Engine engine{Testing::OptionsIn(folder)};
    QualitySettings::SetLevels({{"High"}}, 0);
    constexpr int kWidth = 360, kHeight = 240;
    auto window = std::make_shared<Window>(WindowOptions{"video", kWidth, kHeight, false});
    Renderer& renderer = engine.AddSystem<Renderer>(window);

    auto& cameraObject = GameObject::Create("Main Camera");
    cameraObject.SetTag("MainCamera");
    cameraObject.transform().SetPosition({0, 1, -10});
    cameraObject.AddComponent<Camera>().SetBackgroundColor({0.55f, 0.75f, 0.95f});
    GameObject::Create("ground").AddComponent<ShapeRenderer>(PrimitiveShape::Plane, Vector3{40, 1, 40},
                                                             Color{0.4f, 0.7f, 0.35f});
    auto& box = GameObject::Create("box");
    box.transform().SetPosition({-3, 0.5f, 0});
    box.AddComponent<ShapeRenderer>(PrimitiveShape::Box, Vector3::One(), Color::Red());

    auto& canvas = GameObject::Create("Canvas");
    canvas.AddComponent<UIRect>();
    canvas.AddComponent<Canvas>();
    auto& screen = GameObject::Create("square", &canvas.transform());
    auto& rect = screen.AddComponent<UIRect>();
    rect.SetSizeDelta({160, 160});
    rect.SetAnchoredPosition({70, 10});
    auto& image = screen.AddComponent<RawImage>();
    auto& player = screen.AddComponent<VideoPlayer>();
    player.SetUrl((std::filesystem::path(TOSSLINE_CONTENT_DIR) / "cdn/crosspromo/skyhop/video.mp4").string());
    ASSERT_TRUE(player.isPrepared());
    image.SetTexture(player.targetTexture());

    const auto pictures = std::filesystem::current_path() / "video-pictures";
    std::filesystem::create_directories(pictures);
    const Rect on = rect.screenRect();
    RenderTexture first(player.width(), player.height());
    for (double at : {0.0, 0.5, 1.0}) {
        engine.StepSeconds(at - player.time(), 1.0 / 30);
        const FrameCapture frame = renderer.Capture();
        const std::string where = "at " + std::to_string(at) + " s, frame " + std::to_string(player.frame());
        ASSERT_TRUE(frame.SavePng(pictures / ("skyhop-" + std::to_string(player.frame()) + ".png")));
        const RenderTexture& texture = *player.targetTexture();
        // The software renderer's sampling and tinting leave about 2 levels; another frame differs by 10 or
        // more.
        EXPECT_LT(MeanDifference(frame, on, texture), 4.0) << where;
        if (at == 0)
            std::copy(texture.Pixels().begin(), texture.Pixels().end(), first.MutablePixels().begin());
        else
            EXPECT_GT(MeanDifference(frame, on, first), 8.0) << where << ": still the first picture";
        const Vector3 boxAt = Camera::main()->WorldToScreenPoint({-3, 0.5f, 0});
        const Pixel boxPixel = frame.At(static_cast<int>(boxAt.x), static_cast<int>(boxAt.y));
        EXPECT_GT(boxPixel.r, 120) << where;
        EXPECT_LT(boxPixel.g, 40) << where;
    }
    EXPECT_EQ(player.frame(), 30);
}

}  // namespace
}  // namespace Tessel
