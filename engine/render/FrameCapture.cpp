/*
 * Looks up single pixels of a captured frame and writes the frame as a PNG, four bytes a pixel.
 */
#include "engine/render/FrameCapture.h"

#include <stb_image_write.h>

namespace Tessel {

Pixel FrameCapture::At(int x, int y) const {
    // Stored rows run downwards: with height 10, y = 0 reads row 9.
    const std::size_t i = (static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(x)) *
                          4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

bool FrameCapture::SavePng(const std::filesystem::path& file) const {
    return width > 0 && stbi_write_png(file.string().c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

}  // namespace Tessel
