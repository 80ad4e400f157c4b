#pragma once
// A decoded image in memory: 8-bit RGBA rows, top row first. Main thread only, like every engine
// object; decoding runs on the calling thread and costs one pass over the pixels.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace Tessel {

class Texture2D {
public:
    // Decodes PNG or JPEG bytes. Null for anything else (other image formats included) and for
    // bytes that do not decode.
    static std::shared_ptr<Texture2D> LoadImage(std::string_view encoded);

    int width() const { return width_; }
    int height() const { return height_; }
    // Red, green, blue, alpha of the pixel at (x, y), y counted from the top.
    std::uint32_t GetPixelRGBA(int x, int y) const;
    const std::vector<std::uint8_t>& Pixels() const { return pixels_; }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace Tessel
