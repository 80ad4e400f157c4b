#pragma once
// A picture that something writes at run time and the renderer shows: 8-bit RGBA rows, top row
// first, in memory. The writer (a video player) changes the pixels and calls MarkUpdated; the
// renderer uploads a texture again only when updateCount() moved, so an unchanged picture costs
// nothing to draw. Main thread only, like every engine object; headless runs keep the pixels
// without ever drawing them.

#include <cstdint>
#include <span>
#include <vector>

namespace Tessel {

class RenderTexture {
public:
    // Opaque black. Throws std::invalid_argument for a size that is not positive.
    RenderTexture(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    std::span<const std::uint8_t> Pixels() const { return pixels_; }
    // For the writer: width() * 4 bytes a row; call MarkUpdated once done.
    std::span<std::uint8_t> MutablePixels() { return pixels_; }
    void MarkUpdated() { ++updateCount_; }
    // How many times the pixels were marked updated.
    std::uint64_t updateCount() const { return updateCount_; }
    // Red, green, blue, alpha of the pixel at (x, y), y counted from the top.
    std::uint32_t GetPixelRGBA(int x, int y) const;

private:
    int width_, height_;
    std::vector<std::uint8_t> pixels_;
    std::uint64_t updateCount_ = 0;
};

}  // namespace Tessel
