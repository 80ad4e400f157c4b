#pragma once
// Writes pictures as an MP4 file of MPEG-4 video (libavcodec's own encoder, so it needs no
// further library): for made-up clips such as sample creatives and test videos. One key frame a
// second; each picture is converted from RGBA and encoded on the calling thread. Any thread, one
// at a time.

#include <filesystem>
#include <memory>
#include <string>

#include "engine/graphics/RenderTexture.h"
#include "engine/video/ffmpeg/FfmpegSupport.h"

struct AVStream;

namespace Tessel {

class VideoWriter {
public:
    // `quality` is the encoder's quantiser, 2 (finest, largest) to 31 (coarsest, smallest).
    // Throws std::runtime_error naming the file when it cannot be written and std::invalid_argument
    // for an odd or empty size, a frame rate below 1 or a quality out of range.
    VideoWriter(const std::filesystem::path& file, int width, int height, int frameRate, int quality = 6);
    // Finishes the file when Finish was not called; a failure then is lost, so call Finish.
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // Appends one picture of the writer's size, shown for 1 / frameRate seconds. Throws
    // std::invalid_argument for another size, std::runtime_error when the file cannot be written.
    void Write(const RenderTexture& picture);
    // Encodes what is held back and closes the file. Throws std::runtime_error naming the file.
    void Finish();

private:
    [[noreturn]] void Throw(const std::string& what, int code = 0) const;
    void Drain();  // moves every packet the encoder has ready into the file

    std::string file_;
    int width_, height_;
    detail::FfmpegPtr<AVFormatContext> format_;
    detail::FfmpegPtr<AVCodecContext> codec_;
    detail::FfmpegPtr<AVFrame> frame_;
    detail::FfmpegPtr<AVPacket> packet_;
    detail::FfmpegPtr<SwsContext> scaler_;
    AVStream* stream_ = nullptr;  // owned by format_
    long long nextFrame_ = 0;
    bool finished_ = false;
};

}  // namespace Tessel
