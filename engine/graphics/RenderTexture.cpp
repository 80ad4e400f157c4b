/*
 * Fills a new picture with opaque black and runs a deferred write just before a read needs the
 * pixels.
 */
#include "engine/graphics/RenderTexture.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace Tessel {

RenderTexture::RenderTexture(int width, int height) : width_(width), height_(height) {
    // Checked before the resize, where a negative size cast to size_t would ask for a huge buffer.
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("A render texture needs a positive size, not " + std::to_string(width) +
                                    " x " + std::to_string(height));
    pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (std::size_t i = 3; i < pixels_.size(); i += 4) pixels_[i] = 255;
}

std::uint32_t RenderTexture::GetPixelRGBA(int x, int y) const {
    RunPendingWrite();
    const std::uint8_t* p = &pixels_.at((static_cast<std::size_t>(y) * width_ + x) * 4);
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

void RenderTexture::RunPendingWriteNow() const {
    // Taken out first: the write reads this picture and may leave a new pending write.
    const std::function<void()> write = std::exchange(pendingWrite_, nullptr);
    // Called through the local copy, since MarkUpdated inside the write clears pendingWrite_ and
    // would otherwise destroy the function while it runs.
    write();
}

}  // namespace Tessel
