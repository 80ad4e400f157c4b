#pragma once
// A picture that something writes at run time and the renderer shows: 8-bit RGBA rows, top row
// first, in memory. The writer (a video player) changes the pixels and calls MarkUpdated; the
// renderer uploads a texture again only when updateCount() moved, so an unchanged picture costs
// nothing to draw. A writer may instead leave a pending write that runs when the pixels are next
// read, so a picture nobody reads (a headless run draws nothing) costs nothing to make. Main
// thread only, like every engine object.

#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace Tessel {

class RenderTexture {
public:
    // Opaque black. Throws std::invalid_argument for a size that is not positive.
    RenderTexture(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    // The reads (Pixels, updateCount, GetPixelRGBA) each run the pending write first, if any.
    std::span<const std::uint8_t> Pixels() const {
        RunPendingWrite();
        return pixels_;
    }
    // How many times the pixels were marked updated.
    std::uint64_t updateCount() const {
        RunPendingWrite();
        return updateCount_;
    }
    // Red, green, blue, alpha of the pixel at (x, y), y counted from the top.
    std::uint32_t GetPixelRGBA(int x, int y) const;

    // For the writer: width() * 4 bytes a row; call MarkUpdated once done. The newest write wins:
    // MarkUpdated drops a pending write.
    std::span<std::uint8_t> MutablePixels() { return pixels_; }
    void MarkUpdated() {
        ++updateCount_;
        pendingWrite_ = nullptr;
    }
    // `write` brings the pixels up to date (through MutablePixels and MarkUpdated) at the next
    // read, once, in place of any pending write. It must hold what it needs: it may run after its
    // writer has gone, as long as this picture lives.
    void SetPendingWrite(std::function<void()> write) { pendingWrite_ = std::move(write); }

private:
    void RunPendingWrite() const {
        if (pendingWrite_) RunPendingWriteNow();
    }
    void RunPendingWriteNow() const;

    int width_, height_;
    std::vector<std::uint8_t> pixels_;
    std::uint64_t updateCount_ = 0;
    // Mutable: a read runs (and so drops) the write it finds; the write itself changes the pixels
    // through its writer's non-const handle on this picture.
    mutable std::function<void()> pendingWrite_;
};

}  // namespace Tessel
