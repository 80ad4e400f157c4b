#pragma once
// The decoding half of the VideoPlayer: the first video stream of a file, decoded frame by frame
// in presentation order, and the chosen frame converted to RGBA. Any thread, one decoder at a
// time; no engine state is touched.
//
// The decoders live in a library of their own, loaded at the first Open (about 40 ms: the codec
// libraries behind it bring some seventy more shared libraries), so that a process that plays no
// video never pays for them. A process that will play video soon starts the load on a thread of its
// own with LoadLibraryAhead, and the first Open then waits only for what is left of it.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/graphics/RenderTexture.h"

namespace Tessel::detail {

class VideoDecoder {
public:
    // Opens `path` and reads its header, loading the decoding library first when it is the first.
    // Throws std::runtime_error with a message naming the path and the cause (missing, unreadable,
    // no video stream, no decoder for it, or the decoding library that cannot be loaded).
    static std::unique_ptr<VideoDecoder> Open(const std::string& path);
    // Starts loading the decoding library on a thread of its own and returns at once; a second call,
    // or one after an Open, does nothing. Should no thread start, the first Open loads it instead.
    // The process waits for a load in progress when it exits.
    static void LoadLibraryAhead();

    virtual ~VideoDecoder() = default;

    int width() const { return width_; }
    int height() const { return height_; }
    double frameRate() const { return frameRate_; }
    long frameCount() const { return frameCount_; }
    double length() const { return length_; }  // seconds

    // Decodes the next frame; false at the end of the file. Throws std::runtime_error naming the
    // path when the data cannot be read or decoded.
    virtual bool Decode() = 0;
    // Seconds from the first frame to the one Decode gave last.
    double decodedTime() const { return decodedTime_; }
    // The frame Decode gave last becomes the one ConvertInto writes.
    virtual void Accept() = 0;
    // Writes the accepted frame into `target`, scaled to its size, and marks it updated.
    void ConvertInto(RenderTexture& target) {
        if (ConvertInto(target.MutablePixels(), target.width(), target.height())) target.MarkUpdated();
    }
    // The next Decode gives the first frame again.
    virtual void Rewind() = 0;

protected:
    // Writes the accepted frame as `width` x `height` RGBA rows into `rgba`; false with none.
    virtual bool ConvertInto(std::span<std::uint8_t> rgba, int width, int height) = 0;

    int width_ = 0, height_ = 0;
    double frameRate_ = 0, length_ = 0, decodedTime_ = 0;
    long frameCount_ = 0;
};

// The decoding library's one entry point: a decoder of `path`, which the caller owns; throws as
// VideoDecoder::Open does.
extern "C" VideoDecoder* TesselOpenVideoDecoder(const char* path);

}  // namespace Tessel::detail
