#pragma once
// Ownership of FFmpeg's objects and the words for its error codes, for the decoder and the writer.

#include <memory>
#include <string>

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

}  // namespace Tessel::detail
