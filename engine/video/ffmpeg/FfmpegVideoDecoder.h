/*
 * Declares the decoder's state: the FFmpeg objects it owns, and what it needs to turn timestamps
 * into seconds and to notice the end.
 */
#pragma once
// The video decoder on FFmpeg's libavformat, libavcodec and libswscale.

#include <string>

#include "engine/video/VideoDecoder.h"
#include "engine/video/ffmpeg/FfmpegSupport.h"

namespace Tessel::detail {

class FfmpegVideoDecoder final : public VideoDecoder {
public:
    // Throws as VideoDecoder::Open does.
    explicit FfmpegVideoDecoder(const std::string& path);

    bool Decode() override;
    void Accept() override;
    void Rewind() override;

private:
    bool ConvertInto(std::span<std::uint8_t> rgba, int width, int height) override;
    [[noreturn]] void Throw(const std::string& what, int code = 0) const;
    long CountFrames();

    std::string path_;
    FfmpegPtr<AVFormatContext> format_;
    FfmpegPtr<AVCodecContext> codec_;
    FfmpegPtr<AVPacket> packet_;
    // decoded_ is the newest frame from the decoder, accepted_ the one pictures are made from.
    FfmpegPtr<AVFrame> decoded_, accepted_;
    FfmpegPtr<SwsContext> scaler_;
    int stream_ = -1;
    double timeBase_ = 0;
    long long firstTimestamp_ = 0;
    // flushing_ is set once the file has run out and the decoder was told so; Rewind clears it.
    bool sawFirst_ = false, flushing_ = false;
};

}  // namespace Tessel::detail
