#pragma once
// A frame read back from the window: RGBA bytes, top row first.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace Tessel {

struct Pixel {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(Pixel, Pixel) = default;
};

struct FrameCapture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    // The pixel at screen coordinates (origin bottom left, as the engine's screen points).
    Pixel At(int x, int y) const;
    // False when the file cannot be written.
    bool SavePng(const std::filesystem::path& file) const;
};

}  // namespace Tessel
