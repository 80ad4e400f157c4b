#pragma once
// The decoding half of the VideoPlayer: the first video stream of a file, decoded frame by frame
// in presentation order, and the chosen frame converted to RGBA into a RenderTexture. Any thread,
// one at a time; no engine state is touched.

#include <memory>
#include <string>

#include "engine/graphics/RenderTexture.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace Tessel::detail {

struct FfmpegFree {
    void operator()(AVFormatContext* format) const;
    void operator()(AVCodecContext* codec) const;
    void operator()(AVPacket* packet) const;
    void operator()(AVFrame* frame) const;
    void operator()(SwsContext* scaler) const;
};
template <class T>
using FfmpegPtr = std::unique_ptr<T, FfmpegFree>;
// The library's words for one of its error codes.
std::string FfmpegErrorText(int code);

class VideoDecoder {
public:
    // Opens `path` and reads its header. Throws std::runtime_error with a message naming the path
    // and the cause (missing, unreadable, no video stream, no decoder for it).
    explicit VideoDecoder(const std::string& path);

    int width() const { return width_; }
    int height() const { return height_; }
    double frameRate() const { return frameRate_; }
    long frameCount() const { return frameCount_; }
    double length() const { return length_; }  // seconds

    // Decodes the next frame; false at the end of the file. Throws std::runtime_error naming the
    // path when the data cannot be read or decoded.
    bool Decode();
    // Seconds from the first frame to the one Decode gave last.
    double decodedTime() const { return decodedTime_; }
    // The frame Decode gave last becomes the one ConvertInto writes.
    void Accept();
    // Writes the accepted frame into `target`, scaled to its size, and marks it updated.
    void ConvertInto(RenderTexture& target);
    // The next Decode gives the first frame again.
    void Rewind();

private:
    [[noreturn]] void Throw(const std::string& what, int code = 0) const;
    long CountFrames();

    std::string path_;
    FfmpegPtr<AVFormatContext> format_;
    FfmpegPtr<AVCodecContext> codec_;
    FfmpegPtr<AVPacket> packet_;
    FfmpegPtr<AVFrame> decoded_, accepted_;
    FfmpegPtr<SwsContext> scaler_;
    int stream_ = -1;
    int width_ = 0, height_ = 0;
    double frameRate_ = 0, length_ = 0, timeBase_ = 0, decodedTime_ = 0;
    long frameCount_ = 0;
    long long firstTimestamp_ = 0;
    bool sawFirst_ = false, flushing_ = false;
};

}  // namespace Tessel::detail
