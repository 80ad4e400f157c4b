/*
 * Pairs each FFmpeg object with the library call that frees it, so that a unique_ptr can own it,
 * and turns error codes into text.
 */
#include "engine/video/ffmpeg/FfmpegSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace Tessel::detail {

std::string FfmpegErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // An unknown code still gives text: av_strerror then writes a generic message.
    av_strerror(code, text, sizeof text);
    return text;
}

void FfmpegFree::operator()(AVFormatContext* format) const {
    avformat_close_input(&format);
}
void FfmpegFree::operator()(AVCodecContext* codec) const {
    avcodec_free_context(&codec);
}
void FfmpegFree::operator()(AVPacket* packet) const {
    av_packet_free(&packet);
}
void FfmpegFree::operator()(AVFrame* frame) const {
    av_frame_free(&frame);
}
void FfmpegFree::operator()(SwsContext* scaler) const {
    sws_freeContext(scaler);
}

}  // namespace Tessel::detail
