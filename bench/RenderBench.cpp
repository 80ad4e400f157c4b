// Frames on SDL's software renderer off screen, as the windowed game draws them: the game's first
// level while the needle swings, and a level-sized synthetic scene (ground, a few dozen shapes, a
// UI canvas with images and labels), beside an empty frame (clear and present) as the floor.
// BM_RenderGameInWindow/<driver> draws the first level's frame in a window on the display through
// each of SDL's render drivers, so that they can be compared with one another and with the frame
// off screen; without a display, or where a driver cannot draw, those cases are skipped with the
// reason. "budget" is the share of the 16.7 ms of a 60 Hz frame.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "engine/GameObject.h"
#include "engine/TestSupport.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/ShapeRenderer.h"
#include "engine/quality/QualitySettings.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIRect.h"
#include "game/Levels.h"

namespace {

using namespace Tessel;

void AddLevel() {
    auto& eye = GameObject::Create("camera");
    eye.transform().SetPosition({0, 6, -14});
    eye.transform().LookAt({0, 1, 10});
    eye.AddComponent<Camera>();
    auto& ground = GameObject::Create("ground");
    ground.AddComponent<ShapeRenderer>(PrimitiveShape::Plane, Vector3{60, 1, 200},
                                       Color{0.3f, 0.6f, 0.3f, 1});
    const PrimitiveShape shapes[] = {PrimitiveShape::Box, PrimitiveShape::Sphere, PrimitiveShape::Capsule};
    for (int i = 0; i < 36; ++i) {
        auto& o = GameObject::Create("prop");
        o.transform().SetPosition({static_cast<float>(i % 6) * 3 - 7.5f, 1, static_cast<float>(i / 6) * 6});
        o.transform().SetEulerAngles({0, static_cast<float>(i * 17), 0});
        o.AddComponent<ShapeRenderer>(shapes[i % 3], Vector3{1.5f, 2, 1.5f},
                                      Color{0.8f, 0.3f + 0.01f * i, 0.2f, 1});
    }

    auto& canvas = GameObject::Create("Canvas");
    canvas.AddComponent<UIRect>();
    canvas.AddComponent<Canvas>().SetReferenceResolution({1080, 1920});
    auto addRect = [&](Vector2 position, Vector2 size) -> GameObject& {
        auto& o = GameObject::Create("ui", &canvas.transform());
        auto& rect = o.AddComponent<UIRect>();
        rect.SetSizeDelta(size);
        rect.SetAnchoredPosition(position);
        return o;
    };
    for (int i = 0; i < 6; ++i)
        addRect({-400.0f + 160 * i, 800}, {140, 80}).AddComponent<Image>().SetColor({0, 0, 0, 0.5f});
    auto& gauge = addRect({0, -500}, {300, 300}).AddComponent<Image>();
    gauge.SetFilled(true);
    gauge.SetFillMethod(FillMethod::Radial360);
    gauge.SetFillAmount(0.7f);
    addRect({0, 600}, {600, 120}).AddComponent<Text>().SetText("<sprite=0> 1250");
    addRect({0, 0}, {800, 120}).AddComponent<Text>().SetText("Level 3");
    addRect({0, -800}, {800, 120}).AddComponent<Text>().SetText("HOLD TO THROW");
}

enum class Content { Empty, Synthetic, GameLevel };

void ShowContent(Engine& engine, Content content) {
    if (content == Content::Synthetic) AddLevel();
    if (content == Content::GameLevel) {
        Game::AddLevelScenes(engine);
        engine.LoadScene(0);
        engine.StepSeconds(3);  // the gauge has slid in and the needle swings
    }
    engine.Step(1.0 / 60);  // places the canvas
}

// Times `frame` and reports the share of a 60 Hz frame it took.
template <typename Frame>
void MeasureFrames(benchmark::State& state, Frame frame) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) frame();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["budget"] = elapsed.count() / static_cast<double>(state.iterations()) / (1.0 / 60);
}

void RenderFrames(benchmark::State& state, Content content) {
    // A default only: SDL_VIDEODRIVER in the environment wins.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    QualitySettings::SetLevels({{"High"}}, 0);
    Testing::TempFolder folder;
    Engine engine(Testing::OptionsIn(folder));
    auto& renderer = engine.AddSystem<Renderer>(std::make_shared<Window>(
        WindowOptions{"bench", static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), true}));
    ShowContent(engine, content);
    MeasureFrames(state, [&] { renderer.Render(); });
}

