// One frame of a promoted app's video (160 x 160, MPEG-4): the video player's decoder decoding it
// and converting it into an RGBA render texture, beside FFmpeg's bare decode of the same frames
// (read, send, receive; no conversion) as the floor. Both go round the file's 60 frames, starting
// again at the end.

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <filesystem>
#include <string>

#include "engine/graphics/RenderTexture.h"
#include "engine/video/VideoDecoder.h"

namespace {

const std::string kVideo =
    (std::filesystem::path(TOSSLINE_CONTENT_DIR) / "cdn/crosspromo/skyhop/video.mp4").string();

void BM_VideoDecodeAndConvertFrame(benchmark::State& state) {
    const auto decoder = Tessel::detail::VideoDecoder::Open(kVideo);
    Tessel::RenderTexture texture(decoder->width(), decoder->height());
    for (auto _ : state) {
        if (!decoder->Decode()) {
            decoder->Rewind();
            decoder->Decode();
        }
        decoder->Accept();
        decoder->ConvertInto(texture);
        benchmark::DoNotOptimize(texture.Pixels().data());
    }
}

void BM_FfmpegDecodeFrame(benchmark::State& state) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, kVideo.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format, nullptr) < 0) {
        state.SkipWithError(("cannot open " + kVideo).c_str());
        return;
    }
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
    context->thread_count = 1;
    avcodec_open2(context, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    for (auto _ : state) {
        while (avcodec_receive_frame(context, frame) != 0) {
            if (av_read_frame(format, packet) < 0) {  // the end: round again
                av_seek_frame(format, stream, 0, AVSEEK_FLAG_BACKWARD);
                avcodec_flush_buffers(context);
                continue;
            }
            if (packet->stream_index == stream) avcodec_send_packet(context, packet);
            av_packet_unref(packet);
        }
        benchmark::DoNotOptimize(frame->data[0]);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
}

BENCHMARK(BM_VideoDecodeAndConvertFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FfmpegDecodeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
