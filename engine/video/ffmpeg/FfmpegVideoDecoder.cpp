/*
 * Reads a video file and decodes one of its streams, a frame at a time. The constructor opens the
 * file and works out size, rate, frame count and length. Decode then puts the next frame in
 * decoded_ and its time in decodedTime_, Accept moves that frame to accepted_, and ConvertInto
 * turns the accepted frame into RGBA. With the two frames apart, a caller can decode ahead while
 * the accepted picture stays readable. Rewind returns reader and decoder to the start and leaves
 * the accepted frame alone.
 */
#include "engine/video/ffmpeg/FfmpegVideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <stdexcept>

namespace Tessel::detail {

// A code of 0 means the library gave none, and the message then ends without the bracketed text.
void FfmpegVideoDecoder::Throw(const std::string& what, int code) const {
    throw std::runtime_error("Cannot play the video " + path_ + ": " + what +
                             (code != 0 ? " (" + FfmpegErrorText(code) + ")" : ""));
}

FfmpegVideoDecoder::FfmpegVideoDecoder(const std::string& path) : path_(path) {
    AVFormatContext* opened = nullptr;  // freed by avformat_open_input itself when it fails
    if (int r = avformat_open_input(&opened, path.c_str(), nullptr, nullptr); r < 0)
        Throw("the file cannot be opened as a video", r);
    format_.reset(opened);
    if (int r = avformat_find_stream_info(format_.get(), nullptr); r < 0)
        Throw("its streams cannot be read", r);
    const AVCodec* decoder = nullptr;
    stream_ = av_find_best_stream(format_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream_ == AVERROR_STREAM_NOT_FOUND) Throw("it holds no video stream");
    // A valid index without a decoder has no error code to report, so 0 is passed; a negative
    // index is itself the code.
    if (stream_ < 0 || !decoder) Throw("no decoder for its video stream", stream_ < 0 ? stream_ : 0);
    AVStream* stream = format_->streams[stream_];

    codec_.reset(avcodec_alloc_context3(decoder));
    packet_.reset(av_packet_alloc());
    decoded_.reset(av_frame_alloc());
    accepted_.reset(av_frame_alloc());
    if (!codec_ || !packet_ || !decoded_ || !accepted_) Throw("out of memory");
    if (int r = avcodec_parameters_to_context(codec_.get(), stream->codecpar); r < 0)
        Throw("its video parameters are not usable", r);
    codec_->thread_count = 1;                  // decoding stays on the caller's thread
    codec_->err_recognition |= AV_EF_EXPLODE;  // damaged frames are errors, not concealed pictures
    if (int r = avcodec_open2(codec_.get(), decoder, nullptr); r < 0)
        Throw("its decoder cannot be opened", r);

    width_ = codec_->width;
    height_ = codec_->height;
    if (width_ <= 0 || height_ <= 0) Throw("its pictures have no size");
    const AVRational rate = av_guess_frame_rate(format_.get(), stream, nullptr);
    if (rate.num <= 0 || rate.den <= 0) Throw("it has no frame rate");
    frameRate_ = av_q2d(rate);
    timeBase_ = av_q2d(stream->time_base);
    // Containers that don't state a frame count leave nb_frames at 0, and the whole file is then
    // read through once to count.
    frameCount_ = stream->nb_frames > 0 ? static_cast<long>(stream->nb_frames) : CountFrames();
    if (frameCount_ <= 0) Throw("it holds no frames");
    // The duration is in time base units: 1200 units of 1/1000 s make 1.2 s. An unknown duration
    // is negative and falls to the second branch, where 12 frames at 10 a second also give 1.2 s.
    length_ = stream->duration > 0 ? static_cast<double>(stream->duration) * timeBase_
                                   : static_cast<double>(frameCount_) / frameRate_;
}

// Counts the stream's packets without decoding them, taking one packet as one frame. This uses up
// the reader, so it must rewind before Decode can start.
long FfmpegVideoDecoder::CountFrames() {
    long count = 0;
    while (av_read_frame(format_.get(), packet_.get()) >= 0) {
        if (packet_->stream_index == stream_) ++count;
        av_packet_unref(packet_.get());
    }
    Rewind();
    return count;
}

bool FfmpegVideoDecoder::Decode() {
    for (;;) {
        // Asks for a frame before feeding a packet: one packet may yield no frame or several, and
        // the decoder takes new input once it has answered EAGAIN.
        int r = avcodec_receive_frame(codec_.get(), decoded_.get());
        if (r == 0) {
            const long long timestamp = decoded_->best_effort_timestamp;
            if (timestamp == AV_NOPTS_VALUE) {
                // A frame without a timestamp is placed one frame after the last, so at 10 a
                // second 0.3 is followed by 0.4.
                decodedTime_ = sawFirst_ ? decodedTime_ + 1 / frameRate_ : 0;
            } else {
                // Times count from the first frame: with a first timestamp of 100 and units of
                // 1/1000 s, timestamp 140 is at 0.04 s.
                if (!sawFirst_) firstTimestamp_ = timestamp;
                decodedTime_ = static_cast<double>(timestamp - firstTimestamp_) * timeBase_;
            }
            sawFirst_ = true;
            return true;
        }
        if (r == AVERROR_EOF) return false;
        if (r != AVERROR(EAGAIN)) Throw("a frame cannot be decoded", r);

        r = av_read_frame(format_.get(), packet_.get());
        if (r == AVERROR_EOF) {
            if (flushing_) return false;
            flushing_ = true;
            avcodec_send_packet(codec_.get(), nullptr);  // the decoder hands out the frames it holds
            continue;
        }
        if (r < 0) Throw("the file cannot be read", r);
        if (packet_->stream_index == stream_) r = avcodec_send_packet(codec_.get(), packet_.get());
        // Released before the result is checked, so a throw leaves no data in the packet. Packets
        // of other streams are dropped here too.
        av_packet_unref(packet_.get());
        if (r < 0) Throw("a frame cannot be decoded", r);
    }
}

void FfmpegVideoDecoder::Accept() {
    // av_frame_move_ref overwrites its target without releasing it, so the old picture would leak
    // without this.
    av_frame_unref(accepted_.get());
    av_frame_move_ref(accepted_.get(), decoded_.get());
}

bool FfmpegVideoDecoder::ConvertInto(std::span<std::uint8_t> rgba, int width, int height) {
    // No frame has been accepted yet, so the buffer is left untouched.
    if (!accepted_->data[0]) return false;
    // The call reuses the scaler if sizes and format are unchanged and otherwise frees it, so
    // ownership is given up first and the result taken back.
    scaler_.reset(sws_getCachedContext(scaler_.release(), accepted_->width, accepted_->height,
                                       static_cast<AVPixelFormat>(accepted_->format), width, height,
                                       AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler_) Throw("its pictures cannot be converted");
    std::uint8_t* planes[4] = {rgba.data(), nullptr, nullptr, nullptr};
    // RGBA lies in one plane of 4 bytes a pixel: a 64 x 48 target has rows of 256 bytes and needs
    // 12288 in all.
    const int strides[4] = {width * 4, 0, 0, 0};
    sws_scale(scaler_.get(), accepted_->data, accepted_->linesize, 0, accepted_->height, planes, strides);
    return true;
}

void FfmpegVideoDecoder::Rewind() {
    const AVStream* stream = format_->streams[stream_];
    const long long start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    if (int r = av_seek_frame(format_.get(), stream_, start, AVSEEK_FLAG_BACKWARD); r < 0)
        Throw("it cannot be played again from the start", r);
    // Drops frames held from the old position and ends the drained state, in which the decoder
    // would accept no more packets. firstTimestamp_ is kept, so a timestamped first frame is at 0
    // again.
    avcodec_flush_buffers(codec_.get());
    flushing_ = false;
}

// Hands out a new object for the caller to own; a file that cannot be opened throws here and gives
// no null.
VideoDecoder* TesselOpenVideoDecoder(const char* path) {
    return new FfmpegVideoDecoder(path);
}

}  // namespace Tessel::detail