// A shown window on the display (not the offscreen video driver the other cases use); null, with
// the case skipped and the reason given, where there is no display or the window cannot be made.
std::unique_ptr<Window> OpenOnDisplay(benchmark::State& state, const WindowOptions& options) {
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    std::unique_ptr<Window> window;
    for (int attempt = 1; !window; ++attempt) {
        try {
            window = std::make_unique<Window>(options);
        } catch (const std::exception& error) {
            // Under Xvfb, SDL set up again right after it was torn down finds no display now and
            // then (one time in twenty here); a second attempt finds it.
            if (attempt < 3 && std::string_view(error.what()).starts_with("No video")) continue;
            state.SkipWithError(("skipped: " + std::string(error.what())).c_str());
            return nullptr;
        }
    }
    const std::string_view video = SDL_GetCurrentVideoDriver();
    if (video == "offscreen" || video == "dummy") {
        state.SkipWithError(
            ("skipped: no display (SDL's video driver is " + std::string(video) + ")").c_str());
        return nullptr;
    }
    if (window->width() != options.width || window->height() != options.height) {
        state.SkipWithError(("skipped: the display gave a window of " + std::to_string(window->width()) +
                             "x" + std::to_string(window->height()) + " pixels")
                                .c_str());
        return nullptr;
    }
    return window;
}

// The first level's aiming frame in a shown window, drawn by SDL's render driver `driver` without
// waiting for the display's refresh. Each frame is presented and then waited for: reading a pixel
// back cannot finish before the GPU (or the rasteriser behind OpenGL) has drawn everything queued.
void RenderGameInWindow(benchmark::State& state, const std::string& driver) {
    QualitySettings::SetLevels({{"High"}}, 0);
    Testing::TempFolder folder;
    Engine engine(Testing::OptionsIn(folder));
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    std::shared_ptr<Window> window = OpenOnDisplay(state, {"bench", width, height, false, driver, false});
    if (!window) return;
    auto& renderer = engine.AddSystem<Renderer>(window);
    ShowContent(engine, Content::GameLevel);
    MeasureFrames(state, [&] {
        renderer.Render();
        SDL_Rect corner{0, 0, 1, 1};
        Uint32 pixel = 0;
        SDL_RenderReadPixels(window->renderer(), &corner, SDL_PIXELFORMAT_RGBA32, &pixel, sizeof pixel);
        benchmark::DoNotOptimize(pixel);
    });
    state.SetLabel(window->rendererName() + " on " + SDL_GetCurrentVideoDriver());
}

// Opening and closing the game's window on the display, its renderer chosen as the game chooses
// it, beside asking for SDL's software renderer by name: the choice may try OpenGL first. The
// connection to the display stays open throughout, so what OpenGL costs only the first time in a
// process is left out.
void BM_OpenWindowOnDisplay(benchmark::State& state, const char* driver) {
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) {
        state.SkipWithError(("skipped: no video: " + std::string(SDL_GetError())).c_str());
        return;
    }
    std::string label;
    for (auto _ : state) {
        const auto window = OpenOnDisplay(state, {"bench", 540, 960, false, driver});
        if (!window) break;
        label = window->rendererName();
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    state.SetLabel(label);
}

void BM_RenderEmptyFrame(benchmark::State& state) {
    RenderFrames(state, Content::Empty);
}
void BM_RenderLevelFrame(benchmark::State& state) {
    RenderFrames(state, Content::Synthetic);
}
void BM_RenderGameFirstLevelAiming(benchmark::State& state) {
    RenderFrames(state, Content::GameLevel);
}

BENCHMARK(BM_RenderEmptyFrame)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderLevelFrame)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderGameFirstLevelAiming)
    ->Args({540, 960})
    ->Args({648, 1152})  // the window on a 1280-pixel-high display (fitted to 90 %)
    ->Args({1080, 1920})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_OpenWindowOnDisplay, chosen, "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenWindowOnDisplay, software, "software")->Unit(benchmark::kMillisecond);

// One case for each render driver SDL has, whether or not this machine can draw with it.
const bool kWindowedCasesRegistered = [] {
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) < 0) continue;
        const std::string driver = info.name;
        benchmark::RegisterBenchmark(("BM_RenderGameInWindow/" + driver).c_str(),
                                     [driver](benchmark::State& state) { RenderGameInWindow(state, driver); })
            ->Args({540, 960})
            ->Args({1080, 1920})
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
