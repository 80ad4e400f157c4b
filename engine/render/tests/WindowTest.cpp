#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "engine/render/Window.h"

namespace Tessel {
namespace {

TEST(Window, OpenGlRunningOnTheCpuIsToldApartFromAGpu) {
    const struct {
        const char* glRenderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"SwiftShader Device (Subzero)", true},
        {"Apple Software Renderer", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"Adreno (TM) 640", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSoftwareRasterizer(c.glRenderer), c.software) << c.glRenderer;
}

// Names the render driver in the options, in the environment, or neither, and reports what drew
// or why the window could not be made.
std::string OpenWith(const char* option, const char* environment) {
    if (environment) ::setenv("SDL_RENDER_DRIVER", environment, 1);
    std::string outcome;
    try {
        outcome = Window(WindowOptions{"test", 64, 48, true, option}).rendererName();
    } catch (const std::runtime_error& error) {
        outcome = error.what();
    }
    ::unsetenv("SDL_RENDER_DRIVER");
    return outcome;
}

TEST(Window, TheRenderDriverAskedForDrawsOrTheWindowSaysWhichThereAre) {
    EXPECT_EQ(OpenWith("", nullptr), "software");  // off screen, as the tests run
    EXPECT_EQ(OpenWith("SOFTWARE", nullptr), "software");
    EXPECT_EQ(OpenWith("", "software"), "software");
    EXPECT_EQ(OpenWith("software", "no-such-driver"), "software");  // the option wins

    for (const auto& failure : {OpenWith("no-such-driver", nullptr), OpenWith("", "no-such-driver")}) {
        EXPECT_NE(failure.find("No SDL render driver \"no-such-driver\"; there are: "), std::string::npos)
            << failure;
        EXPECT_NE(failure.find("software"), std::string::npos) << failure;
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);  // a window that failed holds on to nothing
}

}  // namespace
}  // namespace Tessel
